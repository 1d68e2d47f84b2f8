#pragma once

#include <QDateTime>

// The program's date-time: local time counted in days since 30 December 1899, the time of
// day as the fraction.
using TDateTime = double;

TDateTime ToDateTime(const QDateTime& value);
QDateTime FromDateTime(TDateTime value);
TDateTime NowDateTime();
