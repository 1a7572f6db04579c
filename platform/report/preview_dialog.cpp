/*
 * Shows a report in a modal window whose tool bar drives a page view, a text search, printing and
 * the exports. A timer runs an unfinished layout in slices through feed_, and pagesArrived() then
 * passes the new pages to the view and the counter. feed_ is also the state flag: while it holds a
 * function the layout is unfinished, and layoutEnded() or done() empties it. Printing and the
 * exports first call waitForLayout(), then ask the services for a printer or file name, then work
 * inside runExport(). Pages are 1-based in the controls, 0-based in the view.
 */
#include "platform/report/preview_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "platform/report/csv_export.h"
#include "platform/report/page_view.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/print_api.h"
#include "platform/report/printing.h"
#include "platform/report/xlsx_exporter.h"
#include "platform/widgets/busy_cursor.h"

namespace report {

namespace {
// In percent and ascending: zoomIn() takes the first entry above the current zoom, zoomOut() the
// first below it from the end, so an entry out of order would make them skip steps.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

QToolButton* toolButton(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}
QToolButton* navigationButton(const QString& name, const QString& tip, QStyle::StandardPixmap icon,
                              QWidget* parent) {
    auto* b = toolButton(name, tip, parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(tip);
    return b;
}
}  // namespace

// The document must not be null. finder_ is built from *doc_, which works because doc_ is
// declared, and so initialized, before it; the parameter is empty after the move. buildUi() has to
// run before updatePageCounter(), which writes to the widgets made there.
PreviewDialog::PreviewDialog(std::shared_ptr<const ReportDocument> document, DataCursor* dataset,
                             PreviewServices& services, PreviewOptions options, QWidget* parent)
    : QDialog(parent),
      doc_(std::move(document)),
      dataset_(dataset),
      services_(services),
      options_(std::move(options)),
      finder_(*doc_) {
    setObjectName(QStringLiteral("frmPreview"));
    setModal(true);
    setWindowTitle(options_.windowTitle.isEmpty() ? doc_->title : options_.windowTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildUi();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // At most 1100 by 900, and never more than the free area: a screen with 1024 by 768
        // available gives just that.
        resize(std::min(area.width(), 1100), std::min(area.height(), 900));
    }
    if (options_.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    updatePageCounter(0);
    // At an interval of 0 the timer fires whenever the event loop has dealt with its waiting
    // events, so input and painting get their turn between slices.
    feedTimer_.setInterval(0);
    connect(&feedTimer_, &QTimer::timeout, this, &PreviewDialog::feedLayout);
}

PreviewDialog::~PreviewDialog() = default;

// An empty feed counts as a layout that has already ended. Otherwise the timer takes over, and the
// counter is rewritten at once because its text depends on feed_.
void PreviewDialog::continueLayout(LayoutFeed feed) {
    feed_ = std::move(feed);
    failure_ = nullptr;
    if (!feed_) return layoutEnded();
    lastButton_->setEnabled(false);
    feedTimer_.start();
    updatePageCounter(view_->currentPage());
}

// Runs one slice of the layout. feeding_ keeps a timer event that arrives while the slice spins
// the event loop from starting a second slice inside the first. An exception must not pass through
// Qt's event loop, so it is kept in failure_ and the dialog is rejected.
void PreviewDialog::feedLayout() {
    if (!feed_ || feeding_) return;
    feeding_ = true;
    bool more = false;
    // A copy: the dialog may be closed from within the slice.
    const LayoutFeed feed = feed_;
    try {
        more = feed(false);
    } catch (...) {
        failure_ = std::current_exception();
    }
    feeding_ = false;
    if (failure_) {
        layoutEnded();
        reject();
        return;
    }
    if (!feed_) return;  // closed meanwhile
    pagesArrived();
    if (!more) layoutEnded();
}

// Without a feed there is nothing to wait for, and the answer is false only if the last layout
// threw. Otherwise the rest is laid out here, on the calling thread. Callers must stop on false:
// either the dialog has been rejected, or the call came from inside a slice, where the feed would
// run within itself.
bool PreviewDialog::waitForLayout() {
    if (!feed_) return !failure_;
    if (feeding_) return false;  // asked from within a slice's read
    feedTimer_.stop();
    feeding_ = true;
    {
        BusyCursor busy;
        // Holds the function itself, since done() may empty feed_ while the call below is still
        // running.
        const LayoutFeed feed = feed_;
        try {
            while (feed(true)) {
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    feeding_ = false;
    // Needed after a failure too: with feed_ empty, a later call takes the first return and
    // reports the failure again.
    layoutEnded();
    if (failure_) {
        reject();
        return false;
    }
    return true;
}

// The maximum is raised before the counter is updated, because QSpinBox cuts a value above its
// maximum. An empty document still gets 1, the lowest value of the box.
void PreviewDialog::pagesArrived() {
    pageBox_->setMaximum(std::max(1, doc_->pageCount()));
    view_->pagesAdded();
    updatePageCounter(view_->currentPage());
}

// feed_ is emptied before pagesArrived(), since the counter shows its trailing dots for as long as
// feed_ is set.
void PreviewDialog::layoutEnded() {
    feedTimer_.stop();
    feed_ = {};
    lastButton_->setEnabled(true);
    pagesArrived();
}

// Accepting, rejecting and closing a QDialog all come through here, so one override stops the
// feed. A slice still on the stack goes on with its own copy, and feedLayout() finds feed_ empty
// when it returns.
void PreviewDialog::done(int result) {
    // Closing stops the layout; its owner drops what was not laid out.
    feedTimer_.stop();
    feed_ = {};
    QDialog::done(result);
}

// The page and search signals are connected last, when view_ exists, since their handlers use it.
// The find bar stays hidden until showFindBar().
void PreviewDialog::buildUi() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setMovable(false);

    QToolButton* printButton = toolButton(QStringLiteral("btnPrint"), tr("Print"), bar);
    printButton->setToolTip(tr("Print the report"));
    connect(printButton, &QToolButton::clicked, this, &PreviewDialog::print);
    bar->addWidget(printButton);

    QToolButton* exportButton = toolButton(QStringLiteral("btnExport"), tr("Export"), bar);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    QAction* pdf = exportMenu->addAction(tr("PDF File..."), this, &PreviewDialog::exportPdf);
    pdf->setObjectName(QStringLiteral("actExportPdf"));
    QAction* xlsx =
        exportMenu->addAction(tr("Excel File (.xlsx)..."), this, &PreviewDialog::exportXlsx);
    xlsx->setObjectName(QStringLiteral("actExportXlsx"));
    if (dataset_) {
        QAction* csv =
            exportMenu->addAction(tr("CSV File of the Data..."), this, &PreviewDialog::exportCsv);
        csv->setObjectName(QStringLiteral("actExportCsv"));
    }
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);

    zoomButton_ = toolButton(QStringLiteral("btnZoom"), tr("Zoom"), bar);
    zoomButton_->setPopupMode(QToolButton::InstantPopup);
    auto* zoomMenu = new QMenu(zoomButton_);
    for (int step : kZoomSteps) {
        QAction* a = zoomMenu->addAction(QStringLiteral("%1 %").arg(step), this,
                                         [this, step] { setZoomPercent(step); });
        a->setObjectName(QStringLiteral("actZoom%1").arg(step));
    }
    zoomMenu->addSeparator();
    zoomMenu->addAction(tr("Page Width"), this, &PreviewDialog::fitWidth)
        ->setObjectName(QStringLiteral("actFitWidth"));
    zoomMenu->addAction(tr("Whole Page"), this, &PreviewDialog::fitPage)
        ->setObjectName(QStringLiteral("actFitPage"));
    zoomButton_->setMenu(zoomMenu);
    bar->addWidget(zoomButton_);

    QToolButton* findButton = toolButton(QStringLiteral("btnFind"), tr("Find"), bar);
    connect(findButton, &QToolButton::clicked, this, &PreviewDialog::showFindBar);
    bar->addWidget(findButton);

    bar->addSeparator();
    QToolButton* firstButton = navigationButton(QStringLiteral("btnFirstPage"), tr("First page"),
                                                QStyle::SP_MediaSkipBackward, bar);
    QToolButton* priorButton = navigationButton(QStringLiteral("btnPriorPage"), tr("Previous page"),
                                                QStyle::SP_MediaSeekBackward, bar);
    bar->addWidget(firstButton);
    bar->addWidget(priorButton);
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("edtPage"));
    pageBox_->setRange(1, std::max(1, doc_->pageCount()));
    // With keyboard tracking off, valueChanged comes when the entry is finished, not at each
    // digit; otherwise typing 12 would go to page 1 on the way.
    pageBox_->setKeyboardTracking(false);
    pageBox_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    pageBox_->setAlignment(Qt::AlignRight);
    pageBox_->setMinimumWidth(pageBox_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) +
                              12);
    bar->addWidget(pageBox_);
    pageCounter_ = new QLabel(bar);
    pageCounter_->setObjectName(QStringLiteral("lblPageCounter"));
    pageCounter_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(pageCounter_);
    QToolButton* nextButton = navigationButton(QStringLiteral("btnNextPage"), tr("Next page"),
                                               QStyle::SP_MediaSeekForward, bar);
    lastButton_ = navigationButton(QStringLiteral("btnLastPage"), tr("Last page"),
                                   QStyle::SP_MediaSkipForward, bar);
    bar->addWidget(nextButton);
    bar->addWidget(lastButton_);
    layout->addWidget(bar);

    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("pnlFind"));
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(6, 3, 6, 3);
    findLayout->addWidget(new QLabel(tr("Find:"), findBar_));
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("edtFind"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setMaximumWidth(320);
    findLayout->addWidget(findEdit_);
    QToolButton* nextHit = toolButton(QStringLiteral("btnFindNext"), tr("Next"), findBar_);
    QToolButton* previousHit =
        toolButton(QStringLiteral("btnFindPrevious"), tr("Previous"), findBar_);
    findLayout->addWidget(nextHit);
    findLayout->addWidget(previousHit);
    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("lblFindStatus"));
    findLayout->addWidget(findStatus_);
    findLayout->addStretch();
    findBar_->hide();
    layout->addWidget(findBar_);

    view_ = new PageView(doc_, this);
    layout->addWidget(view_, 1);

    connect(view_, &PageView::currentPageChanged, this, &PreviewDialog::updatePageCounter);
    connect(view_, &PageView::zoomRequested, this,
            [this](double z) { setZoomPercent(int(std::lround(z * 100))); });
    connect(firstButton, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(priorButton, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(lastButton_, &QToolButton::clicked, this, [this] {
        if (waitForLayout()) goToPage(doc_->pageCount());
    });
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != currentPage()) goToPage(page);
    });
    connect(findEdit_, &QLineEdit::returnPressed, this, &PreviewDialog::findNext);
    // A new text makes the old hit useless as a starting point, so the next search begins at the
    // page in view.
    connect(findEdit_, &QLineEdit::textChanged, this, [this] {
        hit_ = {};
        findStatus_->clear();
        view_->clearHighlight();
    });
    connect(nextHit, &QToolButton::clicked, this, &PreviewDialog::findNext);
    connect(previousHit, &QToolButton::clicked, this, &PreviewDialog::findPrevious);

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, &PreviewDialog::showFindBar);
    auto* nextKey = new QShortcut(QKeySequence::FindNext, this);
    connect(nextKey, &QShortcut::activated, this, &PreviewDialog::findNext);
    auto* previousKey = new QShortcut(QKeySequence::FindPrevious, this);
    connect(previousKey, &QShortcut::activated, this, &PreviewDialog::findPrevious);
    auto* zoomInKey = new QShortcut(QKeySequence::ZoomIn, this);
    connect(zoomInKey, &QShortcut::activated, this, &PreviewDialog::zoomIn);
    auto* zoomOutKey = new QShortcut(QKeySequence::ZoomOut, this);
    connect(zoomOutKey, &QShortcut::activated, this, &PreviewDialog::zoomOut);
    view_->setFocus();
}

// Rounded, not cut: 1.15 * 100 comes out just below 115 in floating point, and a plain cast would
// give 114.
int PreviewDialog::zoomPercent() const {
    return int(std::lround(view_->zoom() * 100));
}

int PreviewDialog::currentPage() const {
    return view_->currentPage() + 1;
}

// Takes a 0-based index and shows it 1-based: index 4 in a document of 12 pages reads "Page 5 of
// 12", and an empty document reads "Page 0 of 0". It also refreshes the zoom text, which is why
// the zoom methods call it.
void PreviewDialog::updatePageCounter(int index) {
    const int total = doc_->pageCount();
    // Until the layout ends the count is of the pages so far.
    pageCounter_->setText((feed_ ? tr("Page %1 of %2 ...") : tr("Page %1 of %2"))
                              .arg(total ? index + 1 : 0)
                              .arg(total));
    // Setting the box would otherwise emit valueChanged and could send the view to a page from
    // within its own page change.
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(index + 1);
    zoomButton_->setText(tr("Zoom %1 %").arg(zoomPercent()));
}

void PreviewDialog::setZoomPercent(int percent) {
    view_->setZoom(percent / 100.0);
    updatePageCounter(view_->currentPage());
}

// After a fit the zoom may lie between two steps: from 87 % this goes to 100 %, and zoomOut() to
// 75 %. At 400 % or more no step is larger and nothing happens.
void PreviewDialog::zoomIn() {
    const int now = zoomPercent();
    for (int step : kZoomSteps)
        if (step > now) return setZoomPercent(step);
}

void PreviewDialog::zoomOut() {
    const int now = zoomPercent();
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now) return setZoomPercent(*it);
}

void PreviewDialog::fitWidth() {
    view_->setZoom(view_->fitWidthZoom());
    updatePageCounter(view_->currentPage());
}

void PreviewDialog::fitPage() {
    view_->setZoom(view_->fitPageZoom());
    view_->goToPage(view_->currentPage());
    updatePageCounter(view_->currentPage());
}

// The counter is read back from the view, not taken from the argument, so it shows where the view
// really is.
void PreviewDialog::goToPage(int page) {
    view_->goToPage(page - 1);
    updatePageCounter(view_->currentPage());
}

void PreviewDialog::showFindBar() {
    findBar_->show();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

// A failed search leaves hit_ and the highlight as they are, so the next search starts from the
// same place as this one.
void PreviewDialog::showHit(const FindHit& hit) {
    if (!hit.valid()) {
        findStatus_->setText(tr("Not found"));
        return;
    }
    hit_ = hit;
    findStatus_->clear();
    view_->setHighlight(hit.page, Highlight{hit.item, hit.start, hit.length});
    updatePageCounter(view_->currentPage());
}

// With a hit on page index 2 and the view on index 7, an empty FindHit goes to the finder together
// with index 7. Unlike printing, a search does not wait for the layout.
void PreviewDialog::findNext() {
    const QString text = findEdit_->text();
    if (text.isEmpty()) return showFindBar();
    // Start again from the page in view when the user has scrolled away.
    const FindHit from = hit_.valid() && hit_.page == view_->currentPage() ? hit_ : FindHit();
    const FindHit hit = finder_.next(text, from, view_->currentPage());
    showHit(hit);
}

void PreviewDialog::findPrevious() {
    const QString text = findEdit_->text();
    if (text.isEmpty()) return showFindBar();
    const FindHit from = hit_.valid() && hit_.page == view_->currentPage() ? hit_ : FindHit();
    const FindHit hit = finder_.previous(text, from, view_->currentPage());
    showHit(hit);
}

// Replaces characters that Windows does not allow in file names, among them both path separators,
// which would turn part of the title into a folder: "Stock: A/B" with ".pdf" gives "Stock_
// A_B.pdf".
QString PreviewDialog::suggestedName(const QString& suffix) const {
    QString base = doc_->title.isEmpty() ? QStringLiteral("Report") : doc_->title;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : base)
        if (forbidden.contains(c)) c = QLatin1Char('_');
    return base + suffix;
}

// Runs `work` on the calling thread and hands it a progress callback, which returns false once the
// user has pressed Cancel. A window-modal QProgressDialog handles events inside setValue(), which
// is how the click gets through while the work is running.
bool PreviewDialog::runExport(
    const QString& what,
    const std::function<bool(const std::function<bool(int, int)>&, QString*)>& work,
    bool* cancelled) {
    QProgressDialog progress(what, tr("Cancel"), 0, std::max(1, doc_->pageCount()), this);
    progress.setObjectName(QStringLiteral("dlgExportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(600);
    // Otherwise reaching the maximum would reset and hide the window while the work may still be
    // finishing.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto step = [&](int done, int total) {
        // The work may report another total than the page count. At least 1 is kept because a
        // range of 0 to 0 would show a busy indicator instead of progress.
        progress.setMaximum(std::max(1, total));
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    QString error;
    BusyCursor busy;
    const bool ok = work(step, &error);
    busy.release();
    progress.reset();
    *cancelled = progress.wasCanceled();
    if (!ok && !*cancelled) services_.showError(this, error);
    return ok;
}

// openTried tells a failed opening from one that was never attempted: exportXlsx() and exportCsv()
// pass false for both and get the first sentence alone.
void PreviewDialog::confirmExport(const QString& path, bool openTried, bool opened) {
    QString text = tr("The report was exported to \"%1\".").arg(QDir::toNativeSeparators(path));
    if (openTried && !opened)
        text += QStringLiteral("\r\r") +
                tr("It could not be opened: this desktop has no program set to open the file.");
    services_.showInformation(this, text);
}

// The layout is completed before a name is asked for, so the progress range and the file cover the
// whole document. Cancelling the save dialog ends the export without a message.
void PreviewDialog::exportPdf() {
    if (!waitForLayout()) return;
    const QString path = services_.saveFileName(
        this, tr("Export to PDF"), suggestedName(QStringLiteral(".pdf")), tr("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    bool cancelled = false;
    const bool ok = runExport(
        tr("Writing the PDF file..."),
        [&](const std::function<bool(int, int)>& step, QString* error) {
            PdfExporter pdf(options_.exports.pdfCreator, doc_->title);
            pdf.setAuthor(options_.exports.pdfAuthor);
            pdf.setSubject(options_.exports.pdfSubject);
            return exportDocument(*doc_, pdf, path, step, error) == ExportResult::Done;
        },
        &cancelled);
    if (!ok) return;
    const bool open = options_.exports.openPdfAfterExport;
    // The file is opened before the message appears, so that the message can tell how it went;
    // with the setting off, openFile() is not called.
    confirmExport(path, open, open && services_.openFile(path));
}

void PreviewDialog::exportXlsx() {
    if (!waitForLayout()) return;
    const QString path =
        services_.saveFileName(this, tr("Export to Excel"), suggestedName(QStringLiteral(".xlsx")),
                               tr("Excel workbooks (*.xlsx)"));
    if (path.isEmpty()) return;
    bool cancelled = false;
    if (runExport(
            tr("Writing the Excel file..."),
            [&](const std::function<bool(int, int)>& step, QString* error) {
                XlsxExporter xlsx;
                return exportDocument(*doc_, xlsx, path, step, error) == ExportResult::Done;
            },
            &cancelled))
        confirmExport(path, false, false);
}

void PreviewDialog::exportCsv() {
    // The layout reads the same cursor: the data is read again once it ends.
    if (!dataset_ || !waitForLayout()) return;
    const QString path =
        services_.saveFileName(this, tr("Export the data to CSV"),
                               suggestedName(QStringLiteral(".csv")), tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    bool cancelled = false;
    if (runExport(
            tr("Writing the CSV file..."),
            [&](const std::function<bool(int, int)>&, QString* error) {
                // Qualified with the namespace because the member function of the same name hides
                // the free one.
                return report::exportCsv(*dataset_, path, error);
            },
            &cancelled))
        confirmExport(path, false, false);
}

// The order matters: the page count needs the complete layout, a printer can be made only once the
// module is loaded, and the printer is set up from the document before the dialog, so the user's
// choices come last. Success brings no message.
void PreviewDialog::print() {
    if (!waitForLayout()) return;
    // The printer comes with its module, loaded at the first print.
    QString missing;
    const Print_Api* api = printApi(&missing);
    if (!api) {
        services_.showError(this, tr("The report cannot be printed: %1").arg(missing));
        return;
    }
    // The module created the printer, so its own function deletes it, on every way out.
    const std::unique_ptr<QPrinter, void (*)(QPrinter*)> printer(api->newPrinter(),
                                                                 api->deletePrinter);
    setUpPrinter(*printer, *doc_);
    if (!services_.choosePrinter(this, *printer, doc_->pageCount())) return;
    bool cancelled = false;
    runExport(
        tr("Printing..."),
        [&](const std::function<bool(int, int)>& step, QString* error) {
            return printDocument(*doc_, *printer, step, error) == ExportResult::Done;
        },
        &cancelled);
}

}  // namespace report
