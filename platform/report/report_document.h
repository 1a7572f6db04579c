#pragma once

#include <QString>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/report/report_template.h"

class QIODevice;

namespace report {

// One positioned thing on a laid-out page, in millimetres from the page's
// top-left corner. Lines run from (x, y) to (x + w, y + h).
struct PageItem {
    enum class Kind : quint8 { Text, Line, Box };
    // How a spreadsheet writes a text: as it reads, or as the number behind it.
    enum class Cell : quint8 { Text, Number, Duration, Money };

    Kind kind = Kind::Text;
    Cell cell = Cell::Text;
    bool deferred = false;  // the text holds the total page count, filled in on reading
    quint16 style = 0;      // into ReportDocument::styles
    float x = 0, y = 0, w = 0, h = 0;
    double number = 0;  // the value behind Number, Duration and Money cells
    QString text;
};

struct Page {
    int number = 0;  // 1-based
    std::vector<PageItem> items;
};

// Stands for the total page count in texts until layout has finished.
constexpr char16_t kTotalPagesMark = u'\uE000';

// Laid-out pages, spooled to a temporary file as they are made so that a
// report of ten thousand pages costs no more memory than one of ten; a few
// recently read pages are kept for the preview.
class PageStore {
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // Throws std::runtime_error, naming the temporary folder and the
    // system's reason, when the spool file cannot take the page (a full disk).
    void append(const Page& page);
    int count() const { return int(offsets_.size()); }
    // Until the layout has ended, the total page count prints as "?".
    void setTotalPages(int total) {
        total_ = total;
        cache_.clear();
    }
    // The total page count once the layout has ended, else -1.
    int totalPages() const { return total_; }
    // 0-based. An index out of range gives an empty page.
    Page page(int index) const;
    // How a page read before the total page count is known shows it.
    enum class TotalMark { Unknown, Kept };
    // As page(), from any thread, past the cache of recent pages: for
    // writers that read pages on threads of their own, also while the
    // layout appends pages. With TotalMark::Kept a deferred text keeps
    // kTotalPagesMark where the count goes, whether or not it is known, for
    // a writer that fills it in at its end.
    Page readPage(int index, TotalMark mark = TotalMark::Unknown) const;
    qint64 bytes() const { return end_; }

private:
    std::unique_ptr<QIODevice> device_;
    std::vector<qint64> offsets_;  // appended under deviceMutex_
    qint64 end_ = 0;
    std::atomic<int> total_ = -1;
    mutable std::list<std::pair<int, Page>> cache_;
    QByteArray frameBuffer_;  // append()'s, kept from page to page
    // The spool file's reads, which move its position.
    mutable std::mutex deviceMutex_;
    // The frame of page `index` from the spool file; empty where it fails.
    QByteArray frame(int index) const;
};

// The result of one layout: page setup, the styles the items refer to and
// the pages themselves. Shared by the preview and the exporters.
class ReportDocument {
public:
    QString title;
    PageSetup pageSetup;
    std::vector<ObjectStyle> styles;
    // Left edges (mm) of the spreadsheet columns: one per distinct left edge
    // of the data band's texts.
    std::vector<double> columns;
    // The symbol money texts were printed with, for the spreadsheet's format.
    QString currencySymbol;

    int pageCount() const { return store_.count(); }
    Page page(int index) const { return store_.page(index); }
    // As page(), from any thread (see PageStore::readPage).
    Page readPage(int index, PageStore::TotalMark mark = PageStore::TotalMark::Unknown) const {
        return store_.readPage(index, mark);
    }
    // The total page count once the layout has ended, else -1.
    int totalPages() const { return store_.totalPages(); }
    int columnOf(double x) const;

    PageStore& store() { return store_; }

    // One line per page and per item, for comparing layouts with committed
    // reference files.
    QString dump() const;
    static QString dumpPage(const Page& page, const ReportDocument& document);

private:
    PageStore store_;
};

}  // namespace report
