/*
 * Stands in for the catalog's window host and records each request made of it, so a test can drive
 * the catalog and then inspect what was asked. The plain fields Warn, Folder, Storage, Answer and
 * ClipboardWorks choose what the queries return. Each call is appended in order to its string
 * list, with its arguments joined by fixed separators so one string per call can be compared.
 */
#pragma once

#include "catalog/OrganizerHost.h"

#include <QStringList>

// A window stand-in that records what the catalog asked of it. Base keeps the list control:
// TOrganizerHost keeps its state alone, a TListControlHost hands it to a list.
template <class Base> struct TRecordingHostOf : Base
{
    bool Warn = true;
    QString Folder;
    TFtpStorage Storage;
    int Answer = mrYes;
    bool ClipboardWorks = true;
    QStringList Questions, CopiedImages, CopiedLinks, Statuses, RemoteDeletes, RemoteRenames;
    int Repaints = 0;

    bool WarnOnDelete() override { return Warn; }
    QString DiskFolder() override { return Folder; }
    TFtpStorage FtpStorage() override { return Storage; }
    int AskDelete(const QString& caption, const QString& text) override
    {
        Questions << caption + u'|' + text;
        return Answer;
    }
    bool CopyImageFileToClipboard(const QString& path) override
    {
        CopiedImages << path;
        // The path is recorded even when ClipboardWorks is false, so a test sees both the attempt
        // and the failure.
        return ClipboardWorks;
    }
    bool CopyLink(const QString& url) override
    {
        CopiedLinks << url;
        return ClipboardWorks;
    }
    void ShowStatus(const QString& text) override { Statuses << text; }
    void DeleteRemoteFile(const TFtpStorage& storage, const QString& name) override
    {
        RemoteDeletes << storage.Host + u':' + name;
    }
    void RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName) override
    {
        RemoteRenames << storage.Host + u':' + oldName + u'>' + newName;
    }
    void Repaint() override
    {
        ++Repaints;
        // Counts the repaint, then still runs the base's own repaint.
        Base::Repaint();
    }
};
