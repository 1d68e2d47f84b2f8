#include "xml/DateTime.h"

#include <cmath>

namespace {
const QDate Epoch(1899, 12, 30);
constexpr double MillisecondsPerDay = 86400000.0;
} // namespace

TDateTime ToDateTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    const double days = static_cast<double>(Epoch.daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / MillisecondsPerDay;
    // Before the epoch the fraction still counts forward from midnight, written with the sign
    // of the day: -1.25 is 29 December 1899, 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime FromDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    qint64 ms = std::llround(fraction * MillisecondsPerDay);
    qint64 dayOffset = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(MillisecondsPerDay)) { // rounding reached the next midnight
        ms -= static_cast<qint64>(MillisecondsPerDay);
        dayOffset += value < 0 ? -1 : 1;
    }
    return QDateTime(Epoch.addDays(dayOffset), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime NowDateTime()
{
    return ToDateTime(QDateTime::currentDateTime());
}
