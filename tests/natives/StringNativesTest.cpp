/*
 * Checks the string natives through NativeTest's expectCases table and a Harness. The cases cover
 * argument shortfalls, search, cutting, trimming, padding, hex, tokens and escapes. They also
 * cover case mapping under a switched C locale, agreement with juce::String::replace, and work on
 * multi-megabyte texts with and without a cancel request. Each table row names a native, its
 * arguments and the value it must return.
 */
#include "tests/natives/NativeTestSupport.h"

#include <clocale>

using namespace NativeTest;

TEST (StringNatives, TooFewArgumentsGiveTheTableValue)
{
    // Missing arguments give an empty text for the case and escape natives, and false for the
    // rest.
    expectCases ({
        { "toUpperCase", {}, text ("") },
        { "toLowerCase", {}, text ("") },
        { "addEscapeChars", {}, text ("") },
        { "trimString", {}, no },
        { "replaceInString", { "a", "b" }, no },
        { "findSubString", { "a" }, no },
        { "subString", { "hello", 1 }, no },
        { "paddedLeftString", { "7", "0" }, no },
        { "getStringTokens", {}, no },
        { "hashCodeOfString", {}, no },
    });
}

// replaceInString does not search its own output: "aaa" with "a" to "ab" gives "ababab". An empty
// search text leaves the input as it is.
TEST (StringNatives, SearchCutAndReplace)
{
    // subString's numbers act as start and end character indexes clamped to the text. For example,
    // -2..2 gives "he", 3..99 gives "lo", 4..2 gives an empty text, and NaN counts as 0. The
    // two-byte UTF-8 sequence counts as one character.
    expectCases ({
        { "replaceInString", { "aaa", "a", "ab" }, text ("ababab") },
        { "replaceInString", { "abc", "", "x" }, text ("abc") },
        { "findSubString", { "a=1;b=2", "b=", ";" }, text ("2") },
        { "findSubString", { "a=1;b=2;", "b=", ";" }, text ("2") },
        { "findSubString", { "a=1;b=2", "c=", ";" }, text ("") },
        { "findSubString", { "a=1;b=2", "", ";" }, text ("a=1") },
        { "findSubString", { "a=1;b=2", "a=" }, text ("1;b=2") },
        { "findSubString", { "x=1", "x=", undefined() }, text ("1") },
        { "findSubStringBTF", { "x[1] y[2]", "]", "[" }, text ("1") },
        { "findSubStringBTF", { "x[1] y[2]", "", "[" }, text ("") },
        { "findSubStringBTF", { "x[1] y[2]", "#", "[" }, text ("2]") },
        { "containsString", { "abc", "" }, yes },
        { "containsString", { "abc", "C" }, no },
        { "startsWithString", { "Hello", "He" }, yes },
        { "startsWithIgnoreCaseString", { "Hello", "hE" }, yes },
        { "endsWithString", { "Hello", "LO" }, no },
        { "endsWithIgnoreCaseString", { "Hello", "LO" }, yes },
        { "subString", { "hello", -2, 2 }, text ("he") },
        { "subString", { "hello", 3, 99 }, text ("lo") },
        { "subString", { "hello", 4, 2 }, text ("") },
        { "subString", { text ("h\xc3\xa9llo"), 1, 2 }, text ("\xc3\xa9") },
        { "getLastCharFromString", { "hello", 2 }, text ("lo") },
        { "getLastCharFromString", { "hello", 0 }, text ("") },
        { "getLastCharFromString", { "hello", 9 }, text ("hello") },
        { "dropLastCharsString", { "hello", -1 }, text ("hello") },
        { "dropLastCharsString", { "hello", 2 }, text ("hel") },
        { "dropLastCharsString", { "hello", 99 }, text ("") },
        // Numbers far out of range saturate instead of overflowing.
        { "dropLastCharsString", { "hello", (juce::int64) std::numeric_limits<int>::min() }, text ("hello") },
        { "getLastCharFromString", { "hello", 1.0e300 }, text ("hello") },
        { "subString", { "hello", std::numeric_limits<double>::quiet_NaN(), 3 }, text ("hel") },
    });
}

// The hash expectations fit h = h * 101 + byte, starting from 0: "a" gives 97, and "ab" gives 97 *
// 101 + 98 = 9895. In the compare, "_" is 95 and "A" is 65, which is why "_" sorts after the
// letters.
TEST (StringNatives, TrimQuoteAndCompare)
{
    // unquotedString drops a leading quote of either kind and a matching-kind or other trailing
    // quote, but leaves a text alone when it does not start with a quote. isQuotedString skips
    // leading spaces and looks only at the first character.
    expectCases ({
        { "trimString", { text (" \t\r\n x y \x0b\x0c") }, text ("x y") },
        { "trimStartString", { "  x " }, text ("x ") },
        { "trimEndString", { "  x " }, text ("  x") },
        // Only 9-13 and 32 are white space: a no-break space stays.
        { "trimString", { text ("\xc2\xa0x\xc2\xa0") }, text ("\xc2\xa0x\xc2\xa0") },
        { "stringContainsNonWhitespaceChars", { " \t\n" }, no },
        { "stringContainsNonWhitespaceChars", { text (" \xe3\x80\x80 ") }, yes },
        { "unquotedString", { "\"abc'" }, text ("abc") },
        { "unquotedString", { "abc\"" }, text ("abc\"") },
        { "quotedString", { "" }, text ("\"\"") },
        { "quotedString", { "\"ab" }, text ("\"ab\"") },
        { "isQuotedString", { "  'x" }, yes },
        { "isQuotedString", { "x'" }, no },
        { "equalsIgnoreCaseString", { "Abc", "aBC" }, yes },
        { "compareIgnoreCaseString", { "abc", "ABD" }, -1 },
        { "compareIgnoreCaseString", { "ABD", "abc" }, 1 },
        { "compareIgnoreCaseString", { "abc", "ABC" }, 0 },
        // Folding to upper case puts "_" after the letters, as JUCE does.
        { "compareIgnoreCaseString", { "_", "a" }, 1 },
        { "hashCodeOfString", { "" }, (juce::int64) 0 },
        { "hashCodeOfString", { "a" }, (juce::int64) 97 },
        { "hashCodeOfString", { "ab" }, (juce::int64) 9895 },
    });
}

TEST (StringNatives, PaddingHexAndTokens)
{
    // The pad text's first character fills up to the width, as in "7xx". An empty pad, or a text
    // already at the width, comes back unchanged. toHexString's second argument groups that many
    // bytes per space-separated block, and without it there are no spaces. getStringTokens keeps
    // empty tokens, returns an empty array for an empty text, and keeps quoted parts whole with
    // their quotes.
    expectCases ({
        { "paddedLeftString", { "7", "0", 3 }, text ("007") },
        { "paddedLeftString", { "1234", "0", 3 }, text ("1234") },
        { "paddedLeftString", { "7", "", 3 }, text ("7") },
        { "paddedRightString", { "7", "xy", 3 }, text ("7xx") },
        { "toHexString", { "AB", 1 }, text ("41 42") },
        { "toHexString", { "ABC", 2 }, text ("4142 43") },
        { "toHexString", { "ABC" }, text ("414243") },
        { "toHexString", { "ABC", undefined() }, text ("414243") },
        { "toHexString", { text ("\xc3\xa9") }, text ("c3a9") },
        { "toHexString", { "" }, text ("") },
        { "getStringTokens", { "a,b,,c" }, array ({ "a", "b", "", "c" }) },
        { "getStringTokens", { "a,b,", undefined(), undefined() }, array ({ "a", "b", "" }) },
        { "getStringTokens", { "" }, array ({}) },
        { "getStringTokens", { "x 'a b' y", " ", "'" }, array ({ "x", "'a b'", "y" }) },
        { "getStringTokens", { "a;b", ";" }, array ({ "a", "b" }) },
    });

    // A script asking for absurd padding gets a bounded text, not an exhausted memory.
    Harness h;
    // A request for 2000000000 characters is cut to 1 << 24 = 16777216 characters.
    EXPECT_EQ (h.call ("paddedLeftString", { "7", "0", 2000000000 }).toString().length(), 1 << 24);
}

TEST (StringNatives, EscapesForAStringLiteral)
{
    expectCases ({
        { "addEscapeChars", { "a\tb\r\n\\\"'" }, text ("a\\tb\\r\\n\\\\\\\"\\'") },
        { "addEscapeChars", { "??" }, text ("?\\?") },
        { "addEscapeChars", { text ("\x05") }, text ("\\x05") },
        // A hex escape is followed by a hex digit only across a string break.
        { "addEscapeChars", { text ("\xc3\xa9" "a") }, text ("\\xc3\\xa9\"\"a") },
        { "addEscapeChars", { text ("\xc3\xa9" "g") }, text ("\\xc3\\xa9g") },
    });
}

// Case mapping and white space must not follow the process locale, which
// JUCE switches on the message thread.
TEST (StringNatives, CaseMappingIgnoresTheProcessLocale)
{
    // The name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // If C.UTF-8 is missing, the locale stays as it was and the cases still run. The failure is
    // reported only after the locale is restored.
    const bool haveUtf8Locale = std::setlocale (LC_ALL, "C.UTF-8") != nullptr;

    // Only ASCII letters change case, so bytes above 127 pass through unchanged and the two-byte
    // sequences compare unequal. The three-byte space is not trimmed.
    expectCases ({
        { "toUpperCase", { text ("abc\xc3\xa9\xc3\x9f") }, text ("ABC\xc3\xa9\xc3\x9f") },
        { "toLowerCase", { text ("ABC\xc3\x89") }, text ("abc\xc3\x89") },
        { "equalsIgnoreCaseString", { text ("\xc3\xa9"), text ("\xc3\x89") }, no },
        { "startsWithIgnoreCaseString", { text ("\xc3\x89t\xc3\xa9"), text ("\xc3\xa9") }, no },
        { "trimString", { text ("\xe2\x80\x83x") }, text ("\xe2\x80\x83x") },
    });

    std::setlocale (LC_ALL, previous.c_str());
    EXPECT_TRUE (haveUtf8Locale) << "the C.UTF-8 locale was not there to switch to";
}

// Replacing agrees with JUCE's own replace, which the native followed, on the
// cases where matches overlap, repeat or hold several-byte characters.
TEST (StringNatives, ReplaceAgreesWithTheReferenceOnTrickyCases)
{
    // Each row is a text, a search and a replacement. The expected value comes from
    // juce::String::replace, so the rows only need texts where overlap, repetition, multi-byte
    // characters or case could make the two differ.
    const char* const cases[][3] = {
        { "aaaa", "aa", "b" },
        { "aaa", "aa", "aaa" },
        { "abababab", "aba", "-" },
        { "ababcabcab", "abcab", "X" },
        { "x\xc3\xa9y\xc3\xa9", "\xc3\xa9", "\xe2\x82\xac" },
        { "\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac", "" },
        { "no match here", "zz", "y" },
        { "end", "end", "" },
        { "aAaA", "a", "b" },
    };

    for (auto& c : cases)
    {
        const auto s = juce::String::fromUTF8 (c[0]), search = juce::String::fromUTF8 (c[1]), with = juce::String::fromUTF8 (c[2]);
        // The final false makes JUCE's replace case-sensitive, which the "aAaA" row relies on.
        expectCases ({ { "replaceInString", { s, search, with }, V (s.replace (search, with, false)) } });
    }
}

// Long texts: the work grows with the length, not its square (megabytes took
// minutes), and a cancel does not cut it short: linear work finishes, so the
// script never gets a wrong text (an empty one) because of a cancel.
TEST (StringNatives, LongTextsAreMappedAndReplacedEvenAfterACancel)
{
    // Five bytes are repeated 1048576 times: a, b, a two-byte character and a space. That makes 5
    // MiB and 4194304 characters.
    std::string bytes;
    for (int i = 0; i < 1024 * 1024; ++i)
        bytes += "ab\xc3\xa9 ";
    const auto big = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    Harness h;
    const auto upper = h.call ("toUpperCase", { big }).toString();
    EXPECT_EQ (upper.length(), big.length());
    EXPECT_TRUE (upper.startsWith (juce::String::fromUTF8 ("AB\xc3\xa9 AB")));
    // Lowering the upper-cased text must give back the original exactly, since only the a and b
    // changed case.
    EXPECT_EQ (h.call ("toLowerCase", { upper }).toString(), big);

    const auto replaced = h.call ("replaceInString", { big, juce::String::fromUTF8 ("\xc3\xa9 a"), "-" }).toString();
    // Each match of the two-byte character, a space and an a (three characters) becomes one
    // character, cutting two. The last repetition has no a after it, so there are 1048575 matches
    // and the length drops by 2 * 1048575.
    EXPECT_EQ (replaced.length(), big.length() - 2 * (1024 * 1024 - 1));
    // The first repetition keeps its "ab". Every later one has lost its a to the previous match,
    // giving "ab-b-b".
    EXPECT_TRUE (replaced.startsWith ("ab-b-b"));

    // From here on every shouldExit check asks to stop, yet each native must still return the same
    // full results as above.
    h.helpers.shouldExit = [] { return true; };
    EXPECT_EQ (h.call ("toUpperCase", { big }).toString(), upper);
    EXPECT_EQ (h.call ("toLowerCase", { upper }).toString(), big);
    EXPECT_EQ (h.call ("replaceInString", { big, juce::String::fromUTF8 ("\xc3\xa9 a"), "-" }).toString(), replaced);
}
