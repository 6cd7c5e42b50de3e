/*
 * Checks the time natives through the native test harness: ISO 8601 text to epoch seconds, epoch
 * seconds formatted with % codes, and spans in seconds turned into descriptions or split into
 * components. ScopedTimeZone sets TZ for one scope and puts the old value back afterwards, so
 * zone-dependent answers do not depend on the machine. components builds the object
 * getTimeComponents is expected to answer.
 */
#include <cstdlib>
#include <ctime>

#include "tests/natives/NativeTestSupport.h"

using namespace NativeTest;

namespace
{
    /** Pins the time zone (POSIX form, no zone database needed) for one test. */
    struct ScopedTimeZone
    {
        explicit ScopedTimeZone (const char* zone)
        {
            // The pointer getenv returns may be invalidated by the setenv below, so the old value
            // is copied into a string first.
            if (const char* old = std::getenv ("TZ"))
                previous = old, hadPrevious = true;

            setenv ("TZ", zone, 1);
            // Without tzset the C library could keep converting local times with the zone it read
            // before.
            tzset();
        }

        ~ScopedTimeZone()
        {
            // A TZ that was unset before is unset again rather than left as an empty value.
            if (hadPrevious)
                setenv ("TZ", previous.c_str(), 1);
            else
                unsetenv ("TZ");

            tzset();
        }

        std::string previous;
        bool hadPrevious = false;
    };

    // The six arguments fill the fields under the names the native uses: weeks, days, hours, min,
    // sec and ms.
    V components (juce::int64 w, juce::int64 d, juce::int64 h, juce::int64 m, juce::int64 s, juce::int64 ms)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("weeks", w);
        o->setProperty ("days", d);
        o->setProperty ("hours", h);
        o->setProperty ("min", m);
        o->setProperty ("sec", s);
        o->setProperty ("ms", ms);
        return V (o);
    }
}

TEST (TimeNatives, Iso8601ToEpochAndItsFractionRules)
{
    // Pinning a zone five hours off UTC proves that the zone-less and Z cases below ignore local
    // time.
    ScopedTimeZone zone ("EST5");

    // With an offset, 15:03:57+01:00 is one hour earlier than 15:03:57Z: 1455635037 − 3600 =
    // 1455631437. For −01:30 it is 5400 seconds later, giving 1455640437. For the 1969 cases, −0.5
    // s cuts to 0 and −1.5 s cuts to −1.
    expectCases ({
        { "ISO8601ToEpoch", {}, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "1970-01-01T00:00:00Z" }, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57Z" }, (juce::int64) 1455635037 },
        // A fraction is exactly three digits after "." or ","; the milliseconds are cut off.
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57.999Z" }, (juce::int64) 1455635037 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57,999+00:00" }, (juce::int64) 1455635037 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57.5Z" }, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57.1234Z" }, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57.Z" }, (juce::int64) 0 },
        // Before 1970 the seconds are cut toward zero, not down.
        { "ISO8601ToEpoch", { "1969-12-31T23:59:59.500Z" }, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "1969-12-31T23:59:58.500Z" }, (juce::int64) -1 },
        // Without a zone the time is UTC, whatever the local zone is.
        { "ISO8601ToEpoch", { "2016-02-16" }, (juce::int64) 1455580800 },
        { "ISO8601ToEpoch", { "20160216T150357+0100" }, (juce::int64) 1455631437 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57-01:30" }, (juce::int64) 1455640437 },
        { "ISO8601ToEpoch", { "hello" }, (juce::int64) 0 },
        { "ISO8601ToEpoch", { "2016-02-16T15:03:57Q" }, (juce::int64) 0 },
    });
}

TEST (TimeNatives, EpochToFormattedInThePinnedZone)
{
    {
        // This block runs in UTC, so epoch 0 is midnight on 1 January 1970.
        ScopedTimeZone zone ("UTC0");

        // A value of 1.9 prints second 01, so fractions are cut rather than rounded. The text
        // "86400" is read as a number, one day after the epoch.
        expectCases ({
            { "epochToFormatted", { 0, "%Y-%m-%d %H:%M:%S" }, text ("1970-01-01 00:00:00") },
            { "epochToFormatted", { 1.9, "%S" }, text ("01") },
            { "epochToFormatted", { "86400", "%A %B %d %p" }, text ("Friday January 02 AM") },
            { "epochToFormatted", { 0, undefined() }, text ("undefined") },
            { "epochToFormatted", { 0, "" }, text ("") },
            { "epochToFormatted", {}, text ("") },
            { "epochToFormatted", { 0, text ("\xc3\xa9t\xc3\xa9 %Y") }, text ("\xc3\xa9t\xc3\xa9 1970") },
            // A width that never fits gives the empty text instead of growing for ever.
            { "epochToFormatted", { 0, "%999999999Y" }, text ("") },
            { "epochToFormatted", { 1.0e300, "%Y" }, text ("") },
        });
    }

    // The same epoch 0 read five hours behind UTC falls on the evening before.
    ScopedTimeZone zone ("EST5");

    expectCases ({
        { "epochToFormatted", { 0, "%Y-%m-%d %H:%M %Z" }, text ("1969-12-31 19:00 EST") },
    });
}

TEST (TimeNatives, DescriptionsOfSpans)
{
    // A call with no arguments gives no value at all (no), not the empty text. 90061 s is 86400 +
    // 3600 + 60 + 1, yet only "1 day 1 hr" shows, so the description keeps the two largest units.
    // A sign applies to the first unit only, as in −90 giving "-1 min 30 secs". Below a
    // millisecond, as 0.0004 s, the text is empty. The approximate form treats 1 s and less as "<
    // 1 sec" but 1.5 s as "1 sec", and shows 365 days as "12 months" until 53 weeks make "1 year".
    // For 90061.5 s the components are 1 day, 1 hr, 1 min, 1 sec and 500 ms.
    expectCases ({
        { "getTimeDescription", {}, no },
        { "getTimeDescription", { 0 }, text ("") },
        { "getTimeDescription", { 0.0004 }, text ("") },
        { "getTimeDescription", { 0.25 }, text ("250 ms") },
        { "getTimeDescription", { 1 }, text ("1 sec") },
        { "getTimeDescription", { 90061 }, text ("1 day 1 hr") },
        { "getTimeDescription", { 1209600 + 3600 }, text ("2 weeks 1 hr") },
        { "getTimeDescription", { -90 }, text ("-1 min 30 secs") },
        { "getTimeDescription", { "125" }, text ("2 mins 5 secs") },
        { "getTimeDescription", { std::numeric_limits<double>::quiet_NaN() }, text ("") },
        { "getApproximateTimeDescription", { 1 }, text ("< 1 sec") },
        { "getApproximateTimeDescription", { -100 }, text ("< 1 sec") },
        { "getApproximateTimeDescription", { 1.5 }, text ("1 sec") },
        { "getApproximateTimeDescription", { 30 }, text ("30 secs") },
        { "getApproximateTimeDescription", { 61 }, text ("1 min") },
        { "getApproximateTimeDescription", { 3600 }, text ("1 hr") },
        // No step in days: ten days are hours.
        { "getApproximateTimeDescription", { 864000 }, text ("240 hrs") },
        { "getApproximateTimeDescription", { 15 * 86400 }, text ("2 weeks") },
        { "getApproximateTimeDescription", { 365 * 86400 }, text ("12 months") },
        { "getApproximateTimeDescription", { 53 * 604800 }, text ("1 year") },
        { "getApproximateTimeDescription", { 1.0e300 }, text ("31796906 years") },
        { "getTimeComponents", { 90061.5 }, components (0, 1, 1, 1, 1, 500) },
        { "getTimeComponents", { -90 }, components (0, 0, 0, -1, -30, 0) },
        { "getTimeComponents", { 1209600 }, components (2, 0, 0, 0, 0, 0) },
    });

    // Far out of range the texts stay texts (no overflow in a cast).
    Harness h;
    // Even 1.0e300 seconds gives a description that starts with a count of weeks.
    EXPECT_TRUE (h.call ("getTimeDescription", { 1.0e300 }).toString().startsWith ("1653439153 weeks"));
    EXPECT_TRUE (h.call ("getTimeComponents", { -1.0e300 }).isObject());
}
