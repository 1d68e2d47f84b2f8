#include "capture/CaptureManager.h"

#include "platform/WindowLookup.h"
#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

QImage Compose(const QRect& selection, const std::vector<TScreenImage>& screens)
{
    // Within one monitor: its pixels, shared when the selection is all of it.
    for (const TScreenImage& screen : screens) {
        if (screen.Geometry.contains(selection))
            return selection == screen.Geometry
                ? screen.Image
                : screen.Image.copy(selection.translated(-screen.Geometry.topLeft()));
    }
    QImage bitmap(selection.size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const TScreenImage& screen : screens) {
        if (screen.Geometry.intersects(selection))
            painter.drawImage(screen.Geometry.topLeft() - selection.topLeft(), screen.Image);
    }
    return bitmap;
}

// Keys that reach another window of the program while the frozen screens are up (a dialog that
// kept the focus) belong to the frame all the same.
class TCaptureManager::TKeyRedirect : public QObject
{
public:
    explicit TKeyRedirect(TCaptureManager& manager)
        : m_manager(manager)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWindowType()
            || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
            return false;
        for (const auto& window : m_manager.Windows)
            if (window->windowHandle() == watched)
                return false;
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            m_manager.Grabber.KeyPress(FrameKey(*key), key->modifiers());
        }
        return true;
    }

private:
    TCaptureManager& m_manager;
};

TCaptureManager::TCaptureManager(std::vector<TScreenImage> screens, TCaptureWindowPool* pool)
    : m_screens(std::move(screens))
    , m_pool(pool)
{
    for (size_t i = 0; i < m_screens.size(); ++i) {
        std::unique_ptr<TCaptureWindow> window = m_pool ? m_pool->Take(m_screens[i].Geometry) : nullptr;
        if (window)
            window->Reuse(int(i), m_screens[i].Image, Grabber);
        else
            window = std::make_unique<TCaptureWindow>(
                int(i), m_screens[i].Geometry, m_screens[i].Image, Grabber);
        window->OnClick = [this](TCaptureWindow&) { Cancel(); };
        Windows.push_back(std::move(window));
    }
    if (m_pool)
        m_pool->Clear();
    Grabber.OnClose = [this] { Cancel(); };
    Grabber.OnAccept = [this] { Accept(); };
    Grabber.OnChange = [this] { SelectionChanged(); };
    Grabber.OnInvalidate = [this](const QRegion& region) {
        for (const auto& window : Windows)
            window->InvalidateDesktop(region);
        // What the label shows, for a screen reader: the destination and the size.
        if (!Windows.empty())
            Windows.front()->setAccessibleDescription(Grabber.LabelText());
    };
}

TCaptureManager::~TCaptureManager()
{
    Grabber.OnClose = nullptr;
    Grabber.OnInvalidate = nullptr;
    HideWindows();
    if (m_pool)
        for (auto& window : Windows)
            m_pool->Keep(std::move(window));
}

void TCaptureManager::Popup(const QRect& rect)
{
    // The frame is in place before the windows show, so their first paint is the only one.
    Grabber.SetSelection(rect);
    SelectionChanged();
    // A modal dialog of the program (the settings, a question) would keep the mouse from the
    // frozen screens; its transients it does not block. Set at every show, as windows are kept.
    QWindow* modal = QGuiApplication::modalWindow();
    for (const auto& window : Windows) {
        window->winId();
        window->windowHandle()->setTransientParent(modal);
        window->show();
    }
    if (!Windows.empty() && !m_input) {
        // The keys go to the first window; the grab keeps them from every other client.
        Windows.front()->activateWindow();
        Windows.front()->setFocus();
        m_input = std::make_unique<TInputGrab>(Windows.front()->windowHandle());
        m_keys = std::make_unique<TKeyRedirect>(*this);
        // From here on every key and click is the frame's.
        WriteLog(QStringLiteral("Frozen screens shown"));
    }
}

void TCaptureManager::HideWindows()
{
    for (const auto& window : Windows)
        window->hide();
    m_keys.reset();
    m_input.reset(); // lets go of keyboard and pointer, and sends the hiding on its way
}

void TCaptureManager::Cancel()
{
    if (Accepted || Cancelled)
        return;
    HideWindows();
    Cancelled = true;
    if (OnFinished)
        OnFinished();
}

void TCaptureManager::Accept()
{
    HideWindows();
    Accepted = true;
    if (OnFinished)
        OnFinished();
}

void TCaptureManager::SelectionChanged()
{
    const TSelectionHook& hook = SelectionHook();
    if (!hook)
        return;
    const QRect selection = Grabber.GetSelection();
    const TInvalidate invalidate
        = [](TCaptureWindow& window) { window.InvalidateDesktop(window.BoundsRect); };
    for (const auto& window : Windows) {
        const QRect& bounds = window->BoundsRect;
        hook(selection.translated(-bounds.topLeft()), window->MonitorIndex, bounds.width(), bounds.height(),
            *window, invalidate);
    }
}

QImage TCaptureManager::Compose() const
{
    return ::Compose(Grabber.GetSelection(), m_screens);
}

bool CaptureSnapshot(
    QImage& bitmap, const QString& labelFormat, QRect& rect, int& destination, TCaptureWindowPool* pool)
{
    WriteLog(QStringLiteral("function CaptureSnapshot;"));
    const qsizetype monitors = QGuiApplication::screens().size();
    auto manager = std::make_unique<TCaptureManager>(GrabScreens(), pool);
    WriteLog(QStringLiteral("function CaptureSnapshot; Manager.Popup(Rect);"));
    manager->Grabber.LabelFormat = labelFormat;
    manager->Grabber.SetDestination(destination);
    manager->Popup(rect);

    // The application quitting ends every event loop, this one too.
    QEventLoop loop;
    manager->OnFinished = [&loop] { loop.quit(); };
    if (!manager->Accepted && !manager->Cancelled)
        loop.exec();

    const bool accepted = manager->Accepted && QGuiApplication::screens().size() == monitors;
    if (accepted) {
        destination = manager->Grabber.Destination();
        bitmap = manager->Compose();
    }
    rect = manager->Grabber.GetSelection();
    return accepted;
}
