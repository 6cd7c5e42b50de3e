#pragma once

#include <juce_core/juce_core.h>

/** Facts about this system, read honestly on Linux. Any thread. */
namespace SystemFacts
{
    /** PRETTY_NAME of /etc/os-release, or "Linux". */
    juce::String osName();

    /** The language and region of the user's locale ("en", "US"), from LC_ALL, LC_MESSAGES
        or LANG, the first that is set; "en" and "" for the C and POSIX locales. */
    juce::String userLanguage();
    juce::String userRegion();

    /** The first of the user's preferred languages ("en-US"), from LANGUAGE or the locale. */
    juce::String displayLanguage();

    /** The host name, cut before its last ".local" (ignoring case). */
    juce::String computerName();

    /** The machine's maker from DMI where readable, else empty. */
    juce::String manufacturer();

    /** Processor clock in MHz, 0 when the system reports none. */
    int cpuMegahertz();
}
