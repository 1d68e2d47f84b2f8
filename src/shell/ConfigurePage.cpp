/*
 * Builds the Configure page, whose controls edit a shared TSettingsState in place. The three
 * phases run in order: BuildControls creates the widgets, BuildLayout arranges them, Connect wires
 * each control to write its field straight into the state, and LoadFromState fills the controls
 * while m_loading keeps StatusCleared quiet. Derived values come from the rule functions: the
 * Options button's enabled state, the scale edit, and the mapping between compression and slider
 * position. The Options, Tagging and Watermark buttons open dialogs through the replaceable
 * Dialogs slots, and a failed save ends up as SaveFailed.
 */
#include "shell/ConfigurePage.h"

#include "settings/SettingsDocument.h"
#include "shell/ConfigDiskForm.h"
#include "shell/ConfigureRules.h"
#include "shell/LanguageForm.h"
#include "shell/TaggingForm.h"
#include "shell/WatermarkForm.h"
#include "widgets/CaptionBox.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* CheckBox(const char* name, const QString& text, QWidget* parent)
{
    return Named(new QCheckBox(text, parent), name);
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    return Named(new QPushButton(text, parent), name);
}

} // namespace

TConfigurePage::TConfigurePage(TSettingsState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ConfigurePage"));
    // The slots start out pointing at the real dialogs; replacing them, for instance in a test,
    // changes which dialog each button opens.
    Dialogs.EditTag = EditTag;
    Dialogs.EditWatermark = EditWatermark;
    Dialogs.EditFolder = EditFolder;
    Dialogs.ShowLanguages = ShowLanguageDialog;
    BuildControls();
    BuildLayout();
    Connect();
    LoadFromState();
}

void TConfigurePage::BuildControls()
{
    Label3 = Named(new QLabel(QStringLiteral("Configure what is captured and where it is saved..."), this), "Label3");
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label1 = Named(
        new QLabel(QStringLiteral("When I press the print screen key, start taking a pixshelf of:"), this), "Label1");
    // Both lists show the large pictures; the Where box's rows are taller, as they carry a
    // description line.
    const int side = fontMetrics().height() * 2;
    // Items are added in the order of WhatIndex, and item i gets capture picture i, so the four
    // texts must stay in the picture enum's order.
    WhatBox = Named(new TCaptionComboBox(this), "WhatBox");
    WhatBox->SetPictureSize(QSize(side, side));
    WhatBox->SetRowExtra(2);
    const QString what[] = { QStringLiteral("My entire desktop"), QStringLiteral("A rectangle on my screen"),
        QStringLiteral("The window I am currently using"), QStringLiteral("The object underneath my mouse cursor") };
    for (int i = 0; i < 4; ++i)
        WhatBox->AddCaptionItem(what[i], CapturePicture(static_cast<TCapturePicture>(i)));
    Label4 = Named(new QLabel(QStringLiteral("Save my pixshelfs to the following location:"), this), "Label4");
    WhereBox = Named(new TCaptionComboBox(this), "WhereBox");
    WhereBox->SetPictureSize(QSize(side, side));
    WhereBox->SetRowExtra(14);
    // Each text carries a caption and a description separated by a bar. The order FTP, Clipboard,
    // Hard Drive gives indexes 0, 1 and 2, which OptionsButtonClick relies on.
    const QString where[] = { QStringLiteral("FTP Site|To a FTP site with the url copied to the clipboard"),
        QStringLiteral("Clipboard|To an image placed on the clipboard"),
        QStringLiteral("Hard Drive|To a file in my pixshelf folder") };
    for (int i = 0; i < 3; ++i)
        WhereBox->AddCaptionItem(where[i], StoragePicture(static_cast<TStoragePicture>(i)));
    OptionsButton = Button("OptionsButton", QStringLiteral("Options"), this);
    PromptCheckBox = CheckBox("PromptCheckBox", QStringLiteral("Prompt for a name before saving a pixshelf"), this);
    WarnCheckBox = CheckBox("WarnCheckBox", QStringLiteral("Warn on overwrite or delete"), this);
    RunCheckBox = CheckBox("RunCheckBox", QStringLiteral("Automatically run pixshelf at startup"), this);
    ProfilesButton = Button("ProfilesButton", QStringLiteral("Languages"), this);
    TagButton = Button("TagButton", QStringLiteral("Tagging"), this);
    WatermarkButton = Button("WatermarkButton", QStringLiteral("Watermark"), this);

    CompressionGroup = Named(new QGroupBox(QStringLiteral("Compression and Scaling"), this), "CompressionGroup");
    // Starts at 80 to match the slider's initial value, until LoadFromState fills in the stored
    // setting.
    ComrpessionEdit = Named(new QLineEdit(QStringLiteral("80"), CompressionGroup), "ComrpessionEdit");
    ComrpessionEdit->setAccessibleName(QStringLiteral("Quality"));
    SlideBar = Named(new QSlider(Qt::Horizontal, CompressionGroup), "SlideBar");
    SlideBar->setRange(0, 100);
    SlideBar->setSingleStep(1);
    SlideBar->setPageStep(10);
    SlideBar->setValue(80);
    SlideBar->setAccessibleName(QStringLiteral("Size or quality"));
    ScaleBox = Named(new QComboBox(CompressionGroup), "ScaleBox");
    ScaleBox->addItems({ QStringLiteral("Do not scale"), QStringLiteral("Scale by percent"),
        QStringLiteral("Scale to this width"), QStringLiteral("Scale to this height") });
    ScaleBox->setAccessibleName(QStringLiteral("Scaling"));
    ScaleEdit = Named(new QLineEdit(CompressionGroup), "ScaleEdit");
    ScaleEdit->setMaxLength(4);
    // Disabled until the scale rules enable it for a scaling mode.
    ScaleEdit->setEnabled(false);
    ScaleEdit->setAccessibleName(QStringLiteral("Scale value"));
    // The boxes take the labels' texts as accessible names, and the buddies let the labels' keys
    // focus them.
    WhatBox->setAccessibleName(Label1->text());
    WhereBox->setAccessibleName(Label4->text());
    Label1->setBuddy(WhatBox);
    Label4->setBuddy(WhereBox);
}

void TConfigurePage::BuildLayout()
{
    // Sizes are design units of a 96 dpi desktop font; the layout scales them by the font.
    const int unit = fontMetrics().averageCharWidth();
    // Integer arithmetic: with an average character width of 7, du(6) is 7 and du(105) is 122.
    const auto du = [unit](int designUnits) { return designUnits * unit / 6; };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, du(4), 0, 0);
    column->setSpacing(du(4));
    column->addWidget(Label3);
    column->addSpacing(du(2));
    column->addWidget(Label1);
    column->addWidget(WhatBox);
    column->addSpacing(du(2));
    column->addWidget(Label4);
    auto* whereRow = new QHBoxLayout;
    whereRow->setSpacing(du(6));
    whereRow->addWidget(WhereBox, 1);
    whereRow->addWidget(OptionsButton);
    column->addLayout(whereRow);
    column->addSpacing(du(2));
    column->addWidget(PromptCheckBox);
    column->addWidget(WarnCheckBox);
    column->addWidget(RunCheckBox);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(du(6));
    buttonRow->addStretch(1);
    for (QPushButton* button : { ProfilesButton, TagButton, WatermarkButton })
        buttonRow->addWidget(button);
    column->addLayout(buttonRow);
    column->addStretch(1);

    auto* grid = new QGridLayout(CompressionGroup);
    grid->setHorizontalSpacing(du(6));
    grid->setVerticalSpacing(0);
    ComrpessionEdit->setFixedWidth(du(33));
    ComrpessionEdit->setAlignment(Qt::AlignRight);
    SlideBar->setFixedWidth(du(105));
    ScaleEdit->setFixedWidth(du(44));
    ScaleEdit->setAlignment(Qt::AlignRight);
    auto* size = Named(new QLabel(QStringLiteral("Size"), CompressionGroup), "Label5");
    auto* quality = Named(new QLabel(QStringLiteral("Quality"), CompressionGroup), "Label7");
    QFont small = size->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    size->setFont(small);
    quality->setFont(small);
    grid->addWidget(ComrpessionEdit, 0, 0);
    grid->addWidget(SlideBar, 0, 1, 1, 2);
    grid->addWidget(size, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(quality, 1, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(ScaleBox, 0, 3);
    grid->addWidget(ScaleEdit, 0, 4);
    // Only the scale box's column stretches, so the edit, slider and scale value keep their fixed
    // widths.
    grid->setColumnStretch(3, 1);
    column->addWidget(CompressionGroup);
}

void TConfigurePage::Connect()
{
    // StatusCleared is emitted only for user changes, not while LoadFromState fills the controls.
    const auto changed = [this] {
        if (!m_loading)
            emit StatusCleared();
    };
    connect(WhatBox, &QComboBox::currentIndexChanged, this, [this, changed](int index) {
        m_state.WhatIndex = index;
        changed();
    });
    connect(WhereBox, &QComboBox::currentIndexChanged, this, [this, changed](int index) {
        m_state.WhereIndex = index;
        // Runs after WhereIndex is stored, since the rules read the new index.
        WhereBoxChange();
        changed();
    });
    // Pointers to members let one loop wire each check box to its own bool field in the state.
    const std::pair<QCheckBox*, bool TSettingsState::*> boxes[] = { { PromptCheckBox, &TSettingsState::Prompt },
        { WarnCheckBox, &TSettingsState::Warn }, { RunCheckBox, &TSettingsState::Autorun } };
    for (const auto& [box, field] : boxes) {
        connect(box, &QCheckBox::toggled, this, [this, field, changed](bool on) {
            m_state.*field = on;
            changed();
        });
    }
    // Neither the slider nor the scale box emits StatusCleared. The slider also rewrites the
    // compression edit from its new value.
    connect(SlideBar, &QSlider::valueChanged, this, [this](int position) {
        m_state.Compression = position;
        ComrpessionEdit->setText(CompressionText(position));
    });
    connect(ScaleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_state.ScaleIndex = index;
        ScaleBoxChange();
    });
    // Only typing updates the state; setText from ShowScaleState does not fire textEdited.
    connect(ScaleEdit, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.ScaleText = text; });
    connect(OptionsButton, &QPushButton::clicked, this, &TConfigurePage::OptionsButtonClick);
    connect(TagButton, &QPushButton::clicked, this, &TConfigurePage::TagButtonClick);
    connect(WatermarkButton, &QPushButton::clicked, this, &TConfigurePage::WatermarkButtonClick);
    connect(ProfilesButton, &QPushButton::clicked, this, [this] { Dialogs.ShowLanguages(window()); });
    ComrpessionEdit->installEventFilter(this);
    ScaleEdit->installEventFilter(this);
}

void TConfigurePage::LoadFromState()
{
    m_loading = true;
    // These boxes keep their signals, so their handlers store the same values again and
    // WhereBoxChange runs; m_loading suppresses only the StatusCleared signal.
    WhatBox->setCurrentIndex(m_state.WhatIndex);
    WhereBox->setCurrentIndex(m_state.WhereIndex);
    PromptCheckBox->setChecked(m_state.Prompt);
    WarnCheckBox->setChecked(m_state.Warn);
    RunCheckBox->setChecked(m_state.Autorun);
    {
        // Blocked so that the slider's handler does not overwrite Compression with the converted
        // slider position.
        const QSignalBlocker block(SlideBar);
        SlideBar->setValue(int(SlidePosition(m_state.Compression)));
    }
    ComrpessionEdit->setText(CompressionText(m_state.Compression));
    {
        // Blocked so that ScaleBoxChanged does not run and replace the stored scale text and state
        // with the rules' values for a freshly chosen mode.
        const QSignalBlocker block(ScaleBox);
        ScaleBox->setCurrentIndex(m_state.ScaleIndex);
    }
    OptionsButton->setEnabled(m_state.OptionsEnabled);
    ShowScaleState();
    m_loading = false;
}

void TConfigurePage::WhereBoxChange()
{
    // The rules function updates OptionsEnabled from the new destination.
    WhereBoxChanged(m_state);
    OptionsButton->setEnabled(m_state.OptionsEnabled);
}

void TConfigurePage::ScaleBoxChange()
{
    // The rules update ScaleText and ScaleEditEnabled for the new mode; ShowScaleState then shows
    // both.
    ScaleBoxChanged(m_state);
    ShowScaleState();
}

void TConfigurePage::ShowScaleState()
{
    ScaleEdit->setText(m_state.ScaleText);
    ScaleEdit->setEnabled(m_state.ScaleEditEnabled);
}

void TConfigurePage::ComrpessionEditExit()
{
    // A non-number stays in the edit until the slide bar next moves.
    if (const std::optional<double> position = CompressionFromText(ComrpessionEdit->text())) {
        // Moving the slider stores the value through its handler; the text is then written again
        // from the parsed value.
        SlideBar->setValue(int(*position));
        ComrpessionEdit->setText(CompressionText(*position));
    }
}

void TConfigurePage::ScaleEditExit()
{
    // A disabled edit keeps its text unchanged.
    if (!ScaleEdit->isEnabled())
        return;
    // m_scaleFallback was taken from the text at focus-in and is passed to the rules as the
    // fallback for the leaving text.
    ScaleEdit->setText(ScaleTextOnExit(ScaleEdit->text(), m_scaleFallback));
    m_state.ScaleText = ScaleEdit->text();
}

bool TConfigurePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComrpessionEdit) {
        if (event->type() == QEvent::FocusOut) {
            ComrpessionEditExit();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Up and Down step the slider, and through its handler the edit and the stored
                // compression follow.
                SlideBar->setValue(int(CompressionStep(SlideBar->value(), key == Qt::Key_Up ? 1 : -1)));
            } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ComrpessionEditExit();
                ComrpessionEdit->selectAll();
                return true; // Enter here confirms the edit, not the window
            }
        }
    } else if (watched == ScaleEdit) {
        // The fallback is taken on entry, so the rules can restore the value from before this
        // edit.
        if (event->type() == QEvent::FocusIn)
            m_scaleFallback = ScaleFallbackFromText(ScaleEdit->text());
        else if (event->type() == QEvent::FocusOut)
            ScaleEditExit();
    }
    // Every event except the consumed Enter press goes on to the watched edit.
    return QWidget::eventFilter(watched, event);
}

void TConfigurePage::OptionsButtonClick()
{
    // FTP asks the owner to open its settings, the hard drive opens the folder dialog here, and
    // the clipboard (index 1) has no options.
    if (m_state.WhereIndex == 0)
        emit FtpOptionsRequested();
    else if (m_state.WhereIndex == 2)
        DiskOptions();
}

void TConfigurePage::DiskOptions()
{
    QString path = DiskFolderForDialog(m_state);
    // Stores the settings only when the dialog returns OK and the rules accept the path; on a
    // refusal nothing is saved.
    if (Dialogs.EditFolder(window(), path) && AcceptDiskFolder(m_state, path))
        Store([this] { SaveSettings(m_state); });
}

void TConfigurePage::TagButtonClick()
{
    // Works on a copy, so a cancelled dialog leaves the state untouched.
    TTagSettings tags = m_state.TagSettings;
    if (!Dialogs.EditTag(window(), tags.Enabled, tags.Data))
        return;
    m_state.TagSettings = tags;
    Store([this] { StoreTagSettings(m_state); });
}

void TConfigurePage::WatermarkButtonClick()
{
    TWatermarkInfo mark = m_state.WatermarkSettings;
    if (!Dialogs.EditWatermark(window(), mark))
        return;
    m_state.WatermarkSettings = mark;
    Store([this] { StoreWatermarkSettings(m_state); });
}

void TConfigurePage::Store(const std::function<void()>& store)
{
    // Any std::exception thrown while saving becomes SaveFailed with its message; other exception
    // types still propagate.
    try {
        store();
    } catch (const std::exception& error) {
        emit SaveFailed(QString::fromUtf8(error.what()));
    }
}
