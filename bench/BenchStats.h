#pragma once

#include <algorithm>
#include <cstdio>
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

    /** Run by run, a's value over b's (runs where b is 0 are left out). */
    inline Series ratios (const Series& a, const Series& b)
    {
        Series r;
        for (size_t i = 0; i < std::min (a.values.size(), b.values.size()); ++i)
            if (b.values[i] != 0.0)
                r.values.push_back (a.values[i] / b.values[i]);
        return r;
    }

    /** The machine's load average over the last minute; -1 when it cannot be read. */
    inline double loadAverage()
    {
        double load = -1.0;
        if (auto* f = std::fopen ("/proc/loadavg", "r"))
        {
            if (std::fscanf (f, "%lf", &load) != 1)
                load = -1.0;
            std::fclose (f);
        }
        return load;
    }

    /** Prints the load at the start and the end of a run: "load 12.3 - 15.1". */
    inline void printLoad (double atStart)
    {
        std::printf ("load %.1f - %.1f (one-minute average at the start and the end)\n", atStart, loadAverage());
    }
}
