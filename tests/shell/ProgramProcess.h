#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real program, started with the test's environment (its TempHome and X display).
class TProgram
{
public:
    explicit TProgram(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const QString& workingDirectory = {});
    ~TProgram(); // kills what is still running

    QProcess& process() { return m_process; }
    bool finish(int timeoutMs = 20000); // waits for the end
    int exitCode() const;               // -1 unless it ended normally
    void signal(int number);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString standardError();
    QString standardOutput();

private:
    void drainPipes();

    QProcess m_process;
    QByteArray m_error;
    QByteArray m_output;
};

// Runs the program to its end and returns its exit code (-1 on a crash or time-out).
int RunProgram(const QStringList& arguments, QString* standardError = nullptr,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The trace log of this home (the program writes it with the "log" argument).
QStringList LogLines();
void RemoveLog();
// Waits until the log holds line (count times); false on time-out.
bool WaitForLog(const QString& line, int count = 1, int timeoutMs = 20000);
int CountInLog(const QString& line);
