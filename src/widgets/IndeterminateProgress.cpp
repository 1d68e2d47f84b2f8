/*
 * Draws a one-line status control: a picture chosen by the status, an elided caption and an
 * optional horizontal beam. The busy picture is animated by one TProgressThread held in
 * Animation(), made on the first switch to psBusy. Busy indicators register with it on the window
 * thread. Its worker advances the shared CurrentFrame every 50 ms while the busy count is positive
 * and queues RepaintBusy back to the window thread, where each registered indicator repaints with
 * that frame. The thread is destroyed when an indicator is destroyed while none is busy. Pictures
 * are cached per device-pixel ratio, and a factory makes each indicator a status bar to assistive
 * technology.
 */
#include "widgets/IndeterminateProgress.h"

#include "widgets/Pictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Side of the status picture in pixels.
constexpr int PictureSide = 16;
// Caption's left edge when a picture is drawn.
constexpr int CaptionLeft = 28;
constexpr int Frames = 12;

// Written only by the worker and read by every paintEvent, so all busy indicators show the same
// frame.
std::atomic<int> CurrentFrame { 0 };

// The animation thread shared by every indicator. The set of busy indicators belongs to the
// window thread; the worker only counts frames and posts one repaint request at a time, so a
// window thread that falls behind is never flooded.
class TProgressThread
{
public:
    // m_thread is declared last, so the worker starts only after the mutex, condition and flags
    // exist.
    TProgressThread()
        : m_context(std::make_unique<QObject>())
        , m_thread([this] { Run(); })
    {
    }

    // m_stop is set under the lock so the worker cannot miss it between its check and its wait;
    // join then waits for Run to return.
    ~TProgressThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Called on the window thread; the set ignores a repeated insert, and the new size is handed
    // to the worker under the mutex.
    void Register(TIndeterminateProgress* indicator)
    {
        m_busy.insert(indicator);
        SetBusyCount(static_cast<int>(m_busy.size()));
    }

    void Unregister(TIndeterminateProgress* indicator)
    {
        m_busy.erase(indicator);
        SetBusyCount(static_cast<int>(m_busy.size()));
    }

    // Reads the count the window thread itself last set through SetBusyCount.
    bool Ticking() const { return m_busyCount > 0; }

private:
    void SetBusyCount(int count)
    {
        {
            std::lock_guard lock(m_mutex);
            m_busyCount = count;
        }
        m_wake.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // Asleep while nothing is busy: no wake-ups at all.
            m_wake.wait(lock, [this] { return m_stop || m_busyCount > 0; });
            // The predicate waits the full 50 ms unless stopping; a count change does not shorten
            // a tick. True here means stop.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; }))
                break;
            // Wraps 0 to 11.
            CurrentFrame = (CurrentFrame + 1) % Frames;
            // exchange returns the old flag, so a request is posted only when none is pending;
            // RepaintBusy clears it.
            if (m_busyCount > 0 && !m_posted.exchange(true))
                QMetaObject::invokeMethod(
                    m_context.get(), [this] { RepaintBusy(); }, Qt::QueuedConnection);
        }
    }

    void RepaintBusy()
    {
        // Cleared before repainting so the next tick may post again.
        m_posted = false;
        for (TIndeterminateProgress* indicator : m_busy)
            indicator->update();
    }

    std::unique_ptr<QObject> m_context; // lives on the window thread; receives the repaints
    std::set<TIndeterminateProgress*> m_busy;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_busyCount = 0;
    bool m_stop = false;
    std::atomic<bool> m_posted { false };
    std::thread m_thread;
};

std::unique_ptr<TProgressThread>& Animation()
{
    // Function-local static, empty until the first busy status and reset when the animation ends.
    static std::unique_ptr<TProgressThread> thread;
    return thread;
}

// The three pictures at one device-pixel ratio, made once.
struct TStatusPictures
{
    QPixmap ready;
    QPixmap error;
    QPixmap frames[Frames];
};

// Keyed by the exact ratio; references stay valid because std::map never moves its entries.
const TStatusPictures& Pictures(qreal ratio)
{
    static std::map<qreal, TStatusPictures> cache;
    auto found = cache.find(ratio);
    if (found == cache.end()) {
        TStatusPictures pictures;
        pictures.ready = ReadyPicture(PictureSide, ratio);
        pictures.error = ErrorPicture(PictureSide, ratio);
        for (int i = 0; i < Frames; ++i)
            pictures.frames[i] = BusyFrame(i, PictureSide, ratio);
        found = cache.emplace(ratio, std::move(pictures)).first;
    }
    return found->second;
}

// psNone, psCustom and any other value give an empty description.
QString StatusWord(TProgressStatus status)
{
    switch (status) {
    case psReady:
        return QStringLiteral("Ready");
    case psBusy:
        return QStringLiteral("Busy");
    case psError:
        return QStringLiteral("Error");
    default:
        return {};
    }
}

// A status bar to assistive technology: its name is the caption, its description the state.
class TProgressAccessible : public QAccessibleWidget
{
public:
    explicit TProgressAccessible(TIndeterminateProgress* indicator)
        : QAccessibleWidget(indicator, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* indicator = static_cast<const TIndeterminateProgress*>(widget());
        // With an empty caption the name falls back to the widget's accessible name, set to
        // "Status" in the constructor.
        if (t == QAccessible::Name && !indicator->Caption().isEmpty())
            return indicator->Caption();
        if (t == QAccessible::Description)
            return StatusWord(indicator->Status());
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ProgressAccessibleFactory(const QString& key, QObject* object)
{
    // The static_cast relies on the class name matching.
    if (key == QLatin1String("TIndeterminateProgress") && object && object->isWidgetType())
        return new TProgressAccessible(static_cast<TIndeterminateProgress*>(object));
    return nullptr;
}

} // namespace

TIndeterminateProgress::TIndeterminateProgress(QWidget* parent)
    : QWidget(parent)
{
    // The accessibility factory is installed on the first indicator only.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(ProgressAccessibleFactory); });
    setObjectName(QStringLiteral("Progress"));
    setAccessibleName(QStringLiteral("Status"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TIndeterminateProgress::~TIndeterminateProgress()
{
    // If this was the last busy indicator, the thread is stopped and joined here.
    auto& animation = Animation();
    if (animation) {
        animation->Unregister(this);
        if (!animation->Ticking())
            animation.reset();
    }
}

void TIndeterminateProgress::SetStatus(TProgressStatus status)
{
    // An unchanged status returns early, with no repaint, announcement or signal.
    if (status == m_status)
        return;
    auto& animation = Animation();
    // Example: psReady to psBusy registers; psBusy to psError unregisters; psReady to psError
    // leaves the animation alone.
    if (status == psBusy) {
        if (!animation)
            animation = std::make_unique<TProgressThread>();
        animation->Register(this);
    } else if (m_status == psBusy && animation) {
        animation->Unregister(this);
    }
    m_status = status;
    update();
    Announce();
    emit OnStatusChange();
}

void TIndeterminateProgress::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
    Announce();
}

void TIndeterminateProgress::SetBeam(bool beam)
{
    m_beam = beam;
    update();
}

bool TIndeterminateProgress::AnimationRunning()
{
    return Animation() && Animation()->Ticking();
}

QSize TIndeterminateProgress::sizeHint() const
{
    // Example: a caption 60 pixels wide gives 28 + 60 + 4 = 92, raised to the 100 minimum.
    return { qMax(100, CaptionLeft + fontMetrics().horizontalAdvance(m_caption) + 4),
        minimumSizeHint().height() };
}

QSize TIndeterminateProgress::minimumSizeHint() const
{
    return { CaptionLeft, qMax(24, fontMetrics().height() + 6) };
}

// Name and description are both announced, since caption and status map to those two texts.
void TIndeterminateProgress::Announce()
{
    if (QAccessible::isActive()) {
        QAccessibleEvent nameChange(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChange);
        QAccessibleEvent descriptionChange(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&descriptionChange);
    }
}

void TIndeterminateProgress::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TIndeterminateProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TStatusPictures& pictures = Pictures(devicePixelRatioF());
    const QPixmap* picture = nullptr;
    // psNone and psCustom draw no picture, so the caption starts at the left edge.
    if (m_status == psReady)
        picture = &pictures.ready;
    else if (m_status == psBusy)
        picture = &pictures.frames[CurrentFrame % Frames];
    else if (m_status == psError)
        picture = &pictures.error;

    int left = 0;
    if (picture) {
        // 144/255, about 0.56 opacity, while disabled.
        painter.setOpacity(isEnabled() ? 1.0 : 144 / 255.0);
        // Vertically centred: a height of 24 puts the picture at y = 4.
        painter.drawPixmap(QPoint(0, (height() - PictureSide) / 2), *picture);
        painter.setOpacity(1.0);
        left = CaptionLeft;
    }
    const QRect textRect(left, 0, width() - left, height());
    const QString shown = fontMetrics().elidedText(m_caption, Qt::ElideRight, textRect.width());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);

    if (m_beam) {
        // The beam starts 4 pixels after the text as drawn, elided or not; when that point reaches
        // the right edge no line is drawn.
        const int start = left + fontMetrics().horizontalAdvance(shown) + 4;
        if (start < width()) {
            painter.setPen(palette().color(isEnabled() ? QPalette::Highlight : QPalette::Mid));
            painter.drawLine(start, height() / 2, width(), height() / 2);
        }
    }
}
