#pragma once

#include <QString>

// The program's entry: settings import, the one-copy check, forwarding commands to the copy
// that runs, the capture trigger, the main window and the event loop. Returns the exit code.
int RunPixshelf(int argc, char** argv);

// "/import:" + path: copies an existing file over the settings file, replacing it in one step
// and readable by the owner only. True when a copy was made.
bool ImportSettings(const QString& path);
