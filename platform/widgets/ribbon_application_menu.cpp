/*
 * Draws and steers the popup menu of the ribbon: a column of items beside a stack of sub panes,
 * between a title and an exit button. Mouse, focus and keys meet in setCurrentItem(), which moves
 * the highlight and turns the stack, and in choose() or chooseExit(), which hide the popup and
 * then signal. Events of the entries pass through eventFilter() first, so keys reach handleKey()
 * before Qt's own button handling. An item's index in items_ is also its pane's index in the stack
 * and the number signalled, so items are appended and not reordered.
 */
#include "platform/widgets/ribbon_application_menu.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/widgets/ribbon_style.h"

using namespace ribbon_style;

namespace {

// MenuEntry::sizeHint() takes the side margins of the surrounding layouts off these widths: 220 -
// (4 + 4) = 212 for an item, 250 - (8 + 8) = 234 for a sub-item. Change the margins in the
// constructor or in addItem() and the hints must follow.
constexpr int kItemColumnWidth = 220;
constexpr int kSubPaneWidth = 250;
constexpr int kTitleHeight = 28;

// One entry of the popup. The popup handles accelerator letters itself: two
// visible entries may share a letter ("&Enter Password", "&Exception Trail"),
// which Qt's shortcut map would treat as ambiguous and drop.
class MenuEntry : public QAbstractButton {
public:
    enum Kind { Item, SubItem, Exit };

    MenuEntry(Kind kind, const QString& caption, const QIcon& icon, QWidget* parent)
        : QAbstractButton(parent), kind_(kind) {
        setText(caption);
        // Must come after setText(), which installs a shortcut for the letter behind "&". Left in
        // place, Qt would act on the letter itself and handleKey() would not decide between
        // entries that share one.
        setShortcut(QKeySequence());
        setIcon(icon);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(kind == Exit ? Qt::TabFocus : Qt::StrongFocus);
        setFont(captionFont(kind == SubItem ? 9 : 9.5));
        setIconSize(kind == Item ? QSize(32, 32) : QSize(16, 16));
    }

    // Paint state alone, apart from focus and hover: it keeps the item lit while the pointer or
    // the focus is in the sub pane beside it.
    void setHighlighted(bool on) {
        highlighted_ = on;
        update();
    }

    QSize sizeHint() const override {
        const int tw = QFontMetrics(font()).horizontalAdvance(withoutMnemonic(text()));
        switch (kind_) {
            case Item:
                return {kItemColumnWidth - 8, 44};
            case SubItem:
                return {kSubPaneWidth - 16, 30};
            default:
                // Room for the icon is counted even when none is set, so giving the exit button an
                // icon later does not change its width.
                return {12 + iconSize().width() + 6 + tw + 16, 26};
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Look look = Look::Plain;
        // A disabled entry stays plain even under the mouse or as the current item, and being
        // pressed outranks every reason for the hover look.
        if (isEnabled()) {
            if (isDown())
                look = Look::Pressed;
            else if (underMouse() || hasFocus() || highlighted_)
                look = Look::Hover;
        }
        if (kind_ == Exit && look == Look::Plain) {
            // The exit button always reads as a button, not a menu line.
            QLinearGradient fill(0, 0, 0, height());
            fill.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
            fill.setColorAt(1, QColor(0xe8, 0xed, 0xf3));
            p.setPen(QColor(0xa9, 0xb5, 0xc4));
            p.setBrush(fill);
            // The half pixel inset puts the one pixel pen on pixel centres; on whole coordinates
            // antialiasing would smear the outline over two pixels.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        paintPlate(p, rect(), look);

        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QSize is = iconSize();
        int textLeft = 10;
        // The text starts after the icon. An item's 32 pixel icon begins at 8, so right() is 39
        // and the text starts at 39 + 12 = 51; a sub-item's 16 pixel icon gives 23 + 8 = 31.
        // Without an icon the text starts at 14 for a sub-item and at 10 for the other kinds.
        if (!icon().isNull()) {
            const QRect ir(kind_ == Exit ? 10 : 8, (height() - is.height()) / 2, is.width(),
                           is.height());
            icon().paint(&p, ir, Qt::AlignCenter, mode);
            textLeft = ir.right() + (kind_ == Item ? 12 : 8);
        } else if (kind_ == SubItem) {
            textLeft = 14;
        }
        p.setPen(isEnabled() ? kText : kTextDisabled);
        p.setFont(font());
        // Both flags remove the "&" from the drawn text; the style decides just whether the letter
        // is underlined. The letter works either way, since handleKey() reads the caption itself.
        const int flag = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
        // The 18 pixels left free on the right keep a long caption clear of the item's arrow,
        // which spans width() - 13 to width() - 9.
        p.drawText(QRect(textLeft, 0, width() - textLeft - 18, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | flag, text());

        if (kind_ == Item) {
            // The sub-item lives in the pane to the right.
            const qreal cx = width() - 11, cy = height() / 2.0;
            QPolygonF arrow{{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
            p.setPen(Qt::NoPen);
            p.setBrush(isEnabled() ? kCaptionText : kTextDisabled);
            p.drawPolygon(arrow);
        }
    }

private:
    Kind kind_;
    bool highlighted_ = false;
};

// Finds the letter behind the first single "&", in lower case. A doubled "&&" stands for a literal
// ampersand and is stepped over whole: "Save && E&xit" gives 'x'. A lone "&" at the end marks
// nothing. Without a mark the result is the null character, which handleKey() cannot match because
// it compares letters and digits only.
QChar mnemonicLetter(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&') continue;
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

}  // namespace

RibbonApplicationMenu::RibbonApplicationMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("ribbonApplicationMenu"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(captionFont(9));

    auto* outer = new QVBoxLayout(this);
    // One pixel on each side stays free of child widgets, so that the frame drawn in paintEvent()
    // is not covered.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("ribbonMenuTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFixedHeight(kTitleHeight);
    title_->setContentsMargins(12, 0, 12, 0);
    QFont titleFont = captionFont(9.5);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, kAccent);
    title_->setPalette(pal);
    outer->addWidget(title_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    itemColumn_ = new QWidget(this);
    itemColumn_->setFixedWidth(kItemColumnWidth);
    itemLayout_ = new QVBoxLayout(itemColumn_);
    itemLayout_->setContentsMargins(4, 4, 4, 4);
    itemLayout_->setSpacing(2);
    // The stretch stays the last entry of the column: addItem() inserts at count() - 1, just
    // before it, which keeps the items in order and packed at the top.
    itemLayout_->addStretch(1);
    body->addWidget(itemColumn_);
    subPanes_ = new QStackedWidget(this);
    subPanes_->setFixedWidth(kSubPaneWidth);
    body->addWidget(subPanes_);
    outer->addLayout(body, 1);

    footer_ = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(8, 5, 8, 5);
    footerLayout->addStretch(1);
    exit_ = new MenuEntry(MenuEntry::Exit, QStringLiteral("Exit"), QIcon(), footer_);
    exit_->setObjectName(QStringLiteral("ribbonMenuExit"));
    // Needed for the arrow keys, Return and the letters to work while the exit button has the
    // focus.
    exit_->installEventFilter(this);
    connect(exit_, &QAbstractButton::clicked, this, &RibbonApplicationMenu::chooseExit);
    footerLayout->addWidget(exit_);
    outer->addWidget(footer_);
}

void RibbonApplicationMenu::setTitle(const QString& title) {
    title_->setText(title);
}
QString RibbonApplicationMenu::title() const {
    return title_->text();
}

int RibbonApplicationMenu::addItem(const QString& caption, const QString& subItemCaption,
                                   const QIcon& icon) {
    // Taken before the append, so it is the position the new entry will have. Both click handlers
    // capture it by value, which is why an item and its sub-item report the same number.
    const int index = items_.size();
    auto* button = new MenuEntry(MenuEntry::Item, caption, icon, itemColumn_);
    button->setObjectName(QStringLiteral("ribbonMenuItem_%1").arg(index));
    button->installEventFilter(this);
    itemLayout_->insertWidget(itemLayout_->count() - 1, button);
    connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });

    auto* pane = new QWidget(subPanes_);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(8, 6, 8, 6);
    paneLayout->setSpacing(2);
    auto* heading = new QLabel(ribbon_style::withoutMnemonic(caption), pane);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = captionFont(9);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setContentsMargins(6, 2, 6, 4);
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, kCaptionText);
    heading->setPalette(pal);
    paneLayout->addWidget(heading);
    auto* rule = new QFrame(pane);
    rule->setFixedHeight(1);
    // The line is the widget's own background, one pixel high; without the automatic fill the
    // Window colour set below would not be painted.
    rule->setAutoFillBackground(true);
    pal = rule->palette();
    pal.setColor(QPalette::Window, kSeparator);
    rule->setPalette(pal);
    paneLayout->addWidget(rule);
    auto* sub = new MenuEntry(MenuEntry::SubItem, subItemCaption, icon, pane);
    sub->setObjectName(QStringLiteral("ribbonMenuSubItem_%1").arg(index));
    // The filter is here for the keys. Hover and focus on a sub-item match no button in items_, so
    // they leave the current item and its pane alone.
    sub->installEventFilter(this);
    connect(sub, &QAbstractButton::clicked, this, [this, index] { choose(index); });
    paneLayout->addWidget(sub);
    paneLayout->addStretch(1);
    subPanes_->addWidget(pane);

    items_.push_back({button, sub});
    // Has to follow both the append and the adding of the pane, since setCurrentItem() rejects an
    // index outside items_ and then selects the pane by it. From here on current_ is a valid
    // index.
    if (index == 0) setCurrentItem(0);
    return index;
}

void RibbonApplicationMenu::setExitCaption(const QString& caption) {
    exit_->setText(caption);
    // Each setText() brings the automatic shortcut back, so it is cleared again, as in the
    // MenuEntry constructor.
    exit_->setShortcut(QKeySequence());
}

void RibbonApplicationMenu::setExitIcon(const QIcon& icon) {
    exit_->setIcon(icon);
}

// An index out of range gives null; showEvent() relies on this when the menu has no items and
// current_ is still -1.
QAbstractButton* RibbonApplicationMenu::itemButton(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index).button : nullptr;
}

QAbstractButton* RibbonApplicationMenu::subItemButton(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index).subItem : nullptr;
}

void RibbonApplicationMenu::popupUnder(QWidget* anchor) {
    anchor_ = anchor;
    // Each opening starts from the first item, as a menu does.
    setCurrentItem(0);
    ensurePolished();
    // The size must be settled before the position, because the clamping below uses width() and
    // height().
    adjustSize();
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    if (QScreen* screen = anchor ? anchor->screen() : this->screen()) {
        const QRect avail = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow; a popup wider than the screen then starts at its left edge. With a
        // screen from 0 to 1919 and a popup 472 wide, an anchor at 1800 gives 1919 - 472 = 1447.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
    }
    move(at);
    show();
}

void RibbonApplicationMenu::choose(int index) {
    hide();
    emit itemChosen(index);
}

void RibbonApplicationMenu::chooseExit() {
    hide();
    emit exitChosen();
}

// Makes one item current and leaves the focus to the caller. An index out of range changes
// nothing, and repeating the current one is harmless, as the highlight is taken off before it is
// put on. The casts hold because addItem() puts nothing but MenuEntry objects into items_.
void RibbonApplicationMenu::setCurrentItem(int index) {
    if (index < 0 || index >= items_.size()) return;
    if (current_ >= 0 && current_ < items_.size())
        static_cast<MenuEntry*>(items_[current_].button)->setHighlighted(false);
    current_ = index;
    static_cast<MenuEntry*>(items_[index].button)->setHighlighted(true);
    subPanes_->setCurrentIndex(index);
}

bool RibbonApplicationMenu::eventFilter(QObject* watched, QEvent* event) {
    // Entries would otherwise use the arrow keys to walk the focus chain and
    // swallow Return; the popup steers itself.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) return true;
    // Pointing at an item or tabbing to it turns the pane to it. These events are watched, not
    // consumed, so the button still gets its hover and focus handling.
    if (event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) {
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i].button == watched) setCurrentItem(i);
    }
    return QFrame::eventFilter(watched, event);
}

void RibbonApplicationMenu::showEvent(QShowEvent* event) {
    // Undoes what mousePressEvent() may have set as the popup last closed; otherwise later clicks
    // outside the popup would be swallowed too.
    setAttribute(Qt::WA_NoMouseReplay, false);
    QFrame::showEvent(event);
    if (QAbstractButton* b = itemButton(current_)) b->setFocus(Qt::PopupFocusReason);
}

void RibbonApplicationMenu::mousePressEvent(QMouseEvent* event) {
    // Without this a click on the round button that opened the popup would
    // close it and, replayed to the button, open it again.
    if (!rect().contains(event->position().toPoint()) && anchor_ && anchor_->isVisible()) {
        // An open popup also receives presses outside its own area, so the test is made in global
        // coordinates. The attribute has to be set before the base class handles the press,
        // because that is what closes the popup.
        const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        if (anchorRect.contains(event->globalPosition().toPoint()))
            setAttribute(Qt::WA_NoMouseReplay, true);
    }
    QFrame::mousePressEvent(event);
}

// Keys that arrive at the popup itself, not at a focused entry, take the same route; what
// handleKey() declines goes on to Qt.
void RibbonApplicationMenu::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QFrame::keyPressEvent(event);
}

// Returns true when the key is used up. The steering keys are tested before the letters, and a key
// that matches nothing is left to the caller.
bool RibbonApplicationMenu::handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        hide();
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !items_.isEmpty()) {
        const int n = items_.size();
        // Wraps at both ends. Adding n - 1 steps back without a negative remainder: with three
        // items, Up from 0 gives (0 + 2) % 3 = 2 and Down from 2 gives 3 % 3 = 0.
        const int next = (current_ + (key == Qt::Key_Down ? 1 : n - 1)) % n;
        setCurrentItem(next);
        items_[next].button->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The focus moves into the pane while current_ stays, so the item remains lit and Left can
    // return to it. The check on current_ covers a menu without items.
    if (key == Qt::Key_Right && current_ >= 0) {
        items_[current_].subItem->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key == Qt::Key_Left && current_ >= 0) {
        items_[current_].button->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) {
            // Clicking the focused button sends Return through the same signal as the mouse,
            // whether it is an item, a sub-item or the exit button.
            b->click();
            return true;
        }
    }
    // With Alt held some platforms deliver no text, so fall back on the key.
    QString typed = event->text().toLower();
    if (typed.isEmpty() && key >= Qt::Key_A && key <= Qt::Key_Z)
        typed = QChar(u'a' + (key - Qt::Key_A));
    // Items are tried in the order they were added and the exit button last, so when two entries
    // share a letter the earlier one is chosen.
    if (typed.size() == 1 && typed.at(0).isLetterOrNumber()) {
        for (int i = 0; i < items_.size(); ++i) {
            if (mnemonicLetter(items_[i].button->text()) == typed.at(0)) {
                choose(i);
                return true;
            }
        }
        if (mnemonicLetter(exit_->text()) == typed.at(0)) {
            chooseExit();
            return true;
        }
    }
    return false;
}

void RibbonApplicationMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    const QRect title = title_->geometry();
    const QRect foot = footer_->geometry();

    // In object mode the 0 to 1 span stretches over whichever rectangle is filled, so one gradient
    // serves both the title and the footer.
    QLinearGradient band(0, 0, 0, 1);
    band.setCoordinateMode(QGradient::ObjectMode);
    band.setColorAt(0, kTopLight);
    band.setColorAt(1, kTopDark);
    // QRect::bottom() is the last row inside, hence the + 1. The title starts below the one pixel
    // margin and is 28 high, so bottom() is 28, the band fills rows 0 to 28 and the line under it
    // is drawn on row 29.
    p.fillRect(QRect(0, 0, width(), title.bottom() + 1), band);
    p.fillRect(QRect(0, foot.top(), width(), height() - foot.top()), band);
    p.fillRect(itemColumn_->geometry(), kPanelLight);
    p.fillRect(subPanes_->geometry(), QColor(0xf6, 0xf8, 0xfb));

    p.setPen(kSeparator);
    const QRect pane = subPanes_->geometry();
    p.drawLine(pane.left(), pane.top(), pane.left(), pane.bottom());
    p.setPen(kBorder);
    p.drawLine(0, title.bottom() + 1, width(), title.bottom() + 1);
    p.drawLine(0, foot.top(), width(), foot.top());
    p.setPen(QColor(0x8e, 0x9c, 0xae));
    p.setBrush(Qt::NoBrush);
    // Drawn last, over the fills. A one pixel outline reaches one pixel past the rectangle's size,
    // so without the - 1 its right and bottom edges would fall outside the popup.
    p.drawRect(all.adjusted(0, 0, -1, -1));
}
