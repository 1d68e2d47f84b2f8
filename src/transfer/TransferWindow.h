#pragma once

#include "settings/FtpStorage.h"

#include <QString>

// The states of the window's status indicator the transfer handlers use.
enum class TTransferProgress { None, Ready, Busy, Error };

// Balloon pictures.
constexpr int bkInformation = 0;
constexpr int bkWarning = 1;
constexpr int bkError = 2;

// What the transfer handlers need from the main window. Every entry has a harmless default so
// the handlers also run without a window (from a terminal, in tests); the window overrides them.
class TTransferWindow
{
public:
    virtual ~TTransferWindow() = default;

    // The main window is shown (not hidden in the tray).
    virtual bool WindowVisible() { return false; }
    virtual void SetProgress(TTransferProgress status, const QString& text)
    {
        (void)status;
        (void)text;
    }
    // Changes the text and keeps the state.
    virtual void SetProgressText(const QString& text) { (void)text; }
    virtual void ShowBalloon(const QString& title, const QString& text, int kind)
    {
        (void)title;
        (void)text;
        (void)kind;
    }
    // A status text that clears itself.
    virtual void ShowStatus(const QString& text) { (void)text; }
    virtual bool CopyLink(const QString& link)
    {
        (void)link;
        return false;
    }

    // The current FTP settings, and the settings dialog: true on OK, after which FtpStorage
    // gives the new settings (already saved). Without a window nobody can answer.
    virtual TFtpStorage FtpStorage() { return {}; }
    virtual bool EditFtpSettings(bool showSynchronize)
    {
        (void)showSynchronize;
        return false;
    }
    // The disk folder with its trailing "/".
    virtual QString DiskFolder() { return {}; }

    // A run started (the page book and OK are disabled) or ended (they and Cancel are enabled).
    virtual void SetTransferRunning(bool running) { (void)running; }
    virtual void SetCancelEnabled(bool enabled) { (void)enabled; }
};
