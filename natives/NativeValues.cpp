#include "natives/NativeValues.h"
#include "core/TextRules.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace NativeValues
{
juce::int64 clampToInt64 (double d)
{
    if (std::isnan (d))
        return 0;

    // 2^63 is exactly representable; everything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;

    // Any value below 2^63 fits once the cast cuts it toward zero, so only these two tests are
    // needed: 9.3e18 answers the maximum, and -2^63 itself answers the minimum exactly.
    if (d >= limit)   return std::numeric_limits<juce::int64>::max();
    if (d <= -limit)  return std::numeric_limits<juce::int64>::min();

    return (juce::int64) d;
}

int clampToInt (double d)
{
    if (std::isnan (d))
        return 0;

    // The cast cuts toward zero, so -3.9 reads as -3, and 2147483647.5 saturates to the maximum.
    if (d >= 2147483647.0)   return std::numeric_limits<int>::max();
    if (d <= -2147483648.0)  return std::numeric_limits<int>::min();

    return (int) d;
}

double leadingDouble (const juce::String& text)
{
    auto t = text.getCharPointer();

    while (isWhitespace (*t))
        ++t;

    std::string number;

    // The sign is collected before the word tests, so that "-inf" can answer negative infinity.
    if (*t == '-' || *t == '+')
        number += (char) t.getAndAdvance();

    // Tests a prefix without moving t, folding a character by OR-ing 0x20, so "NaN" and "INFINITY"
    // match, and so do "nancy" and "info".
    auto startsWithWord = [&t] (const char* word)
    {
        auto p = t;

        for (; *word != 0; ++word, ++p)
            if (((*p) | 0x20) != (juce::juce_wchar) *word)
                return false;

        return true;
    };

    if (startsWithWord ("nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (startsWithWord ("inf"))
        return number == "-" ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity();

    // Set by a digit on either side of the point, so ".5" reads as 0.5 while ".", "-" or "abc"
    // answer 0.0.
    bool digits = false;

    for (; *t >= '0' && *t <= '9'; ++t, digits = true)
        number += (char) *t;

    if (*t == '.')
        for (number += (char) t.getAndAdvance(); *t >= '0' && *t <= '9'; ++t, digits = true)
            number += (char) *t;

    if (! digits)
        return 0.0;

    // The exponent is kept only when a digit follows it: "2e-3x" reads as 0.002, and "1e+" reads
    // as 1 because reading stops at the 'e'.
    if (*t == 'e' || *t == 'E')
    {
        auto exponent = t;
        std::string part (1, 'e');
        ++exponent;

        if (*exponent == '-' || *exponent == '+')
            part += (char) exponent.getAndAdvance();

        if (*exponent >= '0' && *exponent <= '9')
        {
            for (; *exponent >= '0' && *exponent <= '9'; ++exponent)
                part += (char) *exponent;

            number += part;
        }
    }

    // strtod reads exponents of any length; the C locale keeps "." the decimal point.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    // Falls back to strtod when the C locale could not be created; by the C standard an exponent
    // too large for a double gives infinity.
    return cLocale != (locale_t) nullptr ? strtod_l (number.c_str(), nullptr, cLocale)
                                         : std::strtod (number.c_str(), nullptr);
}

double toDouble (const juce::var& v)
{
    if (v.isString())
        return leadingDouble (v.toString());

    return (double) v;
}

juce::int64 toInt64 (const juce::var& v)
{
    // Doubles are tested first so that they saturate, whereas a plain cast would not; void,
    // objects, arrays and methods all answer 0.
    if (v.isDouble())  return clampToInt64 ((double) v);
    if (v.isString())  return TextRules::leadingInteger (v.toString());
    if (v.isInt() || v.isInt64() || v.isBool())
        return (juce::int64) v;

    return 0;
}

int toInt (const juce::var& v)
{
    // Saturates instead of wrapping, so 3e9 answers 2147483647.
    const auto n = toInt64 (v);
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), n);
}

juce::String trimStart (const juce::String& s)
{
    auto t = s.getCharPointer();

    while (isWhitespace (*t))
        ++t;

    return juce::String (t);
}

juce::String trimEnd (const juce::String& s)
{
    auto start = s.getCharPointer();
    auto end = start.findTerminatingNull();

    // Walks back from the terminator while the character before is white space; an empty or
    // all-blank text leaves end at start and gives "".
    while (end > start)
    {
        auto before = end;
        --before;

        if (! isWhitespace (*before))
            break;

        end = before;
    }

    return juce::String (start, end);
}

juce::String trim (const juce::String& s)
{
    return trimEnd (trimStart (s));
}

bool containsNonWhitespace (const juce::String& s)
{
    for (auto t = s.getCharPointer(); ! t.isEmpty(); ++t)
        if (! isWhitespace (*t))
            return true;

    return false;
}

// Byte by byte over the UTF-8 form: bytes of other characters are never in A-Z or a-z.
template <typename Map>
static juce::String mapAsciiLetters (const juce::String& s, Map map)
{
    // Bytes of non-ASCII characters are 0x80 or above, so the letter tests never match them,
    // whether char is signed or not.
    std::string bytes (s.toRawUTF8(), s.getNumBytesAsUTF8());

    for (auto& b : bytes)
        b = map (b);

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

static juce::juce_wchar upperAscii (juce::juce_wchar c)  { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
static juce::juce_wchar lowerAscii (juce::juce_wchar c)  { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

juce::String toUpperAscii (const juce::String& s)
{
    return mapAsciiLetters (s, [] (char c) { return (char) upperAscii (c); });
}

juce::String toLowerAscii (const juce::String& s)
{
    return mapAsciiLetters (s, [] (char c) { return (char) lowerAscii (c); });
}

juce::String replaceAll (const juce::String& s, const juce::String& search, const juce::String& replacement)
{
    // Knuth-Morris-Pratt over the UTF-8 bytes: a match of valid UTF-8 always
    // starts on a character, and no input makes it slower than linear.
    const std::string_view text (s.toRawUTF8(), s.getNumBytesAsUTF8());
    const std::string_view pattern (search.toRawUTF8(), search.getNumBytesAsUTF8());
    const std::string_view with (replacement.toRawUTF8(), replacement.getNumBytesAsUTF8());

    // An empty search is never passed to the matcher, and the text comes back unchanged.
    if (pattern.empty())
        return s;

    TextRules::BytePattern finder (pattern);
    std::string out;
    out.reserve (text.size());
    size_t copiedUpTo = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (finder.advance (text[i]))
        {
            // advance reports a match on its last byte, so the match starts pattern.size() - 1
            // bytes before i. Replacing "ab" in "abcab": i = 1 gives start 0, and i = 4 gives
            // start 3 after "c" is copied.
            const auto start = i + 1 - pattern.size();
            out.append (text.substr (copiedUpTo, start - copiedUpTo));
            out.append (with);
            copiedUpTo = i + 1;
        }
    }

    // Each match sets copiedUpTo to at least the pattern's length, so 0 means no match, and the
    // original text comes back without decoding it again.
    if (copiedUpTo == 0)
        return s;

    out.append (text.substr (copiedUpTo));
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

int compareIgnoreCaseAscii (const juce::String& a, const juce::String& b)
{
    auto s1 = a.getCharPointer();
    auto s2 = b.getCharPointer();

    for (;;)
    {
        const auto c1 = upperAscii (s1.getAndAdvance());
        const auto c2 = upperAscii (s2.getAndAdvance());

        // Both letters are folded to upper case before comparing, so "abc" against "ABD" compares
        // C with D and answers -1. A shorter text meets its terminator first and sorts first.
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;

        if (c1 == 0)
            return 0;
    }
}

juce::String fromUtf8Bytes (const char* data, size_t size)
{
    return TextRules::decodeUtf8Lenient (data, size);
}
}
