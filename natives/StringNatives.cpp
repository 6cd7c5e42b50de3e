/*
 * Implements the text natives, each reading texts or integers from argument positions starting at
 * 1 through NativeArgs and NativeValues and answering a juce::var. Most map directly onto one
 * juce::String or NativeValues call. The cut, pad, hex and token natives add their own handling of
 * empty, out-of-range or "undefined" inputs.
 */
#include "natives/StringNatives.h"

// Only for juce::CppTokeniserFunctions, the string-literal escaper.
#include <juce_gui_extra/juce_gui_extra.h>

#include "natives/NativeValues.h"

namespace StringNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;
    using NativeArgs::text;

    // Numeric arguments go through NativeValues::toInt, so texts and other values become ints by
    // its rules.
    int number (const Args& args, int k)  { return NativeValues::toInt (NativeArgs::get (args, k)); }

    // Only the first character of the pad text is used, and the wanted length is capped at
    // longestPaddedLength; for example, "7" padded on the left with "0x" to 3 gives "007".
    juce::var padded (const Args& args, bool onTheLeft)
    {
        const auto s = text (args, 1);
        const auto pad = text (args, 2);

        // An empty pad text offers no character to pad with, so the input comes back unchanged.
        if (pad.isEmpty())
            return s;

        const int length = juce::jmin (number (args, 3), longestPaddedLength);
        return onTheLeft ? s.paddedLeft (pad[0], length) : s.paddedRight (pad[0], length);
    }
}

juce::var toUpperCase (Helpers&, const Args& args)
{
    return NativeValues::toUpperAscii (text (args, 1));
}

juce::var toLowerCase (Helpers&, const Args& args)
{
    return NativeValues::toLowerAscii (text (args, 1));
}

juce::var addEscapeChars (Helpers&, const Args& args)
{
    return juce::CppTokeniserFunctions::addEscapeChars (text (args, 1));
}

juce::var replaceInString (Helpers&, const Args& args)
{
    return NativeValues::replaceAll (text (args, 1), text (args, 2), text (args, 3));
}

juce::var findSubString (Helpers&, const Args& args)
{
    const auto from = text (args, 2);
    const auto to = text (args, 3);
    // Keeps what follows the first occurrence of argument 2, then cuts before the next occurrence
    // of argument 3; for example, "a=1;b=2" with "=" and ";" gives "1". If the start marker is
    // absent the result is empty, and an empty end marker keeps the rest.
    auto part = text (args, 1).fromFirstOccurrenceOf (from, false, false);

    if (to.isNotEmpty())
        part = part.upToFirstOccurrenceOf (to, false, false);

    return part;
}

// Works backwards from an end marker: it cuts at the first occurrence of argument 2, then keeps
// what follows the last occurrence of argument 3 before that point. For example, "<a><b>x</b>"
// with "</" and ">" gives "x".
juce::var findSubStringBTF (Helpers&, const Args& args)
{
    const auto end = text (args, 2);
    const auto start = text (args, 3);

    // Without an end marker there is nothing to cut at, so the answer is the empty text.
    if (end.isEmpty())
        return juce::String();

    auto part = text (args, 1).upToFirstOccurrenceOf (end, false, false);

    if (start.isNotEmpty())
        part = part.fromLastOccurrenceOf (start, false, false);

    return part;
}

juce::var containsString (Helpers&, const Args& args)      { return text (args, 1).contains (text (args, 2)); }
juce::var trimString (Helpers&, const Args& args)          { return NativeValues::trim (text (args, 1)); }
juce::var trimStartString (Helpers&, const Args& args)     { return NativeValues::trimStart (text (args, 1)); }
juce::var trimEndString (Helpers&, const Args& args)       { return NativeValues::trimEnd (text (args, 1)); }
juce::var unquotedString (Helpers&, const Args& args)      { return text (args, 1).unquoted(); }
juce::var quotedString (Helpers&, const Args& args)        { return text (args, 1).quoted ('"'); }

juce::var isQuotedString (Helpers&, const Args& args)
{
    // Only leading white space is skipped, and only the first character is checked; index 0 of an
    // empty text gives 0, which matches neither quote.
    const auto first = NativeValues::trimStart (text (args, 1))[0];
    return first == '"' || first == '\'';
}

juce::var hashCodeOfString (Helpers&, const Args& args)    { return text (args, 1).hashCode64(); }

juce::var equalsIgnoreCaseString (Helpers&, const Args& args)
{
    return NativeValues::compareIgnoreCaseAscii (text (args, 1), text (args, 2)) == 0;
}

juce::var compareIgnoreCaseString (Helpers&, const Args& args)
{
    return NativeValues::compareIgnoreCaseAscii (text (args, 1), text (args, 2));
}

juce::var endsWithString (Helpers&, const Args& args)      { return text (args, 1).endsWith (text (args, 2)); }
juce::var startsWithString (Helpers&, const Args& args)    { return text (args, 1).startsWith (text (args, 2)); }

juce::var endsWithIgnoreCaseString (Helpers&, const Args& args)
{
    // Both sides are upper-cased with the ASCII mapping before comparing, so only A-Z and a-z
    // fold.
    return NativeValues::toUpperAscii (text (args, 1)).endsWith (NativeValues::toUpperAscii (text (args, 2)));
}

juce::var startsWithIgnoreCaseString (Helpers&, const Args& args)
{
    return NativeValues::toUpperAscii (text (args, 1)).startsWith (NativeValues::toUpperAscii (text (args, 2)));
}

juce::var stringContainsNonWhitespaceChars (Helpers&, const Args& args)
{
    return NativeValues::containsNonWhitespace (text (args, 1));
}

juce::var subString (Helpers&, const Args& args)
{
    return text (args, 1).substring (number (args, 2), number (args, 3));
}

juce::var dropLastCharsString (Helpers&, const Args& args)
{
    const auto s = text (args, 1);
    const int count = number (args, 2);

    // Zero or negative counts keep the whole text, and counts at or past the length give the empty
    // text.
    if (count <= 0)           return s;
    if (count >= s.length())  return juce::String();

    return s.dropLastCharacters (count);
}

juce::var getLastCharFromString (Helpers&, const Args& args)
{
    const auto s = text (args, 1);
    const int count = number (args, 2);

    // Mirrors dropLastCharsString: zero or negative counts give the empty text, and counts at or
    // past the length give the whole text.
    if (count <= 0)           return juce::String();
    if (count >= s.length())  return s;

    return s.getLastCharacters (count);
}

juce::var paddedLeftString (Helpers&, const Args& args)    { return padded (args, true); }
juce::var paddedRightString (Helpers&, const Args& args)   { return padded (args, false); }

juce::var toHexString (Helpers&, const Args& args)
{
    const auto s = text (args, 1);
    // Dumps the UTF-8 bytes rather than the characters, so "é" yields two bytes; argument 2 is
    // passed to juce::String::toHexString as its group size.
    const auto size = s.getNumBytesAsUTF8();

    if (size == 0)
        return juce::String();

    return juce::String::toHexString (s.toRawUTF8(), (int) size, number (args, 2));
}

juce::var getStringTokens (Helpers&, const Args& args)
{
    auto separators = text (args, 2);
    auto quotes = text (args, 3);

    // The text "undefined" counts as not given: separators then default to a comma and quotes to
    // none.
    if (separators.isEmpty() || separators == "undefined")
        separators = ",";

    if (quotes == "undefined")
        quotes = {};

    juce::StringArray tokens;
    tokens.addTokens (text (args, 1), separators, quotes);

    // The tokens are copied into an array of vars so that the script receives a list.
    juce::Array<juce::var> result;

    for (auto& t : tokens)
        result.add (t);

    return result;
}
}
