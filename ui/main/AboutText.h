#pragma once

#include <juce_core/juce_core.h>

/**
    The texts of the application's About box: the build version, the offline
    marker and the latest entries of the application's and the script API's
    change logs. Pure functions; any thread.
*/
namespace AboutText
{
    /** The box's title. */
    juce::String title();

    /** The whole message for a build made at buildTime (formatted in local time). */
    juce::String message (juce::Time buildTime, bool offline);

    /** The moment this program was compiled, as the compiler wrote it, read as UTC. */
    juce::Time buildTime();

    /** Reads a compiler date and time ("Aug 20 2024", "09:05:01") as a UTC point in time. */
    juce::Time parseBuildTime (const juce::String& date, const juce::String& time);

    /** The build number: the last part of the application's version. */
    juce::String buildNumber();

    /** The change logs, oldest first. */
    const juce::StringArray& appChanges();
    const juce::StringArray& coreChanges();
}
