// Window captions as the desktop shows them. The windows run on a real X
// server under a window manager (run_under_x.sh provides both) with Qt's xcb
// platform, and each title is read back from the X server the way the window
// manager reads it: _NET_WM_NAME, else WM_NAME, and _NET_WM_VISIBLE_NAME when
// the manager shows something else.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

#include "platform/widgets/message_dialogs.h"
#include "remote_client/live/Register_Live_Windows.h"
#include "remote_client/main/Init_Application.h"
#include "remote_client/main/Main.h"
#include "remote_client/main/Main_Windows.h"
#include "remote_client/main/ProgressDelay.h"
#include "remote_client/report_windows/Calendar.h"
#include "remote_client/report_windows/Report_Windows.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Startup.h"
#include "tests/support/scripted_dialogs.h"

namespace {

QString Address_Tool_Program;  // the address_tool executable, from the command line

QString runXprop(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // bytes beyond ASCII as \ooo
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xprop"), args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        ADD_FAILURE() << "xprop " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromLatin1(p.readAllStandardOutput());
}

// xprop's quoted text: '\"', '\\' and octal escapes of single bytes.
QString unquote(const QString& quoted) {
    QByteArray bytes;
    for (int i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c != QLatin1Char('\\') || i + 1 >= quoted.size()) {
            bytes += char(c.toLatin1());
            continue;
        }
        const QString octal = quoted.mid(i + 1, 3);
        bool ok = false;
        const int value = octal.size() == 3 ? octal.toInt(&ok, 8) : 0;
        if (ok) {
            bytes += char(value);
            i += 3;
        } else {
            bytes += char(quoted[++i].toLatin1());
        }
    }
    return QString::fromUtf8(bytes);
}

struct Window_Names {
    std::optional<QString> netWmName, wmName, visibleName;
    bool managed = false;  // the window manager has taken the window on

    // What the window manager shows in the title bar.
    QString shown() const {
        if (visibleName) return *visibleName;
        return netWmName ? *netWmName : wmName.value_or(QString());
    }
};

Window_Names readNames(WId window) {
    const QString out =
        runXprop({QStringLiteral("-id"), QStringLiteral("0x%1").arg(window, 0, 16),
                  QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME"),
                  QStringLiteral("_NET_WM_VISIBLE_NAME"), QStringLiteral("WM_STATE")});
    static const QRegularExpression property(
        QStringLiteral("^(\\w+)(?:\\([A-Z0-9_]+\\))? = \"(.*)\"$"),
        QRegularExpression::MultilineOption);
    Window_Names names;
    for (auto it = property.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        const QString value = unquote(m.captured(2));
        if (m.captured(1) == QLatin1String("_NET_WM_NAME")) names.netWmName = value;
        if (m.captured(1) == QLatin1String("WM_NAME")) names.wmName = value;
        if (m.captured(1) == QLatin1String("_NET_WM_VISIBLE_NAME")) names.visibleName = value;
    }
    names.managed = out.contains(QLatin1String("window state: Normal"));
    return names;
}

// Waits until the window manager has the window and its title reads
// `expected`, and returns what the server holds then. A slow machine may be
// late with either; a managed window whose title stays different for a few
// seconds more is what the user sees.
Window_Names waitForTitle(WId window, const QString& expected) {
    Window_Names names;
    QDeadlineTimer managed(20000);
    std::optional<QDeadlineTimer> settled;
    for (;;) {
        QTest::qWait(20);
        names = readNames(window);
        if (names.managed && names.shown() == expected) break;
        if (names.managed && !settled) settled = QDeadlineTimer(3000);
        if (managed.hasExpired() || (settled && settled->hasExpired())) break;
    }
    return names;
}

std::string text(const std::optional<QString>& s) {
    return s ? "\"" + s->toStdString() + "\"" : std::string("(unset)");
}

// Every name the server holds for the window is the caption, nothing appended.
void expectCaption(const char* what, const Window_Names& names, const QString& expected) {
    EXPECT_TRUE(names.managed) << what << ": the window manager never took the window on";
    const std::string caption = text(expected);
    EXPECT_EQ(text(names.netWmName), caption) << what << " _NET_WM_NAME";
    EXPECT_EQ(text(names.wmName), caption) << what << " WM_NAME";
    if (names.visibleName) {
        EXPECT_EQ(text(names.visibleName), caption) << what << " _NET_WM_VISIBLE_NAME";
    }
}

// The window's frame once the window manager has stopped moving it: the
// same for three readings in a row, since a loaded machine may leave a
// window where it was mapped for a while before the manager places it.
QRect settledFrame(QWidget& window) {
    QRect frame = window.frameGeometry();
    QDeadlineTimer deadline(5000);
    int same = 0;
    for (;;) {
        QTest::qWait(100);
        const QRect now = window.frameGeometry();
        same = now == frame ? same + 1 : 0;
        if (same == 3 || deadline.hasExpired()) return now;
        frame = now;
    }
}

Window_Names showAndRead(QWidget& window, const QString& expected) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    return waitForTitle(window.winId(), expected);
}

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

class WindowCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        context.dialogs = &dialogs;
    }

    QTemporaryDir folder;
    AppContext context;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(WindowCaptions, MainWindowWithAndWithoutTheSupportName) {
    struct Case {
        bool displaySupportName;
        const char* caption;
    };
    const Case cases[] = {
        {false, "Tavik Systems:  Kalvo Remote: Y2020.06-1"},
        {true, "Tavik Systems:  Kalvo Remote: Y2020.06-1... [Acme Telecom]"},
    };
    for (const Case& c : cases) {
        context.Support_Record.SupportName = QStringLiteral("Acme Telecom");
        context.Support_Record.Display_SupportName = c.displaySupportName;
        TfrmMain main(context, folder.path());
        expectCaption(c.caption, showAndRead(main, latin1(c.caption)), latin1(c.caption));
        main.close();
    }
}

TEST_F(WindowCaptions, WindowsTheMainWindowOpens) {
    TfrmMain main(context, folder.path());
    Register_Main_Windows(context);
    Register_Report_Windows(context);
    Dashboard_Factories dashboards;
    Register_Live_Windows(context, dashboards);
    showAndRead(main, latin1(startup::Program_Caption));
    // The window manager places the main window first; what opens from it
    // centres on where it ends up.
    settledFrame(main);

    // Each window shown as its opener shows it, read, then closed again.
    QMap<QString, Window_Names> seen;
    QRect calendarFrame;
    context.Show_Modal = [&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d, 20000)) << d.objectName().toStdString();
        seen[d.objectName()] = waitForTitle(d.winId(), d.windowTitle());
        if (qobject_cast<TfrmCalendar*>(&d)) calendarFrame = settledFrame(d);
        // A report window's calendar opens from its date-range box; the
        // report window stands aside, so the calendar shows whom it centres on.
        if (auto* from = d.findChild<QToolButton*>(QStringLiteral("Image_CalFrom"));
            from && !qobject_cast<TfrmCalendar*>(&d)) {
            d.move(main.frameGeometry().topLeft());
            QTest::qWait(50);
            from->click();
        }
        d.close();
        return int(QDialog::Rejected);
    };
    context.values.Password_Level = 9;
    main.Enable_Edit_Buttons(9);
    for (const char* button :
         {"AdvGlow_About", "AdvGlow_Support", "AdvGlow_ExtOverview", "AdvGlow_LiveView"})
        main.findChild<QToolButton*>(latin1(button))->click();
    for (int item : {0, 1, 2}) main.AdvPreviewMenuSubMenuItemClick(item);

    const struct {
        const char* window;
        const char* caption;
    } expected[] = {
        {"frmAbout", "Kalvo Remote:  About"},
        {"frmHelp", "Kalvo Remote:  Help Details"},
        {"frmReport_ExtOverview", "Kalvo Remote:  Extension Overview Report"},
        {"frmCalendar", "Kalvo Remote:  Select Date/Time"},
        {"frmView_LiveRecords", "Kalvo Remote:  View Live Records"},
        {"frmPassword", "Kalvo Remote:  Enter Password"},
        {"frmAuditTrail", "Kalvo Remote:  Audit Trail"},
        {"frmExceptions", "Kalvo Remote:  Exception Trail"},
    };
    for (const auto& e : expected) {
        const QString name = latin1(e.window);
        ASSERT_TRUE(seen.contains(name))
            << e.window << " never opened; opened: "
            << QStringList(seen.keys()).join(QLatin1Char(',')).toStdString();
        expectCaption(e.window, seen[name], latin1(e.caption));
    }

    // The calendar sits in the middle of the main window, not of the report window.
    const QPoint offset = calendarFrame.center() - settledFrame(main).center();
    EXPECT_LE(offset.manhattanLength(), 40)
        << "calendar centre off the main window's by " << offset.x() << "," << offset.y();

    main.Show_Progress_Delay(1, 1, QStringLiteral("Please be patient..."));
    auto* progress = main.findChild<TfrmProgressDelay*>();
    ASSERT_NE(progress, nullptr);
    const QString report = QStringLiteral("Kalvo Remote: Building Report Data");
    expectCaption("progress", waitForTitle(progress->winId(), report), report);
    main.Show_Progress_Delay(0, 0, {});
    main.close();
}

TEST_F(WindowCaptions, MessageBoxesCarryTheProgramTitle) {
    MessageDialogs boxes(latin1(startup::Application_Title));
    Window_Names names;
    QTimer poll;
    poll.setInterval(20);
    QDeadlineTimer deadline(30000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            poll.stop();
            names = waitForTitle(box->winId(), QStringLiteral("Ostra Remote"));
            box->done(QMessageBox::Ok);
        } else if (deadline.hasExpired()) {
            // Never left waiting on a box this test could not find.
            poll.stop();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(w)) other->done(QMessageBox::Ok);
        }
    });
    poll.start();
    boxes.error(QStringLiteral("Incorrect Version of Remote Software."));
    expectCaption("error box", names, QStringLiteral("Ostra Remote"));
}

// The address tool as the user starts it: its own program, its own start-up.
TEST_F(WindowCaptions, AddressToolProgram) {
    ASSERT_FALSE(Address_Tool_Program.isEmpty()) << "the address_tool program is not given";
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder.path());  // its placement file lands here
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    tool.setProcessEnvironment(env);
    tool.start(Address_Tool_Program, {});
    ASSERT_TRUE(tool.waitForStarted(20000));
    const QString pid = QString::number(tool.processId());

    // Its window is the client whose _NET_WM_PID is the program's.
    WId window = 0;
    QDeadlineTimer deadline(30000);
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    while (!window && !deadline.hasExpired()) {
        QTest::qWait(50);
        const QString clients =
            runXprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
        for (auto it = id.globalMatch(clients); it.hasNext();) {
            const QString candidate = it.next().captured();
            const QString owner =
                runXprop({QStringLiteral("-id"), candidate, QStringLiteral("_NET_WM_PID")});
            if (owner.trimmed().endsWith(QStringLiteral("= ") + pid))
                window = candidate.mid(2).toULongLong(nullptr, 16);
        }
    }
    ASSERT_NE(window, 0u) << "no window of address_tool appeared";
    const QString caption = QStringLiteral("Tavik Systems: Kalvo");
    expectCaption("address_tool", waitForTitle(window, caption), caption);
    tool.kill();
    tool.waitForFinished(20000);
}

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The program's own start-up naming, so the titles read as the program shows them.
    Init_Application();
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) Address_Tool_Program = QString::fromLocal8Bit(argv[1]);
    return RUN_ALL_TESTS();
}
