/*
 * Edits the watermark settings on a private copy, m_info. The constructor builds the controls,
 * loads the copy into them and only then connects their signals. From then on, Changed copies
 * grey, opacity, position and offsets back into the copy on each change, and LoadFile fills in the
 * file and its picture. The preview keeps references to the copy and to the tick box, so each
 * repaint shows the current state. Result marks the copy enabled only when the box is ticked and a
 * picture is loaded, and EditWatermark writes it back only on OK.
 */
#include "shell/WatermarkForm.h"

#include "output/Watermark.h"
#include "shell/AlignmentGrid.h"
#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

// The preview: a checkerboard with the watermark drawn on it as on a capture of this size.
class TWatermarkPreview : public QWidget
{
public:
    // Holds references, not copies, to the form's m_info and tick box. It is created inside the
    // form and goes with it.
    TWatermarkPreview(const TWatermarkInfo& info, const QCheckBox& enabled, QWidget* parent)
        : QWidget(parent)
        , m_info(info)
        , m_enabled(enabled)
    {
        setObjectName(QStringLiteral("TestPanel"));
        setAccessibleName(QStringLiteral("Preview"));
        const qreal unit = fontMetrics().height() / 13.0;
        // 228 by 213 at a font height of 13, scaled with the font: at a height of 26 it is 456 by
        // 426.
        setFixedSize(qRound(228 * unit), qRound(213 * unit));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Unticked, the preview is a plain face in the button colour.
        if (!m_enabled.isChecked()) {
            p.fillRect(rect(), palette().color(QPalette::Button));
            return;
        }
        // Ten-pixel cells alternate on (x + y) / 10. At 10,0 that gives 1, grey; at 10,10 it gives
        // 2, white.
        for (int y = 0; y < height(); y += 10)
            for (int x = 0; x < width(); x += 10)
                p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(0xc0, 0xc0, 0xc0) : QColor(Qt::white));
        TWatermarkInfo shown = m_info;
        // The preview draws with Enabled set on a copy; m_info keeps its own value.
        shown.Enabled = true;
        if (shown.Bitmap.isNull() || shown.Bitmap.width() == 0) {
            // On a plate, so the checkerboard does not break up the letters.
            const QString text = QStringLiteral("No watermark selected");
            // The plate is the text's size plus a 16 by 10 margin, centred by moving its centre
            // onto the widget's centre.
            const QRect plate = QRect(QPoint(), fontMetrics().size(0, text) + QSize(16, 10));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QColor(0xc0, 0xc0, 0xc0));
            p.setBrush(QColor(255, 255, 255, 230));
            // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it
            // sharp under antialiasing.
            p.drawRoundedRect(
                QRectF(plate.translated(rect().center() - plate.center())).adjusted(0.5, 0.5, -0.5, -0.5), 4,
                4);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(rect(), Qt::AlignCenter, text);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        DrawWatermark(p, QRectF(rect()), shown);
    }

private:
    const TWatermarkInfo& m_info;
    const QCheckBox& m_enabled;
};

TWatermarkForm::TWatermarkForm(const TWatermarkInfo& info, QWidget* parent)
    : TSettingsDialog(parent, QStringLiteral("WatermarkForm"), QStringLiteral("Watermark"),
        QStringLiteral("Add a watermark image to brand and protect your pixshelfs"),
        MessagePicture(mkSecurity))
    , m_info(info)
{
    CreateControls();
    // Values are set before the signals below are connected, so setup does not fire Changed part
    // way through. The opacity box still follows the bar, because that link is made in
    // CreateControls.
    TagBox->setChecked(info.Enabled);
    LoadFile(info.FileName);
    GrayscaleBox->setChecked(info.Grayscale);
    AlignmentPanel->SetPosition(info.Position);
    OpacityBar->setValue(static_cast<int>(info.Opacity));
    XOffsetEdit->setValue(info.XOffset);
    YOffsetEdit->setValue(info.YOffset);
    ApplyEnabled();

    connect(TagBox, &QCheckBox::toggled, this, &TWatermarkForm::ApplyEnabled);
    connect(ImageEdit, &QLineEdit::editingFinished, this, &TWatermarkForm::ImageEditExit);
    connect(ImageButton, &QPushButton::clicked, this, &TWatermarkForm::ImageButtonClick);
    connect(GrayscaleBox, &QCheckBox::toggled, this, &TWatermarkForm::Changed);
    connect(OpacityBar, &QSlider::valueChanged, this, &TWatermarkForm::Changed);
    connect(AlignmentPanel, &TAlignmentGrid::PositionChanged, this, &TWatermarkForm::Changed);
    connect(XOffsetEdit, &QSpinBox::valueChanged, this, &TWatermarkForm::Changed);
    connect(YOffsetEdit, &QSpinBox::valueChanged, this, &TWatermarkForm::Changed);
    Changed(); // the values as the controls hold them (an opacity of 37.9 is 37 on the bar)
    TagBox->setFocus();
}

void TWatermarkForm::CreateControls()
{
    QWidget* body = Body()->parentWidget();
    const int unit = fontMetrics().height();
    TagBox = new QCheckBox(QStringLiteral("&Use a watermark"), body);
    TagBox->setObjectName(QStringLiteral("TagBox"));
    ImageEdit = new QLineEdit(body);
    ImageEdit->setObjectName(QStringLiteral("ImageEdit"));
    ImageButton = new QPushButton(QStringLiteral("&Browse..."), body);
    ImageButton->setObjectName(QStringLiteral("ImageButton"));
    // Not auto-default, so Enter with Browse focused still goes to the dialog's default button.
    ImageButton->setAutoDefault(false);
    GrayscaleBox = new QCheckBox(QStringLiteral("Convert to &grayscale"), body);
    GrayscaleBox->setObjectName(QStringLiteral("GrayscaleBox"));
    OpacityEdit = new QSpinBox(body);
    OpacityEdit->setObjectName(QStringLiteral("OpacityEdit"));
    OpacityEdit->setRange(0, 100);
    OpacityEdit->setSuffix(QStringLiteral(" %"));
    OpacityBar = new QSlider(Qt::Horizontal, body);
    OpacityBar->setObjectName(QStringLiteral("OpacityBar"));
    OpacityBar->setRange(0, 100);
    OpacityBar->setAccessibleName(QStringLiteral("Opacity"));
    // The box and the bar move together.
    connect(OpacityBar, &QSlider::valueChanged, OpacityEdit, &QSpinBox::setValue);
    // setValue with an unchanged value emits nothing, which ends the back-and-forth between the
    // two controls.
    connect(OpacityEdit, &QSpinBox::valueChanged, OpacityBar, &QSlider::setValue);
    GroupBox = new QGroupBox(QStringLiteral("Alignment and Offset"), body);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    AlignmentPanel = new TAlignmentGrid(GroupBox);
    XOffsetEdit = new QSpinBox(GroupBox);
    XOffsetEdit->setObjectName(QStringLiteral("XOffsetEdit"));
    YOffsetEdit = new QSpinBox(GroupBox);
    YOffsetEdit->setObjectName(QStringLiteral("YOffsetEdit"));
    for (QSpinBox* offset : { XOffsetEdit, YOffsetEdit }) {
        offset->setRange(-9999, 9999);
        offset->setSuffix(QStringLiteral(" px"));
    }
    // Gets m_info and the box by reference, so the preview always draws the current values.
    TestPanel = new TWatermarkPreview(m_info, *TagBox, body);

    auto* imageRow = new QHBoxLayout;
    auto* imageLabel = new QLabel(QStringLiteral("&Image:"), body);
    imageLabel->setBuddy(ImageEdit);
    imageRow->addWidget(imageLabel);
    imageRow->addWidget(ImageEdit, 1);
    imageRow->addWidget(ImageButton);
    auto* opacityRow = new QHBoxLayout;
    auto* opacityLabel = new QLabel(QStringLiteral("&Opacity:"), body);
    opacityLabel->setBuddy(OpacityEdit);
    opacityRow->addWidget(opacityLabel);
    opacityRow->addWidget(OpacityEdit);
    opacityRow->addWidget(OpacityBar, 1);

    auto* offsets = new QFormLayout;
    offsets->addRow(QStringLiteral("&Horizontal:"), XOffsetEdit);
    offsets->addRow(QStringLiteral("&Vertical:"), YOffsetEdit);
    auto* group = new QHBoxLayout(GroupBox);
    group->addWidget(AlignmentPanel, 0, Qt::AlignTop);
    group->addSpacing(unit / 2);
    group->addLayout(offsets, 1);

    auto* settings = new QVBoxLayout;
    settings->addLayout(imageRow);
    settings->addWidget(GrayscaleBox);
    settings->addLayout(opacityRow);
    settings->addWidget(GroupBox);
    settings->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(unit);
    columns->addLayout(settings, 1);
    columns->addWidget(TestPanel, 0, Qt::AlignTop);
    Body()->addWidget(TagBox);
    Body()->addLayout(columns);
    ImageEdit->setMinimumWidth(unit * 12);
}

void TWatermarkForm::ApplyEnabled()
{
    const bool on = TagBox->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*> {
             ImageEdit, ImageButton, GrayscaleBox, OpacityEdit, OpacityBar, GroupBox, TestPanel })
        control->setEnabled(on);
    // The preview is among the controls switched above. It is repainted because its face depends
    // on the box.
    TestPanel->update();
}

void TWatermarkForm::LoadFile(const QString& fileName)
{
    // Trims first; the edit then shows the name as m_info holds it after the load.
    LoadWatermarkFile(m_info, fileName.trimmed());
    ImageEdit->setText(m_info.FileName);
    TestPanel->update();
}

// Reloads only when the trimmed text differs, so leaving the field unchanged does not load the
// file again.
void TWatermarkForm::ImageEditExit()
{
    // File names differ by case on this system, so case counts.
    if (ImageEdit->text().trimmed() != m_info.FileName.trimmed())
        LoadFile(ImageEdit->text());
}

void TWatermarkForm::ImageButtonClick()
{
    // Starts in the current file's folder; with no file, the dialog picks its own starting folder.
    const QString start = m_info.FileName.isEmpty() ? QString() : QFileInfo(m_info.FileName).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Watermark image"), start,
        QStringLiteral("Image Files (*.bmp *.gif *.jpeg *.jpg *.png)"));
    // Cancelling the dialog gives an empty name and changes nothing.
    if (!chosen.isEmpty())
        LoadFile(chosen);
}

void TWatermarkForm::Changed()
{
    m_info.Grayscale = GrayscaleBox->isChecked();
    // Read from the bar, which the box keeps in step, so only whole percentages are stored.
    m_info.Opacity = static_cast<float>(OpacityBar->value());
    m_info.Position = AlignmentPanel->Position();
    m_info.XOffset = XOffsetEdit->value();
    m_info.YOffset = YOffsetEdit->value();
    TestPanel->update();
}

TWatermarkInfo TWatermarkForm::Result() const
{
    TWatermarkInfo result = m_info;
    // Example: the box is ticked but the file gave no picture, so Bitmap is null and the result is
    // off.
    result.Enabled = TagBox->isChecked() && !m_info.FileName.isEmpty() && !m_info.Bitmap.isNull();
    return result;
}

bool EditWatermark(QWidget* parent, TWatermarkInfo& info)
{
    // The form works on its own copy, so info changes only through Result.
    TWatermarkForm form(info, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    info = form.Result();
    return true;
}
