/*
 * Builds a reduced TrueType file from a font's tables and reads the metrics that go with it. The
 * subset marks the wanted glyphs, adds the parts of composite ones, rewrites glyf and loca, and
 * then assembles a new table directory with checksums. Table reads go through bounds-checked
 * big-endian helpers that give 0 past the end, so a short or absent table reads as zeros. The file
 * is put together in a fixed order, since the adjustment in head depends on the finished bytes.
 */
#include "platform/report/truetype_subset.h"

#include <QtEndian>
#include <algorithm>
#include <map>

namespace report {

namespace {

quint16 u16(const QByteArray& t, qsizetype at) {
    if (at < 0 || at + 2 > t.size()) return 0;
    return qFromBigEndian<quint16>(t.constData() + at);
}

qint16 s16(const QByteArray& t, qsizetype at) {
    return qint16(u16(t, at));
}

quint32 u32(const QByteArray& t, qsizetype at) {
    if (at < 0 || at + 4 > t.size()) return 0;
    return qFromBigEndian<quint32>(t.constData() + at);
}

void put16(QByteArray& t, quint16 v) {
    char b[2];
    qToBigEndian(v, b);
    t.append(b, 2);
}

void put32(QByteArray& t, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    t.append(b, 4);
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. Bytes past the end count as
// zero, so the result is the same before and after padding: 00 00 00 01 02 gives 1 + 0x02000000.
quint32 checksum(const QByteArray& t) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Where each glyph's outline lies in the glyf table.
std::vector<quint32> glyphOffsets(const QByteArray& head, const QByteArray& loca, int glyphs) {
    // One entry more than there are glyphs, so that glyph g ends where g + 1 starts, the last
    // glyph included.
    std::vector<quint32> offsets(size_t(glyphs) + 1, 0);
    // The short form of loca stores half the offset in 16 bits: a stored 50 means byte 100.
    const bool longOffsets = s16(head, 50) == 1;
    for (int g = 0; g <= glyphs; ++g)
        offsets[size_t(g)] =
            longOffsets ? u32(loca, qsizetype(g) * 4) : 2u * u16(loca, qsizetype(g) * 2);
    return offsets;
}

// Adds the glyphs composite glyphs are built from.
void addComponents(const QByteArray& glyf, const std::vector<quint32>& offsets,
                   std::vector<bool>& keep) {
    // A work list, so that composites built from composites are followed to any depth. The offsets
    // must hold one entry more than keep.
    std::vector<int> todo;
    for (size_t g = 0; g < keep.size(); ++g)
        if (keep[g]) todo.push_back(int(g));
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        const qsizetype start = offsets[size_t(g)], end = offsets[size_t(g) + 1];
        // An outline begins with a 10-byte header whose first field is the contour count; a
        // negative count marks a composite.
        if (end - start < 10 || s16(glyf, start) >= 0) continue;  // simple or empty
        qsizetype at = start + 10;
        for (;;) {
            if (at + 4 > end) break;
            const quint16 flags = u16(glyf, at);
            const quint16 component = u16(glyf, at + 2);
            at += 4;
            // The flags give the record's length, which must be stepped over exactly to reach the
            // next one. Flags 0x0029 mean word arguments, one scale and more to come: 4 + 4 + 2 =
            // 10 bytes.
            at += (flags & 0x0001) ? 4 : 2;  // arguments as words or bytes
            if (flags & 0x0008)
                at += 2;  // one scale
            else if (flags & 0x0040)
                at += 4;  // x and y scales
            else if (flags & 0x0080)
                at += 8;  // two by two
            // Marking a glyph before queueing it queues it at most once, so glyphs that refer to
            // each other cannot loop forever.
            if (component < keep.size() && !keep[component]) {
                keep[component] = true;
                todo.push_back(component);
            }
            if (!(flags & 0x0020)) break;  // no more components
        }
    }
}

}  // namespace

QByteArray subsetTrueType(const QRawFont& font, const std::vector<bool>& used) {
    const QByteArray head = font.fontTable("head"), maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca"), glyf = font.fontTable("glyf");
    // The 54 bytes of head are needed below, where fields at offsets 8 and 50 are overwritten.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty()) return {};
    const int glyphs = u16(maxp, 4);
    const std::vector<quint32> offsets = glyphOffsets(head, loca, glyphs);
    std::vector<bool> keep(size_t(glyphs), false);
    for (size_t g = 0; g < used.size() && g < keep.size(); ++g) keep[g] = used[g];
    if (!keep.empty()) keep[0] = true;  // the missing-glyph box
    // Must run before the copying loop, which takes its decisions from keep.
    addComponents(glyf, offsets, keep);

    QByteArray newGlyf, newLoca;
    for (int g = 0; g < glyphs; ++g) {
        // The offset is written for dropped glyphs too, which keeps the indexes unchanged. Two
        // equal offsets in a row mean an empty glyph: a 30-byte glyph 0 padded to 32, then a
        // dropped glyph 1, give 0, 32, 32.
        put32(newLoca, quint32(newGlyf.size()));
        const quint32 start = offsets[size_t(g)], end = offsets[size_t(g) + 1];
        if (keep[size_t(g)] && end > start && end <= quint32(glyf.size())) {
            newGlyf.append(glyf.constData() + start, end - start);
            while (newGlyf.size() % 4) newGlyf.append('\0');
        }
    }
    put32(newLoca, quint32(newGlyf.size()));

    QByteArray newHead = head;
    qToBigEndian<quint32>(0, newHead.data() + 8);  // checkSumAdjustment, set below
    qToBigEndian<qint16>(1, newHead.data() + 50);  // long loca offsets
    // post version 3: no glyph names, which a PDF does not need.
    QByteArray post = font.fontTable("post").left(32);
    // Version 3 consists of the 32-byte header alone, hence the cut above.
    if (post.size() == 32) qToBigEndian<quint32>(0x00030000, post.data());

    std::map<QByteArray, QByteArray> tables = {{"cmap", font.fontTable("cmap")},
                                               {"cvt ", font.fontTable("cvt ")},
                                               {"fpgm", font.fontTable("fpgm")},
                                               {"glyf", newGlyf},
                                               {"head", newHead},
                                               {"hhea", font.fontTable("hhea")},
                                               {"hmtx", font.fontTable("hmtx")},
                                               {"loca", newLoca},
                                               {"maxp", maxp},
                                               {"name", font.fontTable("name")},
                                               {"OS/2", font.fontTable("OS/2")},
                                               {"post", post},
                                               {"prep", font.fontTable("prep")}};
    std::erase_if(tables, [](const auto& t) { return t.second.isEmpty(); });

    const quint16 count = quint16(tables.size());
    // The directory header wants the largest power of two not above the count, for binary search.
    // With 13 tables: power 8, log2 3, then 128, 3 and 13 * 16 - 128 = 80.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log2);
    put16(out, quint16(count * 16 - power * 16));
    // The data starts after the 12-byte header and 16 bytes per table, a multiple of 4.
    quint32 offset = 12 + 16u * count;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {  // std::map keeps the tags sorted
        out.append(tag);
        put32(out, checksum(data));
        put32(out, offset);
        put32(out, quint32(data.size()));
        if (tag == "head") headAt = offset;
        // Rounded up to 4 just as the padding below does, so 54 bytes take 56. The directory holds
        // the unpadded length, and both loops must go through the tables in the same order.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        out.append(data);
        while (out.size() % 4) out.append('\0');
    }
    // Taken over the whole file while the field is still zero; storing the difference makes the
    // file sum to 0xB1B0AFBA.
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(out), out.data() + headAt + 8);
    return out;
}

TrueTypeMetrics trueTypeMetrics(const QRawFont& font) {
    TrueTypeMetrics m;
    const QByteArray head = font.fontTable("head"), hhea = font.fontTable("hhea");
    const QByteArray hmtx = font.fontTable("hmtx"), maxp = font.fontTable("maxp");
    const QByteArray os2 = font.fontTable("OS/2"), post = font.fontTable("post");
    if (head.size() >= 54) {
        // The floor of 16 keeps a zero in the table from reaching code that divides by the units.
        m.unitsPerEm = std::max<int>(16, u16(head, 18));
        m.xMin = s16(head, 36);
        m.yMin = s16(head, 38);
        m.xMax = s16(head, 40);
        m.yMax = s16(head, 42);
    }
    m.ascent = s16(hhea, 4);
    m.descent = s16(hhea, 6);
    // The cap height exists just in longer OS/2 tables; otherwise the ascent, read above, stands
    // in.
    m.capHeight = os2.size() >= 90 ? s16(os2, 88) : m.ascent;
    // A signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees.
    m.italicAngle = double(qint32(u32(post, 4))) / 65536.0;
    // The PostScript name (name 6), from the Windows or the Macintosh record.
    const QByteArray names = font.fontTable("name");
    const int records = u16(names, 2), strings = u16(names, 4);
    for (int i = 0; i < records && m.postScriptName.isEmpty(); ++i) {
        const qsizetype at = 6 + qsizetype(i) * 12;
        const quint16 platform = u16(names, at), id = u16(names, at + 6);
        const quint16 length = u16(names, at + 8), offset = u16(names, at + 10);
        // Records for other names, or whose text would run past the table, are passed over, and
        // the loop goes on until one yields a name.
        if (id != 6 || strings + offset + length > names.size()) continue;
        const char* text = names.constData() + strings + offset;
        if (platform == 3) {
            // Windows names are big-endian UTF-16, two bytes a character; an odd last byte is
            // ignored.
            for (int k = 0; k + 1 < length; k += 2)
                m.postScriptName += QChar(qFromBigEndian<quint16>(text + k));
        } else if (platform == 1) {
            m.postScriptName = QString::fromLatin1(text, length);
        }
    }
    const int glyphs = u16(maxp, 4);
    const int metrics = std::max<int>(1, u16(hhea, 34));
    m.advances.resize(size_t(glyphs));
    quint16 last = 0;
    for (int g = 0; g < glyphs; ++g) {
        // The table may list fewer advances than there are glyphs; the rest repeat the last one. A
        // fixed-width font can thus store a single advance.
        if (g < metrics) last = u16(hmtx, qsizetype(g) * 4);
        m.advances[size_t(g)] = last;
    }
    return m;
}

}  // namespace report
