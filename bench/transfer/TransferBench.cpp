// Transfer runs against the FTP server named by the environment (see scripts/bench.d/transfer):
//   PIXSHELF_FTP_PORT, PIXSHELF_FTP_USER, PIXSHELF_FTP_PASS  the server on 127.0.0.1
//   PIXSHELF_BENCH_DIR  local fixtures: big.bin, batch/f_NNN.jpg, sync/ (copies of the remote
//                       sync files, for the decode-only figure)
// Remote folders: up/ (uploads land here), batch/ (batch uploads), list5000/, sync/.
#include "catalog/Catalog.h"
#include "imaging/Thumbnail.h"
#include "transfer/BatchController.h"
#include "transfer/FileTransfer.h"
#include "transfer/FtpSynchronize.h"
#include "transfer/FtpUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

TFtpStorage Storage(const QString& directory)
{
    TFtpStorage storage;
    storage.Host = QStringLiteral("127.0.0.1");
    storage.Port = Env("PIXSHELF_FTP_PORT").toInt();
    storage.User = Env("PIXSHELF_FTP_USER");
    storage.Password = Env("PIXSHELF_FTP_PASS");
    storage.Directory = directory;
    return storage;
}

QString Fixture(const QString& name)
{
    return Env("PIXSHELF_BENCH_DIR") + u'/' + name;
}

// Each of the five iterations reuses the same TFtpUpload. Start followed by WaitWhileBusy makes
// one iteration one whole upload of big.bin into the remote up/ folder.
void Upload50MB(benchmark::State& state)
{
    TFtpUpload upload;
    const QString path = Fixture(QStringLiteral("big.bin"));
    for (auto _ : state) {
        upload.Start(Storage(QStringLiteral("up")), path);
        upload.WaitWhileBusy();
        if (!upload.Succeeded())
            state.SkipWithError("upload failed");
    }
    // The byte count is iterations times the fixture's size, read after the loop. With five
    // iterations of a 50 MB file that is 250 MB, which the library turns into a throughput figure.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
// UseRealTime reports wall-clock time, so the time spent blocked in WaitWhileBusy counts, not only
// the main thread's CPU time.
BENCHMARK(Upload50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The window stand-in: only the storage is needed.
struct BenchWindow : TTransferWindow
{
    TFtpStorage storage;
    TFtpStorage FtpStorage() override { return storage; }
};

// Prepared by copy, uploaded over the one connection, thumbnailed and recorded in a catalog.
void ImportBatch200(benchmark::State& state)
{
    QStringList files;
    for (int i = 0; i < 200; ++i)
        files << Fixture(QStringLiteral("batch/f_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    for (auto _ : state) {
        // A fresh temporary home, catalog and controller are built with the clock paused, so each
        // run starts with an empty catalog. Their destruction at the end of the loop body falls
        // inside the timed span.
        state.PauseTiming();
        QTemporaryDir home;
        BenchWindow window;
        window.storage = Storage(QStringLiteral("batch"));
        TCatalog catalog(nullptr, home.filePath("cache.db"), home.filePath("Cache/"));
        catalog.LoadCatalog();
        TBatchController batches(window, catalog);
        TBatchSettings settings;
        settings.Folder = home.filePath("Disk/");
        state.ResumeTiming();
        batches.StartBatch(batches.FtpImport, files, settings);
        batches.FtpImport.WaitWhileBusy();
        // A run passes only if the batch succeeded and the catalog then holds exactly 200 records,
        // so an upload that records nothing still fails.
        if (!batches.FtpImport.Succeeded() || catalog.AllItems.Count() != 200)
            state.SkipWithError("batch upload failed");
    }
    // kIsRate divides the count by elapsed time: 5 iterations × 200 = 1000 files over 10 s reads
    // as 100 files/s.
    state.counters["files/s"]
        = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ImportBatch200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void List5000(benchmark::State& state)
{
    // The connection is built, opened and closed inside the timed loop, so connect, login and the
    // directory change are part of each sample.
    for (auto _ : state) {
        TFileTransfer ftp;
        const TFtpStorage storage = Storage(QStringLiteral("list5000"));
        ftp.Host = storage.Host;
        ftp.Port = std::uint16_t(storage.Port);
        ftp.UserName = storage.User;
        ftp.Password = storage.Password;
        ftp.Connect();
        ftp.ChangeDir(storage.Directory);
        int count = 0;
        TRemoteFindData entry;
        // Entries are enumerated one at a time until FindNext returns false. The total must be
        // exactly 5000 for the run to count.
        for (bool found = ftp.FindFirst(QString(), entry); found; found = ftp.FindNext(entry))
            ++count;
        ftp.FindClose();
        ftp.Disconnect();
        if (count != 5000)
            state.SkipWithError("wrong number of entries");
    }
}
BENCHMARK(List5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void Synchronize1000(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir thumbs;
        TFtpSynchronize sync;
        int fetched = 0;
        // The callback adds the bool as 0 or 1, so only calls that both succeeded and report
        // fsFetched are counted.
        sync.OnStatus
            = [&](TFtpAction&, TFtpStatus status, bool ok) { fetched += ok && status == fsFetched; };
        state.ResumeTiming();
        // The thumbnail folder is passed with a trailing '/'.
        sync.Start(Storage(QStringLiteral("sync")), thumbs.path() + u'/');
        sync.WaitWhileBusy();
        if (!sync.Succeeded() || fetched != 1000)
            state.SkipWithError("synchronize failed");
    }
    state.counters["files/s"]
        = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Synchronize1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The decoding part of synchronize alone: the same 1000 files turned into thumbnails locally.
void Thumbnails1000(benchmark::State& state)
{
    const QStringList names
        = QDir(Fixture(QStringLiteral("sync"))).entryList({ QStringLiteral("*.jpg") }, QDir::Files);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        for (const QString& name : names)
            WriteThumbnail(Fixture(QStringLiteral("sync/") + name), out.filePath(name));
    }
    state.counters["files/s"]
        = benchmark::Counter(double(names.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Thumbnails1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
