#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// Copies of the X screen through the shared-memory extension: the server writes the pixels
// straight into a segment that the returned QImage wraps without a copy. A few segments stay
// attached between grabs and are reused once the images that wrap them are gone, since a fresh
// segment costs several times the grab itself. Where shared memory is unavailable (a remote
// display), a plain GetImage is used instead. The root window's image includes override-redirect
// windows. A grabber is used from one thread; its images may be released anywhere.
class TScreenGrabber
{
public:
    // Uses the application's own X connection (QGuiApplication on the xcb platform); null
    // when the application does not run on X11.
    static std::unique_ptr<TScreenGrabber> FromApplication();
    // Opens a connection of its own (displayName empty: $DISPLAY); null when that fails.
    // For tools that do not run a Qt application.
    static std::unique_ptr<TScreenGrabber> Connect(const QString& displayName = {});

    ~TScreenGrabber();
    TScreenGrabber(const TScreenGrabber&) = delete;
    TScreenGrabber& operator=(const TScreenGrabber&) = delete;

    // The root window's size in device pixels.
    QRect rootGeometry() const;
    // The area of the root window (device pixels, clipped to the root) as an RGB32 image;
    // null on failure.
    QImage grab(const QRect& area) const;
    bool usesSharedMemory() const;

private:
    struct Impl;
    explicit TScreenGrabber(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The application's grabber, kept for its lifetime (null without an X11 application).
TScreenGrabber* ApplicationScreenGrabber();

struct TScreenImage
{
    QRect Geometry; // the monitor in device pixels on the virtual desktop
    QImage Image;
};

// One image per monitor of the application's screens, grabbed through ApplicationScreenGrabber,
// or with QScreen::grabWindow where that is unavailable. Calling it once at start-up and dropping
// the images makes the first capture as quick as the later ones.
std::vector<TScreenImage> GrabScreens();
