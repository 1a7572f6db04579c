// The preview window driven as a user would: zoom, page through, find,
// export and print, with the desktop's dialogs answered by the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/report/page_view.h"
#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"

using namespace report;

namespace {

// The macro holds the source directory as a string literal and is joined to the rest when
// compiled, so fixtures are found from whatever folder the tests are started in.
QString fixture(const QString& name) {
    return QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures/") + name;
}

// Answers the preview's dialogs from queues and records what it asked.
class ScriptedServices final : public PreviewServices {
public:
    QStringList paths;  // answers to save dialogs, in order; empty means cancel
    QStringList opened, errors, captions, messages;
    // Left unset it answers as a cancelled printer dialog, so a test that prints must assign it
    // first.
    std::function<bool(QPrinter&, int)> printerChoice;
    bool desktopOpens = true;
    // Sticky: once a message appears under an override cursor it stays true, so one check late in
    // a test covers the earlier messages too.
    bool hourglassAtMessage = false;

    // The caption is recorded before the answer is taken, so captions counts the dialogs asked
    // for, cancelled ones included. Paths are used up from the front, and an exhausted queue gives
    // the same empty string as a queued cancel.
    QString saveFileName(QWidget*, const QString& caption, const QString&,
                         const QString&) override {
        captions << caption;
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    bool choosePrinter(QWidget*, QPrinter& printer, int pageCount) override {
        return printerChoice ? printerChoice(printer, pageCount) : false;
    }
    bool openFile(const QString& path) override {
        opened << path;
        return desktopOpens;
    }
    void showError(QWidget*, const QString& text) override {
        errors << text;
        // overrideCursor() is null when no override cursor is set. The old value is kept in the
        // expression so that a later message without the hourglass cannot clear an earlier true.
        hourglassAtMessage = hourglassAtMessage || QApplication::overrideCursor();
    }
    void showInformation(QWidget*, const QString& text) override {
        messages << text;
        hourglassAtMessage = hourglassAtMessage || QApplication::overrideCursor();
    }
};

// Gives only the standard output, after at most 30 seconds. A program that does not start gives an
// empty string, which would satisfy a check that some text is absent; the tests therefore also
// look for text that must be there.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PreviewTest : public ::testing::Test {
protected:
    // Builds the whole chain in the order it depends on: rows, template and options, then
    // prepare(), whose document the dialog is given. A fatal assertion here keeps the test body
    // from running, so tests may take the three pages and a visible window as given.
    void SetUp() override {
        rows_ = std::make_unique<MemoryCursor>(
            QStringList{"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                        "DestinationName", "PinCode", "Duration", "CallCost", "CallCost_VAT"});
        // Three groups of twenty calls, for extensions 2001 to 2003. With the page split on each
        // group gets its own page, so group g is at page index g: 2003 is found on page 3 only,
        // while "0821" stands twenty times on every page.
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 20; ++i)
                rows_->addRow({QDateTime(QDate(2024, 3, 1), QTime(8, i)), "O",
                               QString::number(2001 + g), "Name", "0821", "Mobile", "", 60, 1.0,
                               1.15});
        report_.load(fixture(QStringLiteral("call_detail.fr3")));
        LayoutOptions options;
        options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        report_.setOptions(options);
        // Only Page_Split is answered, in any case of letters; every other name gets an invalid
        // QVariant.
        report_.setVariables([](const QString& name) -> QVariant {
            return name.compare(QLatin1String("Page_Split"), Qt::CaseInsensitive) == 0
                       ? QVariant("1")
                       : QVariant();
        });
        ASSERT_TRUE(report_.prepare(*rows_));
        ASSERT_EQ(report_.document()->pageCount(), 3);
        PreviewOptions preview;
        // A maximized window would take its size from the screen instead of the 900 by 700 set
        // below.
        preview.maximized = false;
        preview.exports.pdfCreator = QStringLiteral("Test Creator");
        preview.exports.pdfAuthor = QStringLiteral("Test Author");
        dialog_ =
            std::make_unique<PreviewDialog>(report_.document(), rows_.get(), services_, preview);
        dialog_->resize(900, 700);
        dialog_->show();
        // The tests grab the viewport and measure it, which needs a window that is really on
        // screen with its layout done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // Looks a widget up by object name, so the names in the tests must match those set in the
    // dialog. It uses EXPECT because GoogleTest's ASSERT macros can only return from void
    // functions.
    template <typename T>
    T* child(const char* name) {
        T* w = dialog_->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString counter() { return child<QLabel>("lblPageCounter")->text(); }
    // Fires the action directly, without opening the menu it sits in. The ASSERT leaves only this
    // helper: the calling test records the failure and carries on.
    void trigger(const char* action) {
        QAction* a = dialog_->findChild<QAction*>(QLatin1String(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    // Goes the user's way: open the find bar, type, press Return. The field is cleared first
    // because a second search in the same test would otherwise be typed onto the first text.
    void find(const QString& text) {
        QTest::mouseClick(child<QToolButton>("btnFind"), Qt::LeftButton);
        QLineEdit* edit = child<QLineEdit>("edtFind");
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Pixels of the find highlight in the view as it is painted now.
    int highlightedPixels() {
        const QImage image = dialog_->pageView()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A window of colours rather than one value, so shades from blended edges count
                // too. For example (255, 210, 90) counts, while white fails on green and blue and
                // black fails on red.
                if (c.red() > 220 && c.green() > 180 && c.green() < 240 && c.blue() < 140) ++n;
            }
        return n;
    }

    // Members are destroyed from the last to the first, so the dialog goes before the services,
    // report and rows it was given. Keep dialog_ below those three.
    std::unique_ptr<MemoryCursor> rows_;
    Report report_;
    ScriptedServices services_;
    std::unique_ptr<PreviewDialog> dialog_;
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(PreviewTest, OpensModalAtHundredPercentWithExactlyItsCommands) {
    EXPECT_TRUE(dialog_->isModal());
    EXPECT_EQ(dialog_->zoomPercent(), 100);
    EXPECT_EQ(dialog_->currentPage(), 1);
    EXPECT_EQ(counter(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Extension Detail Report"));
    QStringList commands;
    // Collects the command buttons by object name, leaving out the paging ones, which end in
    // "Page". Only the first word of each text is kept, since the zoom button also shows its
    // percentage. The list is sorted because the order of the children does not matter, but an
    // extra or doubled button still fails the comparison.
    for (QToolButton* b : child<QToolBar>("tbPreview")->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("btn")) &&
            !b->objectName().endsWith(QLatin1String("Page")))
            commands << b->text().section(QLatin1Char(' '), 0, 0);
    commands.sort();
    EXPECT_EQ(commands, (QStringList{"Export", "Find", "Print", "Zoom"}));
}

TEST_F(PreviewTest, ZoomsInStepsAndToFitWidthOrPage) {
    // The steps are not even: from 200 one step in gives 300, and two steps out lead back over 200
    // to 150.
    trigger("actZoom200");
    EXPECT_EQ(dialog_->zoomPercent(), 200);
    dialog_->zoomIn();
    EXPECT_EQ(dialog_->zoomPercent(), 300);
    dialog_->zoomOut();
    dialog_->zoomOut();
    EXPECT_EQ(dialog_->zoomPercent(), 150);
    EXPECT_TRUE(child<QToolButton>("btnZoom")->text().contains(QStringLiteral("150 %")));

    PageView* view = dialog_->pageView();
    // Screen pixels per millimetre at 100 %. At 96 dpi that is 96 / 25.4, about 3.78, so the 210
    // mm width of an A4 page takes about 794 pixels.
    const double pxPerMm100 = view->logicalDpiX() / 25.4;
    trigger("actFitWidth");
    // Fit to width fills the viewport less 32 pixels. At 96 dpi a viewport 832 pixels wide leaves
    // 800, a zoom of about 1.008. The two pixels of tolerance take up rounding.
    EXPECT_NEAR(view->zoom() * 210 * pxPerMm100, view->viewport()->width() - 32, 2.0);
    trigger("actFitPage");
    // Only the tighter of height and width decides the zoom, so both are checked as upper limits,
    // each with one pixel for rounding.
    EXPECT_LE(view->zoom() * 297 * view->logicalDpiY() / 25.4, view->viewport()->height() - 32 + 1);
    EXPECT_LE(view->zoom() * 210 * pxPerMm100, view->viewport()->width() - 32 + 1);

    // Zooming keeps the page in view.
    dialog_->goToPage(2);
    trigger("actZoom200");
    EXPECT_EQ(dialog_->currentPage(), 2);
}

TEST_F(PreviewTest, PagesThroughAndCountsPages) {
    QTest::mouseClick(child<QToolButton>("btnNextPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->currentPage(), 2);
    EXPECT_EQ(counter(), QStringLiteral("Page 2 of 3"));
    QTest::mouseClick(child<QToolButton>("btnLastPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->currentPage(), 3);
    // Next on the last page stays there; paging does not wrap, unlike the search.
    QTest::mouseClick(child<QToolButton>("btnNextPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->currentPage(), 3);
    QTest::mouseClick(child<QToolButton>("btnPriorPage"), Qt::LeftButton);
    EXPECT_EQ(counter(), QStringLiteral("Page 2 of 3"));
    QTest::mouseClick(child<QToolButton>("btnFirstPage"), Qt::LeftButton);
    EXPECT_EQ(dialog_->currentPage(), 1);
    // Setting the value stands for typing a page number; the view must follow the spin box.
    child<QSpinBox>("edtPage")->setValue(3);
    EXPECT_EQ(dialog_->currentPage(), 3);
    // Scrolling by hand moves the counter too.
    QScrollBar* bar = dialog_->pageView()->verticalScrollBar();
    // The view is at page 3 here, so the jump to the top has to move both the label and the spin
    // box back to 1.
    bar->setValue(0);
    EXPECT_EQ(counter(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(child<QSpinBox>("edtPage")->value(), 1);
    bar->setValue(bar->maximum());
    EXPECT_EQ(counter(), QStringLiteral("Page 3 of 3"));
}

TEST_F(PreviewTest, FindsNextAndPreviousAndHighlightsTheHitOnItsPage) {
    // The baseline: nothing in the page itself has the highlight's colour, so pixels counted later
    // come from the highlight.
    EXPECT_EQ(highlightedPixels(), 0);
    find(QStringLiteral("extension:"));  // without regard to case
    // A hit's page and highlightPage() count from 0, currentPage() and the label from 1: a hit
    // with page 1 is on the page shown as 2.
    const FindHit first = dialog_->findHit();
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(first.page, 0);
    EXPECT_EQ(report_.document()->page(0).items[size_t(first.item)].text,
              QStringLiteral("Extension:"));
    EXPECT_EQ(dialog_->pageView()->highlightPage(), 0);
    EXPECT_GT(highlightedPixels(), 20);

    // Each group is on its own page: Next walks them and wraps to the start.
    QTest::mouseClick(child<QToolButton>("btnFindNext"), Qt::LeftButton);
    EXPECT_EQ(dialog_->findHit().page, 1);
    EXPECT_EQ(dialog_->currentPage(), 2);
    EXPECT_EQ(dialog_->pageView()->highlightPage(), 1);
    EXPECT_GT(highlightedPixels(), 20);
    dialog_->findNext();
    EXPECT_EQ(dialog_->findHit().page, 2);
    EXPECT_EQ(counter(), QStringLiteral("Page 3 of 3"));
    // The hit is on the last page, index 2, so this step wraps to index 0. Previous then wraps the
    // other way, back to index 2.
    dialog_->findNext();
    EXPECT_EQ(dialog_->findHit().page, 0);
    QTest::mouseClick(child<QToolButton>("btnFindPrevious"), Qt::LeftButton);
    EXPECT_EQ(dialog_->findHit().page, 2);
    EXPECT_EQ(dialog_->currentPage(), 3);

    // Two hits within one page come one after the other.
    dialog_->goToPage(2);
    find(QStringLiteral("0821"));
    EXPECT_EQ(dialog_->findHit().page, 1);
    // Kept before findNext() replaces the hit. The next one must lie lower on the same page, which
    // the larger y shows.
    const int firstItem = dialog_->findHit().item;
    dialog_->findNext();
    EXPECT_EQ(dialog_->findHit().page, 1);
    EXPECT_GT(report_.document()->page(1).items[size_t(dialog_->findHit().item)].y,
              report_.document()->page(1).items[size_t(firstItem)].y);

    // A failed search must also drop the hit and the highlight left by the search before it.
    find(QStringLiteral("no such text"));
    EXPECT_EQ(child<QLabel>("lblFindStatus")->text(), QStringLiteral("Not found"));
    EXPECT_FALSE(dialog_->findHit().valid());
    EXPECT_EQ(highlightedPixels(), 0);
}

TEST_F(PreviewTest, ExportsThroughTheFileDialogOpenThePdfAndSayWhereTheFileWent) {
    const QString pdf = dir_.filePath(QStringLiteral("detail.pdf"));
    const QString xlsx = dir_.filePath(QStringLiteral("detail.xlsx"));
    const QString csv = dir_.filePath(QStringLiteral("detail.csv"));
    // One answer for each of the first four exports: three files, then an empty path as the
    // cancel.
    services_.paths = {pdf, xlsx, csv, QString()};
    trigger("actExportPdf");
    EXPECT_EQ(services_.opened, QStringList{pdf});
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The caller's product texts, none of the engine's own.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Test Creator"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Test Author"))));
    // No subject was set in the options, so the file must not carry one.
    EXPECT_FALSE(info.contains(QStringLiteral("Subject:")));
    EXPECT_TRUE(info.contains(QStringLiteral("Extension Detail Report")));

    trigger("actExportXlsx");
    QFile sheet(xlsx);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and those begin with the letters PK.
    EXPECT_TRUE(sheet.read(2) == "PK");
    trigger("actExportCsv");
    QFile data(csv);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_TRUE(data.readLine().contains("CallDateTime,CallType,Extension"));
    EXPECT_EQ(services_.opened, QStringList{pdf});  // only the PDF is opened
    // One confirmation per written file, naming it, given without the hourglass.
    ASSERT_EQ(services_.messages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(services_.messages[i],
                  QStringLiteral("The report was exported to \"%1\".")
                      .arg(QDir::toNativeSeparators(QStringList{pdf, xlsx, csv}[i])));
    EXPECT_FALSE(services_.hourglassAtMessage);
    EXPECT_FALSE(QApplication::overrideCursor());

    trigger("actExportPdf");  // the dialog cancelled
    // The cancelled dialog was still asked for, hence four captions, but nothing was opened,
    // confirmed or reported as an error.
    EXPECT_EQ(services_.captions.size(), 4);
    EXPECT_EQ(services_.opened.size(), 1);
    EXPECT_EQ(services_.messages.size(), 3);
    EXPECT_TRUE(services_.errors.isEmpty());

    // The folder does not exist, so the file cannot be created: one error, with the counts of
    // opened files and confirmations unchanged.
    services_.paths = {dir_.filePath(QStringLiteral("no/such/folder/x.pdf"))};
    trigger("actExportPdf");
    EXPECT_EQ(services_.errors.size(), 1);
    EXPECT_EQ(services_.opened.size(), 1);
    EXPECT_EQ(services_.messages.size(), 3) << "no confirmation for a file not written";
    EXPECT_FALSE(services_.hourglassAtMessage);

    // A desktop without a program for PDF files: the message says so.
    services_.desktopOpens = false;
    const QString again = dir_.filePath(QStringLiteral("again.pdf"));
    services_.paths = {again};
    trigger("actExportPdf");
    ASSERT_EQ(services_.messages.size(), 4);
    EXPECT_TRUE(services_.messages.last().startsWith(
        QStringLiteral("The report was exported to \"%1\".\r\r")
            .arg(QDir::toNativeSeparators(again))));
    EXPECT_TRUE(services_.messages.last().contains(QStringLiteral("could not be opened")));
}

TEST_F(PreviewTest, PrintsThroughThePrinterDialogWithTheChosenPages) {
    const QString out = dir_.filePath(QStringLiteral("printed.pdf"));
    int offered = 0;
    // Plays the user in the printer dialog. It first checks what the preview has already set on
    // the printer, then sends the output to a PDF file and chooses page 3 alone.
    services_.printerChoice = [&](QPrinter& printer, int pageCount) {
        offered = pageCount;
        EXPECT_TRUE(printer.fullPage());
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(3, 3);
        return true;
    };
    QTest::mouseClick(child<QToolButton>("btnPrint"), Qt::LeftButton);
    EXPECT_EQ(offered, 3);
    const QString text = run(QStringLiteral("pdftotext"), {out, "-"});
    // Page 3 holds extension 2003 and page 1 holds 2001, so the text tells which page was printed.
    // The page count below ends in a line break so that 10 would not pass for 1.
    EXPECT_TRUE(text.contains(QStringLiteral("2003")));
    EXPECT_FALSE(text.contains(QStringLiteral("2001")));
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {out})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    // The first print left this file behind; unless it is removed, the last check could not tell
    // whether the cancelled print wrote anything.
    QFile::remove(out);
    services_.printerChoice = [&](QPrinter& printer, int) {
        printer.setOutputFileName(out);
        return false;  // the user cancelled the printer dialog
    };
    QTest::mouseClick(child<QToolButton>("btnPrint"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(PreviewTest, ShowPreviewRunsThroughTheCallersRunnerWithoutTheHourglass) {
    // showPreview() makes its own dialog, so the fixture's is closed first and only one preview
    // exists.
    dialog_.reset();
    PreviewOptions options;
    options.maximized = false;
    options.windowTitle = QStringLiteral("Kalvo Remote:  Extension Detail Report");
    int runs = 0;
    report_.showPreview(
        nullptr, services_,
        [&](QDialog& d) {
            ++runs;
            auto* open = qobject_cast<PreviewDialog*>(&d);
            // The lambda returns a value, so a fatal ASSERT cannot be used; the early return keeps
            // a null pointer from being used below.
            EXPECT_TRUE(open);
            if (!open) return 0;
            EXPECT_EQ(open->zoomPercent(), 100);
            EXPECT_EQ(open->currentPage(), 1);
            EXPECT_EQ(open->windowTitle(), options.windowTitle);
            EXPECT_TRUE(open->isModal());
            EXPECT_FALSE(QApplication::overrideCursor());
            return 0;
        },
        options);
    EXPECT_EQ(runs, 1);

    // Without a runner the preview runs its own modal loop until closed.
    bool seen = false;
    // Queued before the blocking call, it runs once the preview's own event loop starts, looks at
    // the open dialog and closes it. Without the reject() the loop would not end.
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        seen = open && open->zoomPercent() == 100 && open->currentPage() == 1;
        if (open) open->reject();
    });
    report_.showPreview(nullptr, services_, {}, options);
    EXPECT_TRUE(seen);
}

// Save dialogs start in the folder last used while it exists, else in the
// documents folder (the home folder where there is none), never in the
// working folder beside the program.
TEST(PreviewServices, SaveDialogsStartInTheLastFolderElseTheDocumentsFolder) {
    DesktopPreviewServices desktop;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty name has to be tested separately: QDir takes an empty path as the working folder,
    // which exists, so exists() alone would let it through.
    const QString expected =
        QDir(documents).exists() && !documents.isEmpty() ? documents : QDir::homePath();
    EXPECT_EQ(DesktopPreviewServices::defaultFolder(), expected);
    EXPECT_EQ(desktop.startFolder(), expected);
    QTemporaryDir used;
    desktop.setStartFolder(used.path());
    EXPECT_EQ(desktop.startFolder(), used.path());
    // The path is never created, so the remembered folder must be passed over for the default.
    desktop.setStartFolder(used.filePath(QStringLiteral("gone")));
    EXPECT_EQ(desktop.startFolder(), expected);
}
