#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/exporter.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace report {
struct Xlsx_Writer_Api;
}

namespace os {
class SafeFile;
}

namespace report {

// The report as a spreadsheet: every printed line of every page is a row,
// every text a cell in the column of its left edge. Numbers are written as
// numbers, durations as times and money with two decimals, so the sheet
// can be summed. Rows stream to disk as they are written (the library's
// constant-memory mode); past the sheet's row limit a further sheet starts.
class XlsxExporter final : public Exporter {
public:
    XlsxExporter();
    ~XlsxExporter() override;

    bool begin(const ReportDocument& document, const QString& path) override;
    bool addPage(const Page& page) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return error_; }

    // Rows per sheet; lowered by tests to see the next sheet start.
    void setRowLimit(int rows) { rowLimit_ = rows; }

private:
    lxw_format* formatFor(const ObjectStyle& style, PageItem::Cell cell);
    bool nextSheet();
    bool check(int lxwError);
    QString fileError() const;

    const Xlsx_Writer_Api* lxw_ = nullptr;
    const ReportDocument* doc_ = nullptr;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    int row_ = 0;
    int rowLimit_ = 1048576;
    QHash<int, lxw_format*> formats_;
    // A page's texts and one line's of them, kept from page to page.
    std::vector<const PageItem*> texts_;
    std::vector<std::pair<int, const PageItem*>> line_;
    QByteArray tmpdir_;  // the library keeps the pointer while the workbook lives
    QString error_;
    std::unique_ptr<os::SafeFile> file_;
};

}  // namespace report
