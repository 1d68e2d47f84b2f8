/*
 * Lets the user pick the folder for saved captures from a file-system tree, or type one in. The
 * tree and the line edit are kept in step through SelectionChange, and OK is enabled only while
 * there is a usable path. The model loads in the background, so queued scrolls keep the preset
 * folder centred until the user's first mouse, key or wheel input ends m_following. EditFolder
 * runs the dialog modally and hands back the trimmed text.
 */
#include "shell/ConfigDiskForm.h"

#include "widgets/Pictures.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

TConfigDiskForm::TConfigDiskForm(const QString& folder, QWidget* parent)
    : TSettingsDialog(parent, QStringLiteral("ConfigDiskForm"), QStringLiteral("Folder Configuration"),
        QStringLiteral("Select a folder for your pixshelfs"), StoragePicture(TStoragePicture::HardDrive))
    , OpenFolder([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
    , m_folder(folder)
{
    // The parent of the base dialog's body layout, used as the parent for the new widgets.
    QWidget* body = Body()->parentWidget();
    m_model = new QFileSystemModel(this);
    // Lists only directories and drives, without the . and .. entries. An empty root path makes
    // the model start at the top of the file system.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setRootPath(QString());
    m_model->setIconProvider(&m_icons);
    ShellTree = new QTreeView(body);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setAccessibleName(QStringLiteral("Folders"));
    ShellTree->setModel(m_model);
    // Hides every column except the name column, since size, type and date mean nothing for
    // choosing a folder.
    for (int column = 1; column < m_model->columnCount(); ++column)
        ShellTree->hideColumn(column);
    ShellTree->header()->hide();
    ShellTree->setExpandsOnDoubleClick(false); // a double click opens the folder instead
    ShellTree->setAnimated(false);
    const int unit = fontMetrics().height();
    ShellTree->setMinimumSize(unit * 26, unit * 18);
    // The tree itself receives key presses, while mouse presses and wheel events reach its
    // viewport, so both get the filter (the viewport on a later line).
    ShellTree->installEventFilter(this);
    FolderEdit = new QLineEdit(body);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    auto* label = new QLabel(QStringLiteral("&Folder:"), body);
    label->setBuddy(FolderEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(FolderEdit, 1);
    Body()->addWidget(ShellTree, 1);
    Body()->addLayout(row);

    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &TConfigDiskForm::SelectionChange);
    connect(ShellTree, &QTreeView::doubleClicked, this, &TConfigDiskForm::OpenSelected);
    // A typed folder is taken as it is.
    connect(FolderEdit, &QLineEdit::textEdited, this, [this] { OKButton->setEnabled(!Folder().isEmpty()); });
    // The tree fills and sorts itself in the background, moving rows: until the user takes over,
    // keep the given folder in view.
    const auto follow = [this] {
        // The scroll is queued so that it runs after the model has finished the current insert or
        // re-sort, once the rows are in their final places.
        if (m_following)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_following && ShellTree->currentIndex().isValid())
                        ShellTree->scrollTo(ShellTree->currentIndex(), QAbstractItemView::PositionAtCenter);
                },
                Qt::QueuedConnection);
    };
    connect(m_model, &QFileSystemModel::layoutChanged, this, follow);
    connect(m_model, &QFileSystemModel::rowsInserted, this, follow);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, follow);
    ShellTree->viewport()->installEventFilter(this);
    SelectFolder(folder);
    ShellTree->setFocus();
}

QString TConfigDiskForm::Folder() const
{
    return FolderEdit->text().trimmed();
}

void TConfigDiskForm::SelectFolder(const QString& folder)
{
    // cleanPath strips trailing and doubled separators so that the model can match the path; it
    // gives an invalid index for a path the model does not hold.
    const QModelIndex index = m_model->index(QDir::cleanPath(folder));
    ShellTree->setCurrentIndex(index);
    if (index.isValid()) {
        ShellTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
        // Copies the node's path into the edit in native form and updates OK.
        SelectionChange();
    } else {
        // Not in the tree (it may not exist yet): kept as given.
        FolderEdit->setText(folder);
        OKButton->setEnabled(!Folder().isEmpty());
    }
}

void TConfigDiskForm::showEvent(QShowEvent* event)
{
    TSettingsDialog::showEvent(event);
    // Showing the dialog starts following again and re-selects the original folder, since the
    // model may have loaded more of the tree since construction.
    m_following = true;
    SelectFolder(m_folder);
}

bool TConfigDiskForm::eventFilter(QObject* watched, QEvent* event)
{
    // Any press, key or wheel on the tree or its viewport ends following, so later background
    // loads no longer scroll the view away from the user.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress
        || event->type() == QEvent::Wheel)
        m_following = false;
    if (watched == ShellTree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter is consumed here, so the tree does not act on it and the key does not reach
        // the dialog's default button.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() & Qt::ControlModifier) {
            OpenSelected();
            return true;
        }
    }
    return TSettingsDialog::eventFilter(watched, event);
}

void TConfigDiskForm::SelectionChange()
{
    const QModelIndex current = ShellTree->currentIndex();
    // An invalid current index leaves the edit's text as it is but disables OK, because the path
    // is empty.
    const QString path = current.isValid() ? m_model->filePath(current) : QString();
    if (current.isValid())
        FolderEdit->setText(QDir::toNativeSeparators(path));
    OKButton->setEnabled(!path.isEmpty());
}

void TConfigDiskForm::OpenSelected()
{
    const QString path = m_model->filePath(ShellTree->currentIndex());
    // Opens only existing directories, and only when OpenFolder is set, so a test may clear or
    // replace it.
    if (!path.isEmpty() && QFileInfo(path).isDir() && OpenFolder)
        OpenFolder(path);
}

bool EditFolder(QWidget* parent, QString& folder)
{
    TConfigDiskForm form(folder, parent);
    // Any result other than Accepted leaves folder untouched.
    if (form.exec() != QDialog::Accepted)
        return false;
    folder = form.Folder();
    return true;
}

QIcon TConfigDiskForm::TFolderIcons::icon(IconType type) const
{
    // Drives and the computer node get the hard drive picture; every other type gets the folder
    // picture.
    return type == Drive || type == Computer ? StoragePicture(TStoragePicture::HardDrive) : FolderPicture();
}

QIcon TConfigDiskForm::TFolderIcons::icon(const QFileInfo& info) const
{
    // Root paths such as drive roots also get the hard drive picture.
    return info.isRoot() ? StoragePicture(TStoragePicture::HardDrive) : FolderPicture();
}
