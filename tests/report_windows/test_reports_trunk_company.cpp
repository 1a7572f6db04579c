// The trunk-line and company-wide reports against the real server: hour and
// call-type texts of the busy-hour report, the trunk filter and its list,
// the busy share, the company Top lists with their ties, outbound counts,
// masked PIN numbers and per-type templates, and the call directory's list
// by category combined with the number search.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "platform/report/preview_services.h"
#include "platform/report/report_document.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// The range is 20 whole days: a call that starts at 23:59:59 on the 20th still counts, one at
// 00:00:00 on the 21st does not. The percentages of the usage test rest on this length, so
// changing either end changes the expected numbers there.
const QString From = QStringLiteral("2026-12-01 00:00");
const QString To = QStringLiteral("2026-12-20 23:59");

// A test stores its calls with call(), builds a window on f.context, and lets run() press the
// window's own button. It then reads the result in two forms: the query's rows through rows() or
// column(), and the printed text through pages(). The count in previews tells whether a run got as
// far as showing its report.
class TrunkCompanyTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        // Shows up in the printed totals, such as "R3.76" in the usage test.
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // Stands in for the modal loop: it counts the dialog and returns at once, so a run never
        // waits for a user to close the preview.
        f.context.Show_Modal = [this](QDialog& d) {
            ++previews;
            if (!keepPdfs.isEmpty()) {
                // The path has to be set before exportPdf runs, because Pdf_Services answers the
                // file question with it. The running count keeps several runs of one test apart,
                // as in "BusyHourTextsGroupsAndOrder-1.pdf".
                pdfs.path = QDir(keepPdfs).filePath(
                    QStringLiteral("%1-%2.pdf")
                        .arg(QString::fromLatin1(
                            testing::UnitTest::GetInstance()->current_test_info()->name()))
                        .arg(previews));
                // Called by name through the meta-object, since the hook sees no more than a
                // QDialog.
                QMetaObject::invokeMethod(&d, "exportPdf");
            }
            return 0;
        };
        f.installReports();
    }
    QString templatePath(const QString& file) const {
        return f.folder.filePath(QStringLiteral("reports/") + file);
    }
    // One call; "Column=value;..." in `more` for the columns beyond the usual.
    void call(const QString& when, const QString& type, const QString& extension, int duration,
              const QString& cost, const QString& more = {}) {
        // The extension also gives the name, so 7001 becomes "Name 7001". The cost travels as text
        // and is cast to numeric, which keeps the cents exact; the VAT column is 15 % on top,
        // rounded per call: 2.50 gives 2.875 and is stored as 2.88.
        f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, ExtensionName, Duration, "
                                    "CallCost, CallCost_VAT"),
                     QStringLiteral("$1::timestamp, $2, $3, 'Name ' || $3, $4, $5::numeric, "
                                    "round($5::numeric * 1.15, 2)"),
                     {when, type, extension, duration, cost}, more);
    }
    void run(TReport_Window& window) {
        current = &window;
        // The window is handed a pointer; pdfs is a fixture member and so outlives the windows,
        // which are locals of the test bodies.
        if (!keepPdfs.isEmpty()) window.setPreviewServices(&pdfs);
        // Has to come before the click, as rows() and column() read what the window kept of that
        // run.
        window.setKeepRows(true);
        window.dateRange()->setRange({From, To});
        window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    }
    // The last run's rows, a row a line, the columns joined by "|".
    static QStringList rows(const TReport_Window& window) {
        QStringList out;
        const db::Result& r = window.lastRows();
        for (int i = 0; i < r.rows(); ++i) {
            QStringList cells;
            for (int c = 0; c < r.columns(); ++c) cells << r.text(i, c);
            out << cells.join(u'|');
        }
        return out;
    }
    static QStringList column(const TReport_Window& window, const QString& name) {
        QStringList out;
        const db::Result& r = window.lastRows();
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, name);
        return out;
    }
    // Without a document the text is empty, so a check that something is absent would pass by
    // itself. Such checks need one beside them for a text that must be there.
    static QString pages(const TReport_Window& window) {
        return window.lastDocument() ? window.lastDocument()->dump() : QString();
    }
    static QStringList lines(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Ticks each line with this beginning and leaves the other lines as they are, so ticks add up
    // over several calls. A beginning that fits no line changes nothing and reports nothing.
    static void tick(QListWidget* list, const QString& startsWith) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(startsWith))
                list->item(i)->setCheckState(Qt::Checked);
    }
    // KALVO_REPORT_PDF_DIR=<folder> keeps every run's PDF there to look at.
    struct Pdf_Services final : report::PreviewServices {
        QString path;
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
            return path;
        }
        bool choosePrinter(QWidget*, QPrinter&, int) override { return false; }
        bool openFile(const QString&) override { return true; }
        void showError(QWidget*, const QString&) override {}
        void showInformation(QWidget*, const QString&) override {}
    };
    ClientFixture f;
    RecordingServices services;
    int previews = 0;
    // Empty when the variable is not set, and then no PDF is written.
    const QString keepPdfs = qEnvironmentVariable("KALVO_REPORT_PDF_DIR");
    Pdf_Services pdfs;
    TReport_Window* current = nullptr;
};

TEST_F(TrunkCompanyTest, BusyHourTextsGroupsAndOrder) {
    call("2026-12-01 00:10:00", "I", "7001", 5, "0");
    call("2026-12-01 12:30:00", "O", "7001", 5, "1");
    // Still hour 12, and from another extension: together with the 12:30 call it makes the one
    // group "12|O|2", so the extension does not split a group.
    call("2026-12-01 12:59:59", "O", "7002", 5, "1");
    call("2026-12-01 12:40:00", "IT", "7001", 5, "0");
    call("2026-12-01 13:05:00", "OT", "7001", 5, "1");
    call("2026-12-01 13:06:00", "U", "7001", 0, "0");
    call("2026-12-01 23:59:59", "X", "7001", 0, "0");
    call("2026-12-03 09:00:00", "O", "7001", 5, "1");
    call("2026-12-21 00:00:00", "O", "7001", 5, "1");  // outside the range
    TfrmReport_BusyHour window(f.context);
    run(window);
    ASSERT_EQ(previews, 1);
    // Within a day by hour, then call type; the 2nd has no calls and no group.
    EXPECT_EQ(rows(window),
              (QStringList{"2026-12-01|0|I|1", "2026-12-01|12|IT|1", "2026-12-01|12|O|2",
                           "2026-12-01|13|OT|1", "2026-12-01|13|U|1", "2026-12-01|23|X|1",
                           "2026-12-03|9|O|1"}));
    const QString text = pages(window);
    struct Case {
        const char* hour;
        const char* type;
    };
    // The hour stays on the 24-hour clock with a suffix added: 12 still reads "am", and "pm"
    // begins at 13.
    const Case cases[] = {{"0 am", "Incoming"},    {"12 am", "Incoming Transfer"},
                          {"12 am", "Outgoing"},   {"13 pm", "Outgoing Transfer"},
                          {"13 pm", "Unanswered"}, {"9 am", "Outgoing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // The quotes of the dump are part of the search. Without them "9 am" would also be found
        // in "19 am", and "Outgoing" in "Outgoing Transfer".
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.hour))));
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.type))));
    }
    // The call of type X has an hour text to check but stands outside the table, which pairs each
    // hour with a type text.
    EXPECT_TRUE(text.contains(QStringLiteral("\"23 pm\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tue, 01 December 2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Thu, 03 December 2026")));
    EXPECT_FALSE(text.contains(QStringLiteral("02 December 2026")));
    EXPECT_EQ(f.auditRows(),
              QStringList{QStringLiteral("810|Report: Trunk Busy Hour Report Generated OK. "
                                         "|frmReport_TrunkDetail.ReportRun(...)")});
}

TEST_F(TrunkCompanyTest, TrunkListAndFilterWithNoLineTickedCoversAll) {
    f.database.admin().exec(
        QStringLiteral("INSERT INTO TrunkLines (TrunkLineID, TrunkNumber, TrunkName) VALUES "
                       "('a', '0002', ''), ('b', '0001', 'Telkom'), ('c', '0003 ', NULL)"));
    // Four different hours, so the busy-hour report has one group per call and both windows can
    // expect the same four rows.
    call("2026-12-01 08:00:00", "O", "7001", 10, "1", "TrunkNumber=0001;TrunkName=Telkom");
    call("2026-12-01 09:00:00", "O", "7001", 10, "1", "TrunkNumber=0002");
    call("2026-12-01 10:00:00", "O", "7001", 10, "1", "TrunkNumber=0003 ");
    call("2026-12-01 11:00:00", "O", "7001", 10, "1", "TrunkNumber=0003");

    TfrmReport_TrunkDetail detail(f.context);
    TfrmReport_BusyHour busy(f.context);
    // The casts give both pointers one type, which the braced list needs.
    for (TReport_Window* window :
         {static_cast<TReport_Window*>(&detail), static_cast<TReport_Window*>(&busy)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        Report_Check_List* list = window == &detail ? detail.trunkLines() : busy.trunkLines();
        list->filterBox()->setChecked(true);
        // setChecked() sends no clicked signal, so the handler is called directly; the list is
        // read right after it.
        list->chkBoxFilterClick();
        EXPECT_EQ(lines(list->list()),
                  (QStringList{"0001 - Telkom", "0002 - ????", "0003  - ????"}));
        run(*window);
        EXPECT_EQ(window->lastRows().rows(), 4) << "ticked box, no line ticked: every line";
        // Fits the line of the number with the trailing blank. The 11:00 call has 0003 without the
        // blank and must drop out, leaving the 10:00 call.
        tick(list->list(), QStringLiteral("0003 "));
        run(*window);
        // One report lists calls and the other groups them by hour, so the same surviving call is
        // recognised by its time in one and by hour 10 in the other.
        const QString hour =
            window == &detail ? QStringLiteral("CallDateTime") : QStringLiteral("Callhour");
        const QString only =
            window == &detail ? QStringLiteral("2026-12-01 10:00:00") : QStringLiteral("10");
        EXPECT_EQ(column(*window, hour), QStringList{only})
            << "the kept number is compared whole, blanks and all";
    }
    const QString text = pages(detail);
    EXPECT_TRUE(text.contains(QStringLiteral("Trunk Line:")));
    // Two windows with two runs each.
    EXPECT_EQ(previews, 4);
}

TEST_F(TrunkCompanyTest, UsagePercentBusyOverTheRange) {
    // 20 days are 1,728,000 s: 17,280 s is 1 %, 8,640 s is 0.5 %, 1 s 0.00 %.
    call("2026-12-01 00:00:00", "O", "7001", 17000, "2.50", "TrunkNumber=0001;TrunkName=Telkom");
    // Starts in the last second of the range and runs past its end, yet all its 280 s count: 17000
    // + 280 = 17280, exactly 1 %.
    call("2026-12-20 23:59:59", "I", "7001", 280, "0.00", "TrunkNumber=0001;TrunkName=Telkom");
    call("2026-12-05 10:00:00", "O", "7001", 8640, "1.25", "TrunkNumber=0002;TrunkName=Neotel");
    call("2026-12-05 11:00:00", "O", "7001", 1, "0.01", "TrunkNumber=0003;TrunkName=Spare");
    call("2026-12-21 00:00:00", "O", "7001", 9999, "9.00", "TrunkNumber=0001;TrunkName=Telkom");
    TfrmReport_TrunkUsage window(f.context);
    run(window);
    ASSERT_EQ(previews, 1);
    // The columns are number, name, calls, seconds, cost, cost with VAT and percent busy. For 0002
    // that is 8640 / 1728000 = 0.50 %, and 1.25 * 1.15 = 1.4375, kept as 1.44.
    EXPECT_EQ(rows(window),
              (QStringList{"0001|Telkom|2|17280|2.50|2.88|1.00",
                           "0002|Neotel|1|8640|1.25|1.44|0.50", "0003|Spare|1|1|0.01|0.01|0.00"}));
    const QString text = pages(window);
    EXPECT_TRUE(text.contains(QStringLiteral("\"0.50\""))) << text.toStdString();
    // The total of the costs before VAT: 2.50 + 1.25 + 0.01.
    EXPECT_TRUE(text.contains(QStringLiteral("\"R3.76\"")));
    EXPECT_EQ(f.auditRows(),
              QStringList{QStringLiteral("812|Report: Trunk Usage Report Generated OK. "
                                         "|frmReport_TrunkUsage.ReportRun(...)")});
}

TEST_F(TrunkCompanyTest, CompanyTopTypesTiesAndOutboundOnly) {
    // Equal durations and costs: by time, then extension.
    call("2026-12-02 08:00:00", "O", "7003", 100, "5.00", "NumberOut=111;PinCode=1234;PinName=Jo");
    call("2026-12-01 08:00:00", "O", "7002", 100, "5.00", "NumberOut=222;PinCode=5678;PinName=Al");
    // Has no PIN, as the next call has none, so these two form the empty PIN group: 2 calls and
    // 150 s.
    call("2026-12-01 08:00:00", "OT", "7001", 100, "5.00", "NumberOut=222");
    call("2026-12-03 08:00:00", "O", "7001", 50, "9.00", "NumberOut=333");
    // Incoming calls count for no number, extension or PIN.
    for (int i = 0; i < 4; ++i)
        call(QStringLiteral("2026-12-04 0%1:00:00").arg(i), "I", "7009", 10, "0",
             "NumberOut=999;PinCode=9999");
    f.holdLevel(9);  // the rows' PIN numbers in clear
    TfrmReport_TopReport window(f.context);
    window.show();
    EXPECT_EQ(window.rangeBox()->value(), 50);
    run(window);  // no type chosen: the longest calls
    EXPECT_EQ(column(window, QStringLiteral("Extension")).mid(0, 3),
              (QStringList{"7001", "7002", "7003"}));
    EXPECT_EQ(window.lastRows().rows(), 8);

    struct Case {
        int type;
        int n;
        QStringList rows;
    };
    // With n = 2, type 1 cuts through a three-way tie at 100 s: both calls of 1 December stay,
    // 7001 before 7002, and the one of 2 December drops out. Type 2 puts the 9.00 call first
    // although it is the shortest outbound one. In type 3 the numbers 111 and 333 tie at one call,
    // and the higher cost of 333 does not lift it. Type 4 adds up 100 + 50 s for 7001.
    const QList<Case> cases = {
        {1,
         2,
         {"OT|7001|Name 7001|2026-12-01 08:00:00|222|100|5.00",
          "O|7002|Name 7002|2026-12-01 08:00:00|222|100|5.00"}},
        {2,
         2,
         {"O|7001|Name 7001|2026-12-03 08:00:00|333|50|9.00",
          "OT|7001|Name 7001|2026-12-01 08:00:00|222|100|5.00"}},
        {3, 3, {"222||2|10.00", "111||1|5.00", "333||1|9.00"}},
        {4, 5, {"7001|Name 7001|2|150", "7002|Name 7002|1|100", "7003|Name 7003|1|100"}},
        {5, 1, {"||2|150"}},
        {5, 9, {"||2|150", "1234|Jo|1|100", "5678|Al|1|100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        window.typeButton(c.type)->setChecked(true);
        window.rangeBox()->setValue(c.n);
        run(window);
        EXPECT_EQ(rows(window), c.rows);
    }
    // The first run without a chosen type, then one for each of the six cases.
    EXPECT_EQ(previews, 7);
    // Level 0: the PIN numbers are masked on the pages.
    f.holdLevel(0);
    // The same window with the PIN report still chosen, so the new level must take effect at the
    // next run and not just in a new window.
    run(window);
    EXPECT_FALSE(pages(window).contains(QStringLiteral("1234")));
    // Shows that the PIN was replaced, and that the check before it did not pass on empty pages.
    EXPECT_TRUE(pages(window).contains(QStringLiteral("*****")));
    f.holdLevel(9);
    run(window);
    EXPECT_TRUE(pages(window).contains(QStringLiteral("1234")));
    const QStringList audit = f.auditRows();
    EXPECT_EQ(audit.first(), QStringLiteral("814|Report: Top Longest Duration Generated OK. "
                                            "|frmReport_TopReport.ReportRun(...)"));
    EXPECT_EQ(audit.last(), QStringLiteral("817|Report: Most Active Pin Code Report Generated OK. "
                                           "|frmReport_TopReport.ReportRun(...)"));
}

TEST_F(TrunkCompanyTest, CompanyTopEachTypeNeedsItsOwnTemplate) {
    // In the order of the type buttons, since files[type - 1] is taken as the template of that
    // type.
    const QStringList files = {"Report_LongDuration.fr3", "Report_ExpensiveCall.fr3",
                               "Report_FreqDialNum.fr3", "Report_ActiveExt.fr3",
                               "Report_ActivePin.fr3"};
    QDir reports(f.folder.filePath(QStringLiteral("reports")));
    QDir(f.folder.path()).mkpath(QStringLiteral("kept"));
    // Moves the templates aside, so at the start no type has its file.
    for (const QString& file : files)
        ASSERT_TRUE(QFile::rename(templatePath(file), f.folder.filePath("kept/" + file)));
    TfrmReport_TopReport window(f.context);
    for (int type = 1; type <= 5; ++type) {
        SCOPED_TRACE(type);
        window.typeButton(type)->setChecked(true);
        // Warnings pile up over the loop, so each turn compares with the count just before its
        // run.
        const int warnings = f.dialogs.texts().size();
        run(window);
        EXPECT_EQ(f.dialogs.texts().size(), warnings + 1) << "the missing-files warning";
        EXPECT_EQ(previews, type - 1);
        // Templates come back one per turn and stay. At type 3 the files of types 1 and 2 are
        // already there, and the first run must still warn; the files of types 4 and 5 are still
        // away, and the second run must still succeed.
        ASSERT_TRUE(QFile::copy(f.folder.filePath("kept/" + files[type - 1]),
                                templatePath(files[type - 1])));
        run(window);
        EXPECT_EQ(previews, type) << "its own template is enough";
    }
    EXPECT_EQ(f.dialogs.texts().first(),
              QStringLiteral("Missing report files.\r\rPlease reinstall required report files"));
}

TEST_F(TrunkCompanyTest, CallDirectoryListByCategoryAndNumberSearch) {
    // The entry with ListID 2 must not turn up among the categories, which is why two are expected
    // below.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO GeneralLists (ListID, ListItemDesc, ListItemBcc) VALUES "
                       "(1, 'Clients', 'C1'), (1, 'Suppliers', 'S1'), (2, 'Other list', 'X')"));
    // Acme's PhoneNumber has blanks around it while its shown number has none; the last run of
    // this test depends on that difference.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, Show_PhoneNumber, "
        "CategoryID, CategoryDesc) VALUES "
        "(1, 'Acme', ' 0111 ', '0111', 'C1', 'Clients'), "
        "(2, 'Bolt', '0222', '0222', 'S1', 'Suppliers'), "
        "(3, 'Cogs', '0333', '0333', 'S1', 'Suppliers')"));
    call("2026-12-01 08:00:00", "O", "7001", 10, "1.00", "NumberOut=0111");
    call("2026-12-01 09:00:00", "O", "7002", 20, "2.00", "NumberOut=0222");
    call("2026-12-01 10:00:00", "O", "7001", 30, "3.00", "NumberOut=0333");
    // Belongs to no destination, so it appears when nothing is ticked and in no filtered run.
    call("2026-12-01 11:00:00", "O", "7001", 40, "4.00", "NumberOut=0444");

    TfrmReport_CallDirectory window(f.context);
    window.show();
    QListWidget* list = window.destinations();
    // The list may fill after show() has returned, so this keeps the event loop going until three
    // lines are there, for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, 10000);
    EXPECT_EQ(lines(list), (QStringList{"Acme - [0111] - Clients", "Bolt - [0222] - Suppliers",
                                        "Cogs - [0333] - Suppliers"}));
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("NumberOut")),
              (QStringList{"0111", "0222", "0333", "0444"}))
        << "no line ticked: every call of the range";

    window.categoryFilter()->setChecked(true);
    window.chkBoxFilterClick();
    // Switching the category filter on empties the list until a category is chosen.
    EXPECT_EQ(list->count(), 0);
    ASSERT_EQ(window.categories()->count(), 2);
    // Entry 1 is the second category, Suppliers.
    window.Category_Chosen(1);
    EXPECT_EQ(lines(list), (QStringList{"Bolt - [0222] - Suppliers", "Cogs - [0333] - Suppliers"}));
    tick(list, QStringLiteral("Bolt"));
    tick(list, QStringLiteral("Cogs"));
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("NumberOut")), (QStringList{"0222", "0333"}));
    // Both ticks still hold. 0222 is ticked but lacks "33", so a call has to pass both conditions,
    // and the search finds digits in the middle of a number.
    window.numberSearch()->setText(QStringLiteral("33"));
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("NumberOut")), QStringList{"0333"})
        << "the number search and the ticked entries together";
    // As an SQL LIKE wildcard the underscore would stand for any character and let 0222 through,
    // which is still ticked.
    window.numberSearch()->setText(QStringLiteral("0_2*"));
    run(window);
    EXPECT_TRUE(window.lastRows().rows() == 0) << "\"_\" is a digit like any other";

    // Switching the filter off brings back the full list without the earlier ticks: with Acme
    // ticked, the next run no longer returns 0222 and 0333.
    window.categoryFilter()->setChecked(false);
    window.chkBoxFilterClick();
    EXPECT_FALSE(window.categories()->isEnabled());
    ASSERT_EQ(list->count(), 3);
    tick(list, QStringLiteral("Acme"));
    // The old search text would otherwise still apply and keep 0111 out.
    window.numberSearch()->clear();
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("NumberOut")), QStringList{"0111"})
        << "the kept number is trimmed";
    EXPECT_TRUE(pages(window).contains(QStringLiteral("Extension:")));
    EXPECT_EQ(f.auditRows().last(),
              QStringLiteral("823|Report: Destination Detail Report Generated OK. "
                             "|TfrmReport_CallDirectory.ReportRun(...)"));
}

}  // namespace
