#pragma once

#include "natives/NativeCall.h"

/**
    The time natives: ISO 8601 text to epoch seconds, formatting an epoch with
    strftime codes in local time, and describing a span of seconds.

    Formatting and the descriptions follow the C locale whatever the process
    locale is. Run on the thread of the calling script; no state, no locks.
*/
namespace TimeNatives
{
    juce::var iso8601ToEpoch (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var epochToFormatted (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getTimeDescription (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getApproximateTimeDescription (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getTimeComponents (Helpers&, const juce::var::NativeFunctionArgs&);

    /** strftime in the C locale on the local time of the epoch seconds; the
        empty text for an empty format, a time the C library cannot express,
        or an output that does not fit a generous cap. */
    juce::String formatEpoch (juce::int64 epochSeconds, const juce::String& format);

    /** "2 weeks 3 days", "1 hr 5 mins", "250 ms"; the empty text below 1 ms. */
    juce::String describeSpan (double seconds);

    /** "< 1 sec", "5 mins", "240 hrs", "3 weeks", "12 months", "2 years" (no step in days). */
    juce::String describeSpanApproximately (double seconds);
}
