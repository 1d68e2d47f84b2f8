#pragma once

#include <QImage>
#include <QString>

#include <vector>

// One destination the selection frame offers, in StorageKind order (web, clipboard, disk): its
// 32 by 32 icon with alpha and the prefix of the frame's caption ("web | ").
struct TCaptureDestination
{
    QImage Icon;
    QString Caption;
};

using TCaptureDestinations = std::vector<TCaptureDestination>;
