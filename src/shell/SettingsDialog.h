#pragma once

#include <QDialog>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame the settings dialogs share: the caption "Pixshelf Settings"; a white header with the
// bold title, a help line and a picture; the dialog's own controls; and a bar at the bottom with
// OK and Cancel (and whatever the dialog puts before them). Fixed size from its layout, scaled
// by the font, centred on the screen.
class TSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    TSettingsDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& help,
        const QIcon& picture);

    QLabel* TitleLabel = nullptr;
    QLabel* HelpLabel = nullptr;
    QLabel* Image = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    // The dialog's own controls go here.
    QVBoxLayout* Body() const { return m_body; }
    // Controls of the bottom bar, left of OK.
    QHBoxLayout* ButtonBar() const { return m_buttons; }

private:
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};
