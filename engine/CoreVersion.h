#pragma once

#include <juce_core/juce_core.h>

/** The script-API version this program implements; recipes state the one they
    need as `core_version`. */
inline constexpr const char* coreVersion = "0.6.5";

/**
    Compares dotted version texts: -1 when a is lower, 0 when equal, 1 when a
    is higher.

    Each text becomes a list of numbers read from the right: the decimal digits
    at the end of each "."-separated piece (0 when the piece does not end in a
    digit, negative when a "-" stands before the digits). The first differing
    position decides; with none, the shorter list is lower. Numbers of any
    length compare exactly.

    Thread: any.
*/
int compareVersionStrings (const juce::String& a, const juce::String& b);
