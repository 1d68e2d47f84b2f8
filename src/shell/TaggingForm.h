#pragma once

#include "shell/SettingsDialog.h"

class QCheckBox;
class QPlainTextEdit;

// The comment stored inside every JPEG the program writes, and whether it is stored.
class TTaggingForm : public TSettingsDialog
{
    Q_OBJECT
public:
    TTaggingForm(bool enabled, const QString& text, QWidget* parent = nullptr);

    bool TagEnabled() const;
    // The comment with its line breaks as carriage return and line feed, at most 1024 characters.
    QString TagText() const;

    QCheckBox* TagBox = nullptr;
    QPlainTextEdit* TagMemo = nullptr;

private:
    void TagBoxClick();
    void LimitLength();
};

// Runs the dialog; true, and both values updated, only when OK closed it.
bool EditTag(QWidget* parent, bool& enabled, QString& text);
