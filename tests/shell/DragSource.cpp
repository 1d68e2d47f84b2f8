// Another program to drag files from, as a file manager does: a small window that starts a
// drag of the files named on its command line (text/uri-list) when the left button goes down
// on it. It prints "ready X Y W H" (its place on the screen, in pixels) once shown, and "dropped" or
// "ignored" when the drag ends.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class TDragSource : public QLabel
{
public:
    explicit TDragSource(QList<QUrl> urls)
        : QLabel(QStringLiteral("%1 files").arg(urls.size()))
        , m_urls(std::move(urls))
    {
        setObjectName(QStringLiteral("DragSource"));
        setWindowTitle(QStringLiteral("DragSource"));
        setAlignment(Qt::AlignCenter);
        resize(160, 100);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "ignored" : "dropped");
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : app.arguments().mid(1))
        urls << QUrl::fromLocalFile(path);
    TDragSource source(urls);
    source.move(40, 40);
    source.show();
    QTimer::singleShot(500, &source, [&source] {
        // In the screen's pixels, which is what xdotool moves in.
        const qreal ratio = source.devicePixelRatioF();
        const QRect frame = source.geometry();
        std::printf("ready %d %d %d %d\n", qRound(frame.x() * ratio), qRound(frame.y() * ratio),
            qRound(frame.width() * ratio), qRound(frame.height() * ratio));
        std::fflush(stdout);
    });
    return app.exec();
}
