#pragma once

#include "catalog/Catalog.h"

#include <QString>

// The commands on one organizer row: delete, copy, rename, retag in place, open. They act on
// the catalog's view (VisibleItems) and reach the window through the catalog's host.
//
// A record name that is not a plain file name (a hand-edited catalog holding "../x.jpg",
// say) is never joined to a folder: such a record can be deleted from the catalog and
// retagged, but no file of it is deleted, moved, copied or opened, and no remote operation
// is started for it.
class TItemCommands
{
public:
    explicit TItemCommands(TCatalog& catalog)
        : m_catalog(catalog)
    {
    }

    // The list's region click on the current row: 0 delete, 1 copy, 2 edit the name, 3 edit
    // the tags. For 2 and 3 the returned text goes into the editor; otherwise it is empty.
    QString ItemAction(int action);

    // Asks first when the warn setting is on; removes the thumbnail, the capture file (disk:
    // from the folder set now; ftp: in the background) and the record, then saves.
    void DeleteItem(int index);
    // The current row's image (disk) or web link (ftp) to the clipboard.
    void CopyItem();
    // newName carries its extension. Refused silently when empty (".jpg"), holding a path
    // separator, unchanged, or another record's name (a change of case alone is allowed);
    // stops when the thumbnail cannot be moved. Saves when done.
    void RenameItem(int index, const QString& newName);

    // Opens an in-place edit of the current row: mode 2 the name, 3 the tags. Returns the
    // editor's text, or a null string when there is no current row (nothing opens).
    QString StartEdit(int mode);
    // An edit cancelled by a key: the following commit applies nothing.
    void CancelEdit() { m_catalog.EditMode = -1; }
    // The editor lost the focus: applies the edit, marks a refresh as pending.
    void CommitEdit(const QString& editorText);

    // What row activation opens with the desktop's default program: the web address of an
    // ftp capture or the path of a disk capture; empty when there is nothing to open.
    QString ActivationTarget(int index);

private:
    ISnapItemPtr ItemAt(int index) const;
    QString ReadName(const ISnapItemPtr& item) const;
    QString DiskFolder() const;
    QString LinkOf(const QString& name) const;

    TCatalog& m_catalog;
};
