#pragma once

#include <QString>

// The per-user runtime folder: $XDG_RUNTIME_DIR, or else a folder of the user's own under the
// temporary folder (made 0700; refused when it is not ours or others may write to it).
// Empty when no safe folder can be had.
QString RuntimeFolder();

// The program's folder for its temporary files: inside the runtime folder, made 0700, never the
// shared temporary folder, where another user could place a link at a name the program uses.
// Empty when no safe folder can be had.
QString PrivateTempFolder();
