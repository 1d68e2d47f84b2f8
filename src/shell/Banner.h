#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// A link in the banner: navy text that turns blue and underlined under the mouse. A button
// underneath, so the keyboard reaches it and a screen reader can press it.
class TLinkLabel : public QPushButton
{
public:
    TLinkLabel(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The white band across the top of the main window: the page tabs at the left ("Organize",
// "Configure") and the two links at the right.
class TBanner : public QWidget
{
    Q_OBJECT
public:
    explicit TBanner(QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);

    QToolButton* OrganizeTab = nullptr;
    QToolButton* ConfigureTab = nullptr;
    TLinkLabel* VersionLabel = nullptr;
    TLinkLabel* FeedbackLabel = nullptr;

signals:
    void ItemChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* m_tabs = nullptr;
    QPixmap m_background;
};

// The program's version, four numbers joined by ".".
QString VersionText();
// The maker's pages opened by the two links.
QString FeedbackAddress();
QString VersionAddress();
