#pragma once

#include "output/WatermarkInfo.h"
#include "shell/SettingsDialog.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class TAlignmentGrid;
class TWatermarkPreview;

// The watermark: image file, grey, opacity, one of nine positions and the offsets, with a live
// preview drawn exactly as captures are stamped. Works on its own copy of the settings.
class TWatermarkForm : public TSettingsDialog
{
    Q_OBJECT
public:
    TWatermarkForm(const TWatermarkInfo& info, QWidget* parent = nullptr);

    // The settings as the dialog shows them; enabled only when ticked with an image loaded.
    TWatermarkInfo Result() const;
    // Loads a watermark file as the image edit and the browse button do.
    void LoadFile(const QString& fileName);

    QCheckBox* TagBox = nullptr;
    QLineEdit* ImageEdit = nullptr;
    QPushButton* ImageButton = nullptr;
    QCheckBox* GrayscaleBox = nullptr;
    QSpinBox* OpacityEdit = nullptr;
    QSlider* OpacityBar = nullptr;
    QGroupBox* GroupBox = nullptr;
    TAlignmentGrid* AlignmentPanel = nullptr;
    QSpinBox* XOffsetEdit = nullptr;
    QSpinBox* YOffsetEdit = nullptr;
    TWatermarkPreview* TestPanel = nullptr;

private:
    void CreateControls();
    void ApplyEnabled();
    void ImageEditExit();
    void ImageButtonClick();
    void Changed();

    TWatermarkInfo m_info;
};

// Runs the dialog; true, and info updated, only when OK closed it.
bool EditWatermark(QWidget* parent, TWatermarkInfo& info);
