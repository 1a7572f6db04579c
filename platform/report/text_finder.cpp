/*
 * Finds the next or previous occurrence of a text in a laid-out document, wrapping at the ends.
 * Both searches walk the pages from a starting one, gather a page's hits afresh, and take the
 * neighbour of the given hit or else the page's first or last. Nothing is remembered between
 * calls, so a caller steps through the hits by passing back the one it got.
 */
#include "platform/report/text_finder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace report {

namespace {
// The items' indices in reading order.
std::vector<int> readingOrder(const Page& page) {
    // Indices are sorted rather than the items, so a hit's item still points into page.items.
    std::vector<int> order(page.items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const PageItem& x = page.items[size_t(a)];
        const PageItem& y = page.items[size_t(b)];
        if (std::abs(x.y - y.y) > 1.0f) return x.y < y.y;
        return x.x < y.x;
    });
    return order;
}

// All hits on one page in reading order.
std::vector<FindHit> hitsOn(const Page& page, int pageIndex, const QString& text) {
    std::vector<FindHit> hits;
    for (int i : readingOrder(page)) {
        const PageItem& it = page.items[size_t(i)];
        if (it.kind != PageItem::Kind::Text) continue;
        // The search resumes one character after the last hit's start, so overlapping hits count:
        // "aa" in "aaa" is found at 0 and at 1.
        for (qsizetype at = it.text.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = it.text.indexOf(text, at + 1, Qt::CaseInsensitive))
            hits.push_back(FindHit{pageIndex, i, int(at), int(text.size())});
    }
    return hits;
}

// The length is left out: after "re" is extended to "rep", a hit at the same start still counts as
// the current one, and next() moves past it.
bool same(const FindHit& a, const FindHit& b) {
    return a.page == b.page && a.item == b.item && a.start == b.start;
}
}  // namespace

FindHit TextFinder::next(const QString& text, const FindHit& from, int startPage) const {
    const int n = doc_.pageCount();
    if (text.isEmpty() || n == 0) return {};
    const int first = from.valid() ? from.page : std::clamp(startPage, 0, n - 1);
    // The extra step, step == n, comes back to the first page. It finds hits before `from` there,
    // or `from` itself when it is the sole hit.
    for (int step = 0; step <= n; ++step) {
        const int p = (first + step) % n;
        const std::vector<FindHit> hits = hitsOn(doc_.page(p), p, text);
        if (hits.empty()) continue;
        if (step == 0 && from.valid()) {
            // After the current hit on its own page.
            const auto it = std::find_if(hits.begin(), hits.end(),
                                         [&](const FindHit& h) { return same(h, from); });
            if (it != hits.end() && it + 1 != hits.end()) return *(it + 1);
            if (it != hits.end()) continue;
        }
        // Also reached on step 0 when `from` is not among the page's hits, as after a change of
        // text.
        return hits.front();
    }
    return {};
}

FindHit TextFinder::previous(const QString& text, const FindHit& from, int startPage) const {
    const int n = doc_.pageCount();
    if (text.isEmpty() || n == 0) return {};
    const int first = from.valid() ? from.page : std::clamp(startPage, 0, n - 1);
    for (int step = 0; step <= n; ++step) {
        // The second + n keeps the index from going negative: with 3 pages, first 0 and step 1, -1
        // % 3 is -1, which becomes page 2.
        const int p = ((first - step) % n + n) % n;
        const std::vector<FindHit> hits = hitsOn(doc_.page(p), p, text);
        if (hits.empty()) continue;
        if (step == 0 && from.valid()) {
            const auto it = std::find_if(hits.begin(), hits.end(),
                                         [&](const FindHit& h) { return same(h, from); });
            if (it != hits.end() && it != hits.begin()) return *(it - 1);
            if (it != hits.end()) continue;
        }
        return hits.back();
    }
    return {};
}

}  // namespace report
