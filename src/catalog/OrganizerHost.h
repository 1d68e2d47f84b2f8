#pragma once

#include "settings/FtpStorage.h"
#include "widgets/MessageResults.h"

#include <QString>

#include <algorithm>

// What the catalog and its item commands need from the main window: the settings read at the
// moment of use, the question dialog, the clipboard, the status line, the remote file
// operations and the organizer list control. Every entry has a harmless default, so the
// catalog also runs without a window (batch runs from the command line, tests); the window
// overrides them.
class TOrganizerHost
{
public:
    virtual ~TOrganizerHost() = default;

    // The "Warn on overwrite or delete" setting.
    virtual bool WarnOnDelete() { return true; }
    // The disk folder with its trailing "/".
    virtual QString DiskFolder() { return {}; }
    virtual TFtpStorage FtpStorage() { return {}; }

    // The question of a delete (Yes and No buttons, the "Trash" picture); returns the button
    // result, 6 for Yes. Without a window nobody can agree, so the default declines.
    virtual int AskDelete(const QString& caption, const QString& text)
    {
        (void)caption;
        (void)text;
        return mrNo;
    }
    virtual bool CopyImageFileToClipboard(const QString& path)
    {
        (void)path;
        return false;
    }
    virtual bool CopyLink(const QString& url)
    {
        (void)url;
        return false;
    }
    virtual void ShowStatus(const QString& text) { (void)text; }

    // Started in the background and not waited for; failures are not reported.
    virtual void DeleteRemoteFile(const TFtpStorage& storage, const QString& name)
    {
        (void)storage;
        (void)name;
    }
    virtual void RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName)
    {
        (void)storage;
        (void)oldName;
        (void)newName;
    }

    // The list control. The defaults keep the state here, kept within bounds the way the
    // control keeps it.
    virtual int RowCount() { return m_rowCount; }
    virtual void SetRowCount(int count)
    {
        m_rowCount = std::max(0, count);
        SetCurrentRow(m_currentRow);
        SetTopRow(m_topRow);
    }
    virtual int CurrentRow() { return m_currentRow; }
    virtual void SetCurrentRow(int row)
    {
        m_currentRow = m_rowCount == 0 ? -1 : std::clamp(row, -1, m_rowCount - 1);
    }
    virtual int TopRow() { return m_topRow; }
    virtual void SetTopRow(int row) { m_topRow = std::clamp(row, 0, std::max(0, m_rowCount - 1)); }
    virtual void Repaint() { }

private:
    int m_rowCount = 0;
    int m_currentRow = -1;
    int m_topRow = 0;
};
