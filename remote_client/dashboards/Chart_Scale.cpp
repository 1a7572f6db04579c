/*
 * Works out a value axis with round ticks and an order for bar labels, both from the arguments
 * alone with no state kept. The label order cuts each text into runs of digits and runs of other
 * characters and compares them in pairs, so numbers inside a text count by value.
 */
#include "remote_client/dashboards/Chart_Scale.h"

#include <QStringView>
#include <cmath>

Value_Axis_Scale Nice_Value_Axis(double top, int intervals, bool whole) {
    Value_Axis_Scale s;
    if (!(top > 0) || !std::isfinite(top)) return s;
    intervals = qMax(1, intervals);
    const double raw = top / intervals;
    // The search starts at the power of ten at or below the raw step and takes the first multiple
    // that fits. With top 37 and 8 intervals, raw is 4.625 and magnitude 1; steps 1, 2 and 2.5
    // need 37, 19 and 15 intervals, 5 needs 8, so the axis runs to 40 with 9 ticks.
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    static const double multiples[] = {1, 2, 2.5, 5, 10};
    double step = 0;
    for (;; magnitude *= 10) {
        for (const double m : multiples) {
            const double candidate = m * magnitude;
            if (whole && candidate < 1) continue;
            // A 2.5 step of counts would put ticks between whole numbers.
            if (whole && m == 2.5 && magnitude < 10) continue;
            // Rounded so that 0.3 / 0.1 counts as 3 intervals, not 3.0000000000000004.
            const double needed = std::ceil(top / candidate - 1e-9);
            if (needed <= intervals) {
                step = candidate;
                break;
            }
        }
        if (step > 0) break;
    }
    const int steps = qMax(1, static_cast<int>(std::ceil(top / step - 1e-9)));
    s.step = step;
    s.max = steps * step;
    s.tickCount = steps + 1;
    s.decimals = 0;
    // Counts how often the step must be multiplied by ten to become whole, at most 6 times: 0.25
    // gives 2.
    for (double scaled = step; s.decimals < 6; ++s.decimals, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * qMax(1.0, scaled)) break;
    return s;
}

namespace {

// The next part of a label from `i`: a run of digits or a run of others.
QStringView nextPart(QStringView text, qsizetype& i) {
    const qsizetype start = i;
    const bool digits = text[i].isDigit();
    while (i < text.size() && text[i].isDigit() == digits) ++i;
    return text.mid(start, i - start);
}

// Digit runs by value: without their leading zeros, the shorter is smaller.
int compareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0') a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0') b = b.mid(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

bool Chart_Label_Less(const QString& a, const QString& b) {
    bool aNumber = false, bNumber = false;
    const double av = a.trimmed().toDouble(&aNumber);
    const double bv = b.trimmed().toDouble(&bNumber);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && av != bv) return av < bv;
    if (!aNumber) {
        qsizetype i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            const bool aDigits = a[i].isDigit(), bDigits = b[j].isDigit();
            const QStringView pa = nextPart(a, i), pb = nextPart(b, j);
            int c = 0;
            if (aDigits && bDigits)
                c = compareDigits(pa, pb);
            else
                c = pa.compare(pb, Qt::CaseInsensitive);
            if (c != 0) return c < 0;
        }
        if ((i < a.size()) != (j < b.size())) return j < b.size();
    }
    return a < b;
}
