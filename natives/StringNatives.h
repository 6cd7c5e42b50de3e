#pragma once

#include "natives/NativeCall.h"

/**
    The plain text natives: case mapping, escaping, search and cut,
    replacement, trimming and quoting, comparison, hashing, padding, hex dumps
    and splitting into tokens. Case folding and white space are those of the
    C locale (only A-Z/a-z change case; white space is 9-13 and 32), whatever
    locale the process runs in. Run on the thread of the calling script; no
    state, no locks, no side effects.
*/
namespace StringNatives
{
    juce::var toUpperCase (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var toLowerCase (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var addEscapeChars (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var replaceInString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var findSubStringBTF (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var findSubString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var containsString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var trimString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var trimStartString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var trimEndString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var unquotedString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var quotedString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var isQuotedString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var hashCodeOfString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var equalsIgnoreCaseString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var compareIgnoreCaseString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var endsWithString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var endsWithIgnoreCaseString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var startsWithString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var startsWithIgnoreCaseString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var stringContainsNonWhitespaceChars (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var subString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var dropLastCharsString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getLastCharFromString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var paddedLeftString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var paddedRightString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var toHexString (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getStringTokens (Helpers&, const juce::var::NativeFunctionArgs&);

    /** The longest text the padding natives make: a script asking for more gets this many characters. */
    constexpr int longestPaddedLength = 1 << 24;
}
