// The alert rules window: a rule of each kind added through the dialog that
// shows the kind's parameters only, the typed columns the server keeps, an
// edit that changes the kind, the delete, and the audit entries.

#include <gtest/gtest.h>

#include <QComboBox>

#include "remote_client/reference/Alert_Rules_Form.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;

namespace {

class AlertRulesWindow : public ::testing::Test {
protected:
    void SetUp() override { f.connect(); }
    // New rules get random IDs: by name.
    db::Result rules() {
        // The tests read these columns by position: 0 is the name, 1 Enabled, 2 RuleKind, 4
        // MinCost, 5 MaxDuration, 6 Prefixes, 7 AllowedNumbers. A column added in the middle
        // shifts those indexes and the joined rows the first test expects.
        return f.database.admin().exec(QStringLiteral(
            "SELECT RuleName, Enabled, RuleKind, OutboundOnly, MinCost, MaxDuration, Prefixes, "
            "AllowedNumbers, BusinessDays, BusinessFrom, BusinessTo, BurstKey, MaxCalls, "
            "MaxAmount, WindowMinutes FROM AlertRules ORDER BY RuleName"));
    }
    // Without audit rows this gives an empty string, so a comparison fails cleanly where last() on
    // an empty list would assert.
    QString lastAudit() {
        const QStringList rows = f.auditRows();
        return rows.isEmpty() ? QString() : rows.last();
    }
    static void kind(TReference_AddEdit& d, const char* kind) {
        auto* box = child<QComboBox>(d, QStringLiteral("cmbRuleKind"));
        // findText gives -1 for a kind the box does not offer, which leaves the box with nothing
        // selected.
        box->setCurrentIndex(box->findText(QString::fromLatin1(kind)));
    }
    static bool shown(TReference_AddEdit& d, const char* box) {
        // isVisibleTo asks whether the widget would show if the dialog did, so it reflects the
        // kind's choice of boxes and not the state of the window.
        return child<QWidget>(d, QString::fromLatin1(box))->isVisibleTo(&d);
    }

    ClientFixture f;
    // Declared after f: it is built on the connected fixture's context and destroyed before it.
    Harness h{f};
};

TEST_F(AlertRulesWindow, AddsRulesOfEachKindWithOnlyTheirParameters) {
    struct Case {
        const char* kind;
        // Object name of an edit box and the text to type into it. A box may also stand in hidden;
        // it is then skipped when typing.
        QList<std::pair<const char*, const char*>> boxes;
        QStringList hidden;
        // The stored row from RuleKind on: the typed columns as the server shows them.
        QString stored;
    };
    // Each stored string joins the 13 columns from RuleKind to WindowMinutes, so it has 12
    // separators, and an unset column leaves an empty place. In the Cost row 150.5 comes back as
    // 150.50; the Number lists come back in braces whether or not they were typed with them. The
    // Burst row holds Extension although the case types no burst key.
    const Case cases[] = {
        {"Cost",
         {{"edtMinCost", "150.5"}, {"edtMaxDuration", "99"}},
         {"edtMaxDuration", "edtPrefixes", "edtWindowMinutes", "edtBudgetPercent"},
         "Cost|t|150.50||||||||||"},
        {"Number",
         {{"edtPrefixes", "0900, 0860"}, {"edtAllowedNumbers", "{09001}"}},
         {"edtMinCost", "edtBusinessDays"},
         "Number|t|||{0900,0860}|{09001}|||||||"},
        {"AfterHours",
         {{"edtBusinessDays", "1,2,3,4,5"},
          {"edtBusinessFrom", "07:30"},
          {"edtBusinessTo", "17:00"}},
         {"edtPrefixes", "edtMaxCalls"},
         "AfterHours|t|||||{1,2,3,4,5}|07:30:00|17:00:00||||"},
        {"Burst",
         {{"edtMaxCalls", "20"}, {"edtWindowMinutes", "10"}},
         {"edtMinCost", "edtCallCenterUserBcc"},
         "Burst|t||||||||Extension|20||10"},
    };
    auto list = h.open(Alert_Rules_Description(), 9);
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("rule ") + QString::fromLatin1(c.kind);
        // Captures the loop's name and c by reference, which works because the click below runs
        // the script within the same turn of the loop.
        h.script = [&](TReference_AddEdit& d) {
            type(d, QStringLiteral("edtRuleName"), name);
            kind(d, c.kind);
            // Checked after the kind is chosen, since that choice decides which boxes show.
            for (const QString& hidden : c.hidden)
                EXPECT_FALSE(shown(d, hidden.toLatin1().constData()))
                    << c.kind << " " << hidden.toStdString();
            // Cost names edtMaxDuration here and in hidden: the box is not shown, so 99 is not
            // typed and MaxDuration stays empty in the stored row.
            for (const auto& [box, text] : c.boxes)
                if (shown(d, box)) type(d, QString::fromLatin1(box), QString::fromLatin1(text));
            pressOk(d);
        };
        h.click(*list, "mnuAdd");
        EXPECT_FALSE(h.stillOpen) << c.kind;
        const db::Result r = rules();
        // The assertion evaluates ++n once, so n is the number of rules added so far. It ends the
        // test on a refused insert, because the later counts would be off too.
        ASSERT_EQ(r.rows(), ++n) << c.kind << " "
                                 << f.dialogs.texts().join(QLatin1Char('/')).toStdString();
        // Rows are sorted by name, not by time of insert: rule AfterHours is added third but sorts
        // before rule Cost.
        int row = 0;
        while (row < r.rows() && r.text(row, 0) != name) ++row;
        ASSERT_LT(row, r.rows()) << c.kind;
        QStringList stored;
        // Starts at 2: the name has already been matched and Enabled is not part of the expected
        // string.
        for (int col = 2; col < r.columns(); ++col) stored << r.text(row, col);
        EXPECT_EQ(stored.join(QLatin1Char('|')).toStdString(), c.stored.toStdString()) << c.kind;
        EXPECT_EQ(lastAudit(), QStringLiteral("162|INSERT INTO AlertRules Info: %1, %2|frmAddEdit_"
                                              "AlertRules: Add_AlertRule_SQL_Insert(Rule "
                                              ":AlertRule_Record)")
                                   .arg(name, QString::fromLatin1(c.kind)));
    }
    EXPECT_EQ(list->model().rowCount(), n);

    // A blank parameter of the kind is refused before the server sees it.
    f.dialogs.clear();
    // The seconds box is left blank on purpose. The refusal keeps the dialog open, so reject
    // closes it before the hook returns.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtRuleName"), QStringLiteral("no seconds"));
        kind(d, "Duration");
        pressOk(d);
        d.reject();
    };
    h.click(*list, "mnuAdd");
    EXPECT_EQ(f.dialogs.texts(),
              QStringList{QStringLiteral("Seconds cant be blank, Please correct.")});
    EXPECT_EQ(rules().rows(), n);
}

TEST_F(AlertRulesWindow, EditsChangeTheKindAndDeleteIsAudited) {
    // Inserted before the list opens, so its first load has the row. Enabled is not given, and the
    // dialog is expected to show it checked.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO AlertRules (AlertRuleID, RuleName, RuleKind, MinCost) VALUES "
                       "(7, 'dear', 'Cost', 50.00)"));
    auto list = h.open(Alert_Rules_Description(), 9);
    ASSERT_EQ(list->model().rowCount(), 1);
    h.selectRow(*list, 0);
    h.script = [&](TReference_AddEdit& d) {
        // Compared as a number, so the count of decimals shown does not matter.
        EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("edtMinCost"))->text().toDouble(), 50.0);
        EXPECT_TRUE(child<QCheckBox>(d, QStringLiteral("chkEnabled"))->isChecked());
        kind(d, "Duration");
        EXPECT_FALSE(shown(d, "edtMinCost"));
        type(d, QStringLiteral("edtMaxDuration"), QStringLiteral("3600"));
        // The box was checked, so one click turns it off and the stored value becomes f.
        child<QCheckBox>(d, QStringLiteral("chkEnabled"))->click();
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen) << f.dialogs.texts().join(QLatin1Char('/')).toStdString();
    const db::Result r = rules();
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.text(0, 1), QStringLiteral("f"));
    EXPECT_EQ(r.text(0, 2), QStringLiteral("Duration"));
    // isNull tells a cleared column from one holding an empty text.
    EXPECT_TRUE(r.isNull(0, 4)) << "the cost limit went with the kind";
    EXPECT_EQ(r.text(0, 5), QStringLiteral("3600"));
    EXPECT_EQ(lastAudit(), QStringLiteral("164|UPDATE AlertRules SET dear Duration|frmAddEdit_"
                                          "AlertRules: Edit_AlertRule_SQL_Update(Rule "
                                          ":AlertRule_Record)"));

    // Selected anew because the list was reloaded after the edit.
    h.selectRow(*list, 0);
    // The answer must be in place before the click, as the question is asked while the click is
    // still running.
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    EXPECT_EQ(rules().rows(), 0);
    EXPECT_EQ(lastAudit(), QStringLiteral("160|Deleted Alert Rule Info: dear, Duration|"
                                          "frmAlertRules: cmdDeleteClick(Sender: TObject)"));
}

}  // namespace

namespace {

// Two desks edit the same rule: the second save meets the first's change,
// is refused with the rule's current values shown, and saves on a second OK.
// Every column counts, the lists and times among them.
TEST_F(AlertRulesWindow, TwoDesksEditingOneRuleGetTheConflictMessage) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (AlertRuleID, RuleName, RuleKind, Prefixes, AllowedNumbers) "
        "VALUES (7, 'premium', 'Number', '{0900,0860}', '{09001}')"));
    // The second desk is a session of its own with the same workstation options and level 9. Its
    // updates below have no WHERE clause and rely on the table holding this one rule.
    db::Session other;
    other.open(f.database.workstationOptions());
    f.database.holdLevel(other, 9);
    auto list = h.open(Alert_Rules_Description(), 9);
    // Opens the rule, types mine, lets the other desk run elsewhere and then presses OK, so the
    // other change falls between this dialog's load and its save. A null elsewhere means no
    // change. With twice, mine is typed again before the second OK, because the refusal has put
    // the current values into the boxes.
    const auto edit = [&](const char* elsewhere, const char* box, const char* mine, bool twice) {
        f.dialogs.clear();
        h.selectRow(*list, 0);
        h.script = [&](TReference_AddEdit& d) {
            type(d, QString::fromLatin1(box), QString::fromLatin1(mine));
            if (elsewhere) other.exec(QString::fromLatin1(elsewhere));
            pressOk(d);
            if (twice && d.isVisible()) {
                type(d, QString::fromLatin1(box), QString::fromLatin1(mine));
                pressOk(d);
            }
        };
        h.click(*list, "cmdEdit");
    };
    // Only the opening of the message; the text after it is not compared.
    const QString conflict = QStringLiteral(
        "This alert rule was changed on another workstation while you were editing it.");

    // Unchanged meanwhile (the lists read back exactly): saved at once.
    edit(nullptr, "edtPrefixes", "0900, 0861", false);
    EXPECT_FALSE(h.stillOpen);
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(rules().text(0, 6), QStringLiteral("{0900,0861}"));

    // In each case the two desks change different columns, so the row must end up with both. In
    // the second, Enabled goes to f elsewhere while the name becomes premium 2 here. The cases
    // share one row, so each starts from what the one before left.
    const struct {
        const char* elsewhere;
        const char* box;
        const char* mine;
        int column;
        const char* after;  // the column after the second OK
        const char* kept;   // the other desk's change, kept
        int keptColumn;
    } cases[] = {
        {"UPDATE AlertRules SET AllowedNumbers = '{09002}'", "edtPrefixes", "0800", 6, "{0800}",
         "{09002}", 7},
        {"UPDATE AlertRules SET Enabled = false", "edtRuleName", "premium 2", 0, "premium 2", "f",
         1},
        {"UPDATE AlertRules SET RuleName = 'theirs'", "edtAllowedNumbers", "09003", 7, "{09003}",
         "theirs", 0},
    };
    for (const auto& c : cases) {
        edit(c.elsewhere, c.box, c.mine, true);
        EXPECT_FALSE(h.stillOpen) << c.elsewhere;
        // One box means the first OK was refused and the second saved without another; edit clears
        // the earlier dialogs at its start.
        ASSERT_EQ(f.dialogs.shown().size(), 1) << c.elsewhere;
        EXPECT_TRUE(f.dialogs.shown()[0].text.startsWith(conflict))
            << f.dialogs.shown()[0].text.toStdString();
        // The last entry is the successful update, written after the refusal's own.
        EXPECT_TRUE(lastAudit().startsWith(QStringLiteral("164|"))) << lastAudit().toStdString();
        const db::Result r = rules();
        EXPECT_EQ(r.text(0, c.column), QString::fromLatin1(c.after)) << c.elsewhere;
        EXPECT_EQ(r.text(0, c.keptColumn), QString::fromLatin1(c.kept)) << c.elsewhere;
    }
    // One entry for each refused save in the three cases; the first, unopposed edit adds none.
    EXPECT_EQ(f.auditRows().filter(QStringLiteral("165|")).size(), 3);
}

}  // namespace
