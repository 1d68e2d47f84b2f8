#pragma once

#include "shell/SettingsDialog.h"

class TCaptionListBox;

// The languages the program could speak, of which only "English (US)" is available; OK is
// enabled only while that one is selected. Choosing it changes nothing.
class TLanguageForm : public TSettingsDialog
{
    Q_OBJECT
public:
    explicit TLanguageForm(QWidget* parent = nullptr);

    TCaptionListBox* ListBox = nullptr;

private:
    void ListBoxClick();
    void ListBoxActivate();
};

// Shows the dialog; true when OK closed it.
bool ShowLanguageDialog(QWidget* parent);
