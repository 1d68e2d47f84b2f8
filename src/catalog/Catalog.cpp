#include "catalog/Catalog.h"

#include "catalog/RowText.h"
#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "settings/AppPaths.h"
#include "xml/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <climits>
#include <stdexcept>

namespace {

const QString kName = QStringLiteral("name");
const QString kSource = QStringLiteral("source");
const QString kDate = QStringLiteral("date");
const QString kSize = QStringLiteral("size");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kImages = QStringLiteral("images");

// The tags as ReadTags gives them, and whether the element already holds them in the form
// WriteTags would write (only "tag" elements, each trimmed, not empty, without a comma), so
// that loading rewrites only records that need it.
QString ReadTagsNormal(const INodePtr& node, bool& normal)
{
    const INodesPtr children = node->ForceNode(QStringLiteral("tags"))->Nodes();
    const int count = children->Count();
    QString result;
    normal = true;
    for (int i = 0; i < count; ++i) {
        const INodePtr child = children->Item(i);
        const QString text = child->Text();
        if (i > 0)
            result += QStringLiteral(", ");
        result += text;
        if (normal
            && (child->Name() != u"tag" || text.isEmpty() || text.contains(u',') || TrimBlanks(text) != text))
            normal = false;
    }
    return result;
}

qint32 FileSize32(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return static_cast<qint32>(std::min<qint64>(info.size(), INT_MAX));
}

} // namespace

TCatalog::TCatalog(TOrganizerHost* host, const QString& fileName, const QString& thumbnailFolder)
    : m_host(host ? host : &m_defaultHost)
    , m_fileName(fileName)
    , m_thumbnailFolder(thumbnailFolder)
{
    if (!m_thumbnailFolder.isEmpty() && !m_thumbnailFolder.endsWith(u'/'))
        m_thumbnailFolder += u'/';
}

QString TCatalog::CatalogPath() const
{
    return m_fileName.isEmpty() ? CatalogFileName() : m_fileName;
}

QString TCatalog::Thumbnails() const
{
    return m_thumbnailFolder.isEmpty() ? ThumbnailFolder() : m_thumbnailFolder;
}

QString TCatalog::ThumbnailPath(const QString& name) const
{
    return IsSafeRecordName(name) ? Thumbnails() + name : QString();
}

void TCatalog::LoadCatalog()
{
    AllItems.Clear();
    VisibleItems.Clear();
    ExistingItem.reset();
    m_damagedNotice.clear();
    m_saveRefused = false;
    Catalog = CreateDocument();
    const QString path = CatalogPath();
    const TLoadResult result = Catalog->Load(path);
    // A document of another kind (a settings file copied over it, say) would be replaced by
    // the empty catalog at the next save: it is kept like a damaged one.
    const INodePtr root = result == lrLoaded ? Catalog->Root() : nullptr;
    const bool foreign = result == lrLoaded && (!root || root->Name() != u"cache");
    if (result == lrMalformed || result == lrUnreadable || foreign) {
        // Never let the next save replace a catalog we could not read.
        const QString keptAs = SetAsideDamagedFile(path);
        if (keptAs.isEmpty()) {
            m_saveRefused = true;
            m_damagedNotice
                = QStringLiteral("The catalog \"%1\" could not be read and could not be set aside; "
                                 "it will not be overwritten.")
                      .arg(path);
        } else {
            m_damagedNotice = QStringLiteral("The catalog \"%1\" could not be read. It was kept as \"%2\" "
                                             "and a new catalog was started.")
                                  .arg(path, keptAs);
        }
        WriteLog(m_damagedNotice);
        Catalog = CreateDocument();
    }
    const INodePtr images = Catalog->ForceRoot(QStringLiteral("cache"))->ForceNode(kImages);
    const INodesPtr children = images->Nodes();
    const int count = children->Count();
    // One block for all loaded items: they lie together in memory and share one reference
    // count, which keeps filtering and sorting a large catalog fast.
    auto block = std::make_shared<std::vector<TSnapItem>>(size_t(count));
    std::vector<ISnapItemPtr> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Only elements are records: a comment or stray text in a hand-edited file would
        // otherwise be given child elements and spoil the document.
        INodePtr child = children->Item(i);
        if (!child->Attributes())
            continue;
        TSnapItem& item = (*block)[items.size()];
        item.SetNode(std::move(child));
        ReadValues(item);
        items.emplace_back(block, &item);
    }
    const int records = int(items.size());
    AllItems.Assign(std::move(items));
    VisibleItems.FilteredCopy(AllItems);
    m_host->SetRowCount(records);
}

void TCatalog::SaveCatalog()
{
    if (!Catalog)
        return;
    if (m_saveRefused)
        throw EXmlError(0, m_damagedNotice);
    Catalog->Save(CatalogPath());
}

ISnapItemPtr TCatalog::FindItem(const QString& name) const
{
    return AllItems.FindFirst(
        [&](const ISnapItemPtr& item) { return SameName(item->Self()->Values.Name, name); });
}

// Every record element has exactly one object in AllItems, in the same order, and the objects
// cache the names, so the look-up walks the cache instead of reading each element anew.
INodePtr TCatalog::FindRecord(const QString& name) const
{
    const ISnapItemPtr item = FindItem(name);
    return item ? item->Node() : nullptr;
}

void TCatalog::ReadValues(TSnapItem& item)
{
    const INodePtr node = item.Node();
    const IFilerPtr filer = node->Filer();
    TSnapValues& v = item.Values;
    v.Name = filer->ReadString(kName, QString(), true);
    v.Key = KeyOfName(v.Name);
    v.Size = filer->ReadInteger(kSize, 0, true);
    v.Width = filer->ReadInteger(kWidth, 0, true);
    v.Height = filer->ReadInteger(kHeight, 0, true);
    v.Date = filer->ReadDateTime(kDate, 0, true);
    // "source" is only read here, not written back, so loading adds nothing to records
    // that lack it; the commands read it with write-back when they act on a record.
    item.SetSourceCache(filer->ReadString(kSource, QString(), false));
    bool normal = false;
    const QString tags = ReadTagsNormal(node, normal);
    if (normal) {
        v.Tags = tags;
        v.TagKey = TagKeyOf(tags);
    } else {
        item.SetTags(tags);
    }
    TSnapItem::ValuesChanged();
}

ISnapItemPtr TCatalog::NewSnapItem(const INodePtr& node)
{
    auto item = std::make_shared<TSnapItem>();
    item->SetNode(node);
    ReadValues(*item);
    return item;
}

void TCatalog::RefreshSnapItem(const ISnapItemPtr& item)
{
    ReadValues(*item->Self());
}

QString TCatalog::ReadSource(const ISnapItemPtr& item)
{
    const QString source = item->Node()->Filer()->ReadString(kSource, QString(), true);
    item->Self()->SetSourceCache(source);
    return source;
}

QImage TCatalog::ItemThumbnail(const ISnapItemPtr& item) const
{
    QImage picture = item->Thumbnail();
    if (!picture.isNull())
        return picture;
    const QString path = ThumbnailPath(item->Self()->Values.Name);
    if (!path.isEmpty())
        picture = LoadImageFile(path);
    if (picture.isNull()) {
        picture = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    }
    item->SetThumbnail(picture);
    return picture;
}

void TCatalog::RemoveRecord(const ISnapItemPtr& item)
{
    const INodePtr node = item->Node();
    if (const INodePtr parent = node->Parent())
        parent->Nodes()->Remove(node);
    AllItems.Remove(item);
    VisibleItems.Remove(item);
}

void TCatalog::AddRecord(const QString& source)
{
    const QString name = QFileInfo(FilePath).fileName();
    if (!IsSafeRecordName(name))
        return;
    if (ExistingItem) {
        RemoveRecord(ExistingItem);
        ExistingItem.reset();
    }
    QDir().mkpath(Thumbnails());
    // An unreadable picture leaves no thumbnail and records 0 by 0; a thumbnail that cannot be
    // written still leaves the picture's true size on record.
    QSize size = WriteThumbnail(FilePath, ThumbnailPath(name));
    if (!size.isValid())
        size = QImageReader(FilePath).size();
    TRecordValues values;
    values.Name = name;
    values.Source = source;
    values.Date = NowDateTime();
    values.Size = FileSize32(FilePath);
    values.Width = size.isValid() ? size.width() : 0;
    values.Height = size.isValid() ? size.height() : 0;
    RecordTransferredFile(values, QStringLiteral("new"));
    Refresh();
    QFile::remove(FilePath);
    FilePath.clear();
    m_host->Repaint();
}

ISnapItemPtr TCatalog::RecordTransferredFile(const TRecordValues& values, const QString& tagsForNew)
{
    if (!Catalog)
        throw std::logic_error("The catalog is not loaded");
    if (!IsSafeRecordName(values.Name))
        return nullptr;
    ISnapItemPtr item = FindItem(values.Name);
    const bool isNew = !item;
    INodePtr node = isNew ? Catalog->ForceRoot(QStringLiteral("cache"))
                                ->ForceNode(kImages)
                                ->Nodes()
                                ->Add(QStringLiteral("image"))
                          : item->Node();
    const IFilerPtr filer = node->Filer();
    filer->WriteString(kName, values.Name);
    filer->WriteString(kSource, values.Source);
    filer->WriteDateTime(kDate, values.Date);
    filer->WriteInteger(kSize, values.Size);
    filer->WriteInteger(kWidth, values.Width);
    filer->WriteInteger(kHeight, values.Height);
    if (isNew) {
        item = NewSnapItem(node);
        item->SetTags(tagsForNew);
        AllItems.Add(item);
    } else {
        item->SetThumbnail(QImage());
        RefreshSnapItem(item);
    }
    return item;
}

bool TCatalog::SetFindText(const QString& text)
{
    m_findText = text;
    const QString key = NormalizeFindText(text);
    if (key == m_filterKey)
        return false;
    m_filterKey = key;
    Refresh();
    return true;
}

void TCatalog::SetSortIndex(int index)
{
    m_sortIndex = index == soName ? soName : index == soSize ? soSize : soDate;
    Sort();
}

// The same as the filtered copy of AllItems followed by Sort, done on the find index.
void TCatalog::Refresh()
{
    m_findIndex.Update(AllItems);
    VisibleItems.Assign(m_findIndex.Select(TFindFilter::Parse(m_findText), m_sortIndex));
    m_host->SetRowCount(VisibleItems.Count());
    m_host->SetCurrentRow(0);
    m_host->Repaint();
}

namespace {
struct TNameSortKey
{
    TNamePrefix Prefix;
    const QString* Key;
};
} // namespace

void TCatalog::Sort()
{
    switch (m_sortIndex) {
    case soName:
        VisibleItems.SortByKey(
            [](ISnapItem& item) {
                const QString& key = item.Self()->Values.Key;
                return TNameSortKey { NamePrefix(key), &key };
            },
            [](const TNameSortKey& a, const TNameSortKey& b) {
                if (a.Prefix != b.Prefix)
                    return a.Prefix < b.Prefix;
                return QString::compare(*a.Key, *b.Key, Qt::CaseSensitive) < 0;
            });
        break;
    case soSize:
        VisibleItems.SortByKey([](ISnapItem& item) { return item.Self()->Values.Size; },
            [](qint32 a, qint32 b) { return a < b; });
        break;
    case soDate:
        VisibleItems.SortByKey([](ISnapItem& item) { return item.Self()->Values.Date; },
            [](double a, double b) { return a > b; });
        break;
    }
    m_host->SetCurrentRow(0);
    m_host->Repaint();
}

void TCatalog::PrepareFind()
{
    m_findIndex.Update(AllItems);
    m_findIndex.Prepare(m_sortIndex);
}

void TCatalog::RefreshIfPending()
{
    if (!RefreshPending)
        return;
    const int current = m_host->CurrentRow();
    const int top = m_host->TopRow();
    Refresh();
    m_host->SetCurrentRow(current);
    m_host->SetTopRow(top);
    RefreshPending = false;
}

int TCatalog::LetterJump(QChar letter)
{
    const int row = LetterJumpRow(VisibleItems.Count(), m_host->CurrentRow(), letter,
        [this](int i) { return VisibleItems.Get(i)->Self()->Values.Key; });
    if (row >= 0)
        m_host->SetCurrentRow(row);
    return row;
}
