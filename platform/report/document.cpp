/*
 * Keeps laid-out pages as binary frames appended to a temporary file, and prints pages as text.
 * append() encodes a page and notes where its frame starts; page() seeks to that offset, reads the
 * frame, decodes it and keeps the result in a small cache. A frame carries no field tags, so
 * encode and decode must agree on order, widths and conditions. Deferred items get the page total
 * only while decoding, which lets pages be stored before the total is known.
 */
#include "platform/report/document.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <cstring>
#include <stdexcept>

namespace report {

namespace {
constexpr size_t kCachedPages = 16;

// A cursor over a buffer sized in advance, so encoding a page costs one
// allocation.
class Writer {
  public:
    // The buffer starts uninitialised and put() checks no bounds, so size must equal exactly what
    // is written afterwards.
    explicit Writer(qsizetype size) : bytes_(size, Qt::Uninitialized), p_(bytes_.data()) {}
    template <typename T>
    void put(T v) {
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    // Stores the length in UTF-16 units, then the raw units: "Page" takes 4 + 8 bytes.
    void put(const QString& s) {
        put<quint32>(quint32(s.size()));
        std::memcpy(p_, s.constData(), size_t(s.size()) * 2);
        p_ += s.size() * 2;
    }
    QByteArray take() { return std::move(bytes_); }

  private:
    // Must stay declared before p_, whose initialiser points into this buffer.
    QByteArray bytes_;
    char* p_;
};

// Copies with memcpy because fields lie at unaligned offsets, and moves p past the value. The
// caller must hold a complete frame, as the end is not checked.
template <typename T>
T take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Kind, cell and deferred flag at one byte each, the style at two, and four floats: 21 bytes.
constexpr qsizetype kItemBytes = 3 + 2 + 4 * 4;

// The frame: its size, then the page.
QByteArray encode(const Page& page) {
    // The size prefix, page number and item count. With a single text item "Page" in a Number cell
    // the frame is 12 + 21 + 8 + 4 + 8 = 53 bytes.
    qsizetype size = 4 + 4 + 4;
    for (const PageItem& it : page.items) {
        size += kItemBytes;
        if (it.cell != PageItem::Cell::Text) size += 8;
        if (it.kind == PageItem::Kind::Text) size += 4 + it.text.size() * 2;
    }
    Writer w(size);
    // The prefix leaves itself out (49 for a frame of 53), since page() has already read it when
    // it asks for the rest.
    w.put<quint32>(quint32(size - 4));
    w.put<qint32>(page.number);
    w.put<quint32>(quint32(page.items.size()));
    for (const PageItem& it : page.items) {
        w.put<quint8>(quint8(it.kind));
        w.put<quint8>(quint8(it.cell));
        w.put<quint8>(it.deferred ? 1 : 0);
        w.put<quint16>(it.style);
        w.put<float>(it.x);
        w.put<float>(it.y);
        w.put<float>(it.w);
        w.put<float>(it.h);
        if (it.cell != PageItem::Cell::Text) w.put<double>(it.number);
        if (it.kind == PageItem::Kind::Text) w.put(it.text);
    }
    return w.take();
}

Page decode(const QByteArray& bytes, int total) {
    Page page;
    const char* p = bytes.constData();
    page.number = take<qint32>(p);
    const quint32 n = take<quint32>(p);
    page.items.resize(n);
    const QString totalText = QString::number(total);
    for (PageItem& it : page.items) {
        it.kind = PageItem::Kind(take<quint8>(p));
        it.cell = PageItem::Cell(take<quint8>(p));
        it.deferred = take<quint8>(p) != 0;
        it.style = take<quint16>(p);
        it.x = take<float>(p);
        it.y = take<float>(p);
        it.w = take<float>(p);
        it.h = take<float>(p);
        // The same test as in encode; it relies on cell having been read already.
        if (it.cell != PageItem::Cell::Text) it.number = take<double>(p);
        if (it.kind == PageItem::Kind::Text) {
            const quint32 len = take<quint32>(p);
            // This constructor copies the characters, so the page does not depend on the frame's
            // buffer.
            it.text = QString(reinterpret_cast<const QChar*>(p), qsizetype(len));
            p += len * 2;
            if (it.deferred) {
                it.text.replace(QChar(kTotalPagesMark), totalText);
                // Keeps the numeric value in step with the text just filled in.
                if (it.cell == PageItem::Cell::Number) it.number = total;
            }
        }
    }
    return page;
}
}  // namespace

PageStore::PageStore() {
    auto file = std::make_unique<QTemporaryFile>();
    if (file->open()) {
        device_ = std::move(file);
    } else {
        // Without a writable temporary folder the pages stay in memory.
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        device_ = std::move(buffer);
    }
}

PageStore::~PageStore() = default;

void PageStore::append(const Page& page) {
    const QByteArray frame = encode(page);
    // Reading a page moves the device's position, so it is put back to the end before writing.
    if (device_->pos() != end_) device_->seek(end_);
    if (device_->write(frame) != frame.size())
        throw std::runtime_error("the report's pages cannot be written to the temporary folder");
    // Reached only after a full write: a page that failed is not listed, and the next append
    // starts at the same offset.
    offsets_.push_back(end_);
    end_ += frame.size();
}

Page PageStore::page(int index) const {
    if (index < 0 || index >= count()) return {};
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == index) {
            // Moves the entry to the front as the most recently used; splice keeps the iterator
            // valid for the return below.
            cache_.splice(cache_.begin(), cache_, it);
            return it->second;
        }
    }
    device_->seek(offsets_[size_t(index)]);
    const QByteArray head = device_->read(sizeof(quint32));
    if (head.size() != sizeof(quint32)) return {};
    const char* p = head.constData();
    const quint32 size = take<quint32>(p);
    const QByteArray bytes = device_->read(size);
    // A short read gives an empty page, which is not cached, so a later call tries again.
    if (bytes.size() != qsizetype(size)) return {};
    Page page = decode(bytes, total_);
    cache_.emplace_front(index, page);
    // The seventeenth page pushes out the one unused for longest.
    if (cache_.size() > kCachedPages) cache_.pop_back();
    return page;
}

int ReportDocument::columnOf(double x) const {
    // The last column starting at or left of x (half a millimetre of slack).
    int c = 0;
    // Expects ascending columns. With starts 0, 50 and 100, x = 49.6 gives column 1 and 49.4 gives
    // 0; an x left of them all also gives 0.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)] <= x + 0.5) c = i;
    return c;
}

namespace {
QString mm(float v) {
    return QString::number(double(v), 'f', 1);
}

QString colourText(const QColor& c) {
    return c.name(QColor::HexRgb);
}
}  // namespace

QString ReportDocument::dumpPage(const Page& page, const ReportDocument& doc) {
    QString out = QStringLiteral("page %1\n").arg(page.number);
    for (const PageItem& it : page.items) {
        // The style is an index into this document's table, so the page must belong to doc.
        const ObjectStyle& s = doc.styles[it.style];
        switch (it.kind) {
            case PageItem::Kind::Text: {
                const Qt::Alignment h = s.align & Qt::AlignHorizontal_Mask;
                // Anything neither right nor centred, justified text included, prints as L.
                const QChar align = h & Qt::AlignRight     ? QLatin1Char('R')
                                    : h & Qt::AlignHCenter ? QLatin1Char('C')
                                                           : QLatin1Char('L');
                out += QStringLiteral("  text %1,%2 %3x%4 %5%6")
                           .arg(mm(it.x), mm(it.y), mm(it.w), mm(it.h))
                           .arg(align)
                           .arg(s.bold ? QStringLiteral("b") : QString());
                if (s.color != Qt::black) out += QStringLiteral(" color=") + colourText(s.color);
                if (s.fill.isValid()) out += QStringLiteral(" fill=") + colourText(s.fill);
                if (it.cell == PageItem::Cell::Number)
                    out += QStringLiteral(" number=%1").arg(it.number, 0, 'g', 15);
                if (it.cell == PageItem::Cell::Duration)
                    out += QStringLiteral(" duration=%1").arg(it.number, 0, 'g', 15);
                if (it.cell == PageItem::Cell::Money)
                    out += QStringLiteral(" money=%1").arg(it.number, 0, 'g', 15);
                out += QStringLiteral(" \"%1\"\n").arg(it.text);
                break;
            }
            case PageItem::Kind::Line:
                // A line's w and h are offsets to its end point: x 10 with w 50 prints an end at
                // 60.0.
                out += QStringLiteral("  line %1,%2 -> %3,%4 %5 %6\n")
                           .arg(mm(it.x), mm(it.y), mm(it.x + it.w), mm(it.y + it.h))
                           .arg(s.lineStyle == Qt::DashLine  ? QStringLiteral("dash")
                                : s.lineStyle == Qt::DotLine ? QStringLiteral("dot")
                                                             : QStringLiteral("solid"),
                                colourText(s.color));
                break;
            case PageItem::Kind::Box:
                out +=
                    QStringLiteral("  box %1,%2 %3x%4").arg(mm(it.x), mm(it.y), mm(it.w), mm(it.h));
                if (s.fill.isValid()) out += QStringLiteral(" fill=") + colourText(s.fill);
                if (s.border.isValid()) out += QStringLiteral(" border=") + colourText(s.border);
                out += QLatin1Char('\n');
                break;
        }
    }
    return out;
}

QString ReportDocument::dump() const {
    QString out = QStringLiteral("%1 page(s), %2 x %3 mm\n")
                      .arg(pageCount())
                      .arg(pageSetup.width)
                      .arg(pageSetup.height);
    // Pages come back through the store, so the dump shows them decoded, with totals filled in.
    for (int i = 0; i < pageCount(); ++i) out += dumpPage(store_.page(i), *this);
    return out;
}

}  // namespace report
