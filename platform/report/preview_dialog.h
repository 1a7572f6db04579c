#pragma once

#include <QDialog>
#include <memory>

#include "platform/report/data_cursor.h"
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

// What the program settles for every preview's exports; the engine names
// no product of its own, so an empty text leaves the property out.
struct ExportSettings {
    QString pdfCreator;
    QString pdfAuthor;
    QString pdfSubject;
    bool openPdfAfterExport = true;
};

struct PreviewOptions {
    QString windowTitle;  // empty: the report's title
    ExportSettings exports;
    bool maximized = true;
};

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

private:
    void buildUi();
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
};

}  // namespace report
