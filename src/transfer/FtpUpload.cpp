/*
 * Runs the settings check and the single-file upload over the shared Open sequence, and builds a
 * file's public address.
 */
#include "transfer/FtpUpload.h"

#include "transfer/FileTransfer.h"

#include <QFileInfo>

void TFtpTest::Execute()
{
    auto transfer = Open();
    Report(fsDone, true);
}

void TFtpUpload::Execute()
{
    auto transfer = Open();
    const QString local = Files().value(0);
    SetStatus(fsStored);
    // An empty path reports a failed store, which ends the run.
    Report(fsStored, !local.isEmpty() && transfer->PutFile(local, QFileInfo(local).fileName()));
    Report(fsDone, true);
}

QString WebLink(const QString& web, const QString& fileName)
{
    if (web.isEmpty())
        return {};
    QString link = web;
    if (!link.endsWith(u'/'))
        link += u'/';
    link += fileName;
    // Only spaces are escaped: "a b.jpg" becomes "a%20b.jpg".
    link.replace(u' ', QStringLiteral("%20"));
    return link;
}
