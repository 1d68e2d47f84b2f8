#pragma once

#include "transfer/BatchController.h"

#include <QStringList>

#include <functional>
#include <memory>

class QObject;
struct TSettingsState;

// The batch runs as terminal commands: "-add FILE...", "-upload FILE...", "-sync".
enum class TTerminalCommand { Add, Upload, Sync };

// Reads the command from the program's arguments (after the program name): the first argument
// that is "-add", "-upload" or "-sync" (also with "/"), the files after it. False when there is
// none. Relative paths are made absolute against the current folder.
bool ParseTerminalCommand(const QStringList& arguments, TTerminalCommand& command, QStringList& files);
// The command of a forwarded request's word ("add", "upload", "sync"); false for any other.
bool TerminalCommandOfWord(const QString& word, TTerminalCommand& command);

// What a terminal command did: one line per stored file (its path after -add, its web link, or
// its remote name when no web address is set, after -upload and -sync), one line per problem,
// and the exit code: 0 only when every file was stored (for -sync: when the run succeeded).
struct TTerminalOutcome
{
    QStringList Stored;
    QStringList Errors;
    int ExitCode = 1;
};

// The settings a batch takes from the configure page's state.
TBatchSettings BatchSettingsFrom(const TSettingsState& settings);

// One terminal command run against a catalog on the window thread, without a window. The running
// copy starts one per forwarded request and answers when done arrives; nothing blocks.
class TTerminalRun
{
public:
    TTerminalRun(TCatalog& catalog, const TBatchSettings& batch, const TFtpStorage& storage);
    ~TTerminalRun();
    TTerminalRun(const TTerminalRun&) = delete;
    TTerminalRun& operator=(const TTerminalRun&) = delete;

    // done runs on the window thread once the run has ended and the records are made (the
    // catalog is not saved here); it must not destroy this object. False (done not called)
    // when nothing could be started; Outcome() then says why.
    bool Start(TTerminalCommand command, const QStringList& files,
        std::function<void(const TTerminalOutcome&)> done);
    bool Busy() const;
    // Stops the run before its next file; a transfer in progress is interrupted.
    void Cancel();
    void WaitWhileBusy();
    const TTerminalOutcome& Outcome() const { return m_outcome; }

private:
    struct TWindow;
    void Stored(const TFtpBatch& batch);
    void Finished(TFtpAction& action);

    std::unique_ptr<TWindow> m_window;
    std::unique_ptr<TBatchController> m_controller;
    TBatchSettings m_batch;
    TTerminalCommand m_command = TTerminalCommand::Add;
    QStringList m_files;
    std::vector<bool> m_stored;
    QStringList m_refused; // files never tried, with the reason
    TTerminalOutcome m_outcome;
    std::function<void(const TTerminalOutcome&)> m_done;
};

// The command words a later start hands to the running copy: "add", "upload", "sync".
QStringList TerminalCommandWords();
