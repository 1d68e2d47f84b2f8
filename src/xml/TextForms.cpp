#include "xml/TextForms.h"

#include <optional>

namespace {

std::optional<QLocale>& LocaleOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

// The short date with the year always in four digits: a two-digit year would read back in
// the wrong century.
QString ShortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// The long time without its time-zone part, which does not read back.
QString LongTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

double DaysOf(QDate date)
{
    return ToDateTime(QDateTime(date, QTime(0, 0)));
}

double FractionOf(QTime time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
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
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

std::optional<TDateTime> TextToDate(const QString& text)
{
    const QLocale locale = UserLocale();
    const QDate date = locale.toDate(text.trimmed(), ShortDateFormat(locale));
    return date.isValid() ? std::optional<TDateTime>(DaysOf(date)) : std::nullopt;
}

QString DateToText(TDateTime value)
{
    const QLocale locale = UserLocale();
    return locale.toString(FromDateTime(value).date(), ShortDateFormat(locale));
}

std::optional<TDateTime> TextToTime(const QString& text)
{
    const QLocale locale = UserLocale();
    const QTime time = locale.toTime(text.trimmed(), LongTimeFormat(locale));
    return time.isValid() ? std::optional<TDateTime>(FractionOf(time)) : std::nullopt;
}

QString TimeToText(TDateTime value)
{
    const QLocale locale = UserLocale();
    return locale.toString(FromDateTime(value).time(), LongTimeFormat(locale));
}

std::optional<TDateTime> TextToDateTime(const QString& text)
{
    const QLocale locale = UserLocale();
    const QString trimmed = text.trimmed();
    const QString dateFormat = ShortDateFormat(locale);
    const QDateTime both =
        locale.toDateTime(trimmed, dateFormat + QLatin1Char(' ') + LongTimeFormat(locale));
    if (both.isValid())
        return ToDateTime(both);
    const QDate date = locale.toDate(trimmed, dateFormat);
    return date.isValid() ? std::optional<TDateTime>(DaysOf(date)) : std::nullopt;
}

QString DateTimeToText(TDateTime value)
{
    const QLocale locale = UserLocale();
    const QDateTime dateTime = FromDateTime(value);
    QString text = locale.toString(dateTime.date(), ShortDateFormat(locale));
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(dateTime.time(), LongTimeFormat(locale));
    return text;
}

QString BinaryToHex(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

QByteArray HexToBinary(const QString& text)
{
    QByteArray result;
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
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            break;
        result.append(char(high * 16 + low));
    }
    return result;
}
