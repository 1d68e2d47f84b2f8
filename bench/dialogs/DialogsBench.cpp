// How fast a dialog is on screen: from the call that opens it until it has painted, 20 times in
// one process (the first one cold). Beside ours, Qt's stock dialog for the same job, the one a
// program of this kind would otherwise take: the message box for a question, the file dialog in
// folder mode for the disk folder.
//   dialogs_bench ours|stock message|folder|ftp
// prints one line: the name, then every sample in milliseconds.
#include "../PaintCounter.h"
#include "shell/ConfigDiskForm.h"
#include "shell/ConfigFtpForm.h"
#include "widgets/MessageForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Samples = 20;

// Makes the dialog, shows it and runs the event loop until it has painted; milliseconds.
double Open(const std::function<QWidget*()>& make)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> dialog(make());
    PaintCounter painted(dialog.get());
    dialog->show();
    while (painted.Count == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog->hide();
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString who = QString::fromLatin1(argv[1]);
    const QString what = QString::fromLatin1(argv[2]);
    const bool ours = who == u"ours";
    InstallErrorDisplay();
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("Pixshelf")));
    const QString text = QStringLiteral("Delete the pixshelf \"holiday 2.jpg\" from the FTP site?");

    std::function<QWidget*()> make;
    if (what == u"message") {
        make = ours ? std::function<QWidget*()>(
                   [&] { return new TMessageForm(QStringLiteral("Delete"), text, mkTrash, mbYesNo); })
                    : [&] {
                          return new QMessageBox(QMessageBox::Question, QStringLiteral("Delete"), text,
                              QMessageBox::Yes | QMessageBox::No);
                      };
    } else if (what == u"folder") {
        make = ours ? std::function<QWidget*()>(
                   [&] { return new TConfigDiskForm(folder.filePath(QStringLiteral("Pixshelf"))); })
                    : [&] {
                          auto* dialog = new QFileDialog(nullptr, QStringLiteral("Pixshelf"),
                              folder.filePath(QStringLiteral("Pixshelf")));
                          dialog->setOption(QFileDialog::DontUseNativeDialog);
                          dialog->setFileMode(QFileDialog::Directory);
                          dialog->setOption(QFileDialog::ShowDirsOnly);
                          return dialog;
                      };
    } else if (what == u"ftp" && ours) {
        make = [] { return new TConfigFtpForm(TFtpStorage {}, true); };
    } else {
        return 2;
    }
    std::printf("%s-%s", qPrintable(who), qPrintable(what));
    for (int i = 0; i < Samples; ++i)
        std::printf(" %.3f", Open(make));
    std::printf("\n");
    return 0;
}
