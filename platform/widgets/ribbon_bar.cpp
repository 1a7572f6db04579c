/*
 * Builds and paints the ribbon: a top row of quick buttons, a strip of tabs and a stack of pages
 * whose groups hold the large buttons. A page, its tab's id in the button group and its place in
 * the stack share one index, and tab clicks and the wheel both go through setCurrentPage(). Each
 * page places its content by hand, so the content may be wider than the page and is shifted under
 * two arrows. The raised look of the current tab is shared work: the tab paints its sheet, and the
 * bar leaves a gap in the panel's top line below it.
 */
#include "platform/widgets/ribbon_bar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/widgets/ribbon_button.h"
#include "platform/widgets/ribbon_style.h"

using namespace ribbon_style;

namespace {

constexpr int kTopRowHeight = 27;
constexpr int kTabHeight = 24;
// Also the measure for a page's least width, three arrows or 42 pixels, and for its smallest
// scroll step.
constexpr int kChevronWidth = 14;

// A page tab: plain text until hovered; the current tab is a raised sheet
// that runs into the page panel below it.
class RibbonTab : public QAbstractButton {
public:
    explicit RibbonTab(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
        setText(caption);
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        // Reached with the Tab key but not by clicking, so switching pages with the mouse leaves
        // the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setFont(captionFont(9));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // Measured without the "&", which is not drawn. The 26 pixels are 13 on each side: a
        // caption 40 wide makes a tab of 66.
        return {QFontMetrics(font()).horizontalAdvance(withoutMnemonic(text())) + 26, kTabHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half pixels keep the outline sharp. The rectangle ends below the widget's last row,
        // so the sheet has no visible lower end.
        const QRectF r = QRectF(rect()).adjusted(0.5, 2.5, -0.5, 0.5);
        if (isChecked()) {
            QPainterPath sheet;
            const qreal rad = 3;
            // The path runs up the left side, across and down the right, and is left open at the
            // bottom. The fill closes it by itself but the pen does not, so no line parts the tab
            // from the panel.
            sheet.moveTo(r.left(), r.bottom() + 1);
            sheet.lineTo(r.left(), r.top() + rad);
            sheet.quadTo(r.left(), r.top(), r.left() + rad, r.top());
            sheet.lineTo(r.right() - rad, r.top());
            sheet.quadTo(r.right(), r.top(), r.right(), r.top() + rad);
            sheet.lineTo(r.right(), r.bottom() + 1);
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
            fill.setColorAt(1, kPanelLight);
            p.setPen(QPen(kBorder, 1));
            p.setBrush(fill);
            p.drawPath(sheet);
        } else if (underMouse() && isEnabled()) {
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, QColor(0xfb, 0xfd, 0xff, 220));
            fill.setColorAt(1, QColor(0xea, 0xf2, 0xfb, 220));
            p.setPen(QPen(QColor(0xc9, 0xd6, 0xe6), 1));
            p.setBrush(fill);
            p.drawRoundedRect(r.adjusted(0, 0, 0, -1.5), 3, 3);
        }
        // Being disabled outranks being current, so a disabled tab is grey even while its page is
        // shown.
        p.setPen(!isEnabled() ? kTextDisabled : isChecked() ? kAccent : kText);
        p.setFont(font());
        const int flag = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
        // Shifted down because the sheet starts about two pixels below the widget's top; the text
        // is centred in the sheet, not in the widget.
        p.drawText(rect().adjusted(0, 2, 0, 0), Qt::AlignCenter | flag, text());
    }
};

// The thin line after each group, fading out at both ends.
class RibbonSeparator : public QWidget {
public:
    explicit RibbonSeparator(QWidget* parent) : QWidget(parent) {
        // An odd width gives the line a middle column: 7 / 2 = 3, with three empty pixels on each
        // side.
        setFixedWidth(7);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient line(0, 0, 0, height());
        // The separator's own colour with no opacity, so the ends fade in the same hue.
        QColor clear = kSeparator;
        clear.setAlpha(0);
        line.setColorAt(0.0, clear);
        line.setColorAt(0.12, kSeparator);
        line.setColorAt(0.88, kSeparator);
        line.setColorAt(1.0, clear);
        p.fillRect(QRect(width() / 2, 2, 1, height() - 4), line);
    }
};

// The arrow at a page edge when the page's groups do not fit.
class ScrollChevron : public QAbstractButton {
public:
    ScrollChevron(Qt::ArrowType direction, QWidget* parent)
        : QAbstractButton(parent), direction_(direction) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        // Holding the button down repeats the click, and with it scrollBy(), until the page's end
        // is reached.
        setAutoRepeat(true);
        // An explicit hide() also keeps the arrow from appearing together with its page; from then
        // on placeContent() decides.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        const bool hot = underMouse() || isDown();
        fill.setColorAt(0, hot ? QColor(0xf0, 0xf6, 0xfd) : kPanelLight);
        fill.setColorAt(1, hot ? QColor(0xd9, 0xe9, 0xfa) : kTopDark);
        p.setPen(hot ? QColor(0xa6, 0xc6, 0xe9) : kBorder);
        p.setBrush(fill);
        p.drawRoundedRect(r, 2.5, 2.5);
        const qreal cx = r.center().x(), cy = r.center().y();
        // The sign turns the arrow. For the left one d is -1.5, so the tip lies at cx - 1.5 and
        // both ends at cx + 1.5; for the right one it is the other way round.
        const qreal d = direction_ == Qt::LeftArrow ? -1.5 : 1.5;
        p.setPen(QPen(kCaptionText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{cx - d, cy - 4}, {cx + d, cy}, {cx - d, cy + 4}});
    }

private:
    Qt::ArrowType direction_;
};

}  // namespace

// ---------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(1);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(1);
    column->addLayout(row_);
    // Takes up the spare height between buttons and caption, so the captions of all groups line up
    // at the bottom however tall their buttons are.
    column->addStretch(1);
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("ribbonGroupCaption"));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption_->setFont(captionFont(8.5));
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::WindowText, kCaptionText);
    caption_->setPalette(pal);
    // A hidden label takes no room in the layout, whereas an empty one would still hold a line's
    // height.
    caption_->setVisible(!caption.isEmpty());
    column->addWidget(caption_);
}

QString RibbonGroup::caption() const {
    return caption_->text();
}

QToolButton* RibbonGroup::addLargeButton(const QString& objectName, const QString& caption,
                                         const QIcon& icon) {
    auto* button = new RibbonButton(this);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    // Aligned to the top, a button keeps its own height and is not stretched to the tallest one in
    // the row.
    row_->addWidget(button, 0, Qt::AlignTop);
    buttons_ << button;
    return button;
}

// ---------------------------------------------------------------------------

RibbonPage::RibbonPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
    // Deliberately in no layout of the page: placeContent() sets its geometry, which is what lets
    // it be wider than the page and start left of it.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("ribbonPageContent"));
    content_->installEventFilter(this);
    layout_ = new QHBoxLayout(content_);
    layout_->setContentsMargins(3, 3, 3, 2);
    layout_->setSpacing(0);
    // Stays the last entry; addGroup() counts on it to find where the next group goes.
    layout_->addStretch(1);
    // The arrows are children of the page, not of the content, so they stay at the edges while the
    // groups move.
    scrollLeft_ = new ScrollChevron(Qt::LeftArrow, this);
    scrollRight_ = new ScrollChevron(Qt::RightArrow, this);
    scrollLeft_->setObjectName(QStringLiteral("ribbonScrollLeft"));
    scrollRight_->setObjectName(QStringLiteral("ribbonScrollRight"));
    connect(scrollLeft_, &QAbstractButton::clicked, this, [this] { scrollBy(-1); });
    connect(scrollRight_, &QAbstractButton::clicked, this, [this] { scrollBy(1); });
}

QSize RibbonPage::sizeHint() const {
    return content_->sizeHint();
}

QSize RibbonPage::minimumSizeHint() const {
    // The width is kept small so that a window can be made narrower than its groups, with the
    // arrows reaching the rest. There is no vertical scrolling, so the height is the content's
    // full minimum.
    return {3 * kChevronWidth, content_->minimumSizeHint().height()};
}

RibbonGroup* RibbonPage::addGroup(const QString& caption, const QString& objectName) {
    auto* group = new RibbonGroup(caption, content_);
    group->setObjectName(objectName);
    // Before the closing stretch: group, then its separator.
    const int at = layout_->count() - 1;
    // With nothing but the stretch, count() is 1 and the group goes to 0, its separator to 1 and
    // the stretch moves to 2. The next group then goes to 2, so the order of the calls is the
    // order on screen.
    layout_->insertWidget(at, group);
    layout_->insertWidget(at + 1, new RibbonSeparator(content_));
    groups_ << group;
    return group;
}

void RibbonPage::resizeEvent(QResizeEvent*) {
    placeContent();
}

bool RibbonPage::eventFilter(QObject* watched, QEvent* event) {
    // Buttons shown, hidden or re-captioned change the width the groups need.
    // The layout settles only after Qt has shown newly added widgets, so the
    // placing waits for the event loop once.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && !placePending_) {
        // Several requests in one pass of the event loop, such as a run of added buttons, lead to
        // a single placing.
        placePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the work, so that a layout request caused by the placing itself
                // can queue another round.
                placePending_ = false;
                // Tells the surrounding layout that the page's size hint has changed;
                // placeContent() alone adjusts just the inside.
                updateGeometry();
                placeContent();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void RibbonPage::scrollBy(int direction) {
    // Two thirds of the page, so a third stays in view for orientation: a page 900 wide moves by
    // 600. The offset may overshoot either end here, and placeContent() cuts it back.
    offset_ += direction * std::max(kChevronWidth, width() * 2 / 3);
    placeContent();
}

// The one place where offset_ becomes valid and the arrows are shown or hidden, so each change of
// size, content or offset ends here. With groups needing 1000 in a page 600 wide, the offset
// ranges from 0 to 400; one step right from 0 lands on 400, where the left arrow shows and the
// right one hides. When the groups fit, contentWidth equals width(), the offset is 0 and both
// arrows are hidden.
void RibbonPage::placeContent() {
    const int needed = content_->sizeHint().width();
    const int contentWidth = std::max(needed, width());
    offset_ = std::clamp(offset_, 0, contentWidth - width());
    content_->setGeometry(-offset_, 0, contentWidth, height());
    scrollLeft_->setGeometry(0, 0, kChevronWidth, height());
    scrollRight_->setGeometry(width() - kChevronWidth, 0, kChevronWidth, height());
    scrollLeft_->setVisible(offset_ > 0);
    scrollRight_->setVisible(offset_ < contentWidth - width());
    scrollLeft_->raise();
    scrollRight_->raise();
}

// ---------------------------------------------------------------------------

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ribbonBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(captionFont(9));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    applicationArea_ = new QWidget(this);
    applicationArea_->setObjectName(QStringLiteral("ribbonApplicationArea"));
    applicationLayout_ = new QHBoxLayout(applicationArea_);
    applicationLayout_->setContentsMargins(6, 2, 6, 2);
    applicationLayout_->setSpacing(2);
    // Spans the top row and the tab strip, so a large round button can sit beside both. If it
    // needs more than their joint height, the rows grow, which is why paintEvent() reads the
    // panel's top from the stack.
    grid->addWidget(applicationArea_, 0, 0, 2, 1, Qt::AlignCenter);

    quickAccess_ = new QWidget(this);
    quickAccess_->setObjectName(QStringLiteral("ribbonQuickAccess"));
    quickAccess_->setFixedHeight(kTopRowHeight);
    quickAccessLayout_ = new QHBoxLayout(quickAccess_);
    quickAccessLayout_->setContentsMargins(2, 3, 2, 2);
    quickAccessLayout_->setSpacing(1);
    quickAccessLayout_->addStretch(1);
    grid->addWidget(quickAccess_, 0, 1);

    auto* tabStrip = new QWidget(this);
    tabStrip->setObjectName(QStringLiteral("ribbonTabStrip"));
    tabStrip->setFixedHeight(kTabHeight);
    tabLayout_ = new QHBoxLayout(tabStrip);
    tabLayout_->setContentsMargins(0, 0, 0, 0);
    tabLayout_->setSpacing(2);
    tabLayout_->addStretch(1);
    grid->addWidget(tabStrip, 1, 1);

    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), so setCurrentPage() can check a tab
    // without calling itself again.
    connect(tabs_, &QButtonGroup::idClicked, this, &RibbonBar::setCurrentPage);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("ribbonPages"));
    grid->addWidget(stack_, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

void RibbonBar::addApplicationButton(QAbstractButton* button) {
    // The button becomes a child of the bar's area and is deleted with it, so the caller must not
    // delete it as well.
    button->setParent(applicationArea_);
    applicationLayout_->addWidget(button, 0, Qt::AlignCenter);
}

QToolButton* RibbonBar::addQuickAccessButton(const QString& objectName, const QString& caption,
                                             const QIcon& icon) {
    auto* button = new RibbonSmallButton(quickAccess_);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    // Inserted before the closing stretch, which keeps the buttons at the left in the order they
    // were added.
    quickAccessLayout_->insertWidget(quickAccessLayout_->count() - 1, button);
    return button;
}

RibbonPage* RibbonBar::addPage(const QString& caption, const QString& objectName) {
    const int index = pages_.size();
    auto* page = new RibbonPage(caption, stack_);
    page->setObjectName(objectName.isEmpty() ? QStringLiteral("ribbonPage_%1").arg(index)
                                             : objectName);
    stack_->addWidget(page);
    pages_ << page;

    auto* tab = new RibbonTab(caption, tabLayout_->parentWidget());
    tab->setObjectName(QStringLiteral("ribbonTab_%1").arg(index));
    tabLayout_->insertWidget(tabLayout_->count() - 1, tab, 0, Qt::AlignBottom);
    // The id given here must equal the page's index: setCurrentPage() looks the tab up by it, and
    // a click hands it back as the page to show.
    tabs_->addButton(tab, index);

    // Must come last, since setCurrentPage() needs the page in pages_ and the tab in the group.
    if (index == 0) setCurrentPage(0);
    return page;
}

RibbonPage* RibbonBar::page(int index) const {
    return index >= 0 && index < pages_.size() ? pages_.at(index) : nullptr;
}

// An unknown id gives null, which paintEvent() uses to tell that there is no current tab.
QAbstractButton* RibbonBar::tabButton(int index) const {
    return tabs_->button(index);
}

void RibbonBar::setCurrentPage(int index) {
    if (index < 0 || index >= pages_.size()) return;
    // Done before the test for a change, so the tab agrees with the page even when the index stays
    // the same.
    tabs_->button(index)->setChecked(true);
    // Stops here when nothing changes, so currentPageChanged() is not sent for a click on the
    // current tab or for the wheel at either end.
    if (index == current_) return;
    current_ = index;
    stack_->setCurrentIndex(index);
    // The gap in the panel's top line belongs to the bar's own painting and has to move to the new
    // tab.
    update();
    emit currentPageChanged(index);
}

void RibbonBar::wheelEvent(QWheelEvent* event) {
    // As in Office: the wheel over the ribbon walks through the pages.
    const int steps = event->angleDelta().y();
    if (steps != 0 && !pages_.isEmpty()) {
        // One page for each event, however large the delta, and no wrapping: turning up on the
        // first page gives -1, which is cut to 0 and changes nothing.
        const int next = std::clamp(current_ + (steps > 0 ? -1 : 1), 0, int(pages_.size()) - 1);
        setCurrentPage(next);
    }
    // Accepted even when no page changes, so that a widget around the ribbon does not start to
    // scroll at the first or last page.
    event->accept();
}

void RibbonBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int panelTop = stack_->geometry().top();

    QLinearGradient top(0, 0, 0, panelTop);
    top.setColorAt(0, kTopLight);
    top.setColorAt(1, kTopDark);
    p.fillRect(QRect(0, 0, width(), panelTop), top);

    const QRect panel(0, panelTop, width(), height() - panelTop);
    // Starts at the panel's own top, so the shading runs over the panel's height and not over the
    // whole bar's.
    QLinearGradient body(panel.topLeft(), panel.bottomLeft());
    body.setColorAt(0.0, kPanelLight);
    body.setColorAt(0.75, QColor(0xf5, 0xf7, 0xfa));
    body.setColorAt(1.0, kPanelDark);
    p.fillRect(panel, body);

    // Panel edges; the current tab's sheet opens into the panel, so the top
    // line leaves a gap beneath it.
    p.setPen(kBorder);
    int gapFrom = -1, gapTo = -1;
    if (QAbstractButton* tab = tabButton(current_)) {
        // The tab sits inside the strip, so its position has to be mapped to the bar. A tab at 60
        // and 66 wide gives a gap from 61 to 124; the line stops at 60 and goes on at 125, meeting
        // the sheet's two side edges.
        gapFrom = tab->mapTo(this, QPoint(0, 0)).x() + 1;
        gapTo = gapFrom + tab->width() - 3;
    }
    if (gapFrom < 0) {
        p.drawLine(0, panelTop, width(), panelTop);
    } else {
        p.drawLine(0, panelTop, gapFrom - 1, panelTop);
        p.drawLine(gapTo + 1, panelTop, width(), panelTop);
    }
    p.drawLine(0, height() - 1, width(), height() - 1);
}
