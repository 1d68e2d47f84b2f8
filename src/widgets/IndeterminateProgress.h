#pragma once

#include <QString>
#include <QWidget>

enum TProgressStatus { psNone = 0, psReady = 1, psBusy = 2, psError = 3, psCustom = 4 };

// The one-line status control: a small status picture and a caption, with an animated busy
// picture while something runs. It reports a state and a text, never an amount.
// Busy indicators are animated by one thread shared by the whole process, which ticks every
// 50 ms and asks the busy ones to repaint on the window thread; with none busy it sleeps, and it
// ends when an indicator goes away while none is busy.
// Screen readers see it as a status bar whose name is the caption; each change is announced.
class TIndeterminateProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TIndeterminateProgress(QWidget* parent = nullptr);
    ~TIndeterminateProgress() override;

    // Set the status first, then the caption.
    TProgressStatus Status() const { return m_status; }
    void SetStatus(TProgressStatus status);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // A thin line from the caption's end to the right edge.
    bool Beam() const { return m_beam; }
    void SetBeam(bool beam);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the shared animation is ticking (some indicator is busy).
    static bool AnimationRunning();

signals:
    void OnStatusChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Announce();

    TProgressStatus m_status = psReady;
    QString m_caption;
    bool m_beam = false;
};
