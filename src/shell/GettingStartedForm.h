#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TLinkLabel;

// The quick-start greeting of a new user: the two steps of a capture and a link to the main
// window. Shown without blocking; it frees itself when closed. Ticking "Do not show this message
// again" clears the quick-start setting (stored at the next save of the settings).
class TGettingStartedForm : public QDialog
{
    Q_OBJECT
public:
    // showMainWindow: the link's action (the main window next to the tray).
    // setShowQuickStart: receives the new value of the quick-start setting.
    TGettingStartedForm(std::function<void()> showMainWindow, std::function<void(bool)> setShowQuickStart,
        QWidget* parent = nullptr);

    QLabel* Image = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TLinkLabel* Label4 = nullptr;
    QPushButton* CloseButton = nullptr;
    QCheckBox* CheckBox = nullptr;

private:
    std::function<void()> m_showMainWindow;
    std::function<void(bool)> m_setShowQuickStart;
};
