// The carriers' bills windows at level 9: a bill imported through the
// import dialog (the file dialog's answer given by the test), the question
// about malformed lines answered both ways, the list showing what the server
// stored, the delete; the formats described through the add/edit dialog; and
// the buttons withheld below level 9.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include "remote_client/reference/Bill_Formats_Form.h"
#include "remote_client/reference/Bills_Form.h"
#include "remote_client/reference/Import_Bill.h"
#include "remote_client/reference/Reference_Windows.h"
#include "remote_client/report_windows/Report_BillCheck.h"
#include "remote_client/report_windows/Report_Windows.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;

namespace {

class BillWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The format's column names are those in header below, so files built on it can be read
        // with Carrier A. The import dialog's expectations count on just these two trunks and this
        // one format.
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO TrunkLines (TrunkLineID, TrunkNumber, TrunkName) VALUES "
            "('T1', 'T01', 'Main'), ('T2', 'T02', 'Second');"
            "INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, Duration_Column, "
            "Amount_Column) VALUES ('Carrier A', 'Start', 'Dialled', 'Seconds', 'Amount');"));
        f.connect();
        Register_Reference_Windows(f.context);
        // The import dialog is driven by `importing`, the formats' dialog by
        // the harness's script.
        const auto harness = f.context.Show_Modal;
        // Sorts dialogs by type. The bill check report is not shown: its bill number is noted and
        // it counts as cancelled. The import dialog goes to importing, and other dialogs go to the
        // harness's hook, copied beforehand because this assignment replaces it. The first two
        // bypass the harness, so h.opened and h.stillOpen say nothing about them.
        f.context.Show_Modal = [this, harness](QDialog& d) {
            if (auto* check = dynamic_cast<TfrmReport_BillCheck*>(&d)) {
                checkedBill = check->findChild<QSpinBox*>(QStringLiteral("spinBill"))->value();
                return int(QDialog::Rejected);
            }
            if (auto* import = dynamic_cast<TfrmImport_Bill*>(&d)) {
                d.show();
                if (importing) importing(*import);
                return d.result();
            }
            return harness(d);
        };
    }
    // A file that cannot be opened is recorded as a failure but does not stop the test. The data
    // is flushed when out goes out of scope, before the caller uses the path.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) ADD_FAILURE() << name.toStdString();
        out.write(content);
        return path;
    }
    // Fills the import dialog as a user would and presses Import.
    std::function<void(TfrmImport_Bill&)> importFile(const QString& path, const char* trunk) {
        return [path, trunk](TfrmImport_Bill& d) {
            // Replaces the file dialog, so Browse gets the path at once and no window waits for a
            // user.
            d.chooseFile = [path](QWidget*) { return path; };
            child<QPushButton>(d, QStringLiteral("btnBrowse"))->click();
            auto* trunks = child<QComboBox>(d, QStringLiteral("cmbTrunk"));
            // Both seeded trunks and no blank entry besides them.
            EXPECT_EQ(trunks->count(), 2);
            trunks->setCurrentText(QString::fromLatin1(trunk));
            // The format is not picked here: the only one is expected to be selected already.
            EXPECT_EQ(child<QComboBox>(d, QStringLiteral("cmbFormat"))->currentText(),
                      QStringLiteral("Carrier A"));
            child<QPushButton>(d, QStringLiteral("btnImport"))->click();
        };
    }
    QString lastAudit() {
        const QStringList rows = f.auditRows();
        return rows.isEmpty() ? QString() : rows.last();
    }

    ClientFixture f;
    // Must follow f, whose context it hooks; SetUp then wraps that hook.
    Harness h{f};
    QTemporaryDir dir;
    std::function<void(TfrmImport_Bill&)> importing;
    // Stays 0 until the bill check report opens.
    int checkedBill = 0;
    const QByteArray header = "Start,Dialled,Seconds,Amount\n";
};

TEST_F(BillWindows, ImportShowsTheBillAndDeleteRemovesIt) {
    auto list = h.open(Bills_Description(), 9);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Kalvo Remote:  Carriers' Bills"));
    // Bills come in by import only, so the list's usual add and edit buttons are hidden even at
    // level 9.
    EXPECT_FALSE(child<QPushButton>(*list, QStringLiteral("mnuAdd"))->isVisibleTo(list.get()));
    EXPECT_FALSE(child<QPushButton>(*list, QStringLiteral("cmdEdit"))->isVisibleTo(list.get()));

    // Two calls of 3.40 and 1.10 give the total of 4.50 expected below.
    importing = importFile(write("december.csv", header + "2026-12-01 09:15,0215550101,125,3.40\n"
                                                          "2026-12-01 09:20,0215550102,60,1.10\n"),
                           "T02");
    h.click(*list, "btnImport");
    ASSERT_EQ(list->model().rowCount(), 1) << f.dialogs.texts().join(u'/').toStdString();
    EXPECT_EQ(list->model().text(0, QStringLiteral("File_Name")), QStringLiteral("december.csv"));
    EXPECT_EQ(list->model().text(0, QStringLiteral("TrunkNumber")), QStringLiteral("T02"));
    EXPECT_EQ(list->model().text(0, QStringLiteral("Line_Count")), QStringLiteral("2"));
    EXPECT_EQ(list->model().text(0, QStringLiteral("Total_Amount")), QStringLiteral("4.50"));
    // The server assigns the number, so it is read from the list and put into the expected
    // messages.
    const QString id = list->model().text(0, QStringLiteral("Bill_ID"));
    EXPECT_EQ(
        f.dialogs.texts(),
        QStringList{QStringLiteral("Bill %1 is imported: 2 lines stored, 0 left out.").arg(id)});

    // The same file again: refused in a box, the dialog stays open.
    f.dialogs.clear();
    bool stillOpen = false;
    // next takes a copy of the current function before the assignment. Calling importing from
    // inside would call this lambda again without end.
    importing = [&, next = importing](TfrmImport_Bill& d) {
        next(d);
        // Needed because the harness does not see import dialogs; read before reject hides the
        // dialog.
        stillOpen = d.isVisible();
        d.reject();
    };
    h.click(*list, "btnImport");
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Error);
    // The text after the bill's number is left out of the comparison.
    EXPECT_TRUE(f.dialogs.texts()[0].startsWith(
        QStringLiteral("The file december.csv has already been imported (bill %1, ").arg(id)));
    EXPECT_EQ(list->model().rowCount(), 1);

    f.dialogs.answer(true);
    h.selectRow(*list, 0);
    h.click(*list, "cmdDelete");
    EXPECT_EQ(list->model().rowCount(), 0);
    // Counts through the admin session that the bill's lines went along with the bill, which the
    // list alone cannot show.
    EXPECT_EQ(f.database.admin().exec(QStringLiteral("SELECT count(*) FROM Bill_Lines")).text(0, 0),
              QStringLiteral("0"));
    EXPECT_EQ(lastAudit(), QStringLiteral("182|Deleted Bill Info: december.csv, %1|frmBills: "
                                          "cmdDeleteClick(Sender: TObject)")
                               .arg(id));
}

TEST_F(BillWindows, MalformedLinesAreShownAndTheUserChooses) {
    QByteArray file = header + "2026-12-01 09:15,0215550101,125,3.40\n";
    for (int i = 0; i < 7; ++i) file += "2026-12-01 09:15,0215550101,125,3;40\n";
    file += "2026-12-01 09:16,0215550103,12,0.40\n";
    const QString path = write("bad.csv", file);
    auto list = h.open(Bills_Description(), 9);

    // No: nothing stored, the refusal audited.
    f.dialogs.answer(false);
    importing = importFile(path, "T01");
    h.click(*list, "btnImport");
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_TRUE(f.dialogs.shown()[0].yesNo);
    // The 9 counts calls without the header, while the line numbers count the header too. Five of
    // the seven bad lines are listed and the other two summed up as 2 more.
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral(
                  "7 of the 9 lines of bad.csv cannot be read:\r\r"
                  "line 3: the amount \"3;40\" is not a number\rline 4: the amount \"3;40\" is "
                  "not a number\rline 5: the amount \"3;40\" is not a number\rline 6: the amount "
                  "\"3;40\" is not a number\rline 7: the amount \"3;40\" is not a number\rand 2 "
                  "more\r\rImport the other 2 lines and leave these out?\r\r(No: nothing of the "
                  "file is imported.)"));
    EXPECT_EQ(list->model().rowCount(), 0);
    // The refused import leaves an entry as well, with the file, trunk and format that were
    // chosen.
    EXPECT_TRUE(lastAudit().startsWith(QLatin1String(
        "181|Import Bill Failed: bad.csv, trunk T01, format Carrier A|frmImport_Bill")));

    // Yes: the other lines, the skipped ones counted.
    f.dialogs.clear();
    f.dialogs.answer(true);
    // Runs the same importing function on the same file. It is not turned away as already
    // imported, because the No stored nothing.
    h.click(*list, "btnImport");
    ASSERT_EQ(list->model().rowCount(), 1);
    EXPECT_EQ(list->model().text(0, QStringLiteral("Line_Count")), QStringLiteral("2"));
    EXPECT_EQ(list->model().text(0, QStringLiteral("Skipped_Lines")), QStringLiteral("7"));
    // Line_Number keeps the place in the file, so the gap left by the skipped lines remains.
    // Ordering by the number and not by its text puts 2 before 10.
    const db::Result lines = f.database.admin().exec(QStringLiteral(
        "SELECT string_agg(Line_Number::text, ',' ORDER BY Line_Number) FROM Bill_Lines"));
    EXPECT_EQ(lines.text(0, 0), QStringLiteral("2,10"));
}

TEST_F(BillWindows, BillCheckOpensTheReportOnTheChosenBill) {
    // The report windows are registered here only, as this is the one test whose button opens a
    // report.
    Register_Report_Windows(f.context);
    auto list = h.open(Bills_Description(), 9);
    for (const char* name : {"first.csv", "second.csv"}) {
        // The first letter of the name picks the day, 2026-12-01 for first.csv and 2026-12-02 for
        // second.csv. The files so differ in content as well as in name, and the second is not
        // refused as a repeat.
        importing = importFile(write(QString::fromLatin1(name),
                                     header + "2026-12-0" + QByteArray(name[0] == 'f' ? "1" : "2") +
                                         " 09:15,0215550101,125,3.40\n"),
                               "T01");
        h.click(*list, "btnImport");
    }
    ASSERT_EQ(list->model().rowCount(), 2);
    // The list shows the newest bill first; the older one is chosen.
    h.selectRow(*list, 1);
    const int older = list->model().text(1, QStringLiteral("Bill_ID")).toInt();
    h.click(*list, "btnBillCheck");
    // The number must arrive in two places: the report's own spin box, as seen by the hook, and
    // the context's report settings.
    EXPECT_EQ(checkedBill, older);
    EXPECT_EQ(f.context.Reports.Bill_ID, older);
}

TEST_F(BillWindows, BelowLevelNineNothingIsOffered) {
    // Samples of the levels below 9. Each turn opens new windows after the level is set.
    for (int level : {0, 1, 5}) {
        auto list = h.open(Bills_Description(), level);
        for (const char* button : {"btnImport", "btnFormats", "cmdDelete", "mnuAdd", "cmdEdit"})
            EXPECT_FALSE(
                child<QPushButton>(*list, QString::fromLatin1(button))->isVisibleTo(list.get()))
                << level << " " << button;
        // Built directly, because no button leads here at these levels. The dialog has its own
        // check: its Import button is there but disabled.
        TfrmImport_Bill import(f.context);
        EXPECT_FALSE(child<QPushButton>(import, QStringLiteral("btnImport"))->isEnabled()) << level;
        auto formats = h.open(Bill_Formats_Description(), level);
        EXPECT_FALSE(
            child<QPushButton>(*formats, QStringLiteral("mnuAdd"))->isVisibleTo(formats.get()));
    }
}

TEST_F(BillWindows, FormatsAreDescribedOnceByName) {
    auto list = h.open(Bill_Formats_Description(), 9);
    ASSERT_EQ(list->model().rowCount(), 1);
    // Chooses by the text the user sees, which can differ from what is stored: semicolon is kept
    // as ; and comma as a comma sign.
    const auto pick = [](TReference_AddEdit& d, const char* box, const char* text) {
        auto* b = child<QComboBox>(d, QString::fromLatin1(box));
        b->setCurrentIndex(b->findText(QString::fromLatin1(text)));
    };
    // The trunk column and both tolerances are left alone, so the stored row shows them as the
    // dialog or server fills them: no trunk column, 5 and 2.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtFormatName"), QStringLiteral("Carrier B"));
        pick(d, "cmbDelimiter", "semicolon");
        type(d, QStringLiteral("edtTimeColumn"), QStringLiteral("Zeit"));
        type(d, QStringLiteral("edtDateColumn"), QStringLiteral("Datum"));
        type(d, QStringLiteral("edtNumberColumn"), QStringLiteral("Nummer"));
        type(d, QStringLiteral("edtDurationColumn"), QStringLiteral("Dauer"));
        type(d, QStringLiteral("edtAmountColumn"), QStringLiteral("Betrag"));
        pick(d, "cmbDateStyle", "DMY");
        pick(d, "cmbDurationStyle", "hms");
        pick(d, "cmbDecimalMark", "comma");
        type(d, QStringLiteral("edtTimeZone"), QStringLiteral("Europe/Berlin"));
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    EXPECT_FALSE(h.stillOpen) << f.dialogs.texts().join(u'/').toStdString();
    // Reads the one format besides Carrier A as a single string. The coalesce calls are needed
    // because joining a NULL with || would make the whole string NULL. Called again after the
    // edit, it finds the row under its new name.
    const auto stored = [&] {
        return f.database.admin()
            .exec(QStringLiteral(
                "SELECT Format_Name || '|' || Delimiter || '|' || Time_Column || '|' || "
                "coalesce(Date_Column, '-') || '|' || coalesce(Trunk_Column, '-') || '|' || "
                "Date_Style || '|' || Duration_Style || '|' || Decimal_Mark || '|' || Time_Zone "
                "|| '|' || Time_Tolerance || '|' || Duration_Tolerance FROM Bill_Formats WHERE "
                "Format_Name <> 'Carrier A'"))
            .text(0, 0);
    };
    EXPECT_EQ(stored(), QStringLiteral("Carrier B|;|Zeit|Datum|-|DMY|hms|,|Europe/Berlin|5|2"));
    EXPECT_EQ(lastAudit(), QStringLiteral("184|INSERT INTO Bill_Formats Info: Carrier B|frmAddEdit_"
                                          "BillFormats: Add_BillFormat_SQL_Insert(Format "
                                          ":BillFormat_Record)"));
    ASSERT_EQ(list->model().rowCount(), 2);

    // The same name in another case is one name.
    f.dialogs.clear();
    // Fills the name and the four columns, so that the name is the only ground for refusal. The
    // dialog stays open after it and reject closes it.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtFormatName"), QStringLiteral("carrier b"));
        type(d, QStringLiteral("edtTimeColumn"), QStringLiteral("T"));
        type(d, QStringLiteral("edtNumberColumn"), QStringLiteral("N"));
        type(d, QStringLiteral("edtDurationColumn"), QStringLiteral("D"));
        type(d, QStringLiteral("edtAmountColumn"), QStringLiteral("A"));
        pressOk(d);
        d.reject();
    };
    h.click(*list, "mnuAdd");
    EXPECT_EQ(f.dialogs.texts(), QStringList{QStringLiteral(
                                     "Format Name: carrier b\r\rHas already been used \r\rPlease "
                                     "add unique format name.")});

    // Renamed and changed: the dialog starts from the row, choices included.
    h.selectRow(*list, h.rowOf(*list, QStringLiteral("Name"), QStringLiteral("Carrier B")));
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_EQ(child<QComboBox>(d, QStringLiteral("cmbDelimiter"))->currentText(),
                  QStringLiteral("semicolon"));
        EXPECT_EQ(child<QComboBox>(d, QStringLiteral("cmbDecimalMark"))->currentText(),
                  QStringLiteral("comma"));
        type(d, QStringLiteral("edtFormatName"), QStringLiteral("Carrier Berlin"));
        // Typing an empty text clears the box; the column is then stored as NULL and reads back as
        // a dash.
        type(d, QStringLiteral("edtDateColumn"), QString());
        // Changes the time tolerance from 5 to 30, while the duration tolerance must keep its 2.
        type(d, QStringLiteral("edtTimeTolerance"), QStringLiteral("30"));
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen) << f.dialogs.texts().join(u'/').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("Carrier Berlin|;|Zeit|-|-|DMY|hms|,|Europe/Berlin|30|2"));
    EXPECT_TRUE(
        lastAudit().startsWith(QLatin1String("186|UPDATE Bill_Formats SET Carrier Berlin|")));

    // A format a bill uses stays: the server refuses, the box says why.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash) VALUES "
                       "('Carrier Berlin', 'T01', 'x.csv', repeat('a', 64))"));
    // Cleared so that the positions checked below count from this delete.
    f.dialogs.clear();
    f.dialogs.answer(true);
    h.selectRow(*list, h.rowOf(*list, QStringLiteral("Name"), QStringLiteral("Carrier Berlin")));
    h.click(*list, "cmdDelete");
    // Carrier A and Carrier Berlin are both still listed.
    EXPECT_EQ(list->model().rowCount(), 2);
    // The first text is the question answered with Yes, the second the failure reported after the
    // server's refusal.
    ASSERT_EQ(f.dialogs.texts().size(), 2);
    EXPECT_TRUE(f.dialogs.texts()[1].startsWith(
        QLatin1String("Failed to delete the bill format information.")));
    EXPECT_TRUE(
        lastAudit().startsWith(QLatin1String("189|Bill Format Information Delete Failed|")));
}

}  // namespace
