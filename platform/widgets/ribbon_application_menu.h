#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The popup that drops from the ribbon's round button: a title line, a column
// of items (each with one sub-item shown beside it while the item is
// pointed at) and an "Exit" button at the bottom. Choosing closes the popup
// first and then signals, so a handler may open a modal window at once.
// Captions are kept exactly as given; a plain letter key (with or without
// Alt) chooses the item whose "&" marks it.
class RibbonApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit RibbonApplicationMenu(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Returns the new item's index, the value itemChosen() reports for it
    // and for its sub-item.
    int addItem(const QString& caption, const QString& subItemCaption, const QIcon& icon = {});
    int itemCount() const { return items_.size(); }

    void setExitCaption(const QString& caption);
    void setExitIcon(const QIcon& icon);

    QAbstractButton* itemButton(int index) const;
    QAbstractButton* subItemButton(int index) const;
    QAbstractButton* exitButton() const { return exit_; }

    // Opens the popup with its top left at the anchor's bottom left, kept on
    // the anchor's screen. A click on the anchor while open only closes it.
    void popupUnder(QWidget* anchor);

signals:
    void itemChosen(int index);
    void exitChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void choose(int index);
    void chooseExit();
    void setCurrentItem(int index);

    struct Item {
        QAbstractButton* button;
        QAbstractButton* subItem;
    };
    QLabel* title_;
    QWidget* itemColumn_;
    QVBoxLayout* itemLayout_;
    QStackedWidget* subPanes_;
    QWidget* footer_;
    QAbstractButton* exit_;
    QList<Item> items_;
    int current_ = -1;
    QPointer<QWidget> anchor_;
};
