/*
 * Tests the text and JSON rules in TextRules, mostly with tables of inputs and expected results:
 * strict and lenient UTF-8 decoding, decoding that follows a byte order mark, base64 prefixes,
 * JSON nesting counted outside strings, walkability of juce::var trees, joining escaped surrogate
 * pairs, reading outside JSON under options, saturating leading integers, finding a header block
 * and measuring script nesting. Each row carries a name or its text for SCOPED_TRACE or the
 * failure message, so a failing case says which row it was.
 */
#include <gtest/gtest.h>
#include <functional>
#include "core/TextRules.h"
#include "tests/support/JucePrinters.h"

#include <limits>

namespace
{
    juce::String utf8 (const char* bytes)  { return juce::String::fromUTF8 (bytes); }
    // U+FFFD, the character the lenient decoder puts in place of each byte it can't use.
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);
}

TEST (TextRules, Utf8SequencesFollowTheStrictRules)
{
    // length is what utf8SequenceLength should return: the sequence's byte count when valid, 0
    // when invalid, and -1 when the buffer ends before the sequence does.
    struct Row { const char* name; std::string bytes; int length; };
    const Row rows[] = {
        { "ASCII", "a", 1 },
        { "two bytes", "\xc3\xa9", 2 },
        { "three bytes", "\xe2\x82\xac", 3 },
        { "four bytes", "\xf0\x9f\x98\x80", 4 },
        { "highest code point", "\xf4\x8f\xbf\xbf", 4 },
        { "overlong line feed", "\xc0\x8a", 0 },
        { "overlong two-byte lead", "\xc1\xbf", 0 },
        { "overlong three bytes", "\xe0\x80\xaf", 0 },
        { "overlong four bytes", "\xf0\x80\x80\xaf", 0 },
        { "surrogate", "\xed\xa0\x80", 0 },
        { "above U+10FFFF", "\xf4\x90\x80\x80", 0 },
        { "lead byte F5", "\xf5\x80\x80\x80", 0 },
        { "continuation first", "\x80", 0 },
        { "bad continuation", "\xe2\x28\xa1", 0 },
        { "truncated", "\xe2\x82", -1 },
        { "truncated four", "\xf0\x9f\x98", -1 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto* p = reinterpret_cast<const juce::uint8*> (row.bytes.data());
        // For example the two bytes of "truncated" begin a three-byte sequence, so the answer is
        // -1 rather than 0.
        EXPECT_EQ (TextRules::utf8SequenceLength (p, row.bytes.size()), row.length);
        EXPECT_EQ (TextRules::isStrictUtf8 (row.bytes.data(), row.bytes.size()), row.length > 0);

        // Inside a longer text a cut-short sequence is followed by "z", which is no continuation
        // byte, so only rows with a positive length may pass here either.
        const auto wrapped = "a" + row.bytes + "z";
        EXPECT_EQ (TextRules::isStrictUtf8 (wrapped.data(), wrapped.size()), row.length > 0);
    }

    // A zero byte makes the text fail even though it is a one-byte sequence, so strict text never
    // carries one.
    EXPECT_FALSE (TextRules::isStrictUtf8 ("a\0b", 3));
}

TEST (TextRules, LenientDecodingReplacesEachBadByteAndTreatsZeroAsAsked)
{
    using TextRules::ZeroByte;
    // Each bad byte gets its own replacement: 0xff, the overlong lead 0xc0 and the orphaned 0x80
    // make three, not one for the pair.
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("a\xff\xc0\x80z", 5), "a" + replacement + replacement + replacement + "z");
    // A sequence cut off by the end of the input is replaced byte by byte, two here.
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("ok\xe2\x82", 4), "ok" + replacement + replacement);
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("caf\xc3\xa9", 5), utf8 ("caf\xc3\xa9"));
    // With replace a zero byte becomes a replacement character; with ends decoding stops there,
    // and a bad byte before it is still replaced.
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("a\0b", 3, ZeroByte::replace), "a" + replacement + "b");
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("a\0b", 3, ZeroByte::ends), "a");
    EXPECT_EQ (TextRules::decodeUtf8Lenient ("a\xff\0b", 4, ZeroByte::ends), "a" + replacement);
}

TEST (TextRules, StrictTextDecodingFollowsTheByteOrderMark)
{
    // An empty optional means the decoder must refuse the bytes, while an empty input decodes to
    // empty text.
    struct Row { const char* name; std::string bytes; std::optional<juce::String> text; };
    const Row rows[] = {
        { "plain UTF-8", "h\xc3\xa9", utf8 ("h\xc3\xa9") },
        { "UTF-8 mark skipped", "\xef\xbb\xbfhi", juce::String ("hi") },
        { "UTF-16 little-endian with a pair", std::string ("\xff\xfeh\0=\xd8\0\xde", 8), utf8 ("h\xf0\x9f\x98\x80") },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0h\0i", 6), juce::String ("hi") },
        { "empty", "", juce::String() },
        { "overlong UTF-8", "a\xc0\x8a", std::nullopt },
        { "zero byte", std::string ("a\0b", 3), std::nullopt },
        { "UTF-16 lone high surrogate", std::string ("\xff\xfeh\0=\xd8", 6), std::nullopt },
        { "UTF-16 lone low surrogate", std::string ("\xff\xfe\0\xde", 4), std::nullopt },
        { "UTF-16 odd length", std::string ("\xff\xfeh\0i", 5), std::nullopt },
        { "UTF-16 zero unit", std::string ("\xff\xfe\0\0", 4), std::nullopt },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // After a UTF-16 mark each pair of bytes is one unit in the mark's order and a high
        // surrogate followed by a low one becomes one character; an unpaired surrogate, a half
        // unit left over, a zero unit, an overlong form or a zero byte makes the whole text fail.
        EXPECT_EQ (TextRules::decodeTextStrict (row.bytes.data(), row.bytes.size()), row.text);
    }
}

TEST (TextRules, Base64PrefixStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    struct Row { const char* text; const char* bytes; };
    // Each row gives the text and the bytes expected from it, compared both as text and by length.
    const Row rows[] = {
        { "", "" },
        { "aGVsbG8=", "hello" },
        { "aGVsbG8", "hello" },            // a last group of three characters: two bytes
        { "aGVsbA==", "hell" },
        { "aGVsbA", "hell" },              // two characters: one byte
        { "aGVsb", "hel" },                // a lone character: nothing
        { "aGVs bG8=", "hel" },            // white space ends it
        { "aGVs\xc3\xa9", "hel" },         // so does a character beyond ASCII
        { "+/+/", "\xfb\xff\xbf" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // Four characters give three bytes, a last group of three gives two and of two gives one,
        // so "aGVsbG8" is one full group and a group of three, 3 + 2 = 5 bytes; in "+/+/" the + is
        // 62 and / is 63, sextets 111110 111111 111110 111111, giving the three bytes listed.
        const auto decoded = TextRules::decodeBase64Prefix (juce::String::fromUTF8 (row.text));
        EXPECT_EQ (decoded.toString(), juce::String::fromUTF8 (row.bytes));
        // The size is taken with strlen, so these rows can hold no zero byte in their expected
        // output.
        EXPECT_EQ (decoded.getSize(), std::strlen (row.bytes));
    }
}

TEST (TextRules, JsonNestingIsCountedOutsideStrings)
{
    // Three brackets deep is within a limit of 3; a fourth level is not.
    EXPECT_TRUE (TextRules::jsonNestingWithin ("[[[]]]", 3));
    EXPECT_FALSE (TextRules::jsonNestingWithin ("[[[[]]]]", 3));
    EXPECT_TRUE (TextRules::jsonNestingWithin ("[{}, {}, [], {\"a\": [1]}]", 3));
    // Brackets in double-quoted strings, including after an escaped quote, and in single-quoted
    // text are not counted, so only the outer array's level is left for a limit of 1.
    EXPECT_TRUE (TextRules::jsonNestingWithin ("[\"[[[[\", '{{{{', \"\\\"[[[[\"]", 1));
    // The string holds one escaped backslash and closes at the next quote, so [[[1]]] inside the
    // outer array makes four levels.
    EXPECT_FALSE (TextRules::jsonNestingWithin ("[\"\\\\\", [[[1]]]]", 3));    // an escaped backslash closes no string
    // Unclosed brackets are still counted: 100000 opening ones exceed the default limit, while
    // exactly maxJsonNesting of them stay within it.
    EXPECT_FALSE (TextRules::jsonNestingWithin (juce::String::repeatedString ("[", 100000)));
    EXPECT_TRUE (TextRules::jsonNestingWithin (juce::String::repeatedString ("[", TextRules::maxJsonNesting)));
}

TEST (TextRules, ValuesAreWalkableWithoutCyclesAndWithinTheDepth)
{
    // An object holding itself and an array holding itself are cycles, while diamond reaches the
    // same array three times without one, which is allowed.
    juce::var cyclic (new juce::DynamicObject());
    cyclic.getDynamicObject()->setProperty ("self", cyclic);

    juce::var selfArray { juce::Array<juce::var>() };
    selfArray.append (selfArray);

    juce::var shared { juce::Array<juce::var> { 1, 2 } };
    juce::var diamond { juce::Array<juce::var> { shared, shared, juce::Array<juce::var> { shared } } };

    // nested (n) wraps 1 in n arrays, so nested (10) is ten levels deep and passes a limit of 10
    // while nested (11) fails it.
    auto nested = [] (int levels)
    {
        juce::var v (1);
        for (int i = 0; i < levels; ++i)
            v = juce::Array<juce::var> { v };
        return v;
    };

    EXPECT_FALSE (TextRules::isWalkableValue (cyclic));
    EXPECT_FALSE (TextRules::isWalkableValue (selfArray));
    EXPECT_FALSE (TextRules::isWalkableValue (juce::Array<juce::var> { 1, cyclic }));
    EXPECT_TRUE (TextRules::isWalkableValue (diamond));
    EXPECT_TRUE (TextRules::isWalkableValue (nested (10), 10));
    EXPECT_FALSE (TextRules::isWalkableValue (nested (11), 10));
    EXPECT_TRUE (TextRules::isWalkableValue ("text"));

    // x = [x, x]: small in memory, twice as long a walk at every level.
    auto doubled = [] (int levels)
    {
        juce::var v { juce::Array<juce::var>() };
        for (int i = 0; i < levels; ++i)
            v = juce::Array<juce::var> { v, v };
        return v;
    };
    EXPECT_TRUE (TextRules::isWalkableValue (doubled (20)));    // about two million values
    // Forty levels hold only 40 arrays yet would mean about 2 to the 41st values to walk, and the
    // check refuses it.
    EXPECT_FALSE (TextRules::isWalkableValue (doubled (40)));
    // juce::var counts references, so each self-reference would keep its object alive; clearing
    // them lets both be freed.
    cyclic.getDynamicObject()->clear();
    selfArray.getArray()->clear();
}

TEST (TextRules, EscapedSurrogatePairsAreJoined)
{
    const auto grin = utf8 ("\xf0\x9f\x98\x80");
    // Two escaped halves in the right order become one character, and the hex digits may be in
    // either case.
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\ud83d\\ude00\""), "\"" + grin + "\"");
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\uD83D\\uDE00!\""), "\"" + grin + "!\"");
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\ud83d x\""), "\"\\ud83d x\"");        // a lone half stays
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\\\ud83d\\ude00\""), "\"\\\\ud83d\\ude00\"");  // "\\" escapes the backslash
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\ude00\\ud83d\""), "\"\\ude00\\ud83d\"");     // wrong order
    EXPECT_EQ (TextRules::joinEscapedSurrogatePairs ("\"\\ud83d\\ude0"), "\"\\ud83d\\ude0");           // cut short
}

TEST (TextRules, JsonFromOutsideIsReadAsTheOptionsSay)
{
    using TextRules::JsonTop;
    using TextRules::SurrogatePairs;
    const auto grin = utf8 ("\xf0\x9f\x98\x80");
    // The pair kept as two separate characters, which keepHalves should leave as they are.
    const auto halves = juce::String::charToString (0xd83d) + juce::String::charToString (0xde00);

    // JUCE's writer escapes a character and its two halves alike, so values are compared element by element.
    std::function<bool (const juce::var&, const juce::var&)> sameValue = [&] (const juce::var& a, const juce::var& b)
    {
        if (a.isArray() != b.isArray())
            return false;

        if (! a.isArray())
            return a.equalsWithSameType (b);

        if (a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (! sameValue (a[i], b[i]))
                return false;

        return true;
    };

    // An array holding one value (an Array built from an Array would be a copy with clang).
    const auto listOf = [] (const juce::var& v) { return juce::var (juce::Array<juce::var> { v }); };

    // Each row gives readJson a text with its nesting limit, surrogate handling and allowed top
    // level, and the value expected along with whether reading should fail; empty text reads as a
    // void value without failing.
    struct Row { const char* name; juce::String text; int maxNesting; SurrogatePairs pairs; JsonTop top; juce::var expected; bool fails; };
    const Row rows[] = {
        { "pair joined",                 R"(["\ud83d\ude00"])", 8, SurrogatePairs::join,       JsonTop::objectOrArray, juce::Array<juce::var> { grin }, false },
        { "pair kept as halves",         R"(["\ud83d\ude00"])", 8, SurrogatePairs::keepHalves, JsonTop::objectOrArray, juce::Array<juce::var> { halves }, false },
        { "nesting at the limit",        "[[[1]]]",               3, SurrogatePairs::join,       JsonTop::objectOrArray, listOf (listOf (listOf (1))), false },
        { "nesting past the limit",      "[[[[1]]]]",             3, SurrogatePairs::join,       JsonTop::anyValue,      {}, true },
        { "bare value, any value",       R"("\ud83d\ude00")",   8, SurrogatePairs::join,       JsonTop::anyValue,      grin, false },
        { "bare value, object or array", "42",                    8, SurrogatePairs::join,       JsonTop::objectOrArray, {}, true },
        { "syntax error",                R"({"a": })",            8, SurrogatePairs::join,       JsonTop::objectOrArray, {}, true },
        { "empty text",                  "",                      8, SurrogatePairs::join,       JsonTop::objectOrArray, {}, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The options are given in the order nesting limit, pair handling, top level.
        const auto reading = TextRules::readJson (row.text, { row.maxNesting, row.pairs, row.top });
        EXPECT_TRUE (sameValue (reading.value, row.expected)) << juce::JSON::toString (reading.value, true);
        // On a failure the reading's error is printed with the assertion.
        EXPECT_EQ (reading.failed(), row.fails) << reading.error;
    }

    // The deepest text is measured before JUCE's recursive reader sees it.
    EXPECT_TRUE (TextRules::readJson (juce::String::repeatedString ("[", 100000),
                                      { TextRules::maxJsonNesting, SurrogatePairs::join, JsonTop::anyValue }).failed());
}

TEST (TextRules, LeadingIntegersSaturate)
{
    // Rows at and past both ends of the int64 range check that the value saturates.
    constexpr auto max = std::numeric_limits<juce::int64>::max();
    constexpr auto min = std::numeric_limits<juce::int64>::min();

    struct Row { const char* text; juce::int64 value; };
    // Leading blanks are skipped, one sign is taken and reading stops at the first non-digit, so
    // no digits gives 0; past the range the value sticks at the nearest end, as
    // 9223372036854775808, one above the maximum, reads as the maximum.
    const Row rows[] = {
        { " 42 \n", 42 }, { "\t-17x", -17 }, { "+8", 8 }, { "x17", 0 }, { "", 0 }, { "-", 0 },
        { "9223372036854775807", max }, { "9223372036854775808", max }, { "99999999999999999999999", max },
        { "-9223372036854775808", min }, { "-99999999999999999999999", min },
    };

    for (auto& row : rows)
        EXPECT_EQ (TextRules::leadingInteger (row.text), row.value) << row.text;
}

TEST (TextRules, TheHeaderBlockRunsFromHeaderToTheFirstClosingLine)
{
    struct Row { const char* name; const char* text; const char* json; };
    // The block runs from just after "header=", blanks kept, to the "}" of the first line starting
    // with "};", the ";" left out; a missing header, a "};" not at a line start, or one found
    // before the header, gives empty text.
    const Row rows[] = {
        { "plain", "header={\n\"a\":1\n};\nrest\n};", "{\n\"a\":1\n}" },
        { "text before", "// x\nheader= {\"a\":1\n};", " {\"a\":1\n}" },
        { "no header", "{\"a\":1\n};", "" },
        { "no end", "header={\"a\":1};", "" },
        { "end first", "\n};header={}", "" },
        { "end before header", "x\n};header={}", "" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (TextRules::headerJson (row.text), row.json);
    }
}

TEST (TextRules, ScriptNestingCountsEveryShapeThatRecurses)
{
    // A script counts as too deep when its measured depth exceeds the limit of 1000 it is given.
    constexpr int limit = 1000;
    auto deeperThanLimit = [] (const juce::String& script) { return TextRules::scriptNestingDepth (script, limit) > limit; };
    auto times = [] (const char* text, int n) { return juce::String::repeatedString (text, n); };

    struct Row { const char* name; juce::String script; };
    // Each shape must pass 1000: with a bracket adding two, as "((1))" counting 4 shows, 600 pairs
    // reach 1200, and the operator, member, call, var-list and typeof chains repeat 1200 times;
    // 600 nested ifs or else-ifs must also get past it.
    const Row tooDeep[] = {
        { "parentheses", "x = " + times ("(", 600) + "1" + times (")", 600) + ";" },
        { "brackets", "x = " + times ("[", 600) + "1" + times ("]", 600) + ";" },
        { "blocks", times ("{", 600) + times ("}", 600) },
        { "prefix operators", "x = " + times ("!", 1200) + "1;" },
        { "a chain of additions", "x = 1" + times (" + 1", 1200) + ";" },
        { "additions of objects", "x = 1" + times (" + {}", 1200) + ";" },
        { "member chain", "x = a" + times (".b", 1200) + ";" },
        { "call chain", "x = f" + times ("()", 1200) + ";" },
        { "nested ifs", times ("if (1) ", 600) + "x = 1;" },
        { "else-if chain", "if (a) {}" + times (" else if (a) {}", 600) },
        { "one long var list", "var a = 1" + times (", b = 1", 1200) + ";" },
        { "typeof chain", "x = " + times ("typeof ", 1200) + "1;" },
    };

    for (auto& row : tooDeep)
        EXPECT_TRUE (deeperThanLimit (row.script)) << row.name;

    // Long but flat scripts stay under 100: length, repeated statements and brackets inside
    // strings or comments add no depth.
    const Row ordinary[] = {
        { "many functions", times ("function f(a, b) { if (a) { return a + b * 2; } else { x = [1, 2, 3]; } }\n", 2000) },
        { "many statements", times ("x = x + 1; y = f(x, [1, 2], {a: 1});\n", 5000) },
        { "a long data array", "var t = [" + times ("1.5e-3, ", 20000) + "1];" },
        { "a long object literal", "var t = {" + times ("a: \"x\", ", 20000) + "b: 1};" },
        { "brackets in strings", "x = \"" + times ("(", 5000) + "\" + '" + times ("[", 5000) + "\\'';" },
        { "brackets in comments", "// " + times ("(", 5000) + "\n/* " + times ("{", 5000) + " */ x = 1;" },
        { "many separate ifs", "function f() {" + times (" if (a) { b(); }", 3000) + " }" },
    };

    for (auto& row : ordinary)
        EXPECT_LT (TextRules::scriptNestingDepth (row.script, limit), 100) << row.name;

    // The count is exact for plain nesting: each bracket is a group and a level.
    EXPECT_EQ (TextRules::scriptNestingDepth ("((1))", limit), 4);
    // An empty script has depth 0.
    EXPECT_EQ (TextRules::scriptNestingDepth ("", limit), 0);
}
