// The catalog at a hundred thousand records: loading (with every record's normalisation)
// and saving beside libxml2's own parse and save of the same file, the organizer's refresh
// for typical find texts, and each sort order.
#include "CatalogText.h"
#include "catalog/Catalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

constexpr int RecordCount = 100000;

struct Shared
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TCatalog> catalog; // loaded once for the refresh and sort runs

    Shared()
    {
        path = dir.filePath(QStringLiteral("cache.db"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(MakeCatalogText(RecordCount)) < 0)
            qFatal("cannot write the benchmark catalog");
        file.close();
        catalog = std::make_unique<TCatalog>(nullptr, path, dir.filePath(QStringLiteral("Cache/")));
        catalog->LoadCatalog();
    }
};

Shared& Data()
{
    static Shared shared;
    return shared;
}

// Freeing is left out of the timed part here and in the raw parse: the program loads once at
// start and never frees a catalog while the user waits.
void BM_LoadCatalog(benchmark::State& state)
{
    const QString path = Data().path;
    for (auto _ : state) {
        auto catalog = std::make_unique<TCatalog>(nullptr, path, Data().dir.filePath(QStringLiteral("Cache/")));
        catalog->LoadCatalog();
        benchmark::DoNotOptimize(catalog->AllItems.Count());
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
}

// Making the record objects of an already loaded catalog: the catalog's own share of a load.
void BM_NewSnapItems(benchmark::State& state)
{
    TCatalog& catalog = *Data().catalog;
    const INodesPtr records = catalog.Catalog->Root()->FindNode(QStringLiteral("images"))->Nodes();
    const int count = records->Count();
    for (auto _ : state) {
        std::vector<ISnapItemPtr> items;
        items.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            items.push_back(catalog.NewSnapItem(records->Item(i)));
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}

// The document alone, without making the record objects: the share of LoadCatalog that
// belongs to the XML layer.
void BM_DocumentLoad(benchmark::State& state)
{
    const QString path = Data().path;
    for (auto _ : state) {
        IDocumentPtr document = CreateDocument();
        document->Load(path);
        benchmark::DoNotOptimize(document->Root());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

void BM_SaveCatalog(benchmark::State& state)
{
    TCatalog catalog(nullptr, Data().dir.filePath(QStringLiteral("saved.db")),
        Data().dir.filePath(QStringLiteral("Cache/")));
    catalog.LoadCatalog();
    catalog.Catalog = Data().catalog->Catalog;
    for (auto _ : state)
        catalog.SaveCatalog();
}

int WalkElements(xmlNodePtr node)
{
    int count = 0;
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            count += 1 + WalkElements(child);
    return count;
}

void BM_RawLibxml2ParseAndWalk(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(Data().path);
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NOBLANKS);
        benchmark::DoNotOptimize(WalkElements(xmlDocGetRootElement(doc)));
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
}

void BM_RawLibxml2Save(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(Data().path);
    const QByteArray target = QFile::encodeName(Data().dir.filePath(QStringLiteral("raw.db")));
    xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NOBLANKS);
    for (auto _ : state)
        xmlSaveFile(target.constData(), doc);
    xmlFreeDoc(doc);
}

void BM_Refresh(benchmark::State& state, const char* findText)
{
    TCatalog& catalog = *Data().catalog;
    catalog.SetSortIndex(soDate);
    catalog.SetFindText(QString::fromLatin1(findText));
    for (auto _ : state)
        catalog.Refresh();
    state.counters["shown"] = catalog.VisibleItems.Count();
    catalog.SetFindText(QString());
}

// The first refresh after a record changed: the find index is rebuilt.
void BM_RefreshAfterChange(benchmark::State& state)
{
    TCatalog& catalog = *Data().catalog;
    catalog.SetSortIndex(soDate);
    catalog.SetFindText(QStringLiteral("RED"));
    for (auto _ : state) {
        TSnapItem::ValuesChanged();
        catalog.Refresh();
    }
    catalog.SetFindText(QString());
}

void BM_Sort(benchmark::State& state, TSortOrder order)
{
    TCatalog& catalog = *Data().catalog;
    catalog.SetFindText(QString());
    catalog.SetSortIndex(order);
    for (auto _ : state) {
        state.PauseTiming();
        catalog.VisibleItems.FilteredCopy(catalog.AllItems); // unsorted, in document order
        state.ResumeTiming();
        catalog.Sort();
    }
}

} // namespace

BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_NewSnapItems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_RawLibxml2ParseAndWalk)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_SaveCatalog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_RawLibxml2Save)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, disk, "DISK:")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, red, "RED")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, red_car, "RED+CAR")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, untagged, "!")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, not_old_new, "!OLD,NEW")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Refresh, no_match, "QWERTYUIOPAS")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_RefreshAfterChange)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Sort, date, soDate)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Sort, name, soName)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK_CAPTURE(BM_Sort, size, soSize)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
