/*
 * Runs the program under test in a QProcess and gives the tests ways to wait for it, signal it,
 * read its output and read its trace log. TProgram starts the process in its constructor and kills
 * it in its destructor if it still runs, so a test that gives up early leaves nothing behind. The
 * pipe readers add each read to member buffers, because reading empties QProcess's own buffer. The
 * log helpers reread the whole file on every call, and WaitForLog polls CountInLog until the count
 * is reached or the deadline passes.
 */
#include "ProgramProcess.h"

#include "settings/AppPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

TProgram::TProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                   const QString& workingDirectory)
{
    m_process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        m_process.setWorkingDirectory(workingDirectory);
    m_process.start(QStringLiteral(PIXSHELF_PROGRAM), arguments);
    // Blocks up to ten seconds, so that process().processId() already holds the real id when the
    // constructor returns.
    m_process.waitForStarted(10000);
}

TProgram::~TProgram()
{
    if (isRunning()) {
        m_process.kill();
        // Waits at most five seconds for the killed process to be reaped.
        m_process.waitForFinished(5000);
    }
}

bool TProgram::finish(int timeoutMs)
{
    if (!isRunning())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    // Keep serving this process's own X client while waiting.
    while (isRunning() && !deadline.hasExpired()) {
        m_process.waitForFinished(20);
        QCoreApplication::processEvents();
    }
    // Reports only whether the process ended; on a time-out it is left running for the destructor
    // to kill.
    return !isRunning();
}

int TProgram::exitCode() const
{
    // A process still running or ended by a signal (a SIGKILL makes a CrashExit) yields -1.
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
        ? m_process.exitCode()
        : -1;
}

// Sends a raw POSIX signal, so the tests reach the program's own handlers rather than
// QProcess::terminate or kill.
void TProgram::signal(int number)
{
    ::kill(static_cast<pid_t>(m_process.processId()), number);
}

// Takes in what the program has written so far, also when no event loop ran since: a line the
// program wrote before its log says so is then never missed.
void TProgram::drainPipes()
{
    // A zero wait returns at once, after taking in whatever bytes are already waiting on the
    // pipes.
    if (isRunning())
        m_process.waitForReadyRead(0);
}

QString TProgram::standardOutput()
{
    drainPipes();
    // Appending keeps the whole history across calls, so each call returns everything written
    // since the start.
    m_output += m_process.readAllStandardOutput();
    return QString::fromLocal8Bit(m_output);
}

QString TProgram::standardError()
{
    drainPipes();
    m_error += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_error);
}

int RunProgram(const QStringList& arguments, QString* standardError, const QProcessEnvironment& environment)
{
    TProgram program(arguments, environment);
    const bool finished = program.finish();
    if (standardError)
        *standardError = program.standardError();
    // A time-out gives -1 even though the destructor then kills the process.
    return finished ? program.exitCode() : -1;
}

QStringList LogLines()
{
    QFile file(LogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lines split only on CR LF, and blank lines are dropped.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void RemoveLog()
{
    QFile::remove(LogFileName());
}

int CountInLog(const QString& line)
{
    // Counts exact whole-line matches, not substrings.
    return static_cast<int>(LogLines().count(line));
}

bool WaitForLog(const QString& line, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The count is checked before the deadline, so an already reached count returns true even with
    // a zero time-out.
    while (CountInLog(line) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}
