// The IP-address control driven as a user drives it: keys into whichever
// field has the focus, clicks on its parts, focus coming and going.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "address_tool/UEditIPAddr.h"
#include "address_tool/UIPAddrUtils.h"
#include "tests/support/scripted_dialogs.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

using address_tool::CEditIPAddr;
using address_tool::EIPAddrError;
using testing_support::ScriptedDialogs;

namespace {

const QString RangeError = QStringLiteral(
    " is not a valid entry. Please specify a value between 0 and 255 for this field.");

class AddressControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&host);
        control = new CEditIPAddr(dialogs, &host);
        control->setPreferredSize({145, 21});
        other = new QLineEdit(&host);
        layout->addWidget(control);
        layout->addWidget(other);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field(1));
    }

    QLineEdit* field(int n) const { return control->Field(n); }
    QStringList fields() const {
        QStringList out;
        for (int n = 1; n <= 4; ++n) out << field(n)->text();
        return out;
    }
    int focused() const {
        for (int n = 1; n <= 4; ++n)
            if (QApplication::focusWidget() == field(n)) return n;
        return 0;
    }
    // Keys go where the focus is, as a keyboard's would.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }

    ScriptedDialogs dialogs;
    QWidget host;
    CEditIPAddr* control = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(AddressControlTest, TypedFieldsReadBackAsAddress) {
    type(QStringLiteral("192168"));  // three digits move on by themselves
    EXPECT_EQ(focused(), 3);
    key(Qt::Key_Right);  // past the empty third field
    type(QStringLiteral("5"));
    EXPECT_EQ(control->text(), QStringLiteral("192.168.0.5"));
    EXPECT_EQ(fields(), (QStringList{"192", "168", "0", "5"})) << "what is shown is what was read";

    control->setText({});
    control->setFocus();
    type(QStringLiteral("0100010007"));
    EXPECT_EQ(fields(), (QStringList{"010", "001", "000", "7"}));
    control->setOctal(true);
    EXPECT_EQ(control->text(), QStringLiteral("010.001.000.7"));
    control->setOctal(false);
    EXPECT_EQ(control->text(), QStringLiteral("10.1.0.7"));

    control->setText({});
    EXPECT_EQ(control->text(), QString()) << "all fields empty";
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(AddressControlTest, ValueAbove255IsCorrectedWithError) {
    type(QStringLiteral("30"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    type(QStringLiteral("0"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("300") + RangeError);
    EXPECT_EQ(field(1)->text(), QStringLiteral("255"));
    EXPECT_EQ(field(1)->selectedText(), QStringLiteral("255"));
    EXPECT_EQ(focused(), 1) << "no move on after a correction";

    // The same in the last field, and the next digit replaces the selection.
    key(Qt::Key_Period);
    type(QStringLiteral("1.1.999"));
    EXPECT_EQ(dialogs.shown().last().text, QStringLiteral("999") + RangeError);
    type(QStringLiteral("7"));
    EXPECT_EQ(control->text(), QStringLiteral("255.1.1.7"));
}

TEST_F(AddressControlTest, KeypadDotAndSpaceMoveOn) {
    for (Qt::Key k : {Qt::Key_1, Qt::Key_0}) key(k, Qt::KeypadModifier);
    key(Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(focused(), 2);
    key(Qt::Key_2, Qt::KeypadModifier);
    key(Qt::Key_Space);
    EXPECT_EQ(focused(), 3);
    key(Qt::Key_Period);  // empty field: stays, nothing typed
    EXPECT_EQ(focused(), 3);
    key(Qt::Key_3, Qt::KeypadModifier);
    key(Qt::Key_Comma, Qt::KeypadModifier);  // the keypad's decimal key on comma layouts
    EXPECT_EQ(focused(), 4);
    type(QStringLiteral("4."));  // "." in the last field does nothing
    EXPECT_EQ(focused(), 4);
    EXPECT_EQ(fields(), (QStringList{"10", "2", "3", "4"}));

    // Moving on with "." selects the next field's value, so typing replaces it.
    control->setText(QStringLiteral("1.2.3.4"));
    control->setFocus();
    key(Qt::Key_End);
    key(Qt::Key_Period);
    EXPECT_EQ(field(2)->selectedText(), QStringLiteral("2"));
    type(QStringLiteral("9"));
    EXPECT_EQ(control->text(), QStringLiteral("1.9.3.4"));
}

TEST_F(AddressControlTest, ArrowsAndBackspaceCrossFields) {
    control->setText(QStringLiteral("11.22.33.44"));
    control->setFocus();
    field(1)->setCursorPosition(1);
    key(Qt::Key_Right);  // inside the text: an ordinary caret move
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(field(1)->cursorPosition(), 2);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(field(2)->cursorPosition(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(field(1)->cursorPosition(), 2);
    EXPECT_FALSE(field(1)->hasSelectedText());
    key(Qt::Key_Left);  // first field: no further back
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), 1);

    field(4)->setFocus();
    field(4)->setCursorPosition(0);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);  // last field: no further on
    EXPECT_EQ(focused(), 4);

    field(3)->setFocus();
    field(3)->setCursorPosition(0);
    key(Qt::Key_Backspace);  // into the second field, deleting its last digit
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(fields(), (QStringList{"11", "2", "33", "44"}));
    EXPECT_EQ(field(2)->cursorPosition(), 1);
    key(Qt::Key_Backspace);  // an ordinary Backspace inside the field
    key(Qt::Key_Backspace);  // now at the start of an empty field: on into the first
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(fields(), (QStringList{"1", "", "33", "44"}));
    key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(field(1)->text(), QStringLiteral("1")) << "caret at the end: nothing to delete";
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    EXPECT_EQ(field(1)->text(), QString());
}

TEST_F(AddressControlTest, EverythingButDigitsRefused) {
    control->setText(QStringLiteral("1.2.3.4"));
    control->setFocus();
    key(Qt::Key_End);
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Slash, Qt::Key_Comma}) key(k);
    key(Qt::Key_Exclam, Qt::ShiftModifier);
    key(Qt::Key_A, Qt::ShiftModifier);
    key(Qt::Key_5, Qt::AltModifier);
    key(Qt::Key_Backspace, Qt::ControlModifier);  // delete word
    key(Qt::Key_Delete, Qt::ShiftModifier);       // cut
    EXPECT_EQ(fields(), (QStringList{"1", "2", "3", "4"}));

    QApplication::clipboard()->setText(QStringLiteral("7"));
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field(1)->text(), QStringLiteral("1")) << "no paste by keys";
    // Text that arrives without a key (the context menu's Paste) is still
    // held to digits.
    QApplication::clipboard()->setText(QStringLiteral("x9"));
    field(1)->selectAll();
    field(1)->paste();
    EXPECT_EQ(field(1)->text(), QStringLiteral("1"));

    // Refused keys still move the caret and select.
    key(Qt::Key_Home);
    EXPECT_EQ(field(1)->cursorPosition(), 0);
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(field(1)->selectedText(), QStringLiteral("1"));
    type(QStringLiteral("8"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("8")) << "fields accept digits again at once";
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(AddressControlTest, SetTextChecksWholeAddress) {
    struct Case {
        const char* text;
        QStringList fields;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"192.168.0.10", {"192", "168", "0", "10"}},
        {"0.0.0.0", {"0", "0", "0", "0"}},
        {"255.255.255.255", {"255", "255", "255", "255"}},
        {"192.168.01.5", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},
        {"1111.2.3.4", {}},
        {"1234567890123456", {}},
        {"a.b.c.d", {}},
        {"300.1.1.1", {}},
        {" 1.2.3.4", {}},
    };
    for (const Case& c : cases) {
        control->setText(QStringLiteral("9.8.7.6"));
        const QString text = QString::fromUtf8(c.text);
        if (c.fields.isEmpty()) {
            try {
                control->setText(text);
                ADD_FAILURE() << c.text << " accepted";
            } catch (const EIPAddrError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Bad IP address string given to component"))
                    << c.text;
            }
            EXPECT_EQ(fields(), (QStringList{"9", "8", "7", "6"}))
                << c.text << ": fields unchanged";
        } else {
            control->setText(text);
            EXPECT_EQ(fields(), c.fields) << c.text;
            EXPECT_EQ(field(1)->selectedText(), c.fields[0]) << c.text;
            EXPECT_EQ(control->text(), text) << c.text;
        }
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(AddressControlTest, FocusAndMouse) {
    QSignalSpy entered(control, &CEditIPAddr::entered);
    QSignalSpy exited(control, &CEditIPAddr::exited);
    control->setText(QStringLiteral("10.20.30.40"));

    other->setFocus();
    EXPECT_EQ(exited.count(), 1);
    control->setFocus();  // the control itself given the focus
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(field(1)->selectedText(), QStringLiteral("10"));

    // Moves between the fields are neither entering nor leaving.
    key(Qt::Key_End);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(exited.count(), 1);

    // Leaving shows no selection in a field without the focus; the next
    // visit finds the first field selected again.
    other->setFocus();
    EXPECT_EQ(exited.count(), 2);
    EXPECT_FALSE(field(1)->hasSelectedText());
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(field(1)->selectedText(), QStringLiteral("10"));
    other->setFocus();
    EXPECT_EQ(entered.count(), 2);
    EXPECT_EQ(exited.count(), 3);

    // A click on a separator goes to the field left of it, caret at its end.
    auto* dot2 = control->findChild<QLabel*>(QStringLiteral("lblDot2"));
    ASSERT_NE(dot2, nullptr);
    QTest::mouseClick(dot2, Qt::LeftButton, {}, dot2->rect().center());
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(field(2)->cursorPosition(), 2);
    EXPECT_EQ(entered.count(), 3);

    // A click on the frame beside the fields goes to the last one.
    QTest::mouseClick(control, Qt::LeftButton, {},
                      QPoint(control->width() - 1, control->height() / 2));
    EXPECT_EQ(focused(), 4);
    EXPECT_EQ(field(4)->cursorPosition(), 2);

    // Only the first field is a Tab stop.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), 1);
    QTest::keyClick(field(1), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), other);
}

TEST_F(AddressControlTest, LayoutOfFields) {
    host.hide();
    CEditIPAddr plain(dialogs);
    EXPECT_EQ(plain.sizeHint(), QSize(100, 21));
    EXPECT_EQ(plain.minimumSizeHint().width(), 100);
    plain.resize(145, 21);
    plain.show();
    int right = 0;
    for (int n = 1; n <= 4; ++n) {
        const QRect r = plain.Field(n)->geometry();
        EXPECT_EQ(r.width(), 26) << n;
        EXPECT_GT(r.left(), right) << n << ": left to right without overlap";
        EXPECT_EQ(plain.Field(n)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_EQ(plain.Field(n)->maxLength(), 3);
        right = r.right();
    }
    EXPECT_LE(right, plain.width());
}

}  // namespace
