#include "shell/StartUp.h"

#include "platform/InstanceChannel.h"
#include "platform/InstanceMarker.h"
#include "platform/KeyGrab.h"
#include "platform/Signals.h"
#include "settings/AppPaths.h"
#include "settings/CommandLine.h"
#include "shell/Application.h"
#include "shell/MainForm.h"
#include "transfer/TerminalService.h"
#include "transfer/UploadController.h"
#include "widgets/MessageForm.h"
#include "xml/SafeFile.h"
#include "xml/XMLObjects.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QPointer<TMainForm> MainForm;

// How long a later start waits for a copy that holds the marker but does not listen yet.
constexpr int ForwardConnectTimeoutMs = 20000;

void RegisterShellCommands()
{
    // A plain second start ends silently once it knows that this copy has a window.
    RegisterRemoteCommand(
        PlainStartWord(), [](const TRemoteRequest&, TRemoteReplyPtr reply) { reply->Finish(0); });
    RegisterRemoteCommand(QStringLiteral("capture"), [](const TRemoteRequest&, TRemoteReplyPtr reply) {
        if (!MainForm) {
            reply->Err(QStringLiteral("Pixshelf is closing."));
            reply->Finish(1);
            return;
        }
        // A capture the running copy would refuse is not reported as taken.
        if (const QString refusal = MainForm->CaptureRefusal(); !refusal.isEmpty()) {
            reply->Err(QStringLiteral("No capture: %1. Try again when it has ended.").arg(refusal));
            reply->Finish(1);
            return;
        }
        MainForm->PostCapture();
        reply->Finish(0);
    });
#ifdef PIXSHELF_TEST_HOOKS
    // Tests only: "-test-upload FILE" sends FILE as if a capture to the FTP site had just
    // prepared it, until the capture itself can be driven from a test.
    RegisterRemoteCommand(
        QStringLiteral("test-upload"), [](const TRemoteRequest& request, TRemoteReplyPtr reply) {
            const QFileInfo source(
                QDir(request.WorkingDirectory).absoluteFilePath(request.Arguments.value(0)));
            const QString target = QDir::temp().filePath(source.fileName());
            QFile::remove(target);
            if (!MainForm || !QFile::copy(source.filePath(), target)) {
                reply->Finish(1);
                return;
            }
            MainForm->Catalog->FilePath = target;
            MainForm->Upload->UploadLastCapture();
            reply->Finish(0);
        });
#endif
    // The batches run against the running copy's catalog, which stays the one in memory.
    for (const QString& word : TerminalCommandWords()) {
        RegisterRemoteCommand(word, [](const TRemoteRequest& request, TRemoteReplyPtr reply) {
            if (!MainForm || !MainForm->Terminal) {
                reply->Err(QStringLiteral("Pixshelf is closing."));
                reply->Finish(1);
                return;
            }
            MainForm->Terminal->Serve(request, std::move(reply));
        });
    }
}

// "-add", "-upload" or "-sync" with no copy running: the batch runs here without a window,
// while this process holds the instance marker so no window copy starts meanwhile.
std::optional<int> RunHeadlessBatch(int argc, char** argv, const QStringList& arguments)
{
    TTerminalCommand command;
    QStringList files;
    if (!ParseTerminalCommand(arguments, command, files))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunTerminalCommand(command, files, out, err);
}

bool CanShowWindows()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Errors before the event loop: on the terminal and, when there is a display, in a message box.
int ReportFatal(int argc, char** argv, const QString& text)
{
    std::fprintf(stderr, "pixshelf: %s\n", qPrintable(text));
    std::unique_ptr<QApplication> own;
    if (!qApp && CanShowWindows())
        own = std::make_unique<QApplication>(argc, argv);
    if (qApp) {
        TMessageForm box(QStringLiteral("Pixshelf"), text, mkError, mbOK);
        box.setObjectName(QStringLiteral("FatalMessage"));
        box.exec();
    }
    return 1;
}

void PrintLine(bool isError, const QString& line)
{
    std::FILE* stream = isError ? stderr : stdout;
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

// A later start: hands its command (a plain start: the question whether a window copy runs) to
// the copy that holds the marker. No value when this process is to start as the first copy
// after all: the copy that held the marker ended, or was a windowless batch that handed a plain
// start or a capture back at its end.
std::optional<int> ForwardToRunningCopy(int argc, char** argv, const std::optional<TRemoteRequest>& command,
    std::unique_ptr<TGlobalData>& globalData)
{
    std::optional<int> code;
    {
        QCoreApplication app(argc, argv);
        TRemoteRequest request = command.value_or(TRemoteRequest { PlainStartWord(), {}, {} });
        request.WorkingDirectory = QDir::currentPath();
        // A plain start stays silent whatever the running copy says.
        const auto onLine = [&command](bool isError, const QString& line) {
            if (command)
                PrintLine(isError, line);
        };
        QDeadlineTimer deadline(ForwardConnectTimeoutMs);
        while (!globalData->IsFirst) {
            const std::optional<int> answer = SendRemoteRequest(RemoteChannelPath(), request, onLine, 1000);
            if (answer && *answer != RemoteTakeOverCode) {
                code = command ? *answer : 0;
                break;
            }
            if (answer) {
                deadline.setRemainingTime(ForwardConnectTimeoutMs); // that copy is ending now
            } else if (deadline.hasExpired()) {
                if (command)
                    PrintLine(true, QStringLiteral("Pixshelf is running but does not answer."));
                code = command ? 1 : 0;
                break;
            }
            QThread::msleep(50);
            globalData = std::make_unique<TGlobalData>(QStringLiteral("pixshelf"), 4);
        }
    }
    return code;
}

int RunMainWindow(TApplication& app, const std::optional<TRemoteRequest>& request, bool hotkeyMode,
    TKeyGrab::TResult trigger)
{
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    QObject::connect(form.get(), &TMainForm::Closed, &app, &QCoreApplication::quit);
    TInstanceChannel channel;
    if (!channel.Listen(RemoteChannelPath()))
        WriteLog(QStringLiteral("No command channel: ") + channel.ErrorText());
    if (trigger != TKeyGrab::TResult::grGrabbed)
        form->TellPrintScreenUnavailable(trigger == TKeyGrab::TResult::grTaken);
    if (request) {
        // No copy was running: this copy answers the command itself, on its own terminal.
        auto reply = std::make_shared<TRemoteReply>([](TRemoteReply::TKind kind, const QString& text, int) {
            if (kind != TRemoteReply::rkExit)
                PrintLine(kind == TRemoteReply::rkErr, text);
        });
        TRemoteRequest own = *request;
        own.WorkingDirectory = QDir::currentPath();
        DispatchRemoteRequest(own, std::move(reply));
    }
    WriteLog(hotkeyMode ? QStringLiteral("Running, trigger Ctrl+Shift+F12")
                        : QStringLiteral("Running, trigger Print Screen"));
    const int exitCode = app.exec();
    // The window goes first, so its destruction saves everything while the program is whole;
    // it waits for forwarded runs, whose senders then get their answers.
    form.reset();
    channel.Close();
    return exitCode;
}

} // namespace

bool ImportSettings(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    try {
        // A failed write (a full disk) leaves the old settings; the file holds a password.
        WriteFileAtomic(SettingsFileName(), data, 0600);
    } catch (const EXmlError&) {
        return false;
    }
    return true;
}

int RunPixshelf(int argc, char** argv)
{
    RegisterShellCommands();
    const QStringList arguments = ProcessArguments();

    QString importPath;
    if (FindCmdLineValue(arguments, QStringLiteral("/import:"), importPath)) {
        ImportSettings(importPath);
        return 0;
    }

    std::unique_ptr<TGlobalData> globalData;
    try {
        globalData = std::make_unique<TGlobalData>(QStringLiteral("pixshelf"), 4);
    } catch (const std::exception& error) {
        return ReportFatal(argc, argv, QString::fromUtf8(error.what()));
    }
    const std::optional<TRemoteRequest> request = FindRemoteRequest(arguments);
    if (!globalData->IsFirst) {
        // A plain second start ends silently; a command goes to the copy that runs.
        try {
            if (const std::optional<int> code = ForwardToRunningCopy(argc, argv, request, globalData))
                return *code;
        } catch (const std::exception& error) {
            return ReportFatal(argc, argv, QString::fromUtf8(error.what()));
        }
    }
    if (const std::optional<int> batch = RunHeadlessBatch(argc, argv, arguments))
        return *batch;

    WriteLog(QStringLiteral("Start"));
    if (!CanShowWindows() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "pixshelf: no display (DISPLAY is not set)\n");
        return 1;
    }
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Pixshelf"));
    app.setApplicationDisplayName(QStringLiteral("Pixshelf"));
    // Closing a dialog while the main window is hidden must not end the program.
    app.setQuitOnLastWindowClosed(false);
    TTerminationSignals terminationSignals([](int) {
        if (MainForm)
            MainForm->EndSession();
    });

    const bool hotkeyMode = FindCmdLineSwitch(arguments, QStringLiteral("hotkey"));
    TKeyGrab::TResult trigger = TKeyGrab::TResult::grGrabbed;
    if (!hotkeyMode)
        trigger = InstallPrintScreenHook();

    int exitCode = 0;
    try {
        exitCode = RunMainWindow(app, request, hotkeyMode, trigger);
    } catch (const std::exception& error) {
        // Raised while the window was made, before the event loop's own error display.
        exitCode = ReportFatal(argc, argv, QString::fromUtf8(error.what()));
    }
    RemovePrintScreenHook();
    return exitCode;
}
