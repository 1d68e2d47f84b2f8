#pragma once

// The configure page's rules for its two edits and its hard disk folder, as plain functions the
// page runs and tests call directly. Invalid numbers never raise: the compression edit keeps the
// slide bar where it is, the scale edit falls back to what it held when it got the focus.

#include <QString>

#include <optional>

struct TSettingsState;

// Leaving the compression edit (or Enter in it): the new slide bar position from the typed
// number, clamped to 0..100 in whole steps (halves to even); none when the text is no number,
// and the slide bar stays where it is.
std::optional<double> CompressionFromText(const QString& text);
// Up and Down in the compression edit: one step, clamped.
double CompressionStep(double position, int steps);
// The edit's text for a slide bar position: a whole number without a decimal part.
QString CompressionText(double position);

// Entering the scale edit: the number to fall back to (0 when the text holds none).
int ScaleFallbackFromText(const QString& text);
// Leaving the scale edit: its new text. A negative value becomes 1, 0 stays 0, a text that is
// no integer gives the fallback.
QString ScaleTextOnExit(const QString& text, int fallback);

// The folder the hard disk folder dialog opens on: the configured one when it exists, else the
// default folder (DiskFolder is reset to it). Created with its parents; a failure is ignored
// here, as the dialog shows what can be chosen.
QString DiskFolderForDialog(TSettingsState& state);
// The dialog returned folder ("~" and relative folders taken from the home folder): when it
// exists or can be created, it becomes the disk folder (with its trailing "/") and is written into
// the document; the caller saves. False otherwise.
bool AcceptDiskFolder(TSettingsState& state, const QString& typed);
