#pragma once

class TEmbedDrawList;

// Assistive technology sees a TEmbedDrawList as a list whose children are the rows on screen,
// each with the name and description the list's owner gives, selectable and focusable.

// Registers the factory once per process.
void InstallEmbedDrawListAccessibility();
// The rows on screen, their number or their texts changed.
void NotifyEmbedDrawListRows(TEmbedDrawList* list);
// The current row changed (focused: the list has the keyboard focus).
void NotifyEmbedDrawListCurrent(TEmbedDrawList* list, int row, bool focused);
