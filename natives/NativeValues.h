#pragma once

#include <juce_core/juce_core.h>

/**
    Reading script values the same way on every thread and in every locale.

    The conversions of juce::var cast doubles straight to integers (undefined
    behaviour for NaN and for values out of range) and JUCE's character
    functions follow the process locale, which JUCE itself changes on the
    message thread. The natives read numbers and compare texts through these
    helpers instead: numbers saturate, case and white space are those of the
    C locale (only A-Z/a-z change case; white space is 9-13 and 32).
*/
namespace NativeValues
{
    /** Whole number of a value: doubles cut toward zero and saturated, NaN as 0,
        texts by their leading decimal number (as juce::var does), saturated. */
    juce::int64 toInt64 (const juce::var& v);

    /** As toInt64, saturated to the int range. */
    int toInt (const juce::var& v);

    /** The number of a value as juce::var reads it (a text by its leading
        number, 0 when there is none), but parsed without JUCE's overflow on
        very long exponents. */
    double toDouble (const juce::var& v);

    /** The leading decimal number of a text: blanks, a sign, digits with an
        optional fraction and exponent, or "inf"/"nan"; 0 when there is none. */
    double leadingDouble (const juce::String& text);

    /** A double saturated to the int range (cut toward zero, NaN as 0). */
    int clampToInt (double d);
    juce::int64 clampToInt64 (double d);

    /** True when the value is absent (void) or the script's undefined. */
    inline bool isMissing (const juce::var& v)     { return v.isVoid() || v.isUndefined(); }

    inline bool isWhitespace (juce::juce_wchar c)   { return c == ' ' || (c >= 9 && c <= 13); }

    juce::String trim (const juce::String& s);
    juce::String trimStart (const juce::String& s);
    juce::String trimEnd (const juce::String& s);
    bool containsNonWhitespace (const juce::String& s);

    /** A-Z/a-z mapped only, in time linear in the length. These and replaceAll
        take no stop test: linear work always finishes, so a cancel never cuts
        a text short. */
    juce::String toUpperAscii (const juce::String& s);
    juce::String toLowerAscii (const juce::String& s);

    /** Every occurrence of search (not empty) replaced, left to right and not
        overlapping, compared exactly, in time linear in the lengths. */
    juce::String replaceAll (const juce::String& s, const juce::String& search, const juce::String& replacement);

    /** juce::String::compareIgnoreCase with A-Z/a-z folded only: -1, 0 or 1. */
    int compareIgnoreCaseAscii (const juce::String& a, const juce::String& b);

    /** Text from UTF-8 bytes; a byte that is no part of a valid sequence becomes U+FFFD. */
    juce::String fromUtf8Bytes (const char* data, size_t size);
}
