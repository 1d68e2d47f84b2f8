/*
 * Maps a key press on the organizer page to a command, according to where the focus is. The list
 * and the find box share F2, F3 and F5 through RowKeyCommand. The editor maps those keys to
 * commands that cancel first, so the open edit is dropped before the action. Modifiers must match
 * exactly, so Ctrl+Shift+F is not Ctrl+F.
 */
#include "catalog/OrganizerKeys.h"

namespace {

// F2, F3 and F5 act on the list's current row alike from the list and from the find box.
TOrganizerCommand RowKeyCommand(int key, bool plain, bool hasCurrentRow)
{
    // F2 and F3 need no modifier and a current row; F5 is taken with any modifiers and with no
    // row.
    if (key == Qt::Key_F2 && plain && hasCurrentRow)
        return TOrganizerCommand::EditName;
    if (key == Qt::Key_F3 && plain && hasCurrentRow)
        return TOrganizerCommand::EditTags;
    if (key == Qt::Key_F5)
        return TOrganizerCommand::RefreshIfPending;
    return TOrganizerCommand::None;
}

} // namespace

TOrganizerCommand OrganizerKeyCommand(
    TOrganizerFocus focus, int key, Qt::KeyboardModifiers modifiers, bool hasCurrentRow, bool mouseHeld)
{
    // Keypad modifier does not change the meaning of a key here.
    modifiers &= ~Qt::KeypadModifier;
    // With the keypad bit cleared, Ctrl plus the keypad's Enter still counts as Ctrl alone.
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    using C = TOrganizerCommand;
    switch (focus) {
    case TOrganizerFocus::List:
        // While the left button is down, every key, F5 included, gives None.
        if (mouseHeld)
            return C::None;
        if (const C command = RowKeyCommand(key, plain, hasCurrentRow); command != C::None)
            return command;
        if (enter && ctrl)
            return C::Activate;
        if (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)
            return C::Delete;
        if (key == Qt::Key_F && ctrl)
            return C::FocusFind;
        return C::None;
    case TOrganizerFocus::Editor:
        if (key == Qt::Key_F2 && plain)
            return C::CancelAndEditName;
        if (key == Qt::Key_F3 && plain)
            return C::CancelAndEditTags;
        if (key == Qt::Key_F5)
            return C::CancelAndRefresh;
        if (key == Qt::Key_Escape)
            return C::CancelEdit;
        if (key == Qt::Key_F && ctrl)
            return C::CancelAndFocusFind;
        // Enter with any modifiers commits, unlike the list's Activate, which needs Ctrl alone.
        if (enter)
            return C::Commit;
        return C::None;
    case TOrganizerFocus::FindBox:
        if (key == Qt::Key_F && ctrl)
            return C::SelectFindText;
        // Other keys fall through to the row keys, so F2 in the find box edits the list's current
        // row.
        return RowKeyCommand(key, plain, hasCurrentRow);
    }
    return C::None;
}
