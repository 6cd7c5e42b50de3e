#pragma once

#include <algorithm>
#include <vector>

/** What every benchmark prints of its repeated runs. */
namespace BenchStats
{
    /** The middle value (the mean of the middle two for an even count); 0 for none. */
    inline double median (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        const auto n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    /** The times of one measurement over the runs. */
    struct Series
    {
        std::vector<double> values;

        double median() const   { return BenchStats::median (values); }
        double lowest() const   { return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end()); }
        double highest() const  { return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()); }
    };
}
