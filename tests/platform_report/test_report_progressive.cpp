// A long report's preview opens at its first page and the layout goes on
// while it is open: pages arrive, the totals complete at the end, exports
// wait for it, closing early stops it, and a failed read closes the preview
// and reaches the caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"

using namespace report;

namespace {

constexpr int Groups = 300;  // one page each with the page split on

// Counts the rows read, and fails a read when told to.
class CountingCursor final : public DataCursor {
public:
    // failAt is the number of the row whose read fails, counted from 1: with 10, nine rows are
    // delivered and the step to the tenth throws. The default of -1 is never reached, as the count
    // is positive.
    explicit CountingCursor(MemoryCursor& rows, qint64 failAt = -1, int microsPerRow = 0)
        : rows_(rows), failAt_(failAt), microsPerRow_(microsPerRow) {}
    QStringList fieldNames() const override { return rows_.fieldNames(); }
    // Starts the count again at 1, also for an empty set. Neither the failure nor the delay
    // applies here, only in next().
    bool first() override {
        read_ = 1;
        return rows_.first();
    }
    bool next() override {
        // Counts before it moves, so a failing step leaves the wrapped cursor on its last good
        // row. The step past the end counts too: reading 900 rows through ends at 901.
        if (++read_ == failAt_) throw std::runtime_error("the connection to the server was lost");
        if (microsPerRow_) QThread::usleep(microsPerRow_);  // rows from a slow server
        return rows_.next();
    }
    QVariant value(int field) const override { return rows_.value(field); }
    qint64 read() const { return read_; }

private:
    // Not owned, and its position is shared by every cursor over the same rows; each run therefore
    // has to begin with first().
    MemoryCursor& rows_;
    qint64 failAt_;
    int microsPerRow_;
    qint64 read_ = 0;
};

// Takes over only the four calls below and leaves the rest to the desktop class. openFile() claims
// success, so no viewer is started.
class AnswerAll final : public DesktopPreviewServices {
public:
    QString path;
    QStringList errors;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
    bool openFile(const QString&) override { return true; }
    void showError(QWidget*, const QString& text) override { errors << text; }
    void showInformation(QWidget*, const QString&) override {}
};

class ProgressiveTest : public ::testing::Test {
protected:
    // Three calls in each of 300 groups, 900 rows in all. whole_ is laid out here in one go and
    // serves as the yardstick for the pages that report_ builds in slices.
    void SetUp() override {
        rows_ = std::make_unique<MemoryCursor>(
            QStringList{"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                        "DestinationName", "PinCode", "Duration", "CallCost", "CallCost_VAT"});
        for (int g = 0; g < Groups; ++g)
            for (int i = 0; i < 3; ++i)
                rows_->addRow({QDateTime(QDate(2024, 3, 1), QTime(8, i)), "O",
                               QString::number(2001 + g), "Name", "0821", "Mobile", "", 60, 1.0,
                               1.15});
        load(report_);
        load(whole_);
        ASSERT_TRUE(whole_.prepare(*rows_));
        ASSERT_EQ(whole_.document()->pageCount(), Groups);
        preview_.maximized = false;
    }
    // Both reports must be set up alike for their dumps to be compared. The time is fixed for the
    // same reason, so that the clock cannot make them differ.
    static void load(Report& r) {
        r.load(QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures/call_detail.fr3"));
        LayoutOptions options;
        options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        options.now = QDateTime(QDate(2024, 3, 2), QTime(9, 0));
        r.setOptions(options);
        r.setVariables([](const QString& name) -> QVariant {
            return name.compare(QLatin1String("Page_Split"), Qt::CaseInsensitive) == 0
                       ? QVariant("1")
                       : QVariant();
        });
    }
    static QString counter(QDialog& d) {
        return d.findChild<QLabel*>(QStringLiteral("lblPageCounter"))->text();
    }
    // Finds the page number line by its " of ", the first such item on the page; gives an empty
    // string when there is none.
    static QString footer(const ReportDocument& doc, int page) {
        for (const PageItem& it : doc.page(page).items)
            if (it.text.contains(QLatin1String(" of "))) return it.text;
        return {};
    }

    std::unique_ptr<MemoryCursor> rows_;
    Report report_, whole_;
    AnswerAll services_;
    PreviewOptions preview_;
};

TEST_F(ProgressiveTest, OpensAtTheFirstPageAndLaysOutTheRestWhileOpen) {
    CountingCursor cursor(*rows_);
    ASSERT_TRUE(report_.prepareFirstPage(cursor));
    EXPECT_FALSE(report_.layoutFinished());
    // Taken from the document rather than assumed to be 1, since the first stretch of layout may
    // complete more than one page.
    const int atOpen = report_.document()->pageCount();
    EXPECT_GE(atOpen, 1);
    EXPECT_LT(cursor.read(), Groups * 3) << "the rows are not all read before the preview";

    // The starting values are the opposite of what is expected, so a runner that is never called
    // fails the checks instead of passing them.
    int shownPages = -1, pagesWhileOpen = 0;
    QString counterAtOpen, footerAtOpen, counterAtEnd;
    bool lastEnabledAtOpen = true, lastEnabledAtEnd = false;
    report_.showPreview(
        nullptr, services_,
        [&](QDialog& d) {
            auto& dialog = static_cast<PreviewDialog&>(d);
            d.show();
            // show() does not run the event loop, so no slice can have come in between and the
            // count must still be atOpen.
            shownPages = report_.document()->pageCount();
            counterAtOpen = counter(d);
            footerAtOpen = footer(*report_.document(), 0);
            lastEnabledAtOpen =
                d.findChild<QToolButton*>(QStringLiteral("btnLastPage"))->isEnabled();
            QElapsedTimer clock;
            clock.start();
            // The slices run inside qWait(), which works through the event queue. The limit of 60
            // seconds turns a stuck layout into failed checks below.
            while (dialog.layoutRunning() && clock.elapsed() < 60000) {
                QTest::qWait(5);
                pagesWhileOpen = std::max(pagesWhileOpen, report_.document()->pageCount());
            }
            counterAtEnd = counter(d);
            lastEnabledAtEnd =
                d.findChild<QToolButton*>(QStringLiteral("btnLastPage"))->isEnabled();
            return 0;
        },
        preview_);

    EXPECT_EQ(shownPages, atOpen);
    // The three dots mark a count that is still growing: with one page laid out the label reads
    // "Page 1 of 1 ...".
    EXPECT_EQ(counterAtOpen, QStringLiteral("Page 1 of %1 ...").arg(atOpen));
    EXPECT_EQ(footerAtOpen, QStringLiteral("1 of ?")) << "the total is not known yet";
    EXPECT_FALSE(lastEnabledAtOpen);
    EXPECT_EQ(pagesWhileOpen, Groups);
    EXPECT_EQ(counterAtEnd, QStringLiteral("Page 1 of %1").arg(Groups));
    EXPECT_TRUE(lastEnabledAtEnd);
    ASSERT_TRUE(report_.layoutFinished());
    // The first page was finished long before the total was known, so its "1 of ?" must have been
    // filled in afterwards.
    EXPECT_EQ(footer(*report_.document(), 0), QStringLiteral("1 of %1").arg(Groups));
    EXPECT_EQ(report_.document()->dump(), whole_.document()->dump())
        << "laid out in slices, the same pages as in one go";
}

TEST_F(ProgressiveTest, ClosingThePreviewEarlyStopsTheLayoutAndTheReads) {
    // A row every 200 µs: the whole report takes several slices.
    CountingCursor cursor(*rows_, -1, 200);
    ASSERT_TRUE(report_.prepareFirstPage(cursor));
    qint64 readAtClose = 0;
    report_.showPreview(
        nullptr, services_,
        [&](QDialog& d) {
            d.show();
            QTest::qWait(1);  // a slice
            // Read before reject(), so that any row fetched during or after the closing shows up
            // as a difference.
            readAtClose = cursor.read();
            d.reject();
            return 0;
        },
        preview_);
    QTest::qWait(50);  // a slice still queued would run now
    EXPECT_EQ(cursor.read(), readAtClose);
    EXPECT_LT(cursor.read(), Groups * 3);
    EXPECT_FALSE(report_.layoutFinished());
    ASSERT_TRUE(report_.document());
    EXPECT_LT(report_.document()->pageCount(), Groups) << "the pages it had stay";
}

TEST_F(ProgressiveTest, AnExportStartedBeforeTheEndWaitsForTheWholeReport) {
    QTemporaryDir dir;
    services_.path = dir.filePath(QStringLiteral("r.xlsx"));
    CountingCursor cursor(*rows_);
    ASSERT_TRUE(report_.prepareFirstPage(cursor));
    report_.showPreview(
        nullptr, services_,
        [&](QDialog& d) {
            // Called by name on the dialog's own thread, so it runs at once and returns when the
            // export is over. The runner never waits for slices, so the export itself has to bring
            // the layout to its end.
            QMetaObject::invokeMethod(&d, "exportXlsx");
            return 0;
        },
        preview_);
    EXPECT_TRUE(services_.errors.isEmpty()) << services_.errors.join('|').toStdString();
    EXPECT_TRUE(QFileInfo(services_.path).size() > 0);
    ASSERT_TRUE(report_.layoutFinished());
    EXPECT_EQ(report_.document()->dump(), whole_.document()->dump());
}

TEST_F(ProgressiveTest, AFailedReadClosesThePreviewAndReachesTheCaller) {
    // Row 600 of 900, the last call of group 200: well past the first page, so the failure comes
    // while the preview is open.
    CountingCursor cursor(*rows_, Groups * 2);
    ASSERT_TRUE(report_.prepareFirstPage(cursor));
    bool rejected = false;
    try {
        report_.showPreview(
            nullptr, services_,
            [&](QDialog& d) {
                // The timer is tied to the dialog and lapses with it. If it does fire, exec()
                // returns Accepted and rejected stays false.
                QTimer::singleShot(60000, &d, &QDialog::accept);  // a hang fails, not blocks
                rejected = d.exec() == QDialog::Rejected;
                return 0;
            },
            preview_);
        // Reached only when showPreview() returns normally, that is, when the exception was lost
        // on the way through the event loop.
        ADD_FAILURE() << "the failure was not thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the connection to the server was lost");
    }
    EXPECT_TRUE(rejected);
    EXPECT_FALSE(report_.layoutFinished());
    // A synchronous layout over the same failing rows throws too.
    CountingCursor again(*rows_, 10);
    EXPECT_THROW(report_.prepare(again), std::runtime_error);
    // A failed prepare() leaves no document at all, whereas a preview closed early keeps the pages
    // it had.
    EXPECT_FALSE(report_.document());
}

}  // namespace
