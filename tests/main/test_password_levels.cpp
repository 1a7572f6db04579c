// The password level as the server holds it: set by the password window,
// kept over a reconnect, and guarding the same writes the windows guard.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "remote_client/budgets/AccountCode_Budgets_Form.h"
#include "remote_client/budgets/Extension_Budgets_Form.h"
#include "remote_client/dashboards/AddEdit_CCMember.h"
#include "remote_client/dashboards/CallCentre.h"
#include "remote_client/main/Main.h"
#include "remote_client/main/Password.h"
#include "remote_client/reference/Account_Code_Form.h"
#include "remote_client/reference/Alert_Rules_Form.h"
#include "remote_client/reference/Bill_Formats_Form.h"
#include "remote_client/reference/Bills_Form.h"
#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Destinations_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/PinNumbers_Form.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Every level the program knows of: none, the three roles, the master password.
const QList<int> Levels = {0, 1, 5, 9, 99};

class ServerLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        const QString hash = f.database.admin()
                                 .exec(QStringLiteral("SELECT crypt('quilbo', gen_salt('bf', 4))"))
                                 .text(0, 0);
        f.database.admin().exec(
            QStringLiteral("INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES "
                           "(1, crypt('one', gen_salt('bf', 4))), "
                           "(5, crypt('five', gen_salt('bf', 4))), "
                           "(9, crypt('nine', gen_salt('bf', 4)))"));
        f.database.admin().exec(
            QStringLiteral("INSERT INTO Master_Password (Password) VALUES ($1)"), {hash});
        f.writeFile(QStringLiteral("workstation.kvx"),
                    QStringLiteral("[Session]\nUser_Name=%1\n[Access]\nMaster_Password_Hash=%2\n")
                        .arg(f.database.server().workstationUser, hash)
                        .toUtf8());
    }
    void enter(const QString& text, bool ok = true) {
        TfrmPassword window(f.context);
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("OvcPassword"))->setText(text);
        QTest::mouseClick(window.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK")
                                                            : QStringLiteral("cmdCancel")),
                          Qt::LeftButton);
    }
    int serverLevel() {
        return f.context.session().exec(QStringLiteral("SELECT Session_Level()")).toInt(0, 0);
    }
    int backend() {
        return f.context.session().exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
    }
    // Ends the workstation's server process and waits until its session has
    // connected again (the first statement after the loss fails, as it does
    // for the program).
    void cutConnection() {
        const int pid = backend();
        f.database.admin().exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"),
                                {pid});
        for (int i = 0; i < 250 && !f.context.session().connectionLost(); ++i) QTest::qWait(20);
        ASSERT_TRUE(f.context.session().connectionLost());
        EXPECT_THROW(f.context.session().exec(QStringLiteral("SELECT 1")), db::Error);
        // Connecting again is tried at most every few seconds.
        int now = 0;
        for (int i = 0; i < 100 && !now; ++i) {
            try {
                now = backend();
            } catch (const db::Error&) {
                QTest::qWait(100);
            }
        }
        ASSERT_NE(now, 0);
        ASSERT_NE(now, pid);
    }
    // A division written as the Divisions window adds one (level 1 and up).
    bool addDivision(const QString& key) {
        try {
            f.context.session().exec(QStringLiteral("INSERT INTO Divisions (DivisionsID, "
                                                    "DivisionNumber, DivisionName) VALUES ($1, "
                                                    "$2, $3)"),
                                     {key, key, key});
            return true;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << e.message().toStdString();
            return false;
        }
    }
    ClientFixture f;
};

TEST_F(ServerLevelTest, ThePasswordWindowSetsTheSessionsLevelOnTheServer) {
    struct Step {
        const char* what;
        QString text;
        bool ok;
        int level;
    };
    const std::vector<Step> steps = {
        {"level 1", QStringLiteral("one"), true, 1},
        {"level 9", QStringLiteral(" nine "), true, 9},
        {"a wrong password after a right one", QStringLiteral("ten"), true, 0},
        {"level 5", QStringLiteral("five"), true, 5},
        {"the master password", QStringLiteral("quilbo"), true, 99},
        {"level 9 again", QStringLiteral("nine"), true, 9},
        {"Cancel after a right one", QStringLiteral("nine"), false, 0},
    };
    EXPECT_EQ(serverLevel(), 0) << "before any password";
    for (const Step& s : steps) {
        enter(s.text, s.ok);
        EXPECT_EQ(f.context.values.Password_Level, s.level) << s.what;
        EXPECT_EQ(serverLevel(), s.level) << s.what;
        EXPECT_EQ(addDivision(QStringLiteral("D-%1").arg(s.what)),
                  s.level == 1 || s.level == 5 || s.level == 9)
            << s.what;
    }
}

TEST_F(ServerLevelTest, AReconnectLogsInAgainAtTheLevelHeld) {
    struct Case {
        const char* what;
        QString text;
        bool ok;
        int level;
    };
    for (const Case& c : {Case{"level 9", QStringLiteral("nine"), true, 9},
                          Case{"the master password", QStringLiteral("quilbo"), true, 99},
                          Case{"Cancel", QStringLiteral("nine"), false, 0}}) {
        SCOPED_TRACE(c.what);
        enter(QStringLiteral("one"));
        enter(c.text, c.ok);
        ASSERT_EQ(serverLevel(), c.level);
        cutConnection();
        EXPECT_EQ(serverLevel(), c.level) << "the new connection holds the same level";
        EXPECT_EQ(f.context.values.Password_Level, c.level);
        EXPECT_EQ(addDivision(QStringLiteral("D-%1").arg(c.what)), c.level == 9);
    }
}

// The call-centre page keeps its "Add" button as it was at a level other than
// 1, 5 and 9, so after level 5 it stays enabled at level 0; the server now
// refuses the member that level 0 may not add, and the window says why.
TEST_F(ServerLevelTest, ACallCentreAddLeftEnabledFromLevel5IsRefusedAtLevel0) {
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName) VALUES "
                       "('E2', '202', 'Ben', 'Dlamini')"));
    enter(QStringLiteral("five"));
    TfrmCallCentre page(f.context);
    page.show();
    page.Start_Call_Centre();
    enter(QStringLiteral("ten"));
    ASSERT_EQ(f.context.values.Password_Level, 0);
    page.Start_Call_Centre();
    ASSERT_TRUE(page.addButton()->isEnabled());
    f.context.Show_Modal = [](QDialog& d) {
        auto* w = qobject_cast<TfrmAddEdit_CCMember*>(&d);
        if (!w) return 0;
        w->show();
        EXPECT_TRUE(w->pickNumber(QStringLiteral("202")));
        w->pageSelector()->setCurrentIndex(1);
        w->btnOKClick();
        w->close();
        return 0;
    };
    f.dialogs.clear();
    page.btnAddMemberClick();
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM MyCalls_CallCenter"))
                  .toInt(0, 0),
              0);
    ASSERT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_TRUE(f.dialogs.texts()[0].contains(QStringLiteral("password level 0 may not insert")))
        << f.dialogs.texts()[0].toStdString();
    EXPECT_TRUE(f.context.CallCentre_Members.Pages[1].isEmpty());
    // At level 5 the same member goes in.
    enter(QStringLiteral("five"));
    page.btnAddMemberClick();
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM MyCalls_CallCenter"))
                  .toInt(0, 0),
              1);
}

// The program's own rules, read from its windows: which levels may make each
// write. A write no window makes is not listed.
using Write_Key = std::tuple<QString, int, QString>;  // table (lower case), kind or -1, operation
using Program_Rules = QMap<Write_Key, QSet<int>>;

QSet<int> Where(const std::function<bool(int)>& allowed) {
    QSet<int> out;
    for (int level : Levels)
        if (allowed(level)) out.insert(level);
    return out;
}

Program_Rules Read_Program_Rules(AppContext& context) {
    Program_Rules rules;
    const auto add = [&](const QString& table, int kind, const QString& op, const QSet<int>& at) {
        if (!at.isEmpty()) rules[{table.toLower(), kind, op}] += at;
    };
    // The reference windows open from the Edit page; their buttons follow
    // their level rules. The budget step follows an extension's or PIN's
    // budgeting flag: it adds or renames a budget row on any add or edit, and
    // removes one on an edit.
    for (const Reference_Description* d :
         {&Division_Description(), &Departments_Description(), &Extensions_Description(),
          &Account_Code_Description(), &PinNumbers_Description(), &Destinations_Description(),
          &Alert_Rules_Description(), &Bill_Formats_Description(), &Bills_Description()}) {
        const QString table = QRegularExpression(QStringLiteral("^DELETE FROM (\\w+) "))
                                  .match(d->deleteStatement)
                                  .captured(1);
        EXPECT_FALSE(table.isEmpty()) << d->deleteStatement.toStdString();
        const Level_Rules& l = d->levels;
        // "Alert Rules" and the bills' two windows are level-9 buttons of the
        // Edit page. The bills list adds no row itself: its Import stores the
        // bill (insert, then its totals), at the levels its buttons have.
        const bool levelNine = d == &Alert_Rules_Description() ||
                               d == &Bill_Formats_Description() || d == &Bills_Description();
        const QSet<int> adds = Where([&](int level) {
            return Edit_Button_Enabled(level, levelNine) &&
                   (Level_In(l.allAtShow, level) || Level_In(l.addAtShow, level) ||
                    Level_In(l.rowClickShows, level));
        });
        const QSet<int> edits = Where([&](int level) {
            return Edit_Button_Enabled(level, levelNine) &&
                   (Level_In(l.allAtShow, level) || Level_In(l.rowClickShows, level));
        });
        add(table, -1, QStringLiteral("INSERT"), d->addAndEdit ? adds : QSet<int>{});
        add(table, -1, QStringLiteral("UPDATE"), d->addAndEdit ? edits : QSet<int>{});
        add(table, -1, QStringLiteral("DELETE"), edits);
        if (d == &Bills_Description()) {
            const QSet<int> imports = Where([&](int level) {
                return Edit_Button_Enabled(level, levelNine) &&
                       Level_In(d->actions[0].levels, level);
            });
            add(QStringLiteral("Bills"), -1, QStringLiteral("INSERT"), imports);
            add(QStringLiteral("Bills"), -1, QStringLiteral("UPDATE"), imports);
            add(QStringLiteral("Bill_Lines"), -1, QStringLiteral("INSERT"), imports);
        }
        if (d->dialog && d->dialog->budget) {
            const int kind = d->dialog->budget->budgetKind;
            add(QStringLiteral("Budgets"), kind, QStringLiteral("INSERT"), adds + edits);
            add(QStringLiteral("Budgets"), kind, QStringLiteral("RENAME"), adds + edits);
            add(QStringLiteral("Budgets"), kind, QStringLiteral("DELETE"), edits);
        }
    }
    // The budget lists: "Extension Budgets" and "Pin Numbers Budgets" of the
    // ribbon, then "Modify Budgets". A change that leaves the amounts as they
    // were reaches the server as a rename.
    TfrmExtBudgets extensions(context);
    TfrmAccBudgets pins(context);
    for (auto [list, pinButton] : {std::pair<TBudget_List*, bool>{&extensions, false},
                                   std::pair<TBudget_List*, bool>{&pins, true}}) {
        const QSet<int> modifies = Where([&](int level) {
            context.values.Password_Level = level;
            return Edit_Button_Enabled(level, pinButton) && list->Modify_Allowed();
        });
        add(QStringLiteral("Budgets"), list->kind(), QStringLiteral("UPDATE"), modifies);
        add(QStringLiteral("Budgets"), list->kind(), QStringLiteral("RENAME"), modifies);
    }
    context.values.Password_Level = 0;
    // Call-centre members: "Add" and "Remove".
    const QSet<int> members = Where(Call_Centre_Can_Edit);
    add(QStringLiteral("MyCalls_CallCenter"), -1, QStringLiteral("INSERT"), members);
    add(QStringLiteral("MyCalls_CallCenter"), -1, QStringLiteral("DELETE"), members);
    // MyCalls blocks and the live grid's widths know no level: every
    // workstation adds and removes its blocks and keeps its widths.
    const QSet<int> all(Levels.begin(), Levels.end());
    add(QStringLiteral("MyCallsDisplay"), -1, QStringLiteral("INSERT"), all);
    add(QStringLiteral("MyCallsDisplay"), -1, QStringLiteral("DELETE"), all);
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        add(QStringLiteral("MyCalls_SQL"), -1, QString::fromLatin1(op), all);
    add(QStringLiteral("LiveDisplayWidths"), -1, QStringLiteral("INSERT"), all);
    add(QStringLiteral("LiveDisplayWidths"), -1, QStringLiteral("UPDATE"), all);
    return rules;
}

TEST_F(ServerLevelTest, TheServersRulesAreTheProgramsRules) {
    const Program_Rules program = Read_Program_Rules(f.context);
    ASSERT_GE(program.size(), 30);
    // The server's table as the workstation reads it. A least level of 0
    // is every level; above it, the levels 1, 5 and 9 from it up (99 and
    // any other level write as 0).
    Program_Rules server;
    const db::Result r = f.context.session().exec(QStringLiteral(
        "SELECT Table_Name, coalesce(Row_Kind, -1), Operation, Least_Level FROM Level_Rules"));
    for (int i = 0; i < r.rows(); ++i) {
        const int least = r.toInt(i, 3);
        const Write_Key key{r.text(i, 0).toLower(), r.toInt(i, 1), r.text(i, 2)};
        EXPECT_FALSE(server.contains(key)) << r.text(i, 0).toStdString();
        server[key] = Where([&](int level) {
            return least == 0 || ((level == 1 || level == 5 || level == 9) && level >= least);
        });
    }
    const auto name = [](const Write_Key& k) {
        return (std::get<0>(k) + QLatin1Char('/') + QString::number(std::get<1>(k)) +
                QLatin1Char('/') + std::get<2>(k))
            .toStdString();
    };
    const auto text = [](const QSet<int>& s) {
        QList<int> l(s.begin(), s.end());
        std::sort(l.begin(), l.end());
        QStringList out;
        for (int v : l) out << QString::number(v);
        return out.join(QLatin1Char(',')).toStdString();
    };
    for (auto it = program.cbegin(); it != program.cend(); ++it) {
        ASSERT_TRUE(server.contains(it.key())) << "no server rule for " << name(it.key());
        EXPECT_EQ(text(server[it.key()]), text(it.value())) << name(it.key());
    }
    // The matches are the server's matching's to write (and to replace), in
    // the caller's rights: their rules are kept for it, not for a window.
    const QList<Write_Key> ahead{{QStringLiteral("bill_lines"), -1, QStringLiteral("DELETE")},
                                 {QStringLiteral("bill_matches"), -1, QStringLiteral("INSERT")},
                                 {QStringLiteral("bill_matches"), -1, QStringLiteral("DELETE")}};
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        if (!ahead.contains(it.key())) {
            EXPECT_TRUE(program.contains(it.key())) << "the program never makes " << name(it.key());
        }
    }
}

}  // namespace
