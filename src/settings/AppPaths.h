#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files. Every function computes its answer anew at each call.
//   application data: $XDG_DATA_HOME (default ~/.local/share)
//   documents:        the user's XDG documents folder
// Folders use "/" as separator.

enum class TSpecialFolder { AppData, Documents };

// The special folder with exactly one trailing "/", followed by subPath; with create, every
// missing folder of the result is made (silently ignoring failure). An unknown folder gives
// an empty base, so the result then starts with "/".
QString SpecialFolderPath(TSpecialFolder folder, const QString& subPath, bool create);

QString SettingsFileName(); // <appdata>/Pixshelf/settings.config
QString CatalogFileName();  // <appdata>/Pixshelf/cache.db
QString ThumbnailFolder();  // <appdata>/Pixshelf/Cache/  (with the trailing "/")
QString DefaultFolder();    // <documents>/Pixshelf       (without one)

// The trace log: a per-user file, written only when the program was started with "log".
QString LogFileName();      // <appdata>/Pixshelf/pixshelf.log
void WriteLog(const QString& text);

// What WriteLog does once logging is on: the first line of a run needs a new file (an old log
// keeps that line out), later lines append. Failures are silent.
void AppendLogLine(const QString& text);

// What a run without a window could only print (a damaged file set aside) is also kept in
// <appdata>/Pixshelf/notices.txt for the next start with a window, which shows it once.
void KeepNoticeForWindow(const QString& text);
QStringList TakeKeptNotices();

// The log's once-per-run state, for tests that simulate a new run.
void ResetLogForTesting();
