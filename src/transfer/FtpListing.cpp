/*
 * Turns the raw bytes of an FTP directory listing into TRemoteFindData entries. It splits the
 * bytes into lines and reads each one either as MLSD facts, or as a LIST line in the DOS format (a
 * leading digit) or the Unix format. Each name is then decoded as UTF-8 and checked by
 * IsSafeRemoteName and MatchesMask. Sizes are cut to their low 32 bits, and times, read as UTC,
 * are turned into local TDateTime values, with UnknownModified used when there is none.
 */
#include "transfer/FtpListing.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace {

// An entry as read from one line: the name is still raw bytes, and decoding comes later in
// ParseListing.
struct TEntry
{
    QByteArray name;
    quint64 size = 0;
    QDateTime modified; // invalid when unknown
    bool directory = false;
};

// Empty is not digits, so a fact like "size=" with no value is ignored.
bool IsDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Callers check the digits first; no sign or separator is handled.
int ToInt(QByteArrayView text)
{
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

quint64 ToSize(QByteArrayView text)
{
    quint64 value = 0;
    for (char c : text)
        value = value * 10 + quint64(c - '0'); // wraps on absurd sizes; only the low bits are kept anyway
    return value;
}

// "20240131235959" or "20240131235959.123", in UTC as the machine listing defines it.
QDateTime ParseMachineTime(QByteArrayView text)
{
    // Only the first 14 digits are read, so a fraction is ignored. A value such as month 13 gives
    // an invalid date, which leaves the time unknown.
    if (text.size() < 14 || !IsDigits(text.first(14)))
        return {};
    const QDate date(ToInt(text.sliced(0, 4)), ToInt(text.sliced(4, 2)), ToInt(text.sliced(6, 2)));
    const QTime time(ToInt(text.sliced(8, 2)), ToInt(text.sliced(10, 2)), ToInt(text.sliced(12, 2)));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

std::optional<TEntry> ParseMachineLine(QByteArrayView line)
{
    // The first space separates the facts from the name, so names may contain spaces. A line
    // starting with a space has no facts and keeps everything after it as the name.
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return std::nullopt;
    // facts are "name=value;" pairs; a line without them is not a machine listing line
    if (space > 0 && !line.first(space).contains('='))
        return std::nullopt;
    TEntry entry;
    entry.name = line.sliced(space + 1).toByteArray();
    bool typed = false;
    // Empty pieces, as from a trailing ";", have no "=" and are skipped below.
    for (QByteArrayView fact : QByteArrayView(line.first(space)).toByteArray().split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0)
            continue;
        // Keys are compared without case, so "Type=file" and "type=file" are the same.
        const QByteArray key = fact.first(eq).toByteArray().toLower();
        const QByteArrayView value = fact.sliced(eq + 1);
        if (key == "type") {
            const QByteArray type = value.toByteArray().toLower();
            // Entries for the directory itself and its parent are dropped.
            if (type == "cdir" || type == "pdir")
                return std::nullopt;
            // Any type other than "dir", such as "file", counts as not a directory.
            entry.directory = type == "dir";
            typed = true;
        } else if (key == "size" && IsDigits(value)) {
            entry.size = ToSize(value);
        } else if (key == "modify") {
            entry.modified = ParseMachineTime(value);
        }
    }
    // A line with neither a type fact nor a name carries nothing to keep.
    if (!typed && entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

// Returns 1 to 12, or 0 for anything that is not a three-letter month; "JAN" and "jan" both give
// 1.
int MonthNumber(QByteArrayView text)
{
    static constexpr std::array<const char*, 12> names
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    if (text.size() != 3)
        return 0;
    const QByteArray lower = text.toByteArray().toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == names[std::size_t(i)])
            return i + 1;
    return 0;
}

// "-rw-r--r--   1 owner  group  1234 Jan 31 23:59 name" (group or links may be missing), or with
// a year in place of the time. Found by its size, month, day and time-or-year run of fields, so
// the name keeps its inner spaces.
std::optional<TEntry> ParseUnixLine(QByteArrayView line, const QDate& today)
{
    // The first character must be a file-type letter, so a line such as "total 12" is dropped
    // here.
    if (line.isEmpty() || QByteArrayView("-dlbcps").indexOf(line.front()) < 0)
        return std::nullopt;
    struct Field
    {
        qsizetype start, end;
    };
    std::vector<Field> fields;
    // Records each space-separated field by its start and end, so the name can later be cut from
    // the line itself.
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        fields.push_back({ start, i });
    }
    auto text = [&](std::size_t k) { return line.sliced(fields[k].start, fields[k].end - fields[k].start); };
    // Starts after the permissions and takes the first run of size, month, day, then time or year.
    // In "-rw-r--r-- 1 owner group 1234 Jan 31 23:59 a b", the run is found at "1234" and the name
    // is "a b".
    for (std::size_t k = 1; k + 3 < fields.size(); ++k) {
        const int month = MonthNumber(text(k + 1));
        if (!IsDigits(text(k)) || !month || !IsDigits(text(k + 2)))
            continue;
        const QByteArrayView when = text(k + 3);
        // The name starts one byte past the time-or-year field. When nothing follows, the line is
        // dropped; an empty name is refused later.
        const qsizetype nameStart = fields[k + 3].end + 1;
        if (nameStart > line.size())
            return std::nullopt;
        TEntry entry;
        entry.size = ToSize(text(k));
        entry.directory = line.front() == 'd';
        entry.name = line.sliced(nameStart).toByteArray();
        if (line.front() == 'l') {
            // For a link written as "name -> target", only "name" is kept.
            const qsizetype arrow = entry.name.indexOf(" -> ");
            if (arrow >= 0)
                entry.name.truncate(arrow);
        }
        const int day = ToInt(text(k + 2));
        // A time without a year takes today's year, moved back one year when that date lies more
        // than a day ahead. With today at 2024-01-10, "Dec 31" becomes 2023-12-31. A date invalid
        // in the current year, such as Feb 29, leaves the time unknown.
        if (when.size() == 5 && when[2] == ':' && IsDigits(when.first(2)) && IsDigits(when.sliced(3))) {
            int year = today.year();
            QDate date(year, month, day);
            if (date.isValid() && date > today.addDays(1))
                date = QDate(year - 1, month, day);
            const QTime time(ToInt(when.first(2)), ToInt(when.sliced(3)));
            if (date.isValid() && time.isValid())
                entry.modified = QDateTime(date, time, Qt::UTC);
        } else if (when.size() == 4 && IsDigits(when)) {
            // With a year given, the time of day is midnight.
            const QDate date(ToInt(when), month, day);
            if (date.isValid())
                entry.modified = QDateTime(date, QTime(0, 0), Qt::UTC);
        } else {
            // The field after the day is neither a time nor a year, so the scan goes on in case a
            // later run fits.
            continue;
        }
        return entry;
    }
    return std::nullopt;
}

// "01-31-24  11:59PM       <DIR>          name" or "01-31-2024  11:59PM   1234 name".
std::optional<TEntry> ParseDosLine(QByteArrayView line)
{
    auto skipSpaces = [&](qsizetype i) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        return i;
    };
    auto word = [&](qsizetype i) {
        qsizetype j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        return j;
    };
    qsizetype end = word(0);
    const QByteArrayView dateText = line.first(end);
    // The date is MM-DD-YY or MM-DD-YYYY, with "-" at places 2 and 5.
    if (dateText.size() != 8 && dateText.size() != 10)
        return std::nullopt;
    if (dateText[2] != '-' || dateText[5] != '-' || !IsDigits(dateText.first(2))
        || !IsDigits(dateText.sliced(3, 2)) || !IsDigits(dateText.sliced(6)))
        return std::nullopt;
    int year = ToInt(dateText.sliced(6));
    if (dateText.size() == 8)
        year += year < 70 ? 2000 : 1900;
    qsizetype start = skipSpaces(end);
    end = word(start);
    QByteArrayView timeText = line.sliced(start, end - start);
    int hourShift = -1;
    // For a 12-hour time, "12:05AM" gives hour 0, "12:30PM" gives 12 and "01:15PM" gives 13.
    // Without AM or PM, the hour is kept as written.
    if (timeText.endsWith("AM") || timeText.endsWith("PM")) {
        hourShift = timeText.endsWith("PM") ? 12 : 0;
        timeText.chop(2);
    }
    const qsizetype colon = timeText.indexOf(':');
    if (colon <= 0 || !IsDigits(timeText.first(colon)) || !IsDigits(timeText.sliced(colon + 1)))
        return std::nullopt;
    int hour = ToInt(timeText.first(colon));
    if (hourShift >= 0)
        hour = hour % 12 + hourShift;
    start = skipSpaces(end);
    end = word(start);
    const QByteArrayView sizeText = line.sliced(start, end - start);
    TEntry entry;
    // The third field is either "<DIR>" or a byte count; anything else makes the line unreadable.
    if (sizeText == "<DIR>")
        entry.directory = true;
    else if (IsDigits(sizeText))
        entry.size = ToSize(sizeText);
    else
        return std::nullopt;
    start = skipSpaces(end);
    if (start >= line.size())
        return std::nullopt;
    // The name is the rest of the line, with its inner spaces kept.
    entry.name = line.sliced(start).toByteArray();
    const QDate date(year, ToInt(dateText.first(2)), ToInt(dateText.sliced(3, 2)));
    const QTime time(hour, ToInt(timeText.sliced(colon + 1)));
    // An impossible date or time leaves the time unknown but keeps the entry.
    if (date.isValid() && time.isValid())
        entry.modified = QDateTime(date, time, Qt::UTC);
    return entry;
}

std::optional<QString> DecodeName(const QByteArray& raw)
{
    // A stateless decoder judges each name alone; any invalid UTF-8 refuses the name.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(raw);
    if (decoder.hasError())
        return std::nullopt;
    return name;
}

bool SameLetter(QChar a, QChar b)
{
    // Only ASCII A to Z are folded, so "É" and "é" still differ.
    auto fold = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return fold(a.unicode()) == fold(b.unicode());
}

} // namespace

bool IsSafeRemoteName(const QString& name)
{
    // The names "." and ".." would point at the folder or its parent, not at a file.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // a longer name cannot be a file in a local folder
    return name.toUtf8().size() <= 255;
}

// Matches wildcards with backtracking to the last "*". For "IMG.JPG" against "*.jpg", the star
// takes "IMG", then ".JPG" matches ".jpg" letter by letter without case.
bool MatchesMask(const QString& name, const QString& mask)
{
    if (mask.isEmpty())
        return true;
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

std::vector<TRemoteFindData> ParseListing(
    const QByteArray& listing, bool machine, const QString& mask, const QDate& today)
{
    std::vector<TRemoteFindData> result;
    qsizetype pos = 0;
    while (pos < listing.size()) {
        // The last line may lack a "\n"; a trailing "\r" is removed below, so both CRLF and LF
        // listings read alike.
        qsizetype end = listing.indexOf('\n', pos);
        if (end < 0)
            end = listing.size();
        QByteArrayView line(listing.constData() + pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        std::optional<TEntry> entry;
        // When machine is not set, a leading digit selects the DOS format and anything else is
        // read as Unix.
        if (machine)
            entry = ParseMachineLine(line);
        else if (line.front() >= '0' && line.front() <= '9')
            entry = ParseDosLine(line);
        else
            entry = ParseUnixLine(line, today);
        if (!entry)
            continue;
        const std::optional<QString> name = DecodeName(entry->name);
        if (!name || !IsSafeRemoteName(*name) || !MatchesMask(*name, mask))
            continue;
        TRemoteFindData data;
        data.Name = *name;
        // Only the low 32 bits are kept, reinterpreted as signed.
        data.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->size & 0xffffffffu));
        // The UTC time is shown in local time; an unknown time becomes UnknownModified.
        data.Modified
            = entry->modified.isValid() ? ToDateTime(entry->modified.toLocalTime()) : UnknownModified;
        data.Attributes = entry->directory ? faDirectory : faNormal;
        result.push_back(std::move(data));
    }
    return result;
}
