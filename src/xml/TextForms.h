#pragma once

// The canonical text forms of typed values in the program's XML documents, in the user's
// locale (QLocale::system() unless a test or the program sets another). Each Text* function
// reads back exactly what the matching *ToText wrote in the same locale.

#include "xml/DateTime.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

QLocale UserLocale();
void SetUserLocale(const QLocale& locale);

// "1", "Y", "YES", "TRUE" are true, "N", "NO", "FALSE" false, in any case; anything else
// (also "0" and the empty text) is no value.
std::optional<bool> TextToBool(const QString& text);
QString BoolToText(bool value); // "true" / "false"

std::optional<int> TextToInteger(const QString& text);
QString IntegerToText(int value);

// Shortest general form with up to 15 significant digits, the locale's decimal separator,
// no group separators ("80", "42,5" in German).
std::optional<double> TextToFloat(const QString& text);
QString FloatToText(double value);

// Short date (always with a four-digit year, so the year reads back), long time (seconds,
// no time zone), and date-time: date, a blank, time; the time left out at exactly midnight.
// Written in the user's locale; read in it, else in the C locale's forms, else in the ISO forms
// (2026-03-04, 17:04:09, 2026-03-04T17:04:09 or with a blank).
std::optional<TDateTime> TextToDate(const QString& text);
QString DateToText(TDateTime value);
std::optional<TDateTime> TextToTime(const QString& text);
QString TimeToText(TDateTime value);
std::optional<TDateTime> TextToDateTime(const QString& text);
QString DateTimeToText(TDateTime value);

// Upper-case hexadecimal, two digits per byte. Decoding stops at the first pair that is not
// hexadecimal; an odd length decodes nothing.
QString BinaryToHex(const QByteArray& data);
QByteArray HexToBinary(const QString& text);
