#pragma once

#include "catalog/ItemCommands.h"
#include "catalog/OrganizerKeys.h"
#include "settings/SettingsDocument.h"
#include "shell/OrganizeRows.h"
#include "shell/ThumbnailLoader.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class TBatchController;
class TTransferWindow;

// What the Organize page needs from the main window beyond the catalog's host and the status
// line. The defaults suit a page without a window: nothing is dropped, nobody agrees.
class TOrganizePageHost
{
public:
    virtual ~TOrganizePageHost() = default;
    // The settings with the configure page's values of the moment (the Where box, the
    // capture settings a batch applies).
    virtual const TSettingsState& Settings();
    // A question with Yes and No and a message-kind picture; returns the button (6 for Yes).
    virtual int Ask(const QString& caption, const QString& text, int kind)
    {
        (void)caption;
        (void)text;
        (void)kind;
        return 7;
    }
    // Brings the program to the front, above the program the files came from.
    virtual void BringToFront() { }
};

// The "Organize" page: the find box, the sort box and the list of captures, with the item
// commands on the list's rows and keys, and files dropped on the list imported or uploaded.
// The main window places it and gives the catalog's host the page's List.
class TOrganizePage : public QWidget
{
    Q_OBJECT
public:
    TOrganizePage(TCatalog& catalog, TBatchController& batches, TTransferWindow& window, TOrganizePageHost& host,
        QWidget* parent = nullptr);
    ~TOrganizePage() override;

    QLabel* FindLabel = nullptr;
    QLineEdit* FindEdit = nullptr;
    QLabel* SortLabel = nullptr;
    QComboBox* SortBox = nullptr;
    QFrame* SnapPanel = nullptr;
    TEmbedDrawList* List = nullptr;
    QLineEdit* EmbedEditor = nullptr;

    // The files dropped on the list: only pictures count; the question of the Where box's
    // destination, then the batch.
    void FilesDropped(const QStringList& paths);
    TThumbnailLoader& Thumbnails() { return m_thumbnails; }
    // An inline edit is dropped: the editor hidden, nothing applied (a capture starts).
    void CancelEdit();
    const TRowLayout& RowLayout() const { return m_paint.Layout; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RunCommand(TOrganizerCommand command);
    void ListKeyDown(QKeyEvent* event);
    void ListKeyPress(QChar character);
    void ButtonClick(int row, int region);
    void StartEdit(int mode);
    void EndEdit();
    void CommitEdit();
    void Activate();
    void FocusFind();
    void FindEditChange();
    bool FilterKey(TOrganizerFocus focus, QKeyEvent* event);

    void DrawItem(QPainter* painter, int row, const QRect& rect, const TRowState& state);
    void DrawButton(QPainter* painter, int row, int region, const QRect& rect, TRegionState state);
    void UpdateLayout();
    void KeepThumbnailsOnScreen();
    ISnapItemPtr ItemAt(int row) const;
    QString RowDescription(int row) const;

    // After a paint (every change repaints), the find index is brought up to date while the
    // user looks, not at the next key in the find box.
    void PrepareFindSoon();

    void RunRecorded(const ISnapItemPtr& item);
    void RunFinished();

    TCatalog& m_catalog;
    TItemCommands m_commands;
    TBatchController& m_batches;
    TTransferWindow& m_window;
    TOrganizePageHost& m_host;
    TThumbnailLoader m_thumbnails;
    TRowPaint m_paint;
    ISnapItemPtr m_edited; // the record open in the editor
    std::vector<ISnapItemPtr> m_runItems; // recorded by the run going on
    bool m_preparePending = false;
};
