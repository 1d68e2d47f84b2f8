// Pictures of the Organize page kept for people to look at: a catalog of a few dozen captures,
// a filter, a batch going on and an edit. Run at scale factor 1 and (QT_SCALE_FACTOR=2) 2.
#include "OrganizeFixture.h"
#include "Screenshot.h"

#include <QCryptographicHash>
#include <QPainterPath>

namespace {

// A small picture that looks like a captured window: a title bar, a side bar and text lines.
QImage CaptureLike(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const QColor accent = QColor::fromHsv((seed * 67) % 360, 140, 210);
    image.fill(QColor(0xf4, 0xf4, 0xf2));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    painter.fillRect(QRectF(0, 0, w, h * 0.14), accent.darker(130));
    painter.fillRect(QRectF(0, h * 0.14, w * 0.25, h), accent.lighter(150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x70, 0x70, 0x70));
    for (int line = 0; line < 6; ++line)
        painter.drawRoundedRect(QRectF(w * 0.32, h * (0.24 + line * 0.11), w * (0.3 + ((seed + line) % 4) * 0.1),
                                    h * 0.04),
            1, 1);
    if (seed % 3 == 0) {
        painter.setBrush(accent);
        painter.drawEllipse(QPointF(w * 0.78, h * 0.7), w * 0.12, w * 0.12);
    }
    return image;
}

class Screenshots : public PageFixture
{
protected:
    void SetUp() override
    {
        const char* names[] = { "login dialog", "build failure", "chart q3", "whiteboard", "error 502",
            "map route", "invoice", "release notes", "bug 4711", "design review", "holiday beach",
            "terminal output" };
        const char* tags[] = { "work, bug", "", "chart", "meeting", "web, error", "travel", "finance", "work",
            "bug", "design, review", "holiday, beach", "" };
        const TDateTime now = NowDateTime();
        for (int i = 0; i < 36; ++i) {
            // Most captures keep the digest name the program gives them; some were renamed.
            const QString name = i < 12 ? QString::fromLatin1(names[i])
                                        : QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i),
                                                                  QCryptographicHash::Md5)
                                                                  .toHex());
            const TDateTime date = now - (i < 3 ? i * 0.04 : i < 6 ? 1 + i * 0.02 : i * 2.3);
            const ISnapItemPtr item = Add(name + ".jpg", i % 3 == 1 ? "ftp" : "disk", tags[i % 12], date, false);
            const QSize full(800 + (i * 97) % 1200, 500 + (i * 53) % 700);
            item->SetWidth(full.width());
            item->SetHeight(full.height());
            item->SetSize(40000 + (i * 7919) % 400000);
            CaptureLike(i, QSize(64, 64 * full.height() / full.width())).save(Thumbs() + name + ".jpg", "JPEG", 92);
        }
        ShowPage(QSize(400, 360));
    }

    // Waits for the thumbnails on screen, then keeps the window's picture.
    void Keep(const QString& name)
    {
        page->List->viewport()->repaint();
        EXPECT_TRUE(WaitFor([&] {
            for (int row = page->List->FirstVisibleRow(); row <= page->List->LastVisibleRow(); ++row)
                if (catalog.VisibleItems.Get(row)->Thumbnail().isNull())
                    return false;
            return true;
        }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveShot(frame, QStringLiteral("organize_page"), name)) << qPrintable(name);
    }
};

TEST_F(Screenshots, OrganizePage)
{
    // A few dozen captures, the pointer over the second row.
    page->List->SetCurrentRow(0);
    QTest::mouseMove(page->List->viewport(), page->List->RowRect(1).topLeft() + QPoint(150, 30));
    Keep(QStringLiteral("catalog"));

    // A filter typed into the find box.
    page->FindEdit->setFocus();
    QTest::keyClicks(page->FindEdit, QStringLiteral("bug"));
    EXPECT_EQ(page->List->RowCount(), 6);
    Keep(QStringLiteral("filter"));

    // Renaming in place.
    page->FindEdit->clear();
    page->List->setFocus();
    page->List->SetCurrentRow(1);
    QTest::keyClick(page->List, Qt::Key_F2);
    QTest::keyClicks(page->EmbedEditor, QStringLiteral("build failure, second try"));
    Keep(QStringLiteral("editing"));
    QTest::keyClick(page->EmbedEditor, Qt::Key_Escape);

    // A batch import: the list shows the files recorded so far.
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << Inbox() + QStringLiteral("dropped %1.jpg").arg(i + 1);
        EXPECT_TRUE(CaptureLike(40 + i, QSize(900, 600)).save(files.back(), "JPEG", 90));
    }
    const auto recorded = batches.OnRecorded;
    batches.OnRecorded = [&](const ISnapItemPtr& item) {
        recorded(item);
        if (page->List->RowCount() == 3) {
            frame.setEnabled(false); // as the window disables its pages during a run
            Keep(QStringLiteral("batch"));
            frame.setEnabled(true);
        }
    };
    page->FilesDropped(files);
    ASSERT_TRUE(WaitFor([&] { return !batches.Busy(); }));
    EXPECT_EQ(catalog.AllItems.Count(), 42);
}

} // namespace
