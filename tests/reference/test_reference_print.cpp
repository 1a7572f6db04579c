// "Print List" of the account codes and the call directory: the shipped
// templates over their statements (compared with reference dumps;
// KALVO_REGENERATE=1 rewrites them), the preview, its audit entry, and the
// missing or broken template.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"
#include "platform/report/result_cursor.h"
#include "remote_client/reference/Account_Code_Form.h"
#include "remote_client/reference/Destinations_Form.h"
#include "tests/reference/reference_harness.h"
#include "tests/support/golden_file.h"

using namespace reference_testing;
using testing_support::ClientFixture;

namespace {

// One parameter set for the tests below. `description` is a function pointer, so building the list
// of cases calls none of the description functions; each test calls it when it runs.
struct Print_Case {
    const char* name;
    const Reference_Description& (*description)();
    QString seed;
    QString reference;    // fixture file of the laid-out pages
    QString audit;        // "ItemID|ItemName|AuditSource" of the printout
    QStringList printed;  // texts the pages must show
    QStringList absent;   // and must not
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Print_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Print_Case& c, std::ostream* os) {
    *os << c.name;
}

// The seeds aim at particular texts of the page. The doubled quote in 'O''Brien' is SQL escaping
// and must print as O'Brien. Row A2 has no names and Unknown_AccCode 1, the row behind
// "Unassigned". For the directory, the category 'None...' of Aunt must not reach the paper while
// her name does.
std::vector<Print_Case> cases() {
    return {
        {"AccountCodes",
         &Account_Code_Description,
         "INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName, Address, "
         "Unknown_AccCode) VALUES ('A1', '5101', 'Ann', 'O''Brien', '1 Main Road, Sandton', 0), "
         "('A2', '9991', '', '', '', 1), ('A3', '5100', 'Zo\u00eb', 'Lee', '', 0)",
         "accountcode_list.ref.txt",
         "503|Print Account Code Information Generated|frmAccountCodes.cmdPrintClick(Sender: "
         "TObject)",
         {"Account Code List", "All Records Selected", " Account Code Number", "Ann O'Brien",
          "Unassigned", "Page:1"},
         {}},
        {"Destinations",
         &Destinations_Description,
         "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, CategoryDesc) "
         "VALUES (1, 'Bank', '0115550000', 'Banks'), (2, 'Aunt', '0215550000', 'None...')",
         "destination_list.ref.txt",
         "505|Print Destination Information Generated|frmDestinations.cmdPrintClick(Sender: "
         "TObject)",
         {"Destination List", " Destination Number", "Banks", "Aunt"},
         {"None..."}},
    };
}

QString fixture(const QString& name) {
    return QStringLiteral(KALVO_SOURCE_DIR "/tests/reference/fixtures/") + name;
}

class PrintList : public ::testing::TestWithParam<Print_Case> {
protected:
    // Each test gets its own copy of the shipped template, because one of them deletes and
    // overwrites it. The folder is made first, since QFile::copy creates no directories.
    void SetUp() override {
        f.connect();
        f.database.admin().exec(GetParam().seed);
        QDir(f.folder.path()).mkdir(QStringLiteral("reports"));
        templateFile = f.context.appFile(GetParam().description().print->templateFile);
        QFile::copy(
            QStringLiteral(KALVO_SOURCE_DIR "/") + GetParam().description().print->templateFile,
            templateFile);
        // A fixed clock keeps the date and time of the layout the same on each run; the dump is
        // compared with a stored text.
        f.context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(9, 30, 0)); };
    }
    // Gives the first logged exception as "Source|ExceptionType", or an empty string when the
    // table has no rows, so comparing with QString() means nothing was logged.
    QString exceptions() {
        const db::Result e = f.database.admin().exec(
            QStringLiteral("SELECT Source || '|' || ExceptionType FROM Exceptions"));
        return e.rows() ? e.text(0, 0) : QString();
    }

    ClientFixture f;
    // Built from f, so it must stay declared after it: members are initialised in the order of
    // declaration.
    Harness h{f};
    QString templateFile;
};

TEST_P(PrintList, TheShippedTemplateOverItsStatement) {
    const Print_Case& k = GetParam();
    report::Report rpt;
    rpt.load(templateFile);
    // The options are copied, changed and set back before prepare(). Locale and time are pinned so
    // that neither the machine's regional settings nor the day of the run alters the dump.
    report::LayoutOptions options = rpt.options();
    options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.now = f.context.now();
    rpt.setOptions(options);
    report::ResultCursor rows(f.database.admin().exec(k.description().print->statement));
    ASSERT_TRUE(rpt.prepare(rows));
    const QString dump = rpt.document()->dump();
    // These checks do not depend on the reference file, so they still mean something in a run that
    // rewrites it.
    for (const QString& text : k.printed) EXPECT_TRUE(dump.contains(text)) << text.toStdString();
    for (const QString& text : k.absent) EXPECT_FALSE(dump.contains(text)) << text.toStdString();
    testing_support::expectReference(dump, fixture(k.reference));
}

TEST_P(PrintList, PreviewsAndThenWritesItsAuditEntry) {
    const Print_Case& k = GetParam();
    // Printing is offered at the low and the high password level alike, with the same audit entry.
    for (int level : {1, 9}) {
        auto list = h.open(k.description(), level);
        auto* print = child<QPushButton>(*list, QStringLiteral("cmdPrint"));
        ASSERT_TRUE(print && !print->isHidden()) << level;
        int previews = 0;
        // Stands in for showing the dialog and returns at once. At that moment the audit table
        // must still be empty, which proves the order of preview and entry. It captures this
        // pass's counter by reference, so it is set again for each level.
        f.context.Show_Modal = [&](QDialog& d) {
            if (dynamic_cast<report::PreviewDialog*>(&d)) ++previews;
            EXPECT_TRUE(f.auditRows().isEmpty()) << "the entry follows the preview";
            return 0;
        };
        print->click();
        EXPECT_EQ(previews, 1);
        ASSERT_EQ(f.auditRows().size(), 1);
        EXPECT_EQ(f.auditRows().first(), k.audit);
        EXPECT_EQ(f.database.admin()
                      .exec(QStringLiteral("SELECT AuditType FROM AuditTrails"))
                      .toInt(0, 0),
                  1);
        // Emptied for the next level, whose checks expect no entry during the preview and exactly
        // one after it.
        f.database.admin().exec(QStringLiteral("DELETE FROM AuditTrails"));
    }
    EXPECT_EQ(exceptions(), QString());
}

// The two failures are told apart: a missing file gives a message to the user and no exception
// entry, while a file that cannot be used gives an exception entry. Neither may show a preview or
// claim in the audit trail that something was printed.
TEST_P(PrintList, AMissingOrBrokenTemplateWritesNoAuditEntry) {
    const Print_Case& k = GetParam();
    auto list = h.open(k.description(), 9);
    int previews = 0;
    // The comma operator counts the call and then returns 0 as the dialog result.
    f.context.Show_Modal = [&](QDialog&) { return ++previews, 0; };
    QFile::remove(templateFile);
    child<QPushButton>(*list, QStringLiteral("cmdPrint"))->click();
    EXPECT_EQ(f.dialogs.texts(),
              QStringList{QStringLiteral(
                  "Missing print list files.\r\rPlease reinstall required report files")});
    EXPECT_TRUE(f.auditRows().isEmpty());
    EXPECT_EQ(exceptions(), QString());

    QFile broken(templateFile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Well-formed XML with an empty picture element inside the data element; the template file
    // exists again, so the missing-file message does not apply.
    broken.write("<report><data height=\"5\"><picture/></data></report>");
    broken.close();
    child<QPushButton>(*list, QStringLiteral("cmdPrint"))->click();
    // The counter was not reset between the clicks, so this covers the missing and the broken
    // template together.
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(f.auditRows().isEmpty());
    // The table was still empty after the first click, so the row read here comes from the broken
    // template.
    EXPECT_EQ(exceptions(), k.description().windowName +
                                QStringLiteral("|Fastreport: LoadFromFile / ShowReport Failed."));
}

// The case names become part of the test names, which GoogleTest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Reference, PrintList, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
