// The files the exports leave behind: a full disk or a cancelled export
// never costs the file that was there before, the error names the file and
// the reason, and a CSV cell cannot turn into a formula.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "platform/report/csv_export.h"
#include "platform/report/layout_engine.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/xlsx_exporter.h"
#include "tests/platform_os/file_size_limit.h"

using namespace report;

namespace {

// Values in addRow are positional, so their order has to match the column list. Row 1, for
// instance, is an "I" call at 08:10 from extension 2002 that lasts 61 seconds and costs 1.5, or
// 1.725 with VAT.
MemoryCursor detailRows(int rows) {
    MemoryCursor cursor({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                         "DestinationName", "PinCode", "Duration", "CallCost", "CallCost_VAT"});
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i)
        cursor.addRow({start.addSecs(i * 600), i % 2 ? "I" : "O", QString::number(2001 + i % 3),
                       "Name", QStringLiteral("0821%1").arg(i), "Cape Town", "", 61 * i, 1.5 * i,
                       1.725 * i});
    return cursor;
}

// A fixed `now` keeps the laid-out document the same on every run. The callback answers each name
// with an invalid QVariant, so the template gets no outside values.
std::shared_ptr<ReportDocument> document(DataCursor& rows) {
    ReportTemplate tpl = ReportTemplate::load(
        QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures/call_detail.fr3"));
    LayoutOptions options;
    options.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    return LayoutEngine(tpl, options, [](const QString&) { return QVariant(); }).run(rows);
}

// The marker makes a vanished file differ from both an empty file and the expected old content. At
// nine bytes it also fails the check for more than 4096 bytes.
QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One export into `path`: true when it succeeded, with `error` otherwise.
using Export = std::function<ExportResult(const QString& path, QString* error)>;

// `name` serves both as the file extension and as the label in failure messages.
struct Format {
    const char* name;
    Export run;
};

// googletest builds a new fixture for each test, so the rows, the document and the folder are not
// shared between tests. The PDF and XLSX exports read the laid-out `doc`, while the CSV export
// reads `rows` directly.
class ExportFilesTest : public ::testing::Test {
protected:
    void SetUp() override { doc = document(rows); }
    // Each call builds its own exporter, so nothing from a failed run can carry over into the
    // retry. The lambdas capture `this` and must not outlive the fixture.
    std::vector<Format> formats() {
        return {
            {"pdf",
             [this](const QString& path, QString* error) {
                 PdfExporter pdf(QStringLiteral("Mirvo Pro"), doc->title);
                 return exportDocument(*doc, pdf, path, {}, error);
             }},
            {"xlsx",
             [this](const QString& path, QString* error) {
                 XlsxExporter xlsx;
                 return exportDocument(*doc, xlsx, path, {}, error);
             }},
            {"csv",
             [this](const QString& path, QString* error) {
                 // exportCsv only tells success from failure; its bool is mapped so that the three
                 // formats can be compared alike.
                 return exportCsv(rows, path, error) ? ExportResult::Done : ExportResult::Failed;
             }},
        };
    }
    // Hidden and System entries are listed too, otherwise a leftover temporary with a leading dot
    // would go unnoticed.
    QStringList entries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The row count has to keep each export above the 4096 bytes that the full-disk test allows.
    MemoryCursor rows = detailRows(400);
    std::shared_ptr<ReportDocument> doc;
    QTemporaryDir folder;
};

TEST_F(ExportFilesTest, FullDiskKeepsTheEarlierExportAndSaysWhy) {
    const QByteArray old("an earlier export, still wanted");
    for (const Format& f : formats()) {
        const QString path = folder.filePath(QStringLiteral("report.") + QLatin1String(f.name));
        QFile::remove(path);
        {
            // The inner scope closes the file, so the old content is on disk before the size limit
            // starts.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(old);
        }
        QString error;
        ExportResult result;
        {
            // The limit lives only in this block, because the retry below needs room. Were it not
            // active, the export would simply succeed, hence the assertion before the run.
            FileSizeLimit limit(4096);  // far less than any of the exports
            ASSERT_TRUE(limit.active());
            result = f.run(path, &error);
        }
        EXPECT_EQ(result, ExportResult::Failed) << f.name;
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
        if (QLatin1String(f.name) != QLatin1String("xlsx")) {  // the library gives its own words
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                << error.toStdString();
        }
        EXPECT_EQ(bytes(path), old) << f.name;

        // With room again the same export replaces the file.
        ASSERT_EQ(f.run(path, &error), ExportResult::Done) << f.name << error.toStdString();
        // The earlier content is only 31 bytes, so a size above 4096 shows that the new export
        // took its place.
        EXPECT_GT(bytes(path).size(), 4096) << f.name;
    }
    // One file for each format; a fourth entry would be a temporary left by the failed or the
    // repeated run.
    EXPECT_EQ(entries().size(), 3) << "no temporaries left: " << entries().join(' ').toStdString();
}

TEST_F(ExportFilesTest, CancelledExportKeepsTheEarlierFile) {
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }
    PdfExporter pdf(QStringLiteral("Mirvo Pro"), doc->title);
    // The callback returns false once `done` reaches 2, so the export is stopped after work has
    // begun, not before it.
    EXPECT_EQ(exportDocument(*doc, pdf, path, [](int done, int) { return done < 2; }),
              ExportResult::Cancelled);
    XlsxExporter xlsx;
    // The workbook goes to the same .pdf path on purpose: one earlier file has to survive both
    // cancelled exports.
    EXPECT_EQ(exportDocument(*doc, xlsx, path, [](int done, int) { return done < 2; }),
              ExportResult::Cancelled);
    EXPECT_EQ(bytes(path), QByteArray("earlier"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("report.pdf")});
}

TEST_F(ExportFilesTest, ReplacedExportKeepsItsPermissions) {
    for (const Format& f : formats()) {
        const QString path = folder.filePath(QStringLiteral("shared.") + QLatin1String(f.name));
        QFile(path).open(QIODevice::WriteOnly);
        // 0640 is neither the 0644 a new file gets under the common umask 022 nor the 0600 usual
        // for temporaries, so it can only come from the replaced file.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QString error;
        ASSERT_EQ(f.run(path, &error), ExportResult::Done) << f.name << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << f.name;
    }
}

TEST_F(ExportFilesTest, ADeviceOrPipeIsNotAnExportTarget) {
    const QString device = folder.filePath(QStringLiteral("to-null"));
    // The target is a link, so the refusal depends on what it points to, not on the link itself.
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(device).constData()), 0);
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    // Opening a pipe for writing blocks until a reader appears, and there is none here. An export
    // that did so would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const Format& f : formats())
        for (const QString& target : {device, pipe}) {
            QString error;
            EXPECT_EQ(f.run(target, &error), ExportResult::Failed) << f.name;
            EXPECT_TRUE(error.contains(QStringLiteral("not a regular file")))
                << error.toStdString();
        }
    // Neither target may be swapped for a regular file: the link still points to the device and
    // the pipe is still a pipe.
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

TEST(ExportCsv, CellsThatLookLikeFormulasStayText) {
    struct Case {
        QVariant value;
        QString cell;
    };
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front, unless the cell is
    // a plain number such as -12.50. An = further in, as in a=b, is harmless. CSV quoting comes
    // after that, so the apostrophe stands inside the quotes and inner quotes are doubled.
    const std::vector<Case> cases = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
         QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")},
        {QStringLiteral("+27 21 555"), QStringLiteral("'+27 21 555")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\tx"), QStringLiteral("'\tx")},
        {QStringLiteral("\rx"), QStringLiteral("\"'\rx\"")},
        {QStringLiteral("a=b"), QStringLiteral("a=b")},
        {QStringLiteral("-12.50"), QStringLiteral("-12.50")},
        {-7, QStringLiteral("-7")},
        {-1.25, QStringLiteral("-1.25")},
    };
    // The column name starts with = as well, because the header row needs the same guard as the
    // data.
    MemoryCursor rows({"=Name"});
    for (const Case& c : cases) rows.addRow({c.value});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.csv"));
    QString error;
    ASSERT_TRUE(exportCsv(rows, path, &error)) << error.toStdString();
    // Skips three bytes at the start, the length of a UTF-8 byte order mark.
    const QString text = QString::fromUtf8(bytes(path).mid(3));
    // The cell with a lone carriage return stays whole, since only the pair \r\n ends a line. Ten
    // cases give twelve parts: the header, ten rows and the empty text after the last line end.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), int(cases.size()) + 2);  // header, rows, the empty rest
    EXPECT_EQ(lines[0], QStringLiteral("'=Name"));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[int(i) + 1], cases[i].cell) << cases[i].value.toString().toStdString();
}

TEST(ReportTemplates, APipeOrAHugeFileIsRefusedAtOnce) {
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("Report_Pipe.fr3"));
    // Opening a pipe for reading waits for a writer, so the loader has to refuse it without a
    // blocking open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = folder.filePath(QStringLiteral("Report_Huge.fr3"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the length without writing data. The cast comes before the shift because 2
        // << 30 is 2147483648, one more than a 32-bit int holds.
        ASSERT_TRUE(f.resize(qint64(2) << 30));
    }
    for (const QString& path : {pipe, huge}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(ReportTemplate::load(path), TemplateError) << path.toStdString();
        // The exception alone is not enough: reading all 2 GiB before refusing would be too slow,
        // and the time limit is there to catch that.
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

}  // namespace
