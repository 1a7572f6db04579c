/*
 * Shows a report's pages stacked in one scrolling column and paints those in view through
 * paintPage. Page positions are computed from the zoom and the document's single page size rather
 * than stored, so a change of zoom, page count or viewport size must be followed by
 * updateScrollBars. Scroll movements arrive in scrollContentsBy, which repaints and reports a
 * changed current page. Vertical positions count from the top of the column, while pageLeft is
 * already relative to the viewport.
 */
#include "platform/report/page_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace report {

namespace {
constexpr int kGap = 16;  // pixels between pages and around them
}

// The document must not be null: updateScrollBars reads its page setup and page count straight
// away.
PageView::PageView(std::shared_ptr<const ReportDocument> document, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::move(document)) {
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    updateScrollBars();
}

double PageView::pixelsPerMm() const {
    return zoom_ * logicalDpiX() / 25.4;
}

QSizeF PageView::pagePixels() const {
    return QSizeF(doc_->pageSetup.width, doc_->pageSetup.height) * pixelsPerMm();
}

// Scrolling is not subtracted here. With pages 1000 pixels high, page 2 starts at 16 + 2 * 1016 =
// 2048.
double PageView::pageTop(int index) const {
    return kGap + index * (pagePixels().height() + kGap);
}

// Centres the page when the viewport has room to spare; otherwise the left gap scrolls away with
// the content.
double PageView::pageLeft() const {
    const double content = pagePixels().width() + 2 * kGap;
    const double spare = viewport()->width() - content;
    return (spare > 0 ? spare / 2 : 0) + kGap - horizontalScrollBar()->value();
}

double PageView::fitWidthZoom() const {
    const double available = viewport()->width() - 2 * kGap;
    return std::clamp(available / (doc_->pageSetup.width * logicalDpiX() / 25.4), kMinZoom,
                      kMaxZoom);
}

double PageView::fitPageZoom() const {
    const double w =
        (viewport()->width() - 2 * kGap) / (doc_->pageSetup.width * logicalDpiX() / 25.4);
    const double h =
        (viewport()->height() - 2 * kGap) / (doc_->pageSetup.height * logicalDpiY() / 25.4);
    return std::clamp(std::min(w, h), kMinZoom, kMaxZoom);
}

void PageView::setZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - zoom_) < 1e-9) return;
    // Keep the same spot of the current page at the top of the view.
    const int page = currentPage();
    // Measured before zoom_ changes, since pageTop and pagePixels depend on it. With pages 1000
    // high, scroll 1532 is 0.5 into page 1 (top 1032); at double the zoom that page starts at 2032
    // and the scroll becomes 3032.
    const double within = (verticalScrollBar()->value() - pageTop(page)) / pagePixels().height();
    zoom_ = zoom;
    // The new range has to be set first, or setValue would clamp to the old one.
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::lround(pageTop(page) + within * pagePixels().height())));
    viewport()->update();
    emitPageIfChanged();
}

int PageView::currentPage() const {
    const int n = doc_->pageCount();
    if (n == 0) return 0;
    // The current page is the one 40% down the view, not the one at its top edge. Taking off half
    // a gap puts the switch midway between two pages.
    const double probe = verticalScrollBar()->value() + viewport()->height() * 0.4;
    const int page = int(std::floor((probe - kGap / 2.0) / (pagePixels().height() + kGap)));
    return std::clamp(page, 0, n - 1);
}

// Pages are counted afresh from the shared document, so it must already hold the new ones.
void PageView::pagesAdded() {
    updateScrollBars();
    viewport()->update();
}

void PageView::goToPage(int index) {
    // The inner max keeps the bounds in order for an empty document. Key handling relies on this
    // clamp when it passes -1 or one past the last page.
    index = std::clamp(index, 0, std::max(0, doc_->pageCount() - 1));
    verticalScrollBar()->setValue(int(std::lround(pageTop(index) - kGap / 2.0)));
    viewport()->update();
    emitPageIfChanged();
}

void PageView::setHighlight(int page, const Highlight& highlight) {
    highlightPage_ = page;
    highlight_ = highlight;
    const QRectF mm = highlightRect(*doc_, doc_->page(page), highlight);
    const double ppm = pixelsPerMm();
    const double top = pageTop(page) + mm.top() * ppm;
    const double bottom = pageTop(page) + mm.bottom() * ppm;
    QScrollBar* v = verticalScrollBar();
    // A hit already in full view leaves the scroll alone; otherwise it lands a third of the way
    // down.
    if (top < v->value() || bottom > v->value() + viewport()->height())
        v->setValue(int(std::lround(top - viewport()->height() / 3.0)));
    // Adding the scroll value back turns pageLeft into a content position, comparable with the
    // scroll bar's range.
    const double contentLeft = pageLeft() + horizontalScrollBar()->value();
    const double left = contentLeft + mm.left() * ppm, right = contentLeft + mm.right() * ppm;
    QScrollBar* h = horizontalScrollBar();
    if (left < h->value() || right > h->value() + viewport()->width())
        h->setValue(int(std::lround(left - viewport()->width() / 3.0)));
    viewport()->update();
    emitPageIfChanged();
}

void PageView::clearHighlight() {
    // No page index equals -1, so paintEvent passes no highlight.
    highlightPage_ = -1;
    highlight_ = {};
    viewport()->update();
}

void PageView::updateScrollBars() {
    const QSizeF page = pagePixels();
    // One gap more than there are pages, to leave space below the last.
    const double height = kGap + doc_->pageCount() * (page.height() + kGap);
    const double width = page.width() + 2 * kGap;
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// lastPage_ keeps a jump from signalling twice, as setValue already gets here through
// scrollContentsBy.
void PageView::emitPageIfChanged() {
    const int page = currentPage();
    if (page != lastPage_) {
        lastPage_ = page;
        emit currentPageChanged(page);
    }
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), QColor(0x80, 0x86, 0x8c));
    const int n = doc_->pageCount();
    if (n == 0) return;
    const QSizeF size = pagePixels();
    const double stride = size.height() + kGap;
    const double scroll = verticalScrollBar()->value();
    // At scroll 0 the quotient is slightly negative and truncates to 0. The range may take in a
    // page of which only the gap shows; the intersects test below drops it.
    const int first = std::clamp(int((scroll - kGap) / stride), 0, n - 1);
    const int last = std::clamp(int((scroll + viewport()->height()) / stride), 0, n - 1);
    const double left = pageLeft();
    for (int i = first; i <= last; ++i) {
        const QRectF rect(left, pageTop(i) - scroll, size.width(), size.height());
        if (!rect.intersects(event->rect())) continue;
        p.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 70));
        p.fillRect(rect, Qt::white);
        // paintPage draws from the painter's origin, so each page gets its own clip and
        // translation, undone before the next.
        p.save();
        p.setClipRect(rect);
        p.translate(rect.topLeft());
        paintPage(p, *doc_, doc_->page(i), pixelsPerMm(),
                  i == highlightPage_ ? &highlight_ : nullptr);
        p.restore();
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    emitPageIfChanged();
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
    emitPageIfChanged();
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units, so two notches ask for 1.1 * 1.1 = 1.21 times the zoom.
        // zoom_ itself changes only in setZoom.
        const double steps = event->angleDelta().y() / 120.0;
        emit zoomRequested(zoom_ * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageDown:
            goToPage(currentPage() + 1);
            // Returning here keeps the base class from scrolling as well.
            return;
        case Qt::Key_PageUp:
            goToPage(currentPage() - 1);
            return;
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                goToPage(0);
                return;
            }
            break;
        case Qt::Key_End:
            if (event->modifiers() & Qt::ControlModifier) {
                goToPage(doc_->pageCount() - 1);
                return;
            }
            break;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace report
