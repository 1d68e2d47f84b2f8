#pragma once

#include <Qt>

// What a key does on the organizer page, decided apart from the widgets so that the table is
// tested on its own. The window carries the command out.
enum class TOrganizerFocus { List, Editor, FindBox };

enum class TOrganizerCommand {
    None,
    EditName, // open the in-place editor on the current row's name
    EditTags, // ... on its tags
    RefreshIfPending, // F5: refresh when an edit left one pending, keeping the rows
    Activate, // open the current row's capture
    Delete, // delete the current row's record
    FocusFind, // focus the find box and select its text
    SelectFindText, // select the find box's text
    CancelEdit, // clear the edited field, then give the list the focus
    CancelAndEditName, // cancel the edit, then edit the name
    CancelAndEditTags, // cancel the edit, then edit the tags
    CancelAndRefresh, // cancel the edit, then F5
    CancelAndFocusFind, // cancel the edit, then focus the find box
    Commit, // swallow the key and give the list the focus, which commits
};

// key: a Qt::Key; hasCurrentRow: the list has a current row; mouseHeld: the left button is
// down on the list (the list then ignores keys).
TOrganizerCommand OrganizerKeyCommand(TOrganizerFocus focus, int key, Qt::KeyboardModifiers modifiers,
    bool hasCurrentRow, bool mouseHeld = false);
