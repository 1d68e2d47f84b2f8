#include "catalog/OrganizerKeys.h"

TOrganizerCommand OrganizerKeyCommand(
    TOrganizerFocus focus, int key, Qt::KeyboardModifiers modifiers, bool hasCurrentRow, bool mouseHeld)
{
    // Keypad modifier does not change the meaning of a key here.
    modifiers &= ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    using C = TOrganizerCommand;
    switch (focus) {
    case TOrganizerFocus::List:
        if (mouseHeld)
            return C::None;
        if (key == Qt::Key_F2 && plain && hasCurrentRow)
            return C::EditName;
        if (key == Qt::Key_F3 && plain && hasCurrentRow)
            return C::EditTags;
        if (key == Qt::Key_F5)
            return C::RefreshIfPending;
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
        if (enter)
            return C::Commit;
        return C::None;
    case TOrganizerFocus::FindBox:
        if (key == Qt::Key_F && ctrl)
            return C::SelectFindText;
        if (key == Qt::Key_F2 && plain && hasCurrentRow)
            return C::EditName;
        if (key == Qt::Key_F3 && plain && hasCurrentRow)
            return C::EditTags;
        if (key == Qt::Key_F5)
            return C::RefreshIfPending;
        return C::None;
    }
    return C::None;
}
