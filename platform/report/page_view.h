#pragma once

#include <QAbstractScrollArea>
#include <memory>

#include "platform/report/page_painter.h"
#include "platform/report/report_document.h"

namespace report {

// The pages one below the other on a grey desk, painted as they scroll
// into view, so a long report opens at once and scrolls smoothly.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(std::shared_ptr<const ReportDocument> document, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }  // 1.0 is 100 %
    void setZoom(double zoom);
    double fitWidthZoom() const;
    double fitPageZoom() const;

    // More pages were laid out since the view last looked.
    void pagesAdded();

    int currentPage() const;  // 0-based
    void goToPage(int index);

    // Marks a stretch of text on a page and scrolls it into view.
    void setHighlight(int page, const Highlight& highlight);
    void clearHighlight();
    int highlightPage() const { return highlightPage_; }
    const Highlight& highlight() const { return highlight_; }

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;

signals:
    void currentPageChanged(int index);
    void zoomRequested(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double pixelsPerMm() const;
    QSizeF pagePixels() const;
    double pageTop(int index) const;
    double pageLeft() const;
    void updateScrollBars();
    void emitPageIfChanged();

    std::shared_ptr<const ReportDocument> doc_;
    double zoom_ = 1.0;
    int lastPage_ = -1;
    int highlightPage_ = -1;
    Highlight highlight_;
};

}  // namespace report
