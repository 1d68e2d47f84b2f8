#pragma once

#include "shell/SettingsDialog.h"

#include <QAbstractFileIconProvider>

#include <functional>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

// The disk folder: a tree of the file system's folders with the given folder preselected, and
// the folder edit below it, which the user may also type into. A node without a path disables
// OK; a double click (or Ctrl+Enter) opens the node's folder in the file manager.
class TConfigDiskForm : public TSettingsDialog
{
    Q_OBJECT
public:
    TConfigDiskForm(const QString& folder, QWidget* parent = nullptr);

    // The folder edit's trimmed text, unchecked.
    QString Folder() const;
    // Selects the folder in the tree.
    void SelectFolder(const QString& folder);

    QTreeView* ShellTree = nullptr;
    QLineEdit* FolderEdit = nullptr;
    // Opens a folder in the file manager; replaceable for tests.
    std::function<void(const QString&)> OpenFolder;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChange();
    void OpenSelected();

    // Folders drawn with the program's folder picture.
    class TFolderIcons : public QAbstractFileIconProvider
    {
    public:
        QIcon icon(IconType type) const override;
        QIcon icon(const QFileInfo& info) const override;
    };

    TFolderIcons m_icons;
    QFileSystemModel* m_model = nullptr;
    QString m_folder;
    bool m_following = true; // keeping the given folder in view until the user takes over
};

// Runs the dialog on folder; on OK folder receives the folder edit's trimmed text and the result
// is true; on Cancel nothing changes.
bool EditFolder(QWidget* parent, QString& folder);
