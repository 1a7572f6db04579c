#include "platform/report/xlsx_exporter.h"

#include "platform/report/xlsx_writer_api.h"

#include <QDir>

#include <algorithm>
#include <memory>

#include "platform/os/module_loader.h"
#include "platform/os/safe_file.h"
#include "platform/report/formatters.h"

namespace report {

namespace {
// Roughly one character of the sheet's default font per 1.9 mm.
constexpr double kMmPerCharacter = 1.9;
constexpr int kMaxCellText = 32767;
// Texts whose tops lie this close belong to one line of the page.
constexpr float kRowTolerance = 1.0f;
}  // namespace

XlsxExporter::XlsxExporter() = default;

XlsxExporter::~XlsxExporter() {
    abort();
}

bool XlsxExporter::check(int lxwError) {
    if (lxwError == LXW_NO_ERROR) return true;
    error_ = QStringLiteral("The file \"%1\" cannot be written: %2")
                 .arg(file_ ? QDir::toNativeSeparators(file_->fileName()) : QString(),
                      QString::fromUtf8(lxw_->lxw_strerror(lxw_error(lxwError))));
    return false;
}

bool XlsxExporter::begin(const ReportDocument& document, const QString& path) {
    doc_ = &document;
    // The library is loaded with the first workbook.
    if (!lxw_) {
        QString missing;
        if (auto* api = os::moduleFunction<Kalvo_Xlsx_Api>(QStringLiteral(KALVO_XLSX_MODULE),
                                                           KALVO_XLSX_API, &missing))
            lxw_ = api();
        if (!lxw_) {
            error_ = QStringLiteral("The file \"%1\" cannot be written: %2")
                         .arg(QDir::toNativeSeparators(path), missing);
            return false;
        }
    }
    formats_.clear();  // those of an earlier workbook went with it
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    tmpdir_ = QDir::toNativeSeparators(QDir::tempPath()).toLocal8Bit();
    options.tmpdir = tmpdir_.data();
    // The library writes the whole file when the workbook closes: it writes
    // a temporary beside the target, which replaces the target only then.
    file_ = std::make_unique<os::SafeFile>(path);
    if (!file_->openForOtherWriter()) {
        error_ = fileError();
        file_.reset();
        return false;
    }
    workbook_ = lxw_->workbook_new_opt(
        QDir::toNativeSeparators(file_->temporaryPath()).toLocal8Bit().constData(), &options);
    if (!workbook_) {
        error_ = QStringLiteral("The file \"%1\" cannot be written.")
                     .arg(QDir::toNativeSeparators(path));
        file_.reset();
        return false;
    }
    if (!document.title.isEmpty()) {
        const QByteArray title = document.title.toUtf8();
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(title.constData());
        lxw_->workbook_set_properties(workbook_, &properties);
    }
    return nextSheet();
}

bool XlsxExporter::nextSheet() {
    ++sheets_;
    const QByteArray name =
        (sheets_ == 1 ? QStringLiteral("Report") : QStringLiteral("Report (%1)").arg(sheets_))
            .toUtf8();
    sheet_ = lxw_->workbook_add_worksheet(workbook_, name.constData());
    if (!sheet_) {
        error_ = QStringLiteral("The spreadsheet cannot take another sheet.");
        return false;
    }
    row_ = 0;
    const auto& cols = doc_->columns;
    const double right = doc_->pageSetup.width - doc_->pageSetup.marginRight;
    for (size_t c = 0; c < cols.size(); ++c) {
        const double next = c + 1 < cols.size() ? cols[c + 1] : right;
        const double width = std::max(2.0, (next - cols[c]) / kMmPerCharacter);
        lxw_->worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    return true;
}

lxw_format* XlsxExporter::formatFor(const ObjectStyle& s, PageItem::Cell cell) {
    // One format per distinct set of properties: the library gives a format
    // its index only when it is the first of its kind to be used, and hashes
    // every later twin again for every cell it is used on. Numbers and texts
    // share the general number format, and a format with nothing set is the
    // workbook's default, which is written as no format at all.
    const int h = s.align & Qt::AlignRight ? 2 : s.align & Qt::AlignHCenter ? 1 : 0;
    const int number = cell == PageItem::Cell::Duration ? 1 : cell == PageItem::Cell::Money ? 2 : 0;
    if (!s.bold && h == 0 && number == 0) return nullptr;
    const int key = (s.bold ? 1 : 0) | (h << 1) | (number << 3);
    if (lxw_format* f = formats_.value(key)) return f;
    lxw_format* f = lxw_->workbook_add_format(workbook_);
    if (s.bold) lxw_->format_set_bold(f);
    if (h == 2) lxw_->format_set_align(f, LXW_ALIGN_RIGHT);
    if (h == 1) lxw_->format_set_align(f, LXW_ALIGN_CENTER);
    if (number == 1) lxw_->format_set_num_format(f, "[hh]:mm:ss");
    if (number == 2)
        lxw_->format_set_num_format(
            f, spreadsheetMoneyFormat(doc_->currencySymbol).toUtf8().constData());
    formats_.insert(key, f);
    return f;
}

bool XlsxExporter::addPage(const Page& page) {
    std::vector<const PageItem*>& texts = texts_;
    texts.clear();
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text && !it.text.isEmpty()) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PageItem* a, const PageItem* b) { return a->y < b->y; });

    size_t i = 0;
    while (i < texts.size()) {
        const float top = texts[i]->y;
        // The line's texts by column, each column's in the order met.
        std::vector<std::pair<int, const PageItem*>>& line = line_;
        line.clear();
        for (; i < texts.size() && texts[i]->y - top <= kRowTolerance; ++i)
            line.emplace_back(doc_->columnOf(texts[i]->x), texts[i]);
        std::stable_sort(line.begin(), line.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (row_ >= rowLimit_ && !nextSheet()) return false;
        for (size_t at = 0; at < line.size();) {
            const int column = line[at].first;
            size_t end = at + 1;
            while (end < line.size() && line[end].first == column) ++end;
            const auto col = lxw_col_t(column);
            const auto row = lxw_row_t(row_);
            if (end - at == 1) {
                const PageItem& it = *line[at].second;
                const ObjectStyle& s = doc_->styles[it.style];
                at = end;
                if (it.cell != PageItem::Cell::Text) {
                    const double v =
                        it.cell == PageItem::Cell::Duration ? it.number / 86400.0 : it.number;
                    if (!check(lxw_->worksheet_write_number(sheet_, row, col, v,
                                                            formatFor(s, it.cell))))
                        return false;
                    continue;
                }
                const QByteArray text = QStringView(it.text).left(kMaxCellText).toUtf8();
                if (!check(lxw_->worksheet_write_string(sheet_, row, col, text.constData(),
                                                        formatFor(s, PageItem::Cell::Text))))
                    return false;
                continue;
            }
            // Two texts starting within one column share its cell.
            std::vector<const PageItem*> items;
            for (; at < end; ++at) items.push_back(line[at].second);
            std::sort(items.begin(), items.end(),
                      [](const PageItem* a, const PageItem* b) { return a->x < b->x; });
            const PageItem& it = *items.front();
            const ObjectStyle& s = doc_->styles[it.style];
            QStringList parts;
            for (const PageItem* p : items) parts << p->text;
            const QByteArray text = parts.join(QLatin1Char(' ')).left(kMaxCellText).toUtf8();
            if (!check(lxw_->worksheet_write_string(sheet_, row, col, text.constData(),
                                                    formatFor(s, PageItem::Cell::Text))))
                return false;
        }
        ++row_;
    }
    return true;
}

bool XlsxExporter::finish() {
    if (!workbook_) return !file_;
    const lxw_error result = lxw_->workbook_close(workbook_);
    workbook_ = nullptr;
    if (result != LXW_NO_ERROR) {
        // The library's own words say little about a full disk; the file and
        // the system's reason say more.
        error_ = QStringLiteral("The file \"%1\" cannot be written: %2")
                     .arg(QDir::toNativeSeparators(file_->fileName()),
                          QString::fromUtf8(lxw_->lxw_strerror(result)));
        file_.reset();
        return false;
    }
    const bool ok = file_->commit();
    if (!ok) error_ = fileError();
    file_.reset();
    return ok;
}

void XlsxExporter::abort() {
    if (workbook_) lxw_->lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    file_.reset();  // the temporary goes with it
}

QString XlsxExporter::fileError() const {
    return QStringLiteral("The file \"%1\" cannot be written: %2")
        .arg(QDir::toNativeSeparators(file_->fileName()), file_->reason());
}

}  // namespace report
