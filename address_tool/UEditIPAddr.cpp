#include "address_tool/UEditIPAddr.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionFrame>

#include "address_tool/UIPAddrUtils.h"
#include "platform/widgets/dialog_service.h"

namespace address_tool {

namespace {
constexpr int FieldWidth = 26;
constexpr int FrameMargin = 2;

bool isDigitText(const QString& text) {
    return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}
}  // namespace

// One of the four fields; its keys go through the control's rules first.
class TIPAddrField final : public QLineEdit {
public:
    TIPAddrField(CEditIPAddr& owner, int index) : QLineEdit(&owner), owner_(owner), index_(index) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        bool refuse = false;
        if (owner_.fieldKeyDown(index_, event, &refuse)) {
            event->accept();
            return;
        }
        if (!refuse) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // A refused key still moves the caret, selects and copies; read-only
        // for just this key, the field types and deletes nothing.
        setReadOnly(true);
        QLineEdit::keyPressEvent(event);
        setReadOnly(false);
    }

private:
    CEditIPAddr& owner_;
    int index_;
};

CEditIPAddr::CEditIPAddr(DialogService& dialogs, QWidget* parent)
    : QFrame(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("CEditIPAddr"));
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(FrameMargin, FrameMargin, FrameMargin, FrameMargin);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    // Digits only, even for text that arrives without a key press (paste
    // from the menu, drag and drop, input methods).
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        auto* field = new TIPAddrField(*this, i);
        field->setObjectName(QStringLiteral("edtField%1").arg(i + 1));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(digits);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Only the first field is in the tab order; the others are reached by
        // the keys and the mouse.
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        connect(field, &QLineEdit::textEdited, this, [this, i] { fieldEdited(i); });
        fields_[i] = field;
    }
    for (int i = 0; i < 3; ++i) {
        auto* dot = new QLabel(QStringLiteral("."), this);
        dot->setObjectName(QStringLiteral("lblDot%1").arg(i + 1));
        dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        dot->setCursor(Qt::IBeamCursor);
        dots_[i] = dot;
    }
    setFocusProxy(fields_[0]);
    fields_[0]->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &CEditIPAddr::focusChanged);
    layoutParts();
}

CEditIPAddr::~CEditIPAddr() {
    // The fields' destruction moves the focus; by then this is no longer a
    // CEditIPAddr to tell.
    disconnect(qApp, nullptr, this, nullptr);
}

QLineEdit* CEditIPAddr::Field(int n) const {
    return n >= 1 && n <= 4 ? fields_[n - 1] : nullptr;
}

void CEditIPAddr::setPreferredSize(const QSize& size) {
    preferredSize_ = size;
    updateGeometry();
}

QSize CEditIPAddr::sizeHint() const {
    return preferredSize_.expandedTo(minimumSizeHint());
}

QSize CEditIPAddr::minimumSizeHint() const {
    return {100, 21};
}

QString CEditIPAddr::text() const {
    bool allEmpty = true;
    for (const QLineEdit* f : fields_)
        if (!f->text().isEmpty()) allEmpty = false;
    if (allEmpty) return {};

    QStringList parts;
    for (QLineEdit* f : fields_) {
        QString part = f->text().isEmpty() ? QStringLiteral("0") : f->text();
        if (!octal_) part = QString::number(part.toInt());
        if (part != f->text()) f->setText(part);
        parts << part;
    }
    return parts.join(QLatin1Char('.'));
}

void CEditIPAddr::setText(const QString& text) {
    std::array<QString, 4> parts;
    if (!text.isEmpty()) {
        try {
            // The normaliser alone lets letters and 300 through; the checker
            // refuses them too, so the fields only ever get 0..255.
            const QString twelve = IP_To_Twelve(text);
            Check_Twelve(twelve, text);
            for (int i = 0; i < 4; ++i) parts[i] = QString::number(twelve.mid(i * 3, 3).toInt());
        } catch (const EIPAddrError&) {
            throw EIPAddrError(QStringLiteral("Bad IP address string given to component"));
        }
    }
    for (int i = 0; i < 4; ++i) fields_[i]->setText(parts[i]);
    selectFirstField();
}

void CEditIPAddr::selectFirstField() {
    // An unfocused field would show the selection as if it had the focus;
    // there the focus coming in selects it instead (eventFilter).
    if (fields_[0]->hasFocus())
        fields_[0]->selectAll();
    else
        fields_[0]->deselect();
}

bool CEditIPAddr::fieldKeyDown(int index, const QKeyEvent* event, bool* refuse) {
    const int key = event->key();
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return false;  // a modifier alone does nothing
        default:
            break;
    }

    // Keypad digits already arrive as digit keys; its decimal point (a comma
    // on some layouts) counts as ".".
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const bool dot = key == Qt::Key_Period || (keypad && key == Qt::Key_Comma);

    QLineEdit* field = fields_[index];
    const int length = static_cast<int>(field->text().length());
    const int caret = field->cursorPosition();
    const bool selection = field->hasSelectedText();

    if (key == Qt::Key_Right && index < 3 && caret == length && !selection) {
        moveTo(index + 1, false);
        return true;
    }
    if (key == Qt::Key_Left && index > 0 && caret == 0 && !selection) {
        moveTo(index - 1, true);
        return true;
    }
    if (key == Qt::Key_Backspace && index > 0 && caret == 0 && !selection) {
        moveTo(index - 1, true);
        fields_[index - 1]->backspace();
        return true;
    }
    if (dot || key == Qt::Key_Space) {
        // Never typed: it only moves on, and only from a field with a value.
        if (index < 3 && length > 0) {
            moveTo(index + 1, false);
            fields_[index + 1]->selectAll();
        }
        return true;
    }

    // Shift held is refused unless the layout makes the digit with it; with
    // Ctrl, Alt or Meta held nothing is typed (nor pasted or cut).
    const bool digit = isDigitText(event->text()) ||
                       (event->text().isEmpty() && key >= Qt::Key_0 && key <= Qt::Key_9);
    const bool erase = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool command = held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shifted = held.testFlag(Qt::ShiftModifier);
    *refuse = command || (shifted && !isDigitText(event->text())) || !(digit || erase);
    return false;
}

// Runs on the user's edits only (textEdited): the control's own writes to
// the fields never pass the rules again.
void CEditIPAddr::fieldEdited(int index) {
    QLineEdit* field = fields_[index];
    const QString typed = field->text();
    if (typed.toInt() > 255) {
        field->setText(QStringLiteral("255"));
        field->selectAll();
        dialogs_.error(
            typed + QStringLiteral(" is not a valid entry. Please specify a value between 0 "
                                   "and 255 for this field."),
            this);
        return;
    }
    if (index < 3 && typed.length() == 3 && field->cursorPosition() == 3) moveTo(index + 1, false);
}

void CEditIPAddr::moveTo(int index, bool atEnd) {
    QLineEdit* field = fields_[index];
    field->setFocus(Qt::OtherFocusReason);
    field->deselect();
    field->setCursorPosition(atEnd ? static_cast<int>(field->text().length()) : 0);
}

bool CEditIPAddr::eventFilter(QObject* watched, QEvent* event) {
    // Focus given to the control lands in the first field with its text
    // selected. A click keeps the caret where it was clicked, and the window
    // or a menu handing the focus back is no new arrival.
    if (watched == fields_[0] && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            fields_[0]->selectAll();
    }
    return QFrame::eventFilter(watched, event);
}

void CEditIPAddr::focusChanged(QWidget* old, QWidget* now) {
    if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) update();  // focus highlight
    // Only moves inside this window count: a message box coming and going or
    // switching to another program is neither entering nor leaving.
    if (!old || !now || old->window() != window() || now->window() != window()) return;
    const bool wasIn = isAncestorOf(old);
    const bool isIn = isAncestorOf(now);
    if (!wasIn && isIn) emit entered();
    if (wasIn && !isIn) {
        selectFirstField();
        emit exited();
    }
}

void CEditIPAddr::mousePressEvent(QMouseEvent* event) {
    // Clicks on a separator (labels pass them on) go to the field on its
    // left, clicks elsewhere in the frame to the last field.
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < 3; ++i)
        if (dots_[i]->geometry().contains(at)) {
            moveTo(i, true);
            event->accept();
            return;
        }
    moveTo(3, true);
    event->accept();
}

void CEditIPAddr::paintEvent(QPaintEvent*) {
    // Drawn as a line edit, focus highlight included, so the control sits
    // among other entry fields as one of them.
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    for (const QLineEdit* f : fields_)
        if (f->hasFocus()) option.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void CEditIPAddr::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutParts();
}

void CEditIPAddr::layoutParts() {
    const QRect inner = contentsRect();
    // Fields keep their 26 pixels while there is room and share it when not.
    const int fieldWidth = qMin(FieldWidth, inner.width() / 4);
    const int gap = qMax(0, (inner.width() - 4 * fieldWidth) / 3);
    const int spare = qMax(0, inner.width() - 4 * fieldWidth - 3 * gap);
    int x = inner.left() + spare / 2;
    for (int i = 0; i < 4; ++i) {
        fields_[i]->setGeometry(x, inner.top(), fieldWidth, inner.height());
        x += fieldWidth;
        if (i < 3) {
            dots_[i]->setGeometry(x, inner.top(), gap, inner.height());
            x += gap;
        }
    }
}

}  // namespace address_tool
