/*
 * Turns ISO 8601 texts into epoch seconds, formats epoch seconds with strftime in the local zone
 * using the C locale's names, and describes spans of seconds as short English texts or as an
 * object of fields. The natives only unpack their arguments through NativeArgs and NativeValues
 * and hand them to formatEpoch, describeSpan and describeSpanApproximately, which C++ code can
 * also call directly.
 */
#include "natives/TimeNatives.h"

#include <cmath>
#include <ctime>
#include <locale.h>
#include <vector>

#include "natives/NativeValues.h"

namespace TimeNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;

    // Spans beyond this many seconds (some 31 million years) are told as this.
    constexpr double longestSpan = 1.0e15;

    // A count of 1 takes the singular, and any other count, 0 included, takes the plural: "1
    // week", "0 weeks", "3 weeks".
    juce::String countOf (juce::int64 n, const char* singular, const char* plural)
    {
        return juce::String (n) + " " + (n == 1 ? singular : plural);
    }

    // Created once on first use and kept for the life of the process; it is null if newlocale
    // fails, and formatEpoch then falls back to plain strftime.
    locale_t cLocale()
    {
        static const locale_t locale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
        return locale;
    }
}

juce::String formatEpoch (juce::int64 epochSeconds, const juce::String& format)
{
    if (format.isEmpty())
        return {};

    // localtime_r only reads TZ once; tzset picks up a changed zone.
    tzset();

    const auto seconds = (std::time_t) epochSeconds;
    std::tm local {};

    // A time that localtime_r cannot convert gives the empty text.
    if (localtime_r (&seconds, &local) == nullptr)
        return {};

    const std::string pattern = format.toStdString();

    // strftime answers 0 both for an output that does not fit and for an
    // empty one, so the buffer grows only up to a cap (a width such as
    // "%99999999Y" would otherwise ask for ever more).
    const size_t cap = 4096 + 64 * pattern.size();

    // The buffer doubles from 256 bytes until the output fits or the size passes the cap; a
    // 10-character pattern has a cap of 4736, so the sizes tried are 256, 512, 1024, 2048 and
    // 4096.
    for (size_t size = 256; size <= cap; size *= 2)
    {
        std::vector<char> buffer (size);
        const auto length = cLocale() != (locale_t) nullptr
                              ? strftime_l (buffer.data(), size, pattern.c_str(), &local, cLocale())
                              : strftime (buffer.data(), size, pattern.c_str(), &local);

        // Only a non-empty result ends the loop, so a format whose output is genuinely empty tries
        // every size and then answers the empty text.
        if (length > 0)
            return NativeValues::fromUtf8Bytes (buffer.data(), length);
    }

    return {};
}

juce::String describeSpan (double seconds)
{
    if (std::isnan (seconds) || std::abs (seconds) < 0.001)
        return {};

    if (seconds < 0)
        return "-" + describeSpan (-seconds);

    // Spans are capped at longestSpan so that the week count and the int64 casts stay in range.
    const double s = juce::jmin (seconds, longestSpan);
    juce::StringArray fields;

    // Keeps the two largest non-zero units, counted from weeks down, and skips zero units in
    // between; for example, 90061 s gives "1 day 1 hr", while 86401 s gives "1 day 1 sec".
    auto addField = [&] (juce::int64 n, const char* singular, const char* plural)
    {
        if (n > 0 && fields.size() < 2)
            fields.add (countOf (n, singular, plural));
    };

    addField ((juce::int64) (s / 604800.0), "week", "weeks");
    addField (((juce::int64) (s / 86400.0)) % 7, "day", "days");
    addField (((juce::int64) (s / 3600.0)) % 24, "hr", "hrs");
    addField (((juce::int64) (s / 60.0)) % 60, "min", "mins");
    addField (((juce::int64) s) % 60, "sec", "secs");

    // Spans under a second are told in milliseconds; for example, 0.25 gives "250 ms".
    if (fields.isEmpty())
        fields.add (juce::String (((juce::int64) (s * 1000.0)) % 1000) + " ms");

    return fields.joinIntoString (" ");
}

juce::String describeSpanApproximately (double seconds)
{
    if (std::isnan (seconds) || seconds <= 1.0)
        return "< 1 sec";

    const double s = juce::jmin (seconds, longestSpan);
    // The thresholds are in whole weeks: more than 52 weeks is told in years of 52 weeks, and more
    // than 8 weeks in months as weeks*12/52; for example, 10 weeks gives 120/52 = "2 months".
    const auto weeks = (juce::int64) (s / 604800.0);

    if (weeks > 52)  return countOf (weeks / 52, "year", "years");
    if (weeks > 8)   return countOf ((weeks * 12) / 52, "month", "months");
    if (weeks > 1)   return countOf (weeks, "week", "weeks");

    // No step in days: anything from an hour up to two weeks is told in hours.
    if (const auto hours = (juce::int64) (s / 3600.0); hours > 0)
        return countOf (hours, "hr", "hrs");

    if (const auto minutes = (juce::int64) (s / 60.0); minutes > 0)
        return countOf (minutes, "min", "mins");

    return countOf ((juce::int64) s, "sec", "secs");
}

juce::var iso8601ToEpoch (Helpers&, const Args& args)
{
    // Integer division cuts toward zero, also before 1970.
    return (juce::int64) (juce::Time::fromISO8601 (NativeArgs::text (args, 1)).toMilliseconds() / 1000);
}

juce::var epochToFormatted (Helpers&, const Args& args)
{
    return formatEpoch (NativeValues::toInt64 (NativeArgs::get (args, 1)), NativeArgs::text (args, 2));
}

juce::var getTimeDescription (Helpers&, const Args& args)
{
    return describeSpan (NativeValues::toDouble (NativeArgs::get (args, 1)));
}

juce::var getApproximateTimeDescription (Helpers&, const Args& args)
{
    return describeSpanApproximately (NativeValues::toDouble (NativeArgs::get (args, 1)));
}

// Each field is an independent count, clamped to int64 and reduced modulo the next larger unit,
// with no cap and no sign handling; for example, 90061 gives weeks 0, days 1, hours 1, min 1, sec
// 1 and ms 0.
juce::var getTimeComponents (Helpers&, const Args& args)
{
    const double s = NativeValues::toDouble (NativeArgs::get (args, 1));
    auto whole = [] (double d) { return NativeValues::clampToInt64 (d); };

    auto* object = new juce::DynamicObject();
    object->setProperty ("weeks", whole (s / 604800.0));
    object->setProperty ("days",  whole (s / 86400.0) % 7);
    object->setProperty ("hours", whole (s / 3600.0) % 24);
    object->setProperty ("min",   whole (s / 60.0) % 60);
    object->setProperty ("sec",   whole (s) % 60);
    object->setProperty ("ms",    whole (s * 1000.0) % 1000);
    return juce::var (object);
}
}
