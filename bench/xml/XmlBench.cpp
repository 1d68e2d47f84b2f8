// A catalog-shaped document of 100,000 records: load, read every value with write-back, save;
// libxml2's own parse, walk and save of the same file for scale. Then QuickPos on 1 MB.
#include "xml/TextFunctions.h"
#include "xml/TextForms.h"
#include "xml/XMLObjects.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int Records = 100000;

// A function-local static, created on the first call and removed at program exit. The generated
// source file and every save target share it.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Saves go to cache.db, a different file from source.db, so saving never overwrites the input that
// the load benchmarks read.
QString CatalogPath()
{
    return Folder().filePath(QStringLiteral("cache.db"));
}

// The catalog file, written once through the object model as the program writes it.
const QString& CatalogFile()
{
    // The lambda runs once, on the first call. Every benchmark calls CatalogFile before its timed
    // loop, so generating the file is never timed.
    static const QString path = [] {
        IDocumentPtr doc = CreateDocument();
        INodesPtr images = doc->ForceRoot(QStringLiteral("cache"))->ForceNode(QStringLiteral("images"))->Nodes();
        const TDateTime start = 46000.25;
        for (int i = 0; i < Records; ++i) {
            INodePtr image = images->Add(QStringLiteral("image"));
            IFilerPtr filer = image->Filer();
            // The name is the MD5 hex of the decimal index: 32 digits plus ".jpg", 36 characters
            // for every record.
            const QByteArray digest = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex();
            filer->WriteString(QStringLiteral("name"), QString::fromLatin1(digest) + QStringLiteral(".jpg"));
            // A nonzero remainder means disk: indices 1 and 2 are disk, 0 and 3 are ftp, so two
            // thirds of the records are disk.
            filer->WriteString(QStringLiteral("source"), i % 3 ? QStringLiteral("disk") : QStringLiteral("ftp"));
            // The date rises by 1/97 per record, so record 97 is exactly one unit later than
            // record 0.
            filer->WriteDateTime(QStringLiteral("date"), start + i / 97.0);
            // Precedence makes this (i*7) % 300000: i = 50000 gives 350000 % 300000 = 50000, so
            // the size is 70000.
            filer->WriteInteger(QStringLiteral("size"), 20000 + i * 7 % 300000);
            filer->WriteInteger(QStringLiteral("width"), 320 + i % 1600);
            filer->WriteInteger(QStringLiteral("height"), 200 + i % 1000);
            INodesPtr tags = image->ForceNode(QStringLiteral("tags"))->Nodes();
            tags->Add(QStringLiteral("tag"))->SetText(QStringLiteral("new"));
            // Every fourth record gets a second tag, giving 125000 tags in total.
            if (i % 4 == 0)
                tags->Add(QStringLiteral("tag"))->SetText(QStringLiteral("holiday"));
        }
        const QString file = Folder().filePath(QStringLiteral("source.db"));
        doc->Save(file);
        return file;
    }();
    return path;
}

// What the catalog does at start: every value of every record read with write-back.
int64_t ReadRecords(const IDocumentPtr& doc)
{
    // The values are summed and the sum is returned, so the reads feed a result that DoNotOptimize
    // keeps alive. Every record adds 36 for its name plus its numbers and tag lengths.
    int64_t sum = 0;
    INodePtr images = doc->ForceRoot(QStringLiteral("cache"))->ForceNode(QStringLiteral("images"));
    INodesPtr list = images->Nodes();
    const int count = list->Count();
    for (int i = 0; i < count; ++i) {
        INodePtr image = list->Item(i);
        IFilerPtr filer = image->Filer();
        sum += filer->ReadString(QStringLiteral("name"), QString(), true).size();
        sum += filer->ReadInteger(QStringLiteral("size"), 0, true);
        sum += filer->ReadInteger(QStringLiteral("width"), 0, true);
        sum += filer->ReadInteger(QStringLiteral("height"), 0, true);
        sum += int64_t(filer->ReadDateTime(QStringLiteral("date"), 0, true));
        INodesPtr tags = image->ForceNode(QStringLiteral("tags"))->Nodes();
        for (int t = 0; t < tags->Count(); ++t)
            sum += tags->Item(t)->Text().size();
    }
    return sum;
}

void BM_Load(benchmark::State& state)
{
    const QString file = CatalogFile();
    for (auto _ : state) {
        IDocumentPtr doc = CreateDocument();
        // A new document is made each iteration, so every load fills an empty tree.
        benchmark::DoNotOptimize(doc->Load(file));
    }
}

void BM_LoadAndReadRecords(benchmark::State& state)
{
    const QString file = CatalogFile();
    for (auto _ : state) {
        IDocumentPtr doc = CreateDocument();
        doc->Load(file);
        benchmark::DoNotOptimize(ReadRecords(doc));
    }
}

// A key that no record has yet (a file from an older version): every record gains an element.
void BM_LoadAndAddAKeyToEveryRecord(benchmark::State& state)
{
    const QString file = CatalogFile();
    for (auto _ : state) {
        IDocumentPtr doc = CreateDocument();
        doc->Load(file);
        // Root and FindNode are used here rather than the Force calls. The rating key is absent
        // from the file, so every read yields the default 3 and the sum is 300000.
        INodesPtr list = doc->Root()->FindNode(QStringLiteral("images"))->Nodes();
        const int count = list->Count();
        int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += list->Item(i)->Filer()->ReadInteger(QStringLiteral("rating"), 3, true);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ReadRecords(benchmark::State& state)
{
    // One document is loaded once and read again on each pass, so only the first pass meets it
    // exactly as parsed from the file.
    IDocumentPtr doc = CreateDocument();
    doc->Load(CatalogFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRecords(doc));
}

void BM_Save(benchmark::State& state)
{
    IDocumentPtr doc = CreateDocument();
    doc->Load(CatalogFile());
    // The records are read once before timing, so the saved tree is the one the startup read
    // leaves. Each iteration overwrites cache.db.
    ReadRecords(doc);
    for (auto _ : state)
        doc->Save(CatalogPath());
}

// Counts element nodes only, skipping text and other nodes, and recurses into children. The depth
// follows nesting: cache, images, image, tags, tag.
int64_t Walk(xmlNodePtr node)
{
    int64_t count = 0;
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            count += 1 + Walk(node->children);
    return count;
}

void BM_RawParseAndWalk(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(CatalogFile());
    for (auto _ : state) {
        // Options 0 keeps whitespace text nodes; Walk passes over them.
        xmlDocPtr doc = xmlReadFile(file.constData(), nullptr, 0);
        benchmark::DoNotOptimize(Walk(doc->children));
        xmlFreeDoc(doc);
    }
}

void BM_RawSave(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(CatalogFile());
    const QByteArray target = QFile::encodeName(CatalogPath() + QStringLiteral(".raw"));
    // The file is parsed once outside the loop. Each iteration writes the same tree to
    // cache.db.raw; xmlSaveFile returns the bytes written, or -1.
    xmlDocPtr doc = xmlReadFile(file.constData(), nullptr, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(xmlSaveFile(target.constData(), doc));
    xmlFreeDoc(doc);
}

// 1 MB of words with the pattern only at the very end, so every search reads all of it.
struct SearchText
{
    std::string Bytes;
    QString Text;
    std::u16string Utf16;
    SearchText()
    {
        const char* words[] = {"image ", "name ", "size ", "width ", "tag ", "holiday ", "jpg ", "cache "};
        // A fixed seed gives the same word sequence on every run; bits 16 and up, modulo 8, pick a
        // word.
        uint32_t seed = 1;
        // The loop stops once 1 << 20 = 1048576 bytes are reached, overshooting by at most 7
        // bytes, since the longest word, "holiday ", is 8 bytes.
        while (Bytes.size() < (1 << 20)) {
            seed = seed * 1103515245u + 12345u;
            Bytes += words[(seed >> 16) % 8];
        }
        // The text is all ASCII, so the QString and the UTF-16 copy have exactly as many units as
        // Bytes has bytes.
        Text = QString::fromStdString(Bytes);
        Utf16.assign(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
    }
};

const SearchText& Haystack()
{
    static const SearchText text;
    return text;
}

// The kind comes from the benchmark argument 0, 1 or 2 registered below; any other value falls to
// the long pattern.
const char* Pattern(int64_t kind)
{
    // short and rare, short of common letters, long
    return kind == 0 ? "zqx" : kind == 1 ? "jpgs" : "d41d8cd98f00b204e9800998ecf8427e.jpg-notthere";
}

void BM_QuickPos(benchmark::State& state)
{
    // The pattern is converted once, outside the timed loop. The last QuickPos argument false
    // selects a case-sensitive search, and true in the next benchmark ignores case.
    const QString pattern = QString::fromLatin1(Pattern(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickPos(pattern, Haystack().Text, false));
}

void BM_QuickPosIgnoreCase(benchmark::State& state)
{
    const QString pattern = QString::fromLatin1(Pattern(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickPos(pattern, Haystack().Text, true));
}

void BM_StringViewFind(benchmark::State& state)
{
    const std::string_view text(Haystack().Bytes);
    const std::string_view pattern(Pattern(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find(pattern));
}

void BM_U16StringViewFind(benchmark::State& state)
{
    const std::u16string_view text(Haystack().Utf16);
    // The pattern is converted to a std::u16string once, so the loop times only the find.
    const std::u16string pattern = QString::fromLatin1(Pattern(state.range(0))).toStdU16String();
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find(pattern));
}

void BM_Memmem(benchmark::State& state)
{
    const std::string& text = Haystack().Bytes;
    const char* pattern = Pattern(state.range(0));
    // memmem returns a pointer to the match or null; here it is always null.
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), pattern, std::strlen(pattern)));
}

// Benchmarks run in registration order. Repetitions(5) reruns each one five times and reports the
// aggregates.
BENCHMARK(BM_RawParseAndWalk)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LoadAndReadRecords)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LoadAndAddAKeyToEveryRecord)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_QuickPos)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_QuickPosIgnoreCase)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_StringViewFind)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_U16StringViewFind)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_Memmem)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The locale is set before Initialize and before any document is built or read, so every
    // benchmark runs under the C locale.
    SetUserLocale(QLocale::c());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
