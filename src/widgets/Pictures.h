#pragma once

// Every picture of the program. Where the desktop's icon theme has a standard (freedesktop) icon
// that fits, that icon is used; otherwise, and whenever the theme lacks it, a picture of our own
// drawn in code is used, so nothing is ever blank. Our pictures are drawn as shapes at the size
// and device-pixel ratio asked for, so they stay crisp at a scale factor of 2.
// A set of pictures shown side by side (the What box, the Where box) takes the theme's icons only
// when the theme has all of them, so one list never mixes two styles.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The program's icon: the tray, the window and the dialogs.
QIcon PixshelfIcon();

// The logo: the program's mark and name, about 132 by 36 units, with alpha. For the window and
// the frozen screens.
QImage LogoPicture(qreal devicePixelRatio = 1);

// The banner's background: white, with a soft decoration towards the right.
QPixmap BannerBackground(QSize size, qreal devicePixelRatio = 1);

// The banner's two tabs.
enum class TTabPicture { Organize, Configure };
QIcon TabPicture(TTabPicture tab);

// The What box, in CaptureKind order (ckDesktop 0 .. ckObject 3).
enum class TCapturePicture { Desktop, Rectangle, Window, Object };
QIcon CapturePicture(TCapturePicture kind);

// The Where box, in StorageKind order (skFtp 0, skClipboard 1, skDisk 2).
enum class TStoragePicture { FtpSite, Clipboard, HardDrive };
QIcon StoragePicture(TStoragePicture kind);

// A folder, for folder trees.
QIcon FolderPicture();

// The 18 message kinds of the message dialogs, in their order (0 "Warning" .. 17 "Trash"),
// designed for 48 by 48. A kind outside 0..17 gives the "Application" picture.
QIcon MessagePicture(int kind);

// The status indicator's pictures, side units (16 by default) square: ready, error, and one
// of the 12 frames of the busy animation.
QPixmap ReadyPicture(int side, qreal devicePixelRatio = 1);
QPixmap ErrorPicture(int side, qreal devicePixelRatio = 1);
QPixmap BusyFrame(int frame, int side, qreal devicePixelRatio = 1);
// The 12 busy frames side by side (12 * side by side units).
QPixmap BusyStrip(int side, qreal devicePixelRatio = 1);

// The destination icons of the selection frame, 32 by 32 units with alpha, in StorageKind order
// (web, clipboard, disk).
QImage DestinationIcon(TStoragePicture kind, qreal devicePixelRatio = 1);

// The small source marks of the organizer rows, 16 by 16 units.
enum class TSourcePicture { Ftp, Disk };
QPixmap SourcePicture(TSourcePicture source, qreal devicePixelRatio = 1);

// The organizer row's delete button, 16 by 16 units, in its three states.
enum class TButtonState { Normal, Hot, Pressed };
QPixmap DeleteButtonPicture(TButtonState state, qreal devicePixelRatio = 1);

// The capture tip shown on the frozen screens, 493 by 38 units with alpha: the number keys 1, 2
// and 3 switch the destination.
QImage CaptureTip(qreal devicePixelRatio = 1);
