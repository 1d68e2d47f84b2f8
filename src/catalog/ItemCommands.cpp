/*
 * Carries out the organizer's row commands on the catalog's visible items, and reaches the window
 * only through the catalog's host. Each command first resolves its row with ItemAt, which turns an
 * index out of range into a null item so that the command does nothing. It then reads the record's
 * name and source from the element. File work needs IsSafeRecordName to pass and a non-empty disk
 * folder or web address. Editing is split in two: StartEdit stores the row and mode in the
 * catalog, and CommitEdit later reads them back and applies the editor's text.
 */
#include "catalog/ItemCommands.h"

#include <QFile>

ISnapItemPtr TItemCommands::ItemAt(int index) const
{
    // The bounds come from the view's current count, so an index of -1 (no current row), or a row
    // kept from before a removal, gives null rather than a stale item.
    if (index < 0 || index >= m_catalog.VisibleItems.Count())
        return nullptr;
    return m_catalog.VisibleItems.Get(index);
}

QString TItemCommands::ReadName(const ISnapItemPtr& item) const
{
    // Reads the name from the record's element, not from the cached Values.
    return item->Node()->Filer()->ReadString(QStringLiteral("name"), QString(), true);
}

QString TItemCommands::DiskFolder() const
{
    QString folder = m_catalog.Host().DiskFolder();
    // Adds the separator only when it is missing, so "shots" and "shots/" both give "shots/" and a
    // name joins directly; an empty setting stays empty, and callers take that as no folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString TItemCommands::LinkOf(const QString& name) const
{
    QString link = m_catalog.Host().FtpStorage().Web;
    // An empty address gives an empty link, which callers take as nothing to copy or open;
    // otherwise an address "w" and the name "a.jpg" give "w/a.jpg".
    if (link.isEmpty())
        return {};
    if (!link.endsWith(u'/'))
        link += u'/';
    return link + name;
}

QString TItemCommands::ItemAction(int action)
{
    // Actions 2 and 3 share StartEdit, which takes the action number as its edit mode; any other
    // number does nothing.
    switch (action) {
    case 0:
        DeleteItem(m_catalog.Host().CurrentRow());
        return {};
    case 1:
        CopyItem();
        return {};
    case 2:
    case 3:
        return StartEdit(action);
    default:
        return {};
    }
}

void TItemCommands::DeleteItem(int index)
{
    const ISnapItemPtr item = ItemAt(index);
    if (!item)
        return;
    TOrganizerHost& host = m_catalog.Host();
    const QString name = ReadName(item);
    if (host.WarnOnDelete()) {
        const QString text
            = QStringLiteral("Are you sure you want to delete '") + ShownName(name) + QStringLiteral("'?");
        // Only an explicit Yes goes on; the host's default answers No, so without a window a
        // delete with the warn setting on leaves everything in place.
        if (host.AskDelete(QStringLiteral("Delete"), text) != mrYes)
            return;
    }
    const QString source = m_catalog.ReadSource(item);
    if (IsSafeRecordName(name)) {
        QFile::remove(m_catalog.ThumbnailPath(name));
        const QString folder = DiskFolder();
        // A source other than disk or ftp removes only the thumbnail.
        if (source == u"disk") {
            if (!folder.isEmpty())
                QFile::remove(folder + name);
        } else if (source == u"ftp") {
            host.DeleteRemoteFile(host.FtpStorage(), name);
        }
    }
    m_catalog.RemoveRecord(item);
    // Current and top are read before the count shrinks and set back after it; SetRowCount clamps
    // them, so with 10 rows and current 9, one delete leaves 9 rows and current 8.
    const int current = host.CurrentRow();
    const int top = host.TopRow();
    host.SetRowCount(m_catalog.VisibleItems.Count());
    host.SetCurrentRow(current);
    host.SetTopRow(top);
    m_catalog.SaveCatalog();
}

void TItemCommands::CopyItem()
{
    const ISnapItemPtr item = ItemAt(m_catalog.Host().CurrentRow());
    if (!item)
        return;
    TOrganizerHost& host = m_catalog.Host();
    const QString name = ReadName(item);
    const QString source = m_catalog.ReadSource(item);
    if (!IsSafeRecordName(name))
        return;
    // Only disk and ftp records copy anything, and the status line changes only when the host
    // reports success.
    if (source == u"ftp") {
        const QString link = LinkOf(name);
        if (!link.isEmpty() && host.CopyLink(link))
            host.ShowStatus(QStringLiteral("Link copied to the clipboard"));
    } else if (source == u"disk") {
        const QString folder = DiskFolder();
        if (!folder.isEmpty() && host.CopyImageFileToClipboard(folder + name))
            host.ShowStatus(QStringLiteral("Image copied to the clipboard"));
    }
}

void TItemCommands::RenameItem(int index, const QString& newName)
{
    const ISnapItemPtr item = ItemAt(index);
    if (!item)
        return;
    TOrganizerHost& host = m_catalog.Host();
    const QString oldName = ReadName(item);
    // ".jpg" is what CommitEdit sends for an emptied editor, so a blank name is refused here; an
    // unsafe old name is refused too, because the rename would move its files.
    if (newName == u".jpg" || !IsSafeRecordName(newName) || !IsSafeRecordName(oldName) || newName == oldName)
        return;
    // SameName folds a to z, so "a.jpg" to "A.jpg" skips the duplicate check, while "b.jpg" over
    // an existing "B.jpg" is refused.
    if (!SameName(newName, oldName) && m_catalog.FindRecord(newName))
        return;
    // The thumbnail goes first: when it cannot move, nothing else changes.
    if (!QFile::rename(m_catalog.ThumbnailPath(oldName), m_catalog.ThumbnailPath(newName)))
        return;
    // From here on, the record carries the new name, whatever the capture file moves below return.
    item->SetName(newName);
    const QString source = m_catalog.ReadSource(item);
    if (source == u"disk") {
        const QString folder = DiskFolder();
        if (!folder.isEmpty()) {
            QFile::rename(folder + oldName, folder + newName);
            if (host.CopyImageFileToClipboard(folder + newName))
                host.ShowStatus(QStringLiteral("Image copied to the clipboard"));
        }
    } else if (source == u"ftp") {
        const TFtpStorage storage = host.FtpStorage();
        // The remote rename runs in the background, so the link is copied before the server may
        // have the new name.
        host.RenameRemoteFile(storage, oldName, newName);
        const QString link = LinkOf(newName);
        if (!link.isEmpty() && host.CopyLink(link))
            host.ShowStatus(QStringLiteral("Link copied to the clipboard"));
    }
    host.Repaint();
    m_catalog.SaveCatalog();
}

QString TItemCommands::StartEdit(int mode)
{
    const int row = m_catalog.Host().CurrentRow();
    const ISnapItemPtr item = ItemAt(row);
    // The checks come before EditIndex and EditMode are set, so a bad mode or no row leaves an
    // edit in progress unchanged.
    if (!item || (mode != 2 && mode != 3))
        return {};
    m_catalog.EditIndex = row;
    m_catalog.EditMode = mode;
    const TSnapValues& values = item->Self()->Values;
    // The name opens without its four-unit extension: "shot.jpg" opens as "shot".
    const QString text = mode == 2 ? ShownName(values.Name) : values.Tags;
    // A null text becomes an empty, non-null string, so the caller can tell an opened edit from
    // the null result of no row.
    return text.isNull() ? QStringLiteral("") : text;
}

void TItemCommands::CommitEdit(const QString& editorText)
{
    // This is set before the mode is checked, so even a cancelled edit (EditMode -1) marks a
    // refresh as pending.
    m_catalog.RefreshPending = true;
    const QString text = TrimBlanks(editorText);
    if (m_catalog.EditMode == 2) {
        // The editor holds the name without its extension, so ".jpg" is put back on.
        RenameItem(m_catalog.EditIndex, text + QStringLiteral(".jpg"));
    } else if (m_catalog.EditMode == 3) {
        // EditIndex is looked up again, so a row that vanished since StartEdit is skipped.
        if (const ISnapItemPtr item = ItemAt(m_catalog.EditIndex))
            item->SetTags(text);
    }
    // Reset after applying, so a second loss of focus commits nothing.
    m_catalog.EditMode = -1;
    m_catalog.Host().Repaint();
}

QString TItemCommands::ActivationTarget(int index)
{
    const ISnapItemPtr item = ItemAt(index);
    if (!item)
        return {};
    const QString name = ReadName(item);
    if (!IsSafeRecordName(name))
        return {};
    const QString source = m_catalog.ReadSource(item);
    if (source == u"ftp")
        return LinkOf(name);
    if (source == u"disk") {
        const QString folder = DiskFolder();
        // An empty folder setting gives a null string, the same as no target.
        return folder.isEmpty() ? QString() : folder + name;
    }
    return {};
}
