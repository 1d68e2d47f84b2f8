#pragma once

#include <QApplication>

// The application object. Every exception that reaches the event loop ends here and is shown
// as an "Error" message; the program carries on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error display: a plain message box titled "Error" with OK.
void ShowErrorMessage(const QString& text);
