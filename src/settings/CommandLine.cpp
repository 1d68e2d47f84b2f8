#include "settings/CommandLine.h"

#include <QCoreApplication>
#include <QFile>

QStringList ProcessArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists (start-up, the trace log) read the kernel's copy.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QList<QByteArray> parts = file.readAll().split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // every argument ends with a zero byte, the last one too
    for (const QByteArray& part : parts)
        result << QString::fromLocal8Bit(part);
    return result;
}

bool FindCmdLineValue(const QStringList& arguments, const QString& prefix, QString& value)
{
    value.clear();
    const QString upperPrefix = prefix.toUpper();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.toUpper().startsWith(upperPrefix))
            continue;
        if (argument.size() > prefix.size()) {
            QString rest = argument.mid(prefix.size());
            if (rest.startsWith(QLatin1Char('"')))
                rest[0] = QLatin1Char(' ');
            if (rest.endsWith(QLatin1Char('"')))
                rest[rest.size() - 1] = QLatin1Char(' ');
            value = rest.trimmed();
        }
        return true;
    }
    return false;
}

bool FindCmdLineValue(const QString& prefix, QString& value)
{
    return FindCmdLineValue(ProcessArguments(), prefix, value);
}

bool FindCmdLineSwitch(const QStringList& arguments, const QString& word)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() == word.size() + 1
            && (argument.front() == QLatin1Char('-') || argument.front() == QLatin1Char('/'))
            && argument.mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FindCmdLineSwitch(const QString& word)
{
    return FindCmdLineSwitch(ProcessArguments(), word);
}
