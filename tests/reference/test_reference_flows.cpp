// The shared list window and add/edit dialog, run over every editable
// reference description: add, cancel, duplicates, blanks, edit, delete, the
// level table, failed saves and the two-workstation race.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <thread>

#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;
using Kind = testing_support::ScriptedDialogs::Kind;

namespace {

struct Kind_Case {
    const char* name;
    const Reference_Description& (*description)();
    QString seed;  // two rows, "Alpha" (key K1, number 00001) and "Beta" (K2, 00002)
    QString table, keyColumn, nameColumn;
    QString nameBox, numberBox;
    QString blankWarning;       // when the number box is emptied
    QString duplicateWarning;   // %1: the typed name
    QString insertedAudit;      // for the name and number typed below, trimmed
    QString insertFailedAudit;  // for the name "Refused", number 7
    QString insertFailure;      // exception type
    QString updatedAudit;       // Alpha renamed to ALPHA
    QString deletedAudit;       // Beta deleted
    QString deleteFailedAudit;
    QList<int> addAt, rowClickAt;
    int numberLimit = 0;
};

const QString Typed_Name = QStringLiteral("  O'Brien \\ \"q\" 100%_ Zo\u00eb  ");
const QString Stored_Name = QStringLiteral("O'Brien \\ \"q\" 100%_ Zo\u00eb");

std::vector<Kind_Case> cases() {
    return {
        {"Divisions",
         &Division_Description,
         "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES "
         "('K1', '00001', 'Alpha'), ('K2', '00002', 'Beta')",
         "Divisions",
         "DivisionsID",
         "DivisionName",
         "edtDivName",
         "edtDivNumber",
         "Division Number cant be blank, Please correct.",
         "Division Name: %1\r\rHas already been used \r\rPlease add unique division description.",
         "117|INSERT INTO Divisions Info: " + Stored_Name +
             ", 12|frmAddEdit_Divisions: Add_Division_SQL_Insert(Division :Division_Record)",
         "118|INSERT INTO Divisions Info: Refused 7|frmAddEdit_Divisions: "
         "Add_Division_SQL_Insert(Division :Division_Record)",
         "SQL \"INSERT DIVISIONS\" Failed: Add_Division_SQL_Insert",
         "119|UPDATE Divisions SET ALPHA 00001|frmAddEdit_Divisions: "
         "Edit_Division_SQL_Update(Division :Division_Record)",
         "115|Deleted Division Info: Beta, 00002|frmDivision: cmdDeleteClick(Sender: TObject)",
         "116|Division Information Delete Failed|frmDivision: cmdDeleteClick(Sender: TObject)",
         {1, 5, 9},
         {9},
         5},
        {"Departments",
         &Departments_Description,
         "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name) VALUES "
         "('K1', '00001', 'Alpha'), ('K2', '00002', 'Beta')",
         "Departments",
         "DepartmentID",
         "Department_Name",
         "edtDepName",
         "edtDepNumber",
         "Department Number cant be blank, Please correct.",
         "Department Name: %1\r\rHas already been used \r\rPlease add unique department "
         "description.",
         "112|INSERT INTO Departments Info: " + Stored_Name +
             " 12|frmAddEdit_Departments: Add_Department_SQL_Insert(Dep :Department_Record)",
         "113|INSERT INTO Department Info: Refused 7|frmAddEdit_Departments: "
         "Add_Department_SQL_Insert(Dep :Department_Record)",
         "SQL \"INSERT DEPARTMENTS\" Failed: Add_Department_SQL_Insert",
         "114|UPDATE Department SET ALPHA 00001|frmAddEdit_Departments: "
         "Edit_Department_SQL_Update(Dep :Department_Record)",
         "109|Deleted Department Info: Beta, 00002|frmDepartments: cmdDeleteClick(Sender: "
         "TObject)",
         "110|Department Information Delete Failed|frmDepartments: cmdDeleteClick(Sender: "
         "TObject)",
         {1, 5, 9},
         {9},
         5},
    };
}

class ReferenceFlow : public ::testing::TestWithParam<Kind_Case> {
protected:
    void SetUp() override {
        f.connect();
        f.database.admin().exec(GetParam().seed);
    }
    const Reference_Description& description() { return GetParam().description(); }
    int count(const QString& where = QStringLiteral("true")) {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(GetParam().table, where))
            .toInt(0, 0);
    }
    QString lastAudit() { return f.auditRows().value(f.auditRows().size() - 1); }
    // Opens Add, types number and name, presses OK.
    void add(TReference_List& list, const QString& number, const QString& name) {
        h.script = [&](TReference_AddEdit& d) {
            type(d, GetParam().numberBox, number);
            type(d, GetParam().nameBox, name);
            pressOk(d, description().dialog->okButton.toLatin1());
        };
        h.click(list, "mnuAdd");
    }

    ClientFixture f;
    Harness h{f};
};

TEST_P(ReferenceFlow, AddCancelDuplicateBlankEditDelete) {
    const Kind_Case& k = GetParam();
    const QByteArray ok = description().dialog->okButton.toLatin1();
    auto list = h.open(description(), 9);
    EXPECT_EQ(list->windowTitle(), description().caption);
    ASSERT_EQ(list->model().rowCount(), 2);

    // Cancel writes nothing, and still reloads the list.
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_EQ(d.windowTitle(), description().dialog->addCaption);
        EXPECT_FALSE(okVisible(d, ok)) << "OK hidden until the first change";
        type(d, k.nameBox, QStringLiteral("x"));
        EXPECT_TRUE(okVisible(d, ok));
        child<QPushButton>(d, QStringLiteral("cmdClose"))->click();
    };
    f.database.admin().exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('K3', 'Meanwhile')")
                                .arg(k.table, k.keyColumn, k.nameColumn));
    h.click(*list, "mnuAdd");
    EXPECT_FALSE(h.stillOpen);
    EXPECT_EQ(list->model().rowCount(), 3) << "reloaded after cancel";
    EXPECT_TRUE(f.auditRows().isEmpty());
    f.database.admin().exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = 'K3'").arg(k.table, k.keyColumn));

    // The number box keeps its length limit.
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.numberBox, QStringLiteral("1234567"));
        EXPECT_EQ(child<QLineEdit>(d, k.numberBox)->text().size(), k.numberLimit);
    };
    h.click(*list, "mnuAdd");

    // Add: texts are trimmed and stored as typed, quotes, wildcards and all.
    add(*list, QStringLiteral(" 12 "), Typed_Name);
    EXPECT_FALSE(h.stillOpen);
    EXPECT_EQ(count(k.nameColumn + QStringLiteral(" = $$") + Stored_Name + QStringLiteral("$$")),
              1);
    EXPECT_EQ(lastAudit(), k.insertedAudit);
    EXPECT_EQ(list->model().rowCount(), 3);

    // Duplicates: whole names, letter case ignored; "%" and "_" are plain letters.
    for (const QString& name : {QStringLiteral("beta"), QStringLiteral(" BETA ")}) {
        f.dialogs.clear();
        add(*list, QStringLiteral("3"), name);
        EXPECT_TRUE(h.stillOpen) << name.toStdString();
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Warning);
        EXPECT_EQ(f.dialogs.shown()[0].text, k.duplicateWarning.arg(name.trimmed()));
    }
    f.dialogs.clear();
    add(*list, QStringLiteral("3"), QStringLiteral("Bet_"));
    EXPECT_FALSE(h.stillOpen) << "a wildcard is no wildcard";
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    EXPECT_EQ(count(), 4);

    // Blank number.
    add(*list, QStringLiteral("   "), QStringLiteral("Gamma"));
    EXPECT_TRUE(h.stillOpen);
    EXPECT_EQ(f.dialogs.texts().value(0), k.blankWarning);
    f.dialogs.clear();

    // Edit: own name in other letter case is allowed, another row's name is not.
    list->grid()->setCurrentIndex(
        list->model().index(h.rowOf(*list, k.nameColumn, QStringLiteral("Alpha")), 0));
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_EQ(d.windowTitle(), description().dialog->editCaption);
        EXPECT_EQ(child<QLineEdit>(d, k.nameBox)->text(), QStringLiteral("Alpha"));
        EXPECT_FALSE(okVisible(d, ok)) << "filling the boxes is no change";
        EXPECT_TRUE(f.context.Edit_Mode);
        type(d, k.nameBox, QStringLiteral("beta"));
        pressOk(d, ok);
        EXPECT_TRUE(d.isVisible());
        type(d, k.nameBox, QStringLiteral("ALPHA"));
        pressOk(d, ok);
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen);
    EXPECT_FALSE(f.context.Edit_Mode);
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.duplicateWarning.arg(QStringLiteral("beta"))});
    EXPECT_EQ(count(k.nameColumn + QStringLiteral(" = 'ALPHA'")), 1);
    EXPECT_EQ(lastAudit(), k.updatedAudit);

    // Delete, after a Yes.
    f.dialogs.clear();
    list->grid()->setCurrentIndex(
        list->model().index(h.rowOf(*list, k.nameColumn, QStringLiteral("Beta")), 0));
    h.click(*list, "cmdDelete");  // answered No
    EXPECT_EQ(count(k.keyColumn + QStringLiteral(" = 'K2'")), 1);
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    EXPECT_EQ(count(k.keyColumn + QStringLiteral(" = 'K2'")), 0);
    EXPECT_EQ(lastAudit(), k.deletedAudit);
    EXPECT_EQ(h.rowOf(*list, k.nameColumn, QStringLiteral("Beta")), -1) << "list reloaded";
    EXPECT_TRUE(f.dialogs.shown()[0].text.startsWith(
        QStringLiteral("Delete ") + description().noun +
        QStringLiteral(" Information ? \r\rName: Beta\rNumber: 00002")));

    // A row another workstation deleted first.
    f.dialogs.clear();
    list->grid()->setCurrentIndex(
        list->model().index(h.rowOf(*list, k.nameColumn, QStringLiteral("ALPHA")), 0));
    f.database.admin().exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = 'K1'").arg(k.table, k.keyColumn));
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    EXPECT_EQ(f.dialogs.shown().last().kind, Kind::Warning);
    EXPECT_TRUE(
        f.dialogs.shown().last().text.startsWith(QStringLiteral("Failed to delete the required ")));
    EXPECT_EQ(lastAudit(), k.deleteFailedAudit);
}

TEST_P(ReferenceFlow, EditOfARowDeletedMeanwhileIsNoSuccess) {
    const Kind_Case& k = GetParam();
    auto list = h.open(description(), 9);
    list->grid()->setCurrentIndex(list->model().index(0, 0));
    f.database.admin().exec(QStringLiteral("DELETE FROM %1").arg(k.table));
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.nameBox, QStringLiteral("Renamed"));
        pressOk(d, description().dialog->okButton.toLatin1());
    };
    h.click(*list, "cmdEdit");
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_EQ(count(), 0);
    const QString audit = lastAudit();
    EXPECT_TRUE(audit.contains(QStringLiteral("Failed: Renamed"))) << audit.toStdString();
}

TEST_P(ReferenceFlow, FailedInsertIsReportedAndKeepsTheDialog) {
    const Kind_Case& k = GetParam();
    f.database.admin().exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refused CHECK (%2 <> "
                                           "'Refused')")
                                .arg(k.table, k.nameColumn));
    auto list = h.open(description(), 9);
    QString kept;
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.numberBox, QStringLiteral("7"));
        type(d, k.nameBox, QStringLiteral("Refused"));
        pressOk(d, description().dialog->okButton.toLatin1());
        kept = child<QLineEdit>(d, k.nameBox)->text();
    };
    h.click(*list, "mnuAdd");
    EXPECT_TRUE(h.stillOpen);
    EXPECT_EQ(kept, QStringLiteral("Refused"));
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("refused")))
        << "the server's reason";
    EXPECT_EQ(lastAudit(), k.insertFailedAudit);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), description().dialog->windowName);
    EXPECT_EQ(e.text(0, 1), k.insertFailure);
    EXPECT_EQ(count(), 2);
}

TEST_P(ReferenceFlow, ConcurrentAddOfTheSameNameEndsInOneRow) {
    const Kind_Case& k = GetParam();
    auto list = h.open(description(), 9);
    // The other workstation's row is not yet committed when this one checks.
    db::Session& other = f.database.admin();
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('K9', 'Gamma')")
                   .arg(k.table, k.keyColumn, k.nameColumn));
    std::thread committer([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        other.exec(QStringLiteral("COMMIT"));
    });
    add(*list, QStringLiteral("5"), QStringLiteral("GAMMA"));
    committer.join();
    EXPECT_TRUE(h.stillOpen);
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.duplicateWarning.arg(QStringLiteral("GAMMA"))});
    EXPECT_EQ(count(QStringLiteral("lower(%1) = 'gamma'").arg(k.nameColumn)), 1);
}

TEST_P(ReferenceFlow, LevelTable) {
    const Kind_Case& k = GetParam();
    for (int level : {1, 5, 9}) {
        SCOPED_TRACE(level);
        auto list = h.open(description(), level);
        auto* add = child<QPushButton>(*list, QStringLiteral("mnuAdd"));
        auto* edit = child<QPushButton>(*list, QStringLiteral("cmdEdit"));
        auto* del = child<QPushButton>(*list, QStringLiteral("cmdDelete"));
        EXPECT_EQ(!add->isHidden(), k.addAt.contains(level));
        EXPECT_TRUE(edit->isHidden());
        h.selectRow(*list, 0);
        const bool rows = k.rowClickAt.contains(level);
        EXPECT_EQ(!edit->isHidden(), rows);
        EXPECT_EQ(!del->isHidden(), rows);
        h.opened = 0;
        h.script = nullptr;
        list->CellDblClick(list->model().index(0, 1));
        waitLoaded(*list);
        EXPECT_EQ(h.opened, rows ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceFlow, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
