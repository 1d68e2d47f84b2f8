#pragma once

#include <QIcon>

// The program's icon, drawn here so it needs no picture files: a photo frame on a shelf.
QIcon PixshelfIcon();
