#pragma once

#include <QDialog>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

#include "platform/report/data_cursor.h"
#include "platform/report/preview_options.h"
#include "platform/report/preview_services.h"
#include "platform/report/report_document.h"
#include "platform/report/text_finder.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

namespace report {

class PageView;

// Lays out more of a report whose preview opened before its layout ended:
// a short slice, or with `toEnd` all that is left. True while more remains;
// throws what the layout throws.
using LayoutFeed = std::function<bool(bool toEnd)>;

// The modal preview: Print, Export (PDF, Excel, CSV of the data), Zoom and
// Find, page navigation and a page counter. Opens at 100 %. Each export ends
// with a message naming the written file, or the reason it was not written.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `dataset` is the cursor the report was laid out over, read again for
    // the CSV export; it may be null, which leaves that export out.
    PreviewDialog(std::shared_ptr<const ReportDocument> document, DataCursor* dataset,
                  PreviewServices& services, PreviewOptions options = {},
                  QWidget* parent = nullptr);
    ~PreviewDialog() override;

    int zoomPercent() const;
    int currentPage() const;  // 1-based
    const FindHit& findHit() const { return hit_; }
    PageView* pageView() const { return view_; }

    // The document is still being laid out: `feed` is called between the
    // dialog's events until it returns false, and pages show as they come.
    // Print, the exports and the last page wait for the end of the layout.
    // A feed that throws closes the dialog (rejected) with layoutFailure()
    // set; closing the dialog stops feeding.
    void continueLayout(LayoutFeed feed);
    bool layoutRunning() const { return bool(feed_); }
    std::exception_ptr layoutFailure() const { return failure_; }

public slots:
    void print();
    void exportPdf();
    void exportXlsx();
    void exportCsv();
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void goToPage(int page);  // 1-based
    void findNext();
    void findPrevious();
    void showFindBar();
    // Lays out the rest of the document at once; false when that failed
    // (the dialog is then closing).
    bool waitForLayout();

protected:
    void done(int result) override;

private:
    void buildUi();
    void feedLayout();
    void pagesArrived();
    void layoutEnded();
    void updatePageCounter(int index);
    void showHit(const FindHit& hit);
    QString suggestedName(const QString& suffix) const;
    // Runs an export with a progress window; true when the file was written.
    bool runExport(const QString& what,
                   const std::function<bool(const std::function<bool(int, int)>&, QString*)>& work,
                   bool* cancelled);
    // Tells the user where the file went; `opened` false adds that the
    // desktop could not open it.
    void confirmExport(const QString& path, bool openTried, bool opened);

    std::shared_ptr<const ReportDocument> doc_;
    DataCursor* dataset_;
    PreviewServices& services_;
    PreviewOptions options_;
    TextFinder finder_;
    FindHit hit_;

    PageView* view_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    QLabel* pageCounter_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QToolButton* lastButton_ = nullptr;

    LayoutFeed feed_;
    QTimer feedTimer_;
    bool feeding_ = false;  // a slice is under way (its reads spin the event loop)
    std::exception_ptr failure_;
};

}  // namespace report
