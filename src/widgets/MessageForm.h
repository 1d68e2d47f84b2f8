#pragma once

// The program's one dialog for questions, confirmations, errors and one-line prompts: a picture
// for the kind of message, the text, and up to four buttons, or a text box with OK and Cancel.

#include "widgets/MessageResults.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// The kinds of message; each has its own picture.
enum TMessageKind : std::uint8_t {
    mkWarning = 0,
    mkError,
    mkInformation,
    mkConfirmation,
    mkApplication,
    mkCritical,
    mkCancel,
    mkHelp,
    mkSecurity,
    mkFind,
    mkSave,
    mkInstall,
    mkNetwork,
    mkPrinter,
    mkFavourite,
    mkSchedule,
    mkInput,
    mkTrash,
};
inline constexpr int MessageKindCount = 18;

// The message types of MessageDlg: the first four show the kind of the same number with their
// standard caption; mtCustom shows the "Application" kind under the program's title.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Shows the dialog and returns the result of the button that closed it (Escape gives mrCancel,
// whatever the buttons). An empty button set shows nothing and returns mrNone.
int MessageDialog(const QString& caption, const QString& text, int kind, int helpContext,
    TMsgDlgButtons buttons, QWidget* parent = nullptr);
int MessageDlg(
    const QString& text, int type, TMsgDlgButtons buttons, int helpContext = 0, QWidget* parent = nullptr);
// A one-line prompt with OK and Cancel. True only when OK closed it and the text, trimmed of
// blanks at both ends, is not empty; value then receives the trimmed text.
bool InputPrompt(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);

// The error display. Start-up turns it on before the main window exists; from then on errors
// that reach the event loop go to ShowErrorDisplay, an "Error" message with OK. Before that,
// MessageDialog uses the toolkit's standard message box.
void InstallErrorDisplay();
void ShowErrorDisplay(const QString& caption, const QString& text);

class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    // A message of that kind with the button set (its first four buttons, in table order).
    TMessageForm(const QString& caption, const QString& text, int kind, TMsgDlgButtons buttons,
        QWidget* parent = nullptr);
    // A prompt: the input box preset to value, OK (the default) and Cancel.
    TMessageForm(
        const QString& caption, const QString& prompt, const QString& value, QWidget* parent = nullptr);

    // The four button slots from the left (B4) to the right (B1), and the parts.
    QPushButton* B4 = nullptr;
    QPushButton* B3 = nullptr;
    QPushButton* B2 = nullptr;
    QPushButton* B1 = nullptr;
    QLabel* MessageLabel = nullptr;
    QLabel* MessageIcon = nullptr;
    QLineEdit* InputEdit = nullptr;

    void reject() override; // Escape: mrCancel

private:
    void CreateParts(const QString& caption, int kind);
    void SetSlot(QPushButton* slot, int button);
    void Arrange(int visibleButtons, bool prompt);
    std::array<QPushButton*, 4> Slots() const { return { B4, B3, B2, B1 }; }
};
