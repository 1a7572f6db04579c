#pragma once

#include <algorithm>
#include <vector>

// The median of a benchmark's timings; `empty` where there are none.
inline double median(std::vector<double> v, double empty = 0) {
    if (v.empty()) return empty;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
