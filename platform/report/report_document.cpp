/*
 * Stores laid-out pages in a spool file and reads them back, and renders documents as text for
 * comparison. append() encodes a page into one frame, a 4-byte size followed by the packed items,
 * and records its offset. page() and readPage() fetch the frame by that offset and decode it,
 * filling in the total page count on the way, so a page may be written before the count is known.
 * Writing and reading share one device and its position, guarded by deviceMutex_. encode() and
 * decode() must agree field by field.
 */
#include "platform/report/report_document.h"

#include "platform/report/page_painter.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace report {

namespace {
constexpr size_t kCachedPages = 16;

// Pages are stored compactly, since a long report spools hundreds of
// megabytes otherwise: one byte of flags, positions in hundredths of a
// millimetre, texts in UTF-8.
constexpr double kStoreUnits = 100.0;

// 210 mm is stored as 21000. Negative values become 0, and anything beyond 655.35 mm is held at
// that limit, so a position outside this range does not survive storage.
quint16 toUnits(float mm) {
    return quint16(std::clamp(std::lround(double(mm) * kStoreUnits), 0L, 65535L));
}
float fromUnits(quint16 u) {
    return float(u / kStoreUnits);
}

// Writes into a buffer sized for the worst case, then trims it. The buffer
// is the caller's and keeps its memory from one page to the next: a new
// one for every page cost the layout's thread a large allocation a page.
class Writer {
public:
    // The buffer only grows, so it may hold leftovers of a longer page behind the current one; the
    // size from finish() tells how much counts. p_ points into it, so it must not be resized while
    // the writer is in use.
    Writer(QByteArray& bytes, qsizetype capacity) : bytes_(bytes) {
        if (bytes_.size() < capacity) bytes_.resize(capacity);
        p_ = bytes_.data();
    }
    // Callers name T, because its width is the stored width. memcpy is used since the fields are
    // packed without alignment. Nothing checks the room left: encode() must have reserved enough.
    template <typename T>
    void put(T v) {
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    // Plain ASCII, where one character is one byte, is copied directly and spares the temporary
    // array of toUtf8(). The stored length counts bytes, not characters: "é" has length 2.
    void putText(const QString& s) {
        const QChar* c = s.constData();
        bool ascii = true;
        for (qsizetype i = 0; i < s.size() && ascii; ++i) ascii = c[i].unicode() < 0x80;
        if (ascii) {
            putLength(s.size());
            for (qsizetype i = 0; i < s.size(); ++i) *p_++ = char(c[i].unicode());
            return;
        }
        const QByteArray utf8 = s.toUtf8();
        putLength(utf8.size());
        std::memcpy(p_, utf8.constData(), size_t(utf8.size()));
        p_ += utf8.size();
    }
    // The frame's size, at the front of the buffer and returned.
    qsizetype finish() {
        const qsizetype size = p_ - bytes_.data();
        // The stored size leaves out its own 4 bytes, whereas the returned size includes them: a
        // frame of 100 bytes stores 96.
        const quint32 stored = quint32(size - 4);
        std::memcpy(bytes_.data(), &stored, sizeof stored);
        return size;
    }

private:
    // Lengths up to 254 take one byte. 255 marks a long one: 300 is written as 255 and then 300 in
    // four bytes, five bytes in all.
    void putLength(qsizetype n) {
        if (n < 255) {
            put<quint8>(quint8(n));
        } else {
            put<quint8>(255);
            put<quint32>(quint32(n));
        }
    }
    QByteArray& bytes_;
    char* p_;
};

// Reads what put<T>() wrote and moves p on. It has no end to check against, so the types and their
// order must mirror encode() exactly.
template <typename T>
T take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Flags, style, and four coordinates of two bytes each: 11 bytes.
constexpr qsizetype kItemBytes = 1 + 2 + 4 * 2;

// The frame, its size then the page, at the front of `bytes`; returns its size.
qsizetype encode(const Page& page, QByteArray& bytes) {
    // The frame's size, the page number and the item count.
    qsizetype capacity = 4 + 4 + 4;
    for (const PageItem& it : page.items) {
        // The 8 bytes are for the number, reserved even where it is not written.
        capacity += kItemBytes + 8;
        // Up to five bytes of length, and at most three bytes of UTF-8 per UTF-16 unit; a
        // surrogate pair needs four for its two units. A text of 10 units thus reserves 11 + 8 + 5
        // + 30 = 54 bytes.
        if (it.kind == PageItem::Kind::Text) capacity += 5 + it.text.size() * 3;
    }
    Writer w(bytes, capacity);
    w.put<quint32>(0);  // the size, filled in by finish()
    w.put<qint32>(page.number);
    w.put<quint32>(quint32(page.items.size()));
    for (const PageItem& it : page.items) {
        // Kind takes bits 0 and 1, cell bits 2 and 3, deferred bit 4: a deferred text with a
        // Number cell is 0x14. A fifth kind or cell would not fit its two bits.
        w.put<quint8>(quint8(quint8(it.kind) | quint8(it.cell) << 2 | (it.deferred ? 0x10 : 0)));
        w.put<quint16>(it.style);
        w.put<quint16>(toUnits(it.x));
        w.put<quint16>(toUnits(it.y));
        w.put<quint16>(toUnits(it.w));
        w.put<quint16>(toUnits(it.h));
        if (it.cell != PageItem::Cell::Text) w.put<double>(it.number);
        if (it.kind == PageItem::Kind::Text) w.putText(it.text);
    }
    return w.finish();
}

// `total` < -1 keeps the mark in deferred texts.
Page decode(const QByteArray& bytes, int total) {
    // `bytes` starts at the page number, as frame() has already taken off the size.
    Page page;
    const char* p = bytes.constData();
    page.number = take<qint32>(p);
    const quint32 n = take<quint32>(p);
    page.items.resize(n);
    const QString totalText = total < 0 ? QStringLiteral("?") : QString::number(total);
    for (PageItem& it : page.items) {
        const quint8 flags = take<quint8>(p);
        it.kind = PageItem::Kind(flags & 0x3);
        it.cell = PageItem::Cell((flags >> 2) & 0x3);
        it.deferred = flags & 0x10;
        it.style = take<quint16>(p);
        it.x = fromUnits(take<quint16>(p));
        it.y = fromUnits(take<quint16>(p));
        it.w = fromUnits(take<quint16>(p));
        it.h = fromUnits(take<quint16>(p));
        if (it.cell != PageItem::Cell::Text) it.number = take<double>(p);
        if (it.kind == PageItem::Kind::Text) {
            quint32 len = take<quint8>(p);
            if (len == 255) len = take<quint32>(p);
            it.text = QString::fromUtf8(p, qsizetype(len));
            p += len;
            // With a total of 12 the mark becomes "12", with -1 it becomes "?", and with -2 it
            // stays.
            if (it.deferred && total >= -1) {
                it.text.replace(QChar(kTotalPagesMark), totalText);
                // The number behind the cell follows the text; while the total is unknown it is 0
                // rather than -1.
                if (it.cell == PageItem::Cell::Number) it.number = std::max(total, 0);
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

// Encoding happens before the lock, so readers wait only for the write. frameBuffer_ is outside
// the lock, which means that pages must be appended by one thread at a time.
void PageStore::append(const Page& page) {
    const qsizetype size = encode(page, frameBuffer_);
    const char* frame = frameBuffer_.constData();
    const std::lock_guard<std::mutex> lock(deviceMutex_);
    // A read in between may have moved the position away from the end.
    if (device_->pos() != end_) device_->seek(end_);
    // A full disk shows only when the buffered bytes reach it; each page is
    // flushed so that the failure surfaces here, not as blank pages later.
    auto* file = qobject_cast<QFileDevice*>(device_.get());
    qint64 written = 0, step = 0;
    // Cleared so that an older error is not reported as the reason for this one.
    errno = 0;
    // A device may accept part of the data, so the rest is offered again until it takes nothing
    // more or fails.
    while (written < size && (step = device_->write(frame + written, size - written)) > 0)
        written += step;
    if (written != size || (file && !file->flush())) {
        // A write cut short leaves no reason in the device; the system's is in errno.
        const int code = errno;
        const QString reason =
            code ? QString::fromLocal8Bit(std::strerror(code)) : device_->errorString();
        throw std::runtime_error(
            QStringLiteral("The report's pages cannot be written to the temporary folder "
                           "\"%1\": %2")
                .arg(QDir::toNativeSeparators(QDir::tempPath()), reason)
                .toStdString());
    }
    // Recorded only after a successful flush: a failed page is not counted, and the next append
    // starts at the same end_ and overwrites its remains.
    offsets_.push_back(end_);
    end_ += size;
}

// Keeps the most recently used pages at the front of cache_; a hit moves its entry there, and the
// seventeenth page pushes out the last. The cache has no lock, so threads other than the preview's
// use readPage(). A page that cannot be read comes back empty and is not cached.
Page PageStore::page(int index) const {
    if (index < 0 || index >= count()) return {};
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == index) {
            cache_.splice(cache_.begin(), cache_, it);
            return it->second;
        }
    }
    const QByteArray bytes = frame(index);
    if (bytes.isNull()) return {};
    Page page = decode(bytes, total_);
    cache_.emplace_front(index, page);
    if (cache_.size() > kCachedPages) cache_.pop_back();
    return page;
}

// Skips the cache in both directions. The -2 tells decode() to leave the mark in place.
Page PageStore::readPage(int index, TotalMark mark) const {
    const QByteArray bytes = frame(index);
    return bytes.isNull() ? Page{} : decode(bytes, mark == TotalMark::Kept ? -2 : total_.load());
}

QByteArray PageStore::frame(int index) const {
    // The layout may be appending pages on another thread.
    const std::lock_guard<std::mutex> lock(deviceMutex_);
    // Checked under the lock, since append() may be growing offsets_ at this moment.
    if (index < 0 || size_t(index) >= offsets_.size()) return {};
    device_->seek(offsets_[size_t(index)]);
    const QByteArray head = device_->read(sizeof(quint32));
    // A null array reports failure. It cannot be confused with a real frame, which holds at least
    // the page number and item count.
    if (head.size() != sizeof(quint32)) return {};
    const char* p = head.constData();
    const quint32 size = take<quint32>(p);
    QByteArray bytes = device_->read(size);
    if (bytes.size() != qsizetype(size)) return {};
    return bytes;
}

// With columns at 10, 50 and 90, x = 49.7 gives 1 and x = 5 gives 0, as does an empty list. The
// last match wins, so the edges must be in ascending order.
int ReportDocument::columnOf(double x) const {
    // The last column starting at or left of x (half a millimetre of slack).
    int c = 0;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)] <= x + 0.5) c = i;
    return c;
}

namespace {
// One decimal, always with a point whatever the locale, so dumps compare equal between machines.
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
        // The index is not checked: the page must come from a document with these same styles.
        const ObjectStyle& s = doc.styles[it.style];
        switch (it.kind) {
            case PageItem::Kind::Text: {
                const Qt::Alignment h = s.align & Qt::AlignHorizontal_Mask;
                // Anything neither right-aligned nor centred, justified text included, is shown as
                // L.
                const QChar align = h & Qt::AlignRight     ? QLatin1Char('R')
                                    : h & Qt::AlignHCenter ? QLatin1Char('C')
                                                           : QLatin1Char('L');
                out += QStringLiteral("  text %1,%2 %3x%4 %5%6")
                           .arg(mm(it.x), mm(it.y), mm(it.w), mm(it.h))
                           .arg(align)
                           .arg(s.bold ? QStringLiteral("b") : QString());
                if (s.color != Qt::black) out += QStringLiteral(" color=") + colourText(s.color);
                if (s.fill.isValid()) out += QStringLiteral(" fill=") + colourText(s.fill);
                // Fifteen significant digits show 0.1 as 0.1, without the noise of its binary
                // form.
                if (it.cell == PageItem::Cell::Number)
                    out += QStringLiteral(" number=%1").arg(it.number, 0, 'g', 15);
                if (it.cell == PageItem::Cell::Duration)
                    out += QStringLiteral(" duration=%1").arg(it.number, 0, 'g', 15);
                if (it.cell == PageItem::Cell::Money)
                    out += QStringLiteral(" money=%1").arg(it.number, 0, 'g', 15);
                out += QStringLiteral(" \"%1\"").arg(it.text);
                // What the page shows where it is not the whole text (elided).
                if (s.elide) {
                    const QString shown = shownText(it, s);
                    if (shown != it.text) out += QStringLiteral(" shown=\"%1\"").arg(shown);
                }
                out += QLatin1Char('\n');
                break;
            }
            case PageItem::Kind::Line:
                // Width and height are turned back into the line's end point.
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
    // Pages are read as the preview reads them, so before the total is set deferred texts are
    // dumped with "?".
    for (int i = 0; i < pageCount(); ++i) out += dumpPage(store_.page(i), *this);
    return out;
}

}  // namespace report
