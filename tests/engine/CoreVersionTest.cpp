#include <gtest/gtest.h>
#include "engine/CoreVersion.h"

TEST (CoreVersion, CompareVersionStrings)
{
    struct Row { const char* a; const char* b; int expected; };
    const Row rows[] = {
        { "0.6.5", "0.6.5", 0 },
        { "0.6", "0.6.5", -1 },
        { "0.5.9", "0.6.5", -1 },
        { "", "0.6.5", -1 },
        { "0.6.5.1", "0.6.5", 1 },
        { "0.6.10", "0.6.5", 1 },
        { "0.7", "0.6.5", 1 },
        { "1.0", "1", 1 },
        { "1.2b", "1.0", 0 },          // a piece not ending in a digit reads as 0
        { "", "0", -1 },
        { "1.-2", "1.0", -1 },         // "-" before the digits makes them negative
        { "1.-0", "1.0", 0 },
        { "v2", "2", 0 },
        // Long number parts compare exactly instead of wrapping.
        { "1.4294967296", "1.0", 1 },
        { "1.2147483648", "1.2147483647", 1 },
        { "99999999999999999999999", "99999999999999999999998", 1 },
        { "1.-99999999999999999999", "1.-99999999999999999998", -1 },
        { "0.000123", "0.123", 0 },    // leading zeros do not count
    };

    for (auto& row : rows)
    {
        EXPECT_EQ (compareVersionStrings (row.a, row.b), row.expected) << row.a << " vs " << row.b;
        EXPECT_EQ (compareVersionStrings (row.b, row.a), -row.expected) << row.b << " vs " << row.a;
    }
}
