// The Organize page with a hundred thousand captures, timed as a user meets it: a keystroke in
// the find box until the list has repainted, a page down with the thumbnails in memory until
// the list has repainted, and the first show of the page. Beside each, the same with Qt's
// stock list (QListView over a QStandardItemModel, filtered by a QSortFilterProxyModel), the
// widget a program of this kind would otherwise take.
//   organize_bench ours|stock keystrokes|scroll|first-show
// prints one line: the name, then every sample in milliseconds.
#include "../PaintCounter.h"
#include "../catalog/CatalogText.h"
#include "catalog/Catalog.h"
#include "shell/OrganizePage.h"
#include "shell/OrganizerBridge.h"
#include "transfer/BatchController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int RecordCount = 100000;

// Runs step, then the event loop until the widget has painted (a step that changed nothing on
// screen is repainted anyway, so both lists are timed alike); the time taken in milliseconds.
double Timed(PaintCounter& painted, const std::function<void()>& step)
{
    const int before = painted.Count;
    QElapsedTimer timer;
    timer.start();
    step();
    for (int pass = 0; pass < 10 && painted.Count == before; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (painted.Count == before)
        painted.Widget->repaint();
    return timer.nsecsElapsed() / 1e6;
}

// 100 keystrokes: words typed and taken back, the way a user tries search terms.
std::vector<std::pair<Qt::Key, QChar>> Keystrokes()
{
    const char* words[] = { "red", "car", "a3f", "disk:", "!new", "holiday", "ftp:red", "red+car", "7e" };
    std::vector<std::pair<Qt::Key, QChar>> keys;
    for (int i = 0; keys.size() < 100; ++i) {
        const QString word = QString::fromLatin1(words[i % std::size(words)]);
        for (const QChar c : word)
            keys.emplace_back(Qt::Key(c.toUpper().unicode()), c);
        for (int j = 0; j < word.size(); ++j)
            keys.emplace_back(Qt::Key_Backspace, QChar());
    }
    keys.resize(100);
    return keys;
}

void Print(const QByteArray& name, const std::vector<double>& samples)
{
    std::printf("%s", name.constData());
    for (const double ms : samples)
        std::printf(" %.3f", ms);
    std::printf("\n");
}

void Type(QLineEdit* edit, const std::pair<Qt::Key, QChar>& key)
{
    QTest::keyClick(edit, key.first, Qt::NoModifier);
    if (!key.second.isNull() && !edit->text().endsWith(key.second))
        edit->insert(key.second); // keys without a keysym of their own (":", "!", "+")
}

QImage SampleThumbnail()
{
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x6a, 0x9f, 0xd4));
    return image;
}

// What is timed on one list: the window holding it, its find box, the list, and how it is
// readied for scrolling.
struct TSubject
{
    QWidget* Frame;
    QLineEdit* Find;
    QAbstractScrollArea* List;
    std::function<void()> StartScrolling;
};

// Shows the subject and times what was asked; firstShow runs from before the list was made.
int Measure(const char* who, const QString& what, const TSubject& subject, const QElapsedTimer& firstShow)
{
    PaintCounter painted(subject.List->viewport());
    subject.Frame->show();
    const QByteArray name = QByteArray(who) + '-' + what.toLatin1();
    if (what == u"first-show") {
        while (painted.Count == 0)
            QCoreApplication::processEvents();
        Print(name, { firstShow.nsecsElapsed() / 1e6 });
        return 0;
    }
    if (!QTest::qWaitForWindowExposed(subject.Frame))
        return 1;
    QTest::qWait(300); // a user looks at the page before typing
    std::vector<double> samples;
    if (what == u"keystrokes") {
        subject.Find->setFocus();
        for (const auto& key : Keystrokes())
            samples.push_back(Timed(painted, [&] { Type(subject.Find, key); }));
    } else if (what == u"scroll") {
        subject.List->setFocus();
        subject.StartScrolling();
        QCoreApplication::processEvents();
        for (int i = 0; i < 100; ++i)
            samples.push_back(Timed(painted, [&] { QTest::keyClick(subject.List, Qt::Key_PageDown); }));
    } else {
        return 2;
    }
    Print(name, samples);
    return 0;
}

int Ours(const QString& what, const QString& catalogPath, const QString& thumbnails)
{
    TListControlHost host;
    TCatalog catalog(&host, catalogPath, thumbnails);
    catalog.LoadCatalog();
    catalog.Sort();
    TTransferWindow window;
    TBatchController batches(window, catalog);
    TOrganizePageHost pageHost;

    QWidget frame;
    frame.resize(376, 330); // the page's size in the main window
    auto* layout = new QVBoxLayout(&frame);
    QElapsedTimer firstShow;
    firstShow.start();
    auto* page = new TOrganizePage(catalog, batches, window, pageHost, &frame);
    host.SetList(page->List);
    layout->addWidget(page);
    return Measure("ours", what, { &frame, page->FindEdit, page->List, [&] {
        // The thumbnails of the rows the pages will show are in memory.
        const QImage thumbnail = SampleThumbnail();
        for (int row = 0; row < 101 * page->List->PageRows() + 2; ++row)
            catalog.VisibleItems.Get(row)->SetThumbnail(thumbnail);
        page->List->SetCurrentRow(0);
    } }, firstShow);
}

// The stock list with the same records: one item per record with the name and the row's
// other lines as its text, the same thumbnail as its icon, filtered on that text.
int Stock(const QString& what, const QString& catalogPath, const QString& thumbnails)
{
    TCatalog catalog(nullptr, catalogPath, thumbnails);
    catalog.LoadCatalog();
    catalog.Sort();
    const QIcon icon(QPixmap::fromImage(SampleThumbnail()));
    QStandardItemModel model;
    const QDateTime now = QDateTime::currentDateTime();
    for (const ISnapItemPtr& item : catalog.VisibleItems.Items()) {
        const TSnapValues& v = item->Self()->Values;
        model.appendRow(new QStandardItem(icon,
            ShownName(v.Name) + u'\n' + RowTagsText(v.Tags) + u'\n' + RowSizeText(v.Width, v.Height, v.Size)
                + u'\n' + RowDateText(v.Date, now)));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

    QWidget frame;
    frame.resize(376, 330);
    auto* layout = new QVBoxLayout(&frame);
    QElapsedTimer firstShow;
    firstShow.start();
    auto* edit = new QLineEdit(&frame);
    auto* view = new QListView(&frame);
    view->setUniformItemSizes(true);
    view->setIconSize(QSize(64, 64));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setModel(&proxy);
    layout->addWidget(edit);
    layout->addWidget(view);
    QObject::connect(edit, &QLineEdit::textChanged, &proxy, &QSortFilterProxyModel::setFilterFixedString);
    return Measure("stock", what, { &frame, edit, view, [&] { view->setCurrentIndex(proxy.index(0, 0)); } },
        firstShow);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: organize_bench ours|stock keystrokes|scroll|first-show\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache.db"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(MakeCatalogText(RecordCount)) < 0)
        return 1;
    file.close();
    const QString thumbnails = dir.filePath(QStringLiteral("Cache/"));
    return arguments[1] == u"ours" ? Ours(arguments[2], path, thumbnails) : Stock(arguments[2], path, thumbnails);
}
