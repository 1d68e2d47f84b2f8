#pragma once

#include "catalog/FindFilter.h"
#include "catalog/FindIndex.h"
#include "catalog/OrganizerHost.h"
#include "catalog/SnapItem.h"
#include "catalog/SortInterfaceList.h"
#include "xml/XMLObjects.h"

#include <QString>

using TSnapItemList = TSortInterfaceList<ISnapItem>;

// The values a transfer (batch import, batch upload, synchronize) records for one file.
struct TRecordValues
{
    QString Name; // the file name with its extension, no folder
    QString Source; // "disk" or "ftp"
    TDateTime Date = 0;
    qint32 Size = 0;
    qint32 Width = 0;
    qint32 Height = 0;
};

// The catalog of kept captures: the document cache.db, one TSnapItem per record, and the
// organizer's filtered and sorted view of them with its find text and sort order. Lives on
// the window thread; the window reaches the screen, the clipboard and the settings through
// the host.
class TCatalog
{
public:
    // An empty fileName or thumbnailFolder means CatalogFileName() / ThumbnailFolder().
    // host may be null: a default one (no window) is used then.
    explicit TCatalog(
        TOrganizerHost* host = nullptr, const QString& fileName = {}, const QString& thumbnailFolder = {});
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    TOrganizerHost& Host() { return *m_host; }
    QString CatalogPath() const;
    // The thumbnail folder with its trailing "/".
    QString Thumbnails() const;
    // Where a record's thumbnail lives; empty for a name that must not be used as a file name.
    QString ThumbnailPath(const QString& name) const;

    IDocumentPtr Catalog;
    TSnapItemList AllItems;
    TSnapItemList VisibleItems;
    QString FilePath; // the prepared capture file that AddRecord consumes
    ISnapItemPtr ExistingItem; // the record the next AddRecord replaces

    // Loads cache.db (a missing file gives an empty catalog) and fills both lists. A file that
    // exists but does not load is first set aside under a dated name; DamagedNotice tells.
    void LoadCatalog();
    // Writes the document unformatted, replacing the file atomically. Raises EXmlError when
    // the file cannot be written; the old file and the records in memory stay as they were.
    // Before the first load there is nothing to save, and nothing is written.
    void SaveCatalog();
    // Not empty when the last load found a damaged catalog: a sentence for the user.
    QString DamagedNotice() const { return m_damagedNotice; }

    // Look-ups by name, folding only the letters a to z.
    ISnapItemPtr FindItem(const QString& name) const;
    INodePtr FindRecord(const QString& name) const;
    // Records the capture file at FilePath (thumbnail, record new or replaced, view refreshed)
    // and deletes the file. source: "disk" or "ftp".
    void AddRecord(const QString& source);
    ISnapItemPtr NewSnapItem(const INodePtr& node);
    void RefreshSnapItem(const ISnapItemPtr& item);
    // The record of one transferred file: the existing record of that name is rewritten (its
    // tags and thumbnail kept, the cached thumbnail dropped), otherwise a record is appended
    // with tagsForNew. The thumbnail file is the caller's (ThumbnailPath). Refuses a name that
    // is not a plain file name and then returns null. The view is not refreshed here.
    ISnapItemPtr RecordTransferredFile(const TRecordValues& values, const QString& tagsForNew);
    // Removes the record's element and its object from both lists.
    void RemoveRecord(const ISnapItemPtr& item);
    // The record's "source" value, read with write-back; the cache follows it.
    QString ReadSource(const ISnapItemPtr& item);
    // The picture a row draws: the cached one, else the thumbnail file (kept in the item),
    // else a blank 64 by 64 picture.
    QImage ItemThumbnail(const ISnapItemPtr& item) const;

    // The organizer's view of the records.
    // The find box changed: normalises the text and, when the filter key differs, stores it
    // and refreshes. Returns whether the view was refreshed (the window then shows FoundText).
    bool SetFindText(const QString& text);
    QString FindText() const { return m_findText; }
    QString FilterKey() const { return m_filterKey; }
    QString FoundMessage() const { return FoundText(VisibleItems.Count()); }
    TSortOrder SortIndex() const { return m_sortIndex; }
    // The sort box changed: sorts the view.
    void SetSortIndex(int index);
    // Filters AllItems into VisibleItems by the find text, sets the row count and sorts.
    void Refresh();
    // Sorts the view by the sort index, makes row 0 current and repaints.
    void Sort();
    // F5: when a refresh is pending, refreshes and keeps the current and top rows.
    void RefreshIfPending();
    // Brings the find index up to date for the sort order, so that the next find keystroke
    // only filters; cheap when nothing changed. For idle moments after a change.
    void PrepareFind();
    // The row the letter jump selects, or -1 (the selection then stays).
    int LetterJump(QChar letter);

    int EditIndex = -1; // the view row being edited in place
    int EditMode = -1; // 2 name, 3 tags, -1 no edit open
    bool RefreshPending = false; // set when an in-place edit ends

private:
    void ReadValues(TSnapItem& item);

    TFindIndex m_findIndex;
    TOrganizerHost m_defaultHost;
    TOrganizerHost* m_host;
    QString m_fileName;
    QString m_thumbnailFolder;
    QString m_damagedNotice;
    bool m_saveRefused = false; // the damaged file could not be set aside: never overwrite it
    QString m_findText;
    QString m_filterKey;
    TSortOrder m_sortIndex = soDate;
};
