#pragma once

#include "core/TextRules.h"
#include "natives/NativeCall.h"

/**
    The object and array natives: JSON text in both directions, properties by
    position, merging, a fixed-decimals number text, and the array operations
    the script engine lacks.

    Objects and arrays are the script's own (reference counted): the natives
    that are documented to change them change the script's values in place.
    A value that refers back to itself, or nests deeper than maxNesting, is
    refused (false, or void from stringToObject) wherever JUCE would recurse
    through it, instead of overflowing the stack. Values compare as the
    engine's == does (setObjectKey, setObjectValue, lastindexofArray), all
    comparisons of one call within the budget of one == (ValueComparison); a
    comparison that Cancel, quitting or a form call's time limit cuts short
    ends the script as cancelled.

    Run on the thread of the calling script; no state, no locks, nothing logged.
*/
namespace ObjectNatives
{
    juce::var stringToObject (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var objectToString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var removeProperty (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var mergeObject (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getObjectKeyIndex (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getObjectKey (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getObjectValue (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setObjectKey (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var setObjectValue (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getObjectSize (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var toFixed (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var concatArray (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var copywithinArray (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var fillArray (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var lastindexofArray (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var reverseArray (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var sortArray (Helpers&, const juce::var::NativeFunctionArgs&);

    /** Deepest nesting of objects and arrays that is written, parsed or cloned. */
    constexpr int maxNesting = TextRules::maxJsonNesting;

    /** Largest number of decimals toFixed writes (as the script language's own toFixed). */
    constexpr int maxDecimals = 100;
}
