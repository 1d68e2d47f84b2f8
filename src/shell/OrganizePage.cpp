/*
 * The organizer page: a find box, a sort box and an owner-drawn list of the catalog's visible
 * items, with one embedded line editor for names and tags. Keys from the find box, the editor and
 * the list are mapped by OrganizerKeyCommand and run through RunCommand, while clicks on a row's
 * regions go through ButtonClick. An edit runs StartEdit, then CommitEdit or CancelEdit, and
 * m_edited ties it to the record it was opened on. Rows are read only through ItemAt under the
 * view's lock. Dropped image files ask the host whether to start an FTP or disk batch, and the
 * batch controller's callbacks refill the list as each file is recorded.
 */
#include "shell/OrganizePage.h"

#include "transfer/BatchController.h"
#include "transfer/TerminalCommand.h"
#include "transfer/TransferWindow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The Where box's entries a drop acts on.
constexpr int WhereFtp = 0;
constexpr int WhereDisk = 2;
// Message-dialog pictures of the two drop questions.
constexpr int KindInstall = 11;
constexpr int KindNetwork = 12;

} // namespace

// Returns one shared default-constructed state, built on the first call.
const TSettingsState& TOrganizePageHost::Settings()
{
    static const TSettingsState defaults;
    return defaults;
}

TOrganizePage::TOrganizePage(
    TCatalog& catalog, TBatchController& batches, TTransferWindow& window, TOrganizePageHost& host, QWidget* parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_commands(catalog)
    , m_batches(batches)
    , m_window(window)
    , m_host(host)
{
    setObjectName(QStringLiteral("OrganizePage"));

    FindLabel = new QLabel(QStringLiteral("&Find:"), this);
    FindLabel->setObjectName(QStringLiteral("FindLabel"));
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindLabel->setBuddy(FindEdit);
    SortLabel = new QLabel(QStringLiteral("&Sort by:"), this);
    SortLabel->setObjectName(QStringLiteral("SortLabel"));
    SortBox = new QComboBox(this);
    SortBox->setObjectName(QStringLiteral("SortBox"));
    SortBox->addItems({ QStringLiteral("Date"), QStringLiteral("Name"), QStringLiteral("Size") });
    // The sort box starts at the catalog's stored index; its change handler is connected further
    // down, so this initial setting does not write the index back.
    SortBox->setCurrentIndex(catalog.SortIndex());
    SortLabel->setBuddy(SortBox);

    SnapPanel = new QFrame(this);
    SnapPanel->setObjectName(QStringLiteral("SnapPanel"));
    List = new TEmbedDrawList(SnapPanel);
    List->setObjectName(QStringLiteral("OrganizerList"));
    List->setAccessibleName(QStringLiteral("Pixshelfs"));
    List->SetRowHeight(RowHeight);
    List->SetMultiSelect(true);
    List->SetAcceptFiles(true);
    // Only regions 2 and 3 answer true; ButtonClick treats these as the name and tags edit
    // buttons.
    List->QueryButtonScroll = [](int region) { return region == 2 || region == 3; };
    List->RowName = [this](int row) {
        const ISnapItemPtr item = ItemAt(row);
        return item ? ShownName(item->Self()->Values.Name) : QString();
    };
    List->RowDescription = [this](int row) { return RowDescription(row); };
    // The editor is a child of the viewport, so it is positioned in viewport coordinates over one
    // row; it stays hidden until StartEdit shows it.
    EmbedEditor = new QLineEdit(List->viewport());
    EmbedEditor->setObjectName(QStringLiteral("EmbedEditor"));
    EmbedEditor->setAccessibleName(QStringLiteral("Edit"));
    EmbedEditor->setFrame(false);
    EmbedEditor->hide();

    auto* panelLayout = new QVBoxLayout(SnapPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(List);
    auto* controls = new QHBoxLayout;
    controls->addWidget(FindLabel);
    controls->addWidget(FindEdit, 1);
    controls->addSpacing(fontMetrics().averageCharWidth() * 2);
    controls->addWidget(SortLabel);
    controls->addWidget(SortBox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(SnapPanel, 1);
    setTabOrder(FindEdit, SortBox);
    setTabOrder(SortBox, List);

    connect(List, &TEmbedDrawList::DrawItem, this, &TOrganizePage::DrawItem);
    connect(List, &TEmbedDrawList::DrawButton, this, &TOrganizePage::DrawButton);
    connect(List, &TEmbedDrawList::ButtonClick, this, &TOrganizePage::ButtonClick);
    connect(List, &TEmbedDrawList::KeyDown, this, &TOrganizePage::ListKeyDown);
    connect(List, &TEmbedDrawList::KeyPress, this, &TOrganizePage::ListKeyPress);
    connect(List, &TEmbedDrawList::DblClick, this, [this] { Activate(); });
    connect(List, &TEmbedDrawList::RowWidthChanged, this, [this] { UpdateLayout(); });
    connect(List, &TEmbedDrawList::FilesDropped, this, &TOrganizePage::FilesDropped);
    // Scrolling ends an edit, and so does a new view (a capture recorded meanwhile): the editor
    // would be left over another row. The edit goes to the record it was opened on.
    connect(List, &TEmbedDrawList::Scrolled, this, [this] {
        if (List->EditorShown())
            EndEdit();
        KeepThumbnailsOnScreen();
    });
    connect(List, &TEmbedDrawList::RowCountChanged, this, [this] {
        if (List->EditorShown())
            EndEdit();
    });
    // A finished thumbnail load repaints the viewport, and the next DrawItem picks the picture up.
    connect(&m_thumbnails, &TThumbnailLoader::Loaded, List->viewport(), qOverload<>(&QWidget::update));
    connect(FindEdit, &QLineEdit::textChanged, this, &TOrganizePage::FindEditChange);
    connect(SortBox, &QComboBox::currentIndexChanged, this, [this](int index) { m_catalog.SetSortIndex(index); });
    FindEdit->installEventFilter(this);
    EmbedEditor->installEventFilter(this);

    // Either may go first: the window ends its runs before its pages go.
    const QPointer<TOrganizePage> page(this);
    m_batches.OnRecorded = [page](const ISnapItemPtr& item) {
        if (page)
            page->RunRecorded(item);
    };
    m_batches.OnFinished = [page] {
        if (page)
            page->RunFinished();
    };
    UpdateLayout();
}

TOrganizePage::~TOrganizePage() = default;

ISnapItemPtr TOrganizePage::ItemAt(int row) const
{
    const TSnapItemList& view = m_catalog.VisibleItems;
    // The list's row count and the view's count are updated separately, so the row is checked
    // against both, the second under the view's lock.
    if (row < 0 || row >= List->RowCount())
        return nullptr;
    view.Lock();
    ISnapItemPtr item = row < view.Count() ? view.Get(row) : nullptr;
    view.Unlock();
    return item;
}

QString TOrganizePage::RowDescription(int row) const
{
    const ISnapItemPtr item = ItemAt(row);
    if (!item)
        return {};
    const TSnapValues& v = item->Self()->Values;
    return RowTagsText(v.Tags) + QStringLiteral("; ") + RowSizeText(v.Width, v.Height, v.Size)
        + QStringLiteral("; ") + RowDateText(v.Date, QDateTime::currentDateTime());
}

void TOrganizePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        UpdateLayout();
}

void TOrganizePage::PrepareFindSoon()
{
    // std::exchange returns the previous flag, so however many rows one paint draws, only one
    // PrepareFind is queued, and it runs after control returns to the event loop.
    if (std::exchange(m_preparePending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_preparePending = false;
        m_catalog.PrepareFind();
    });
}

void TOrganizePage::UpdateLayout()
{
    const QFontMetrics metrics(List->font());
    m_paint.Font = List->font();
    m_paint.NameFont = List->font();
    m_paint.NameFont.setBold(true);
    m_paint.Palette = List->palette();
    m_paint.Widget = List;
    // The row layout follows the viewport width and the font; its regions go to the list for hit
    // testing and button drawing, and it is rebuilt on font, palette, style and row-width changes.
    m_paint.Layout = TRowLayout::Make(
        List->viewport()->width(), metrics.height(), DeleteButtonSize(), metrics.horizontalAdvance(QStringLiteral("Tags: ")));
    List->SetRegions(std::vector<QRect>(std::begin(m_paint.Layout.Regions), std::end(m_paint.Layout.Regions)));
}

void TOrganizePage::DrawItem(QPainter* painter, int row, const QRect& rect, const TRowState& state)
{
    const ISnapItemPtr item = ItemAt(row);
    if (!item) {
        // A row past the end of the view is painted with the base colour only.
        painter->fillRect(rect, m_paint.Palette.color(QPalette::Base));
        return;
    }
    const TSnapValues& values = item->Self()->Values;
    m_paint.Now = QDateTime::currentDateTime();
    m_paint.UsePictures(painter->device()->devicePixelRatioF());
    PrepareFindSoon();
    DrawOrganizerRow(*painter, rect, state, values,
        m_thumbnails.Picture(item, m_catalog.ThumbnailPath(values.Name)), m_paint);
}

void TOrganizePage::DrawButton(QPainter* painter, int row, int region, const QRect& rect, TRegionState state)
{
    if (!ItemAt(row))
        return;
    // Only the row being edited gets the catalog's edit mode; every other row draws with -1.
    const bool edited = List->EditorShown() && row == m_catalog.EditIndex;
    DrawOrganizerRegion(*painter, region, rect, state, edited ? m_catalog.EditMode : -1, m_paint);
}

void TOrganizePage::KeepThumbnailsOnScreen()
{
    std::vector<ISnapItemPtr> shown;
    for (int row = List->FirstVisibleRow(); row <= List->LastVisibleRow(); ++row)
        if (ISnapItemPtr item = ItemAt(row))
            shown.push_back(std::move(item));
    // Thumbnails of rows outside the first-to-last visible range are dropped by KeepOnly.
    m_thumbnails.KeepOnly(shown);
}

bool TOrganizePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EmbedEditor) {
        if (event->type() == QEvent::KeyPress)
            return FilterKey(TOrganizerFocus::Editor, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut && List->EditorShown()) {
            // Leaving the editor commits; the window losing the focus to another program or a
            // menu does not leave it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or to a popup menu keeps the edit open; any other focus
            // loss commits it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                CommitEdit();
        }
    } else if (watched == FindEdit) {
        if (event->type() == QEvent::KeyPress)
            return FilterKey(TOrganizerFocus::FindBox, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            m_window.SetProgress(TTransferProgress::None, m_catalog.FoundMessage());
        else if (event->type() == QEvent::FocusOut && !m_batches.Busy())
            m_window.SetProgressText(QString()); // a run's progress text stays
    }
    return QWidget::eventFilter(watched, event);
}

bool TOrganizePage::FilterKey(TOrganizerFocus focus, QKeyEvent* event)
{
    const TOrganizerCommand command
        = OrganizerKeyCommand(focus, event->key(), event->modifiers(), List->CurrentRow() >= 0);
    if (command == TOrganizerCommand::None)
        return false;
    RunCommand(command);
    return true;
}

void TOrganizePage::ListKeyDown(QKeyEvent* event)
{
    const TOrganizerCommand command = OrganizerKeyCommand(
        TOrganizerFocus::List, event->key(), event->modifiers(), List->CurrentRow() >= 0, List->MouseHeld());
    if (command == TOrganizerCommand::None)
        return;
    // The event is accepted only for mapped keys, so the list's own handling sees all others.
    event->accept();
    RunCommand(command);
}

void TOrganizePage::ListKeyPress(QChar character)
{
    // A letter jump is ignored while a mouse button is held or when no row is current.
    if (List->MouseHeld() || List->CurrentRow() < 0)
        return;
    m_catalog.LetterJump(character);
}

void TOrganizePage::RunCommand(TOrganizerCommand command)
{
    using C = TOrganizerCommand;
    switch (command) {
    case C::None:
        break;
    case C::EditName:
        // Edit mode 2 is the name and 3 the tags, the same numbers as the list regions that start
        // them.
        StartEdit(2);
        break;
    case C::EditTags:
        StartEdit(3);
        break;
    case C::RefreshIfPending:
        m_catalog.RefreshIfPending();
        break;
    case C::Activate:
        Activate();
        break;
    case C::Delete:
        m_commands.DeleteItem(List->CurrentRow());
        break;
    case C::FocusFind:
        FocusFind();
        break;
    case C::SelectFindText:
        FindEdit->selectAll();
        break;
    case C::CancelEdit:
        CancelEdit();
        break;
    case C::CancelAndEditName:
        CancelEdit();
        StartEdit(2);
        break;
    case C::CancelAndEditTags:
        CancelEdit();
        StartEdit(3);
        break;
    case C::CancelAndRefresh:
        CancelEdit();
        m_catalog.RefreshIfPending();
        break;
    case C::CancelAndFocusFind:
        CancelEdit();
        FocusFind();
        break;
    case C::Commit:
        EndEdit();
        break;
    }
}

void TOrganizePage::FocusFind()
{
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void TOrganizePage::ButtonClick(int row, int region)
{
    // A click on a region of a row other than the current one does nothing.
    if (row != List->CurrentRow())
        return;
    switch (region) {
    // Region 0 deletes the row and region 1 copies the item.
    case 0:
        m_commands.DeleteItem(row);
        break;
    case 1:
        m_commands.CopyItem();
        break;
    case 2:
    case 3:
        StartEdit(region);
        break;
    }
}

void TOrganizePage::StartEdit(int mode)
{
    const QString text = m_commands.StartEdit(mode);
    // A null text means the catalog refused the edit; an empty but non-null text still opens the
    // editor.
    if (text.isNull())
        return;
    const int row = m_catalog.EditIndex;
    // The record itself is kept so the commit can find it even after the view has moved or been
    // refilled.
    m_edited = ItemAt(row);
    List->ScrollIntoView(row);
    EmbedEditor->setFont(mode == 2 ? m_paint.NameFont : m_paint.Font);
    EmbedEditor->setText(text);
    List->ShowEditor(EmbedEditor, row, m_paint.Layout.EditorRect(mode));
    EmbedEditor->setFocus(Qt::OtherFocusReason);
    EmbedEditor->selectAll();
}

void TOrganizePage::CancelEdit()
{
    m_commands.CancelEdit();
    EndEdit();
}

// Giving the list the focus ends the edit through the editor's focus-out; when the window is
// not active no focus event comes, so the end is made here.
void TOrganizePage::EndEdit()
{
    // Moving the focus first lets the editor's focus-out commit; the check afterwards commits only
    // if that did not happen.
    List->setFocus(Qt::OtherFocusReason);
    if (List->EditorShown())
        CommitEdit();
}

void TOrganizePage::CommitEdit()
{
    // The editor is hidden before the commit so a focus change during the commit cannot commit a
    // second time.
    List->HideEditor();
    // The view may have changed under the editor: the edit goes to the record that was
    // opened, wherever it is now, and to none when it is gone.
    const ISnapItemPtr edited = std::exchange(m_edited, nullptr);
    // Example: an edit opened on row 3, then a capture was inserted at row 0; ItemAt(3) is now
    // another record, so EditIndex becomes 4, or a negative index when the record has left the
    // view.
    if (m_catalog.EditIndex < 0 || ItemAt(m_catalog.EditIndex) != edited)
        m_catalog.EditIndex = edited ? m_catalog.VisibleItems.IndexOf(edited) : -1;
    m_commands.CommitEdit(EmbedEditor->text());
}

void TOrganizePage::Activate()
{
    const QString target = m_commands.ActivationTarget(List->CurrentRow());
    if (target.isEmpty())
        return;
    // A target starting with a slash is opened as a local file; any other target is parsed as user
    // input, such as a web address.
    QDesktopServices::openUrl(target.startsWith(u'/') ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target));
}

void TOrganizePage::FindEditChange()
{
    // The status line is updated only when SetFindText reports a change.
    if (m_catalog.SetFindText(FindEdit->text()))
        m_window.SetProgress(TTransferProgress::None, m_catalog.FoundMessage());
}

void TOrganizePage::FilesDropped(const QStringList& paths)
{
    // Only image files among the dropped paths are considered.
    const QStringList files = FilterImageFiles(paths);
    // While a run goes on the page is disabled; a drop that still arrives waits for nothing.
    if (files.isEmpty() || m_batches.Busy())
        return;
    if (List->EditorShown())
        CancelEdit();
    m_host.BringToFront();
    const TSettingsState& settings = m_host.Settings();
    // The question's ending depends on how many files were dropped.
    const QString ending = DropQuestionEnding(int(files.size()));
    TFtpBatch* batch = nullptr;
    if (settings.WhereIndex == WhereFtp) {
        if (m_host.Ask(QStringLiteral("Pixshelf Upload"), QStringLiteral("Do you want to upload") + ending, KindNetwork)
            == mrYes)
            batch = &m_batches.FtpImport;
    } else if (settings.WhereIndex == WhereDisk) {
        if (m_host.Ask(QStringLiteral("Pixshelf Import"), QStringLiteral("Do you want to import") + ending, KindInstall)
            == mrYes)
            batch = &m_batches.DiskImport;
    }
    // A declined question, a Where entry other than FTP or disk, or a batch that fails to start
    // leaves the list untouched.
    if (!batch || !m_batches.StartBatch(*batch, files, BatchSettingsFrom(m_host.Settings())))
        return;
    // The list starts empty and shows each file as it is recorded.
    m_catalog.VisibleItems.Clear();
    m_runItems.clear();
}

void TOrganizePage::RunRecorded(const ISnapItemPtr& item)
{
    // An item already in the view is not added twice; new items go to the top, so the latest
    // recorded comes first.
    if (m_catalog.VisibleItems.IndexOf(item) < 0)
        m_catalog.VisibleItems.Insert(0, item);
    m_runItems.push_back(item);
    List->SetRowCount(m_catalog.VisibleItems.Count());
    List->Invalidate();
}

void TOrganizePage::RunFinished()
{
    // The run's rows may have been drawn before their thumbnails were written.
    m_thumbnails.Reset();
    // Clearing the loader and each run item's cached picture makes the next paint load the
    // thumbnails written by the run.
    for (const ISnapItemPtr& item : m_runItems)
        item->SetThumbnail(QImage());
    m_runItems.clear();
    List->Invalidate();
}
