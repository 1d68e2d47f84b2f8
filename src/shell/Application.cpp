/*
 * Turns the error display on at start-up and catches any exception thrown while an event is
 * delivered, showing it through ShowErrorMessage.
 */
#include "shell/Application.h"

#include "settings/AppPaths.h"
#include "widgets/MessageForm.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    InstallErrorDisplay();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorMessage(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
    // After an exception the event counts as not handled.
    return false;
}

void ShowErrorMessage(const QString& text)
{
    // The error is logged before the dialog opens.
    WriteLog(QStringLiteral("Error: ") + text);
    ShowErrorDisplay(QStringLiteral("Error"), text);
}
