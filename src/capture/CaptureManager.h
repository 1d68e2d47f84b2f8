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

// One capture's frozen screens: a window per monitor (list index = monitor index), shown by Popup
// with the frame over them and holding keyboard and pointer until they hide.
class TCaptureManager
{
public:
    // screens: the monitors as they were at the key press, in the order of the application's screens.
    // Windows come from pool and go back to it when there is one.
    explicit TCaptureManager(
        std::vector<TScreenImage> screens = GrabScreens(), TCaptureWindowPool* pool = nullptr);
    ~TCaptureManager();
    TCaptureManager(const TCaptureManager&) = delete;
    TCaptureManager& operator=(const TCaptureManager&) = delete;

    std::vector<std::unique_ptr<TCaptureWindow>> Windows;
    TSnapGrabber Grabber;
    bool Cancelled = false;
    bool Accepted = false;
    std::function<void()> OnFinished; // accepted or cancelled

    // The frame on rect, the selection reported once, and the windows shown.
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
    TCaptureWindowPool* m_pool;
    std::unique_ptr<TInputGrab> m_input;
    std::unique_ptr<TKeyRedirect> m_keys;
};

// Freezes every monitor and lets the user place the frame, starting at rect. Returns true when the
// user accepted: bitmap then holds the selection's pixels and destination the one chosen in the
// frame. rect is the frame's last selection in every case. A change in the number of monitors
// during the selection, or the application quitting, gives false.
// The frozen-screen windows come from pool and go back to it when there is one.
bool CaptureSnapshot(QImage& bitmap, const QString& labelFormat, QRect& rect, int& destination,
    TCaptureWindowPool* pool = nullptr);
