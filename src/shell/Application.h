#pragma once

#include <QApplication>

// The application object. It turns the error display on; every exception that reaches the event
// loop ends here and is shown as an "Error" message; the program carries on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error display: the message dialog titled "Error" with the error picture and OK.
void ShowErrorMessage(const QString& text);
