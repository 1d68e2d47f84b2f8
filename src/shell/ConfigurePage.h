#pragma once

#include "output/WatermarkInfo.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class TCaptionComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
struct TSettingsState;

// The "Configure" page: what a capture takes, where it goes, how it is compressed and scaled,
// and the buttons to the settings dialogs. Its controls edit the main window's settings state
// directly, so the next capture uses a change at once; only OK, the dialogs and the hard disk
// Options write the file.
class TConfigurePage : public QWidget
{
    Q_OBJECT
public:
    explicit TConfigurePage(TSettingsState& state, QWidget* parent = nullptr);

    // Shows the state's values (after LoadSettings: at creation and on Cancel).
    void LoadFromState();

    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    TCaptionComboBox* WhatBox = nullptr;
    QLabel* Label4 = nullptr;
    TCaptionComboBox* WhereBox = nullptr;
    QPushButton* OptionsButton = nullptr;
    QCheckBox* PromptCheckBox = nullptr;
    QCheckBox* WarnCheckBox = nullptr;
    QCheckBox* RunCheckBox = nullptr;
    QPushButton* ProfilesButton = nullptr;
    QPushButton* TagButton = nullptr;
    QPushButton* WatermarkButton = nullptr;
    QGroupBox* CompressionGroup = nullptr;
    QLineEdit* ComrpessionEdit = nullptr;
    QSlider* SlideBar = nullptr;
    QComboBox* ScaleBox = nullptr;
    QLineEdit* ScaleEdit = nullptr;

    // The dialogs the buttons open; tests put their own in place of the real ones.
    struct TDialogs
    {
        std::function<bool(QWidget* parent, bool& enabled, QString& text)> EditTag;
        std::function<bool(QWidget* parent, TWatermarkInfo& info)> EditWatermark;
        std::function<bool(QWidget* parent, QString& folder)> EditFolder;
        std::function<bool(QWidget* parent)> ShowLanguages;
    };
    TDialogs Dialogs;

signals:
    // A control changed: the status line is cleared.
    void StatusCleared();
    // Options for the FTP site: the main window runs the settings dialog and the synchronize.
    void FtpOptionsRequested();
    // A save of the settings file failed; the text says why.
    void SaveFailed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildLayout();
    void Connect();
    void WhereBoxChange();
    void ScaleBoxChange();
    void ShowScaleState();
    void ComrpessionEditExit();
    void ScaleEditExit();
    void OptionsButtonClick();
    void DiskOptions();
    void TagButtonClick();
    void WatermarkButtonClick();
    // Runs a store of the settings file; a failure is reported, not raised.
    void Store(const std::function<void()>& store);

    TSettingsState& m_state;
    int m_scaleFallback = 0;
    bool m_loading = false;
};
