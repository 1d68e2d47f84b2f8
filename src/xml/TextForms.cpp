/*
 * Converts booleans, integers, floats, dates, times and binary data to and from the text stored in
 * the XML documents. Formats() caches a TFormats for the current UserLocale and rebuilds it when
 * that locale changes; each TCompiledFormat turns a Qt date or time format into tokens once, and
 * Write and Read then handle the common forms without QLocale's general parser. When a format
 * cannot be compiled, uses native digits, or Read rejects the text, the same format string goes to
 * QLocale instead. Readers try the user locale, then the C locale, then ISO. Dates are TDateTime
 * doubles built by Combine and split by Split, with no time-zone conversion.
 */
#include "xml/TextForms.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Function-local static that stays empty until SetUserLocale is called; UserLocale then falls back
// to QLocale::system().
std::optional<QLocale>& LocaleOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

// The short date with the year always in four digits: a two-digit year would read back in
// the wrong century.
QString ShortDateFormat(const QLocale& locale)
{
    // Example: "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has "yyyy" is left untouched
    // by the check.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// The long time without its time-zone part, which does not read back.
QString LongTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Example: "HH:mm:ss t" loses its "t" to become "HH:mm:ss ", and trimmed() then drops the
    // trailing blank.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// The epoch's day count and the fraction of the day, without a trip through the time zone
// (the value counts local time as it reads).
double Combine(QDate date, QTime time)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    // Example: 29 December 1899 at 06:00 gives days -1 and fraction 0.25, so -1.25; 31 December
    // 1899 at 18:00 gives 1.75.
    return days < 0 ? days - fraction : days + fraction;
}

// Inverse of Combine: the whole part is the day offset and the absolute fractional part is the
// time.
void Split(TDateTime value, QDate& date, QTime& time)
{
    static const QDate epoch(1899, 12, 30);
    const double whole = std::trunc(value);
    // Example: -1.25 gives whole -1 and 21,600,000 ms, so 29 December 1899, 06:00.
    qint64 ms = std::llround(std::fabs(value - whole) * 86400000.0);
    qint64 day = qint64(whole);
    // A fraction such as 0.99999999999 rounds to 86,400,000 ms, which QTime cannot hold; the value
    // moves to midnight of the next day, counted away from the epoch.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    date = epoch.addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

// A locale's date or time format compiled once, so that the catalog's 100,000 dates are
// written and read without the general parser. Text the fast reader does not take goes to
// the locale's own parser, so both accept the same texts.
class TCompiledFormat
{
public:
    // Month names and AM/PM texts are taken from the locale here so that Write and Read never
    // query the locale per value.
    explicit TCompiledFormat(const QLocale& locale, const QString& format) : m_format(format)
    {
        for (int m = 1; m <= 12; ++m) {
            m_shortMonths[m - 1] = locale.monthName(m, QLocale::ShortFormat);
            m_longMonths[m - 1] = locale.monthName(m, QLocale::LongFormat);
        }
        m_am = locale.amText();
        m_pm = locale.pmText();
        Compile(format);
        // Must come after Compile, which sets m_fast to true at its start and would otherwise undo
        // this.
        if (locale.zeroDigit() != QLatin1String("0"))
            m_fast = false; // native digits: the locale's own code writes and reads them
    }

    const QString& Format() const { return m_format; }
    bool Fast() const { return m_fast; }

    QString Write(QDate date, QTime time) const
    {
        QString out;
        out.reserve(24);
        const int hour = time.hour();
        for (const TToken& token : m_tokens) {
            switch (token.Kind) {
            case tkLiteral: out += token.Text; break;
            case tkDay: Number(out, date.day(), token.Width); break;
            case tkMonth: Number(out, date.month(), token.Width); break;
            case tkMonthShort: out += m_shortMonths[date.month() - 1]; break;
            case tkMonthLong: out += m_longMonths[date.month() - 1]; break;
            // The year is always padded to four digits, since only "yyyy" compiles to tkYear.
            case tkYear: Number(out, date.year(), 4); break;
            case tkHour24: Number(out, hour, token.Width); break;
            // Example: hour 0 is written as 12 and hour 13 as 1.
            case tkHour12: Number(out, hour % 12 == 0 ? 12 : hour % 12, token.Width); break;
            case tkMinute: Number(out, time.minute(), token.Width); break;
            case tkSecond: Number(out, time.second(), token.Width); break;
            case tkAmPm: {
                const QString& text = hour < 12 ? m_am : m_pm;
                // Width 1 comes from a lower-case "a" in the format and width 2 from "A".
                out += token.Width == 1 ? text.toLower() : token.Width == 2 ? text.toUpper() : text;
                break;
            }
            }
        }
        return out;
    }

    // Reads exactly the form Write produces (digits may be one or two wide).
    bool Read(QStringView text, int& year, int& month, int& day, int& hour, int& minute, int& second) const
    {
        // Fields the format lacks keep the values the caller passed in, such as month 1 and day 1.
        // Ranges like month 13 are not checked here; the callers test QDate and QTime validity.
        qsizetype pos = 0;
        int pm = -1;
        bool twelve = false;
        for (const TToken& token : m_tokens) {
            switch (token.Kind) {
            case tkLiteral:
                // Literals must match exactly and case-sensitively.
                if (!text.mid(pos).startsWith(token.Text))
                    return false;
                pos += token.Text.size();
                break;
            case tkDay: if (!Digits(text, pos, 1, 2, day)) return false; break;
            case tkMonth: if (!Digits(text, pos, 1, 2, month)) return false; break;
            case tkMonthShort: if (!Name(text, pos, m_shortMonths, month)) return false; break;
            case tkMonthLong: if (!Name(text, pos, m_longMonths, month)) return false; break;
            case tkYear: if (!Digits(text, pos, 4, 4, year)) return false; break;
            case tkHour24: if (!Digits(text, pos, 1, 2, hour)) return false; break;
            case tkHour12:
                if (!Digits(text, pos, 1, 2, hour))
                    return false;
                twelve = true;
                break;
            case tkMinute: if (!Digits(text, pos, 1, 2, minute)) return false; break;
            case tkSecond: if (!Digits(text, pos, 1, 2, second)) return false; break;
            case tkAmPm:
                // The emptiness test is needed because an empty marker would match zero characters
                // and take every text as AM.
                if (text.mid(pos).startsWith(m_am, Qt::CaseInsensitive) && !m_am.isEmpty()) {
                    pm = 0;
                    pos += m_am.size();
                } else if (text.mid(pos).startsWith(m_pm, Qt::CaseInsensitive) && !m_pm.isEmpty()) {
                    pm = 1;
                    pos += m_pm.size();
                } else {
                    return false;
                }
                break;
            }
        }
        // Text left over after the last token rejects the read, so the caller falls back to the
        // locale's parser.
        if (pos != text.size())
            return false;
        if (twelve) {
            if (hour < 1 || hour > 12 || pm < 0)
                return false;
            // Example: "12 AM" gives 0, "12 PM" gives 12 and "1 PM" gives 13. An hour of 0 or 13
            // in 12-hour form, or a missing marker, fails at the line above.
            hour = hour % 12 + (pm ? 12 : 0);
        }
        return true;
    }

private:
    enum TTokenKind { tkLiteral, tkDay, tkMonth, tkMonthShort, tkMonthLong, tkYear, tkHour24, tkHour12,
                      tkMinute, tkSecond, tkAmPm };
    struct TToken
    {
        TTokenKind Kind;
        // Run length of the pattern letter, which sets the zero padding. For AM/PM it is 1 for
        // lower case and 2 for upper case.
        int Width;
        // Used only by literal tokens.
        QString Text;
    };

    // Digits are collected least significant first, padded with zeros, then emitted in reverse.
    // Negation goes through unsigned so INT_MIN does not overflow. Example: 7 at width 2 gives
    // "07", 123 at width 2 gives "123" (never cut), and -5 at width 3 gives "-005".
    static void Number(QString& out, int value, int width)
    {
        char16_t digits[12];
        int count = 0;
        unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[count++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0)
            out += QLatin1Char('-');
        for (int k = count; k < width; ++k)
            out += QLatin1Char('0');
        while (count)
            out += QChar(digits[--count]);
    }

    // Reads greedily up to most digits. Example: in "123", a 1-to-2 field takes 12 and leaves "3"
    // for the next token; "1/5" takes 1 and stops at "/". With at most four digits the value
    // cannot overflow.
    static bool Digits(QStringView text, qsizetype& pos, int least, int most, int& value)
    {
        value = 0;
        int count = 0;
        while (count < most && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++count;
        }
        return count >= least;
    }

    // Months are tried in calendar order and the first name that starts the remaining text, in any
    // case, is taken; empty names are skipped.
    static bool Name(QStringView text, qsizetype& pos, const QString (&names)[12], int& month)
    {
        for (int m = 0; m < 12; ++m)
            if (!names[m].isEmpty() && text.mid(pos).startsWith(names[m], Qt::CaseInsensitive)) {
                month = m + 1;
                pos += names[m].size();
                return true;
            }
        return false;
    }

    // Adjacent literal characters are merged into one token, so Read checks them with a single
    // startsWith.
    void Literal(QChar c)
    {
        if (m_tokens.empty() || m_tokens.back().Kind != tkLiteral)
            m_tokens.push_back({tkLiteral, 0, QString()});
        m_tokens.back().Text += c;
    }

    // Walks the format in runs of one repeated character, such as "dd", "MMM" or "/".
    void Compile(const QString& format)
    {
        m_fast = true;
        bool hasAmPm = false;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format[i];
            qsizetype run = 1;
            while (i + run < format.size() && format[i + run] == c)
                ++run;
            const char16_t u = c.unicode();
            if (u == u'\'') {
                const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
                // Two adjacent apostrophes stand for one literal apostrophe.
                if (end == i + 1) {
                    Literal(c);
                    i += 2;
                    continue;
                }
                // An unterminated quote cannot be compiled, so the whole format falls back to
                // QLocale.
                if (end < 0) {
                    m_fast = false;
                    return;
                }
                for (qsizetype k = i + 1; k < end; ++k)
                    Literal(format[k]);
                i = end + 1;
                continue;
            }
            const int width = int(run);
            // Only the run lengths listed below are compiled. Others, such as "ddd" for a day name
            // or "yy", reach the ASCII-letter branch and turn the fast path off.
            if (u == u'd' && run <= 2)
                m_tokens.push_back({tkDay, width, QString()});
            else if (u == u'M' && run <= 2)
                m_tokens.push_back({tkMonth, width, QString()});
            else if (u == u'M' && run == 3)
                m_tokens.push_back({tkMonthShort, 3, QString()});
            else if (u == u'M' && run == 4)
                m_tokens.push_back({tkMonthLong, 4, QString()});
            else if (u == u'y' && run == 4)
                m_tokens.push_back({tkYear, 4, QString()});
            else if (u == u'H' && run <= 2)
                m_tokens.push_back({tkHour24, width, QString()});
            else if (u == u'h' && run <= 2)
                m_tokens.push_back({tkHour12, width, QString()});
            else if (u == u'm' && run <= 2)
                m_tokens.push_back({tkMinute, width, QString()});
            else if (u == u's' && run <= 2)
                m_tokens.push_back({tkSecond, width, QString()});
            else if ((u == u'A' || u == u'a') && i + 1 < format.size() &&
                     (format[i + 1] == u'P' || format[i + 1] == u'p')) {
                // "AP" or "ap" is one marker spanning two characters, hence the extra skip.
                m_tokens.push_back({tkAmPm, u == u'a' ? 1 : 2, QString()});
                hasAmPm = true;
                i += 2;
                continue;
            } else if (u == u'A' || u == u'a') {
                m_tokens.push_back({tkAmPm, u == u'a' ? 1 : 2, QString()});
                hasAmPm = true;
            } else if (QChar(u).isLetter() && u < 128) {
                m_fast = false; // a field this reader does not know (day names, zones, ...)
                return;
            } else {
                for (qsizetype k = 0; k < run; ++k)
                    Literal(c);
            }
            i += run;
        }
        // Qt writes "h" as a 24-hour field when the format has no AM/PM part.
        if (!hasAmPm)
            for (TToken& token : m_tokens)
                if (token.Kind == tkHour12)
                    token.Kind = tkHour24;
    }

    // Kept for the QLocale fallback calls, which must use the same format.
    QString m_format;
    QString m_shortMonths[12];
    QString m_longMonths[12];
    QString m_am, m_pm;
    std::vector<TToken> m_tokens;
    // When false, Write and Read must not be used; callers check Fast() first.
    bool m_fast = false;
};

// The compiled date, time and date-time formats of the current locale, made again when the
// locale changes.
struct TFormats
{
    // Kept so Formats() can tell when the user locale has changed.
    QLocale Locale;
    TCompiledFormat Date;
    TCompiledFormat Time;
    // Date, a blank, then time: the same form that DateTimeToText writes.
    TCompiledFormat DateTime;
    TFormats(const QLocale& locale, const QString& date, const QString& time)
        : Locale(locale), Date(locale, date), Time(locale, time),
          DateTime(locale, date + QLatin1Char(' ') + time)
    {
    }
};

// UserLocale is queried on every call and the cache is rebuilt on change. A reference returned
// earlier is destroyed by that rebuild.
const TFormats& Formats()
{
    static std::unique_ptr<TFormats> formats;
    const QLocale locale = UserLocale();
    if (!formats || formats->Locale != locale)
        formats = std::make_unique<TFormats>(locale, ShortDateFormat(locale), LongTimeFormat(locale));
    return *formats;
}

// The C locale's forms, which a run from cron or ssh writes.
const TFormats& CFormats()
{
    // Built once, since the C locale never changes.
    static const TFormats formats(QLocale::c(), ShortDateFormat(QLocale::c()), LongTimeFormat(QLocale::c()));
    return formats;
}

// A date alone stands for its midnight; an invalid one reads as nothing.
std::optional<TDateTime> DateValue(const QDate& date)
{
    // Example: 30 December 1899 gives 0.0; an invalid date such as 31 February gives nullopt.
    return date.isValid() ? std::optional<TDateTime>(Combine(date, QTime(0, 0))) : std::nullopt;
}

// A time alone is the fraction of a day.
std::optional<TDateTime> TimeValue(const QTime& time)
{
    // Example: 06:00 gives 0.25.
    return time.isValid() ? std::optional<TDateTime>(time.msecsSinceStartOfDay() / 86400000.0) : std::nullopt;
}

std::optional<TDateTime> ReadDate(const TFormats& formats, const QString& text)
{
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // If the fast read succeeds but the date is invalid, the result is nullopt without a second
    // try through the locale.
    if (formats.Date.Fast() && formats.Date.Read(text, year, month, day, hour, minute, second))
        return DateValue(QDate(year, month, day));
    return DateValue(formats.Locale.toDate(text, formats.Date.Format()));
}

std::optional<TDateTime> ReadTime(const TFormats& formats, const QString& text)
{
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (formats.Time.Fast() && formats.Time.Read(text, year, month, day, hour, minute, second))
        return TimeValue(QTime(hour, minute, second));
    return TimeValue(formats.Locale.toTime(text, formats.Time.Format()));
}

std::optional<TDateTime> ReadDateTime(const TFormats& formats, const QString& text)
{
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Here too, a fast read that yields an invalid date or time gives nullopt rather than falling
    // back.
    if (formats.DateTime.Fast() && formats.DateTime.Read(text, year, month, day, hour, minute, second)) {
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        if (date.isValid() && time.isValid())
            return Combine(date, time);
        return std::nullopt;
    }
    // A date alone, which DateTimeToText writes at midnight, is read here as that midnight.
    if (const auto date = ReadDate(formats, text))
        return date;
    const QDateTime both = formats.Locale.toDateTime(text, formats.DateTime.Format());
    return both.isValid() ? std::optional<TDateTime>(Combine(both.date(), both.time())) : std::nullopt;
}

// The fixed ISO forms: 2026-03-04, 17:04:09, and both with "T" or a blank between them.
std::optional<TDateTime> ReadIsoDate(const QString& text)
{
    return DateValue(QDate::fromString(text, Qt::ISODate));
}

std::optional<TDateTime> ReadIsoTime(const QString& text)
{
    return TimeValue(QTime::fromString(text, Qt::ISODate));
}

std::optional<TDateTime> ReadIsoDateTime(const QString& text)
{
    QString iso = text;
    // Example: "2026-03-04 17:04:09" becomes "2026-03-04T17:04:09" for Qt's ISO reader.
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    const QDateTime both = QDateTime::fromString(iso, Qt::ISODate);
    // Text of ten characters or fewer is a date alone and goes to ReadIsoDate. Combine uses the
    // parsed date and time as they read, without zone conversion.
    if (both.isValid() && iso.size() > 10)
        return Combine(both.date(), both.time());
    return ReadIsoDate(text);
}

// A text that does not read in the user's locale may have been written in another one: the C
// locale's forms and the ISO forms are tried before giving up.
template <typename Read, typename ReadIso>
std::optional<TDateTime> ReadInAnyForm(const QString& text, Read read, ReadIso readIso)
{
    // Blanks around the text are removed before every attempt.
    const QString trimmed = text.trimmed();
    const TFormats& formats = Formats();
    if (const auto value = read(formats, trimmed))
        return value;
    // When the user locale is already C, the same forms are not tried twice.
    if (formats.Locale != QLocale::c())
        if (const auto value = read(CFormats(), trimmed))
            return value;
    return readIso(trimmed);
}

} // namespace

QLocale UserLocale()
{
    const auto& locale = LocaleOverride();
    return locale ? *locale : QLocale::system();
}

void SetUserLocale(const QLocale& locale)
{
    LocaleOverride() = locale;
}

std::optional<bool> TextToBool(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == u"1" || upper == u"Y" || upper == u"YES" || upper == u"TRUE")
        return true;
    if (upper == u"N" || upper == u"NO" || upper == u"FALSE")
        return false;
    return std::nullopt;
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<int> TextToInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString IntegerToText(int value)
{
    return QString::number(value);
}

std::optional<double> TextToFloat(const QString& text)
{
    bool ok = false;
    const double value = UserLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString FloatToText(double value)
{
    QLocale locale = UserLocale();
    // Group separators are left out so the text reads back: 1234.5 is written "1234.5", not
    // "1,234.5". The 'g' form with 15 significant digits writes 0.1 as "0.1".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

std::optional<TDateTime> TextToDate(const QString& text)
{
    return ReadInAnyForm(text, ReadDate, ReadIsoDate);
}

QString DateToText(TDateTime value)
{
    const TFormats& formats = Formats();
    QDate date;
    QTime time;
    Split(value, date, time);
    // Split also yields a time, but the date format has no time fields, so the time part is not
    // written.
    return formats.Date.Fast() ? formats.Date.Write(date, time) : formats.Locale.toString(date, formats.Date.Format());
}

std::optional<TDateTime> TextToTime(const QString& text)
{
    return ReadInAnyForm(text, ReadTime, ReadIsoTime);
}

QString TimeToText(TDateTime value)
{
    const TFormats& formats = Formats();
    QDate date;
    QTime time;
    Split(value, date, time);
    return formats.Time.Fast() ? formats.Time.Write(date, time) : formats.Locale.toString(time, formats.Time.Format());
}

std::optional<TDateTime> TextToDateTime(const QString& text)
{
    return ReadInAnyForm(text, ReadDateTime, ReadIsoDateTime);
}

QString DateTimeToText(TDateTime value)
{
    const TFormats& formats = Formats();
    QDate date;
    QTime time;
    Split(value, date, time);
    // Exactly midnight writes the date alone; TextToDateTime reads that back through ReadDate.
    if (time == QTime(0, 0))
        return formats.Date.Fast() ? formats.Date.Write(date, time) : formats.Locale.toString(date, formats.Date.Format());
    return formats.DateTime.Fast() ? formats.DateTime.Write(date, time)
                                   : formats.Locale.toString(QDateTime(date, time), formats.DateTime.Format());
}

QString BinaryToHex(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

QByteArray HexToBinary(const QString& text)
{
    QByteArray result;
    // Odd lengths give an empty result.
    if (text.size() % 2 != 0)
        return result;
    result.reserve(text.size() / 2);
    auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        return -1;
    };
    // Example: "0aFz" decodes "0a" to byte 0x0A, then stops at "Fz", returning one byte.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            break;
        // Example: "FF" gives 255, stored in the char as its byte value.
        result.append(char(high * 16 + low));
    }
    return result;
}
