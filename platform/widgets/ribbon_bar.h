#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

// An Office-style ribbon: a top row with the round application-menu button(s)
// and the quick-access tool bar, a row of page tabs, and the current page's
// groups of large buttons. The bar owns everything added to it; the pointers
// it hands out stay valid for its lifetime. Buttons keep their captions
// exactly as given, "&" accelerators and surrounding blanks included; callers
// connect to the buttons' own clicked() signals and enable or disable them
// directly.

// A labelled block of large buttons on a page. An empty caption gives a group
// without a caption line.
class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    // A large icon-over-text button at the group's right end.
    QToolButton* addLargeButton(const QString& objectName, const QString& caption,
                                const QIcon& icon);
    QList<QToolButton*> buttons() const { return buttons_; }

private:
    QHBoxLayout* row_;
    QLabel* caption_;
    QList<QToolButton*> buttons_;
};

// One page of the ribbon: groups from left to right, each followed by a thin
// separator. When the window is narrower than the groups, the page clips them
// and shows scroll arrows at its edges instead of squeezing the buttons.
class RibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit RibbonPage(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    RibbonGroup* addGroup(const QString& caption, const QString& objectName = {});
    QList<RibbonGroup*> groups() const { return groups_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollBy(int direction);
    void placeContent();

    QString caption_;
    QWidget* content_;
    QHBoxLayout* layout_;
    QAbstractButton* scrollLeft_;
    QAbstractButton* scrollRight_;
    int offset_ = 0;
    bool placePending_ = false;
    QList<RibbonGroup*> groups_;
};

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(QWidget* parent = nullptr);

    // Places a caller-made button (usually a RibbonApplicationButton) in the
    // round area at the top left and takes ownership. Hidden buttons take no
    // room, so two pictures of one button can swap by visibility.
    void addApplicationButton(QAbstractButton* button);

    // A small icon-and-text button at the end of the quick-access tool bar.
    QToolButton* addQuickAccessButton(const QString& objectName, const QString& caption,
                                      const QIcon& icon);

    // A page with its tab; the first page added is the current one. Without
    // an objectName the page is named "ribbonPage_<index>". Its tab is named
    // "ribbonTab_<index>".
    RibbonPage* addPage(const QString& caption, const QString& objectName = {});
    int pageCount() const { return pages_.size(); }
    RibbonPage* page(int index) const;
    QAbstractButton* tabButton(int index) const;

    int currentIndex() const { return current_; }
    RibbonPage* currentPage() const { return page(current_); }
    // Out-of-range indexes are ignored.
    void setCurrentPage(int index);

signals:
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* applicationArea_;
    QHBoxLayout* applicationLayout_;
    QWidget* quickAccess_;
    QHBoxLayout* quickAccessLayout_;
    QHBoxLayout* tabLayout_;
    QButtonGroup* tabs_;
    QStackedWidget* stack_;
    QList<RibbonPage*> pages_;
    int current_ = -1;
};
