#pragma once

#include "imaging/DibImage.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

// What the main window draws on the frozen screens: a tip on monitor 0 about the number keys, shown
// for the first captures only, and the logo on every monitor.

enum TTipPlacement { tpAbove = 0, tpBelow = 1, tpHidden = 2 };

// The tip shows while fewer captures than this were started.
inline constexpr int TipCaptures = 20;

// Above a selection that leaves room for it at the top of the monitor, else below one that leaves
// room at the bottom, else hidden. relRect is the selection in the monitor's coordinates.
TTipPlacement TipPlacementFor(const QRect& relRect, int monitorHeight, int tipHeight);
// Where the tip's and the logo's top-left corners go on a monitor of this size.
QPoint TipPosition(TTipPlacement placement, QSize monitor, QSize tip);
QPoint LogoPosition(QSize monitor, QSize logo);

// Registers the two capture hooks for as long as it lives. The tip and its selection hook only
// when captureCount() is below TipCaptures at creation.
class TCaptureDecorations
{
public:
    TCaptureDecorations(std::function<int()> captureCount, const QImage& tip, const QImage& logo);
    ~TCaptureDecorations();
    TCaptureDecorations(const TCaptureDecorations&) = delete;
    TCaptureDecorations& operator=(const TCaptureDecorations&) = delete;

    TTipPlacement TipPlacement = tpHidden; // hidden again at the start of every capture

private:
    bool TipWanted() const { return !m_tip.isNull() && m_captureCount() < TipCaptures; }
    bool TipShownOn(int monitorIndex) const
    {
        return monitorIndex == 0 && TipWanted() && TipPlacement != tpHidden;
    }

    std::function<int()> m_captureCount;
    TDibImage m_tip;
    TDibImage m_logo;
};
