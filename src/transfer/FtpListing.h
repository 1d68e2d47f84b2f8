#pragma once

#include "xml/DateTime.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

// One remote directory entry as the program sees it.
struct TRemoteFindData
{
    QString Name;
    std::int32_t Size = 0; // low 32 bits of the size
    TDateTime Modified = 0; // local time; 1 January 1900 00:00 when the server gave none
    std::uint32_t Attributes = 0;
};

// Attribute bits of an entry, with the values the catalog and callers compare.
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faNormal = 0x80;

// The date-time of an entry whose time is unknown: 1 January 1900, 00:00.
constexpr TDateTime UnknownModified = 2.0;

// A name from a server is only ever used as a plain file name in a local folder: one holding
// "/", "\", a control character, or being empty, "." or "..", is refused.
bool IsSafeRemoteName(const QString& name);

// "*" and "?" wildcards, letters a to z compared without case; an empty mask matches all.
bool MatchesMask(const QString& name, const QString& mask);

// Turns a whole listing into entries: MLSD lines when machine is set, otherwise LIST lines in
// the Unix or the DOS format. Lines that cannot be read, entries for the directory itself or its
// parent, unsafe names and names the mask does not match are left out. today decides the year of
// Unix lines that give only month and day.
std::vector<TRemoteFindData> ParseListing(
    const QByteArray& listing, bool machine, const QString& mask, const QDate& today = QDate::currentDate());
