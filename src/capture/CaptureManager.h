#pragma once

#include "capture/CaptureWindow.h"
#include "capture/SnapGrabber.h"
#include "platform/ScreenGrab.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TInputGrab;

// The selection's pixels out of the frozen monitors: black where no monitor lies.
QImage Compose(const QRect& selection, const std::vector<TScreenImage>& screens);

// One capture's frozen screens: a window per monitor (list index = monitor index), shown at once and
// holding keyboard and pointer, with the frame over them.
class TCaptureManager
{
public:
    // screens: the monitors as they were at the key press, in the order of the application's screens.
    explicit TCaptureManager(std::vector<TScreenImage> screens = GrabScreens());
    ~TCaptureManager();
    TCaptureManager(const TCaptureManager&) = delete;
    TCaptureManager& operator=(const TCaptureManager&) = delete;

    std::vector<std::unique_ptr<TCaptureWindow>> Windows;
    TSnapGrabber Grabber;
    bool Cancelled = false;
    bool Accepted = false;
    std::function<void()> OnFinished; // accepted or cancelled

    // The frame on rect, shown; the selection reported once.
    void Popup(const QRect& rect);
    void Cancel();
    void Accept();
    // The hook learns where the selection is, on every monitor.
    void SelectionChanged();
    void HideWindows();
    QImage Compose() const;

private:
    class TKeyRedirect;

    std::vector<TScreenImage> m_screens;
    std::unique_ptr<TInputGrab> m_input;
    std::unique_ptr<TKeyRedirect> m_keys;
};

// Freezes every monitor and lets the user place the frame, starting at rect. Returns true when the
// user accepted: bitmap then holds the selection's pixels and destination the one chosen in the
// frame. rect is the frame's last selection in every case. A change in the number of monitors
// during the selection, or the application quitting, gives false.
bool CaptureSnapshot(QImage& bitmap, const QString& labelFormat, QRect& rect, int& destination);
