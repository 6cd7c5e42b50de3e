/*
 * Bytes are checked sequence by sequence with utf8SequenceLength, which drives both the strict and
 * the lenient UTF-8 decoders, and UTF-16 is re-encoded as UTF-8 so every decoded text reaches JUCE
 * through fromCheckedUtf8. JSON text is screened for bracket depth, and its escaped surrogate
 * pairs are optionally joined, before juce::JSON parses it, while var values are measured by
 * ValueWalk, a memoised depth-first walk. The remaining functions are independent scanners.
 * BytePattern is the only stateful type: its match position carries over from one advance call to
 * the next.
 */
#include "core/TextRules.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace TextRules
{
namespace
{
    // Picks the byte count from the value's range and spreads its bits over a lead byte and 0x80
    // continuation bytes; U+00E9 gives 0xc3 (0xc0 | 3) then 0xa9 (0x80 | 0x29).
    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    // Only for bytes already known to be well-formed UTF-8, since JUCE reads the pointer range
    // exactly as given.
    juce::String fromCheckedUtf8 (const char* data, size_t size)
    {
        if (size == 0)
            return {};

        return juce::String (juce::CharPointer_UTF8 (data), juce::CharPointer_UTF8 (data + size));
    }

    // Fails on an odd byte count, a zero unit, a low surrogate with no high one before it, or a
    // high surrogate not followed by a low one.
    std::optional<juce::String> decodeUtf16Strict (const juce::uint8* p, size_t size, bool bigEndian)
    {
        if (size % 2 != 0)
            return std::nullopt;

        auto unitAt = [p, bigEndian] (size_t i) -> juce::uint32
        {
            // Little-endian bytes 0x3d 0xd8 give the unit 0xd83d, and so do big-endian bytes 0xd8
            // 0x3d.
            return bigEndian ? (juce::uint32) ((p[i] << 8) | p[i + 1]) : (juce::uint32) ((p[i + 1] << 8) | p[i]);
        };

        std::string out;
        // Each two-byte unit becomes at most three UTF-8 bytes, and a four-byte pair becomes four,
        // so 1.5 times the input size is always enough.
        out.reserve (size + size / 2);

        for (size_t i = 0; i < size; i += 2)
        {
            auto c = unitAt (i);

            if (c == 0 || (c >= 0xdc00 && c <= 0xdfff))
                return std::nullopt;

            if (c >= 0xd800 && c <= 0xdbff)
            {
                if (i + 4 > size)
                    return std::nullopt;

                const auto low = unitAt (i + 2);

                if (low < 0xdc00 || low > 0xdfff)
                    return std::nullopt;

                // 0xd83d followed by 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                // Skips the low half here; the loop step then moves past it.
                i += 2;
            }

            appendUtf8 (out, c);
        }

        return fromCheckedUtf8 (out.data(), out.size());
    }

    // Reads exactly four hex digits and returns -1 at the first character that is not one; a
    // terminator is not a hex digit, so it is never read past.
    int hexQuad (juce::String::CharPointerType p)
    {
        int value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p++);

            if (digit < 0)
                return -1;

            value = value * 16 + digit;
        }

        return value;
    }

    // onPath holds the containers on the current descent, so meeting one of them again means a
    // cycle; known caches each finished walkable container, so a shared part is descended into
    // only once.
    class ValueWalk
    {
    public:
        explicit ValueWalk (int limit) : maxDepth (limit) {}

        // Starts at depth 1, so the top container counts as the first level.
        bool isWalkable (const juce::var& v)   { return measure (v, 1).height >= 0; }

    private:
        // Levels of containers from here down (0 for a plain value), or -1 when
        // the value is cyclic, would nest too deep below this depth, or is too
        // long a walk; and the values a walk visits, a shared part each time.
        struct Measure { int height; juce::int64 values; };

        const int maxDepth;
        std::unordered_set<const void*> onPath;
        std::unordered_map<const void*, Measure> known;

        // The key is the array or object itself, so two vars that share one container map to the
        // same key.
        static const void* containerOf (const juce::var& v)
        {
            if (auto* a = v.getArray())          return a;
            if (auto* o = v.getDynamicObject())  return o;
            return nullptr;
        }

        Measure measure (const juce::var& v, int depth)
        {
            const auto* key = containerOf (v);

            if (key == nullptr)
                return { 0, 1 };

            // A cached height was measured once but reaches depth - 1 + height from here; with
            // maxDepth 3, a height 2 met at depth 3 gives 4 and fails. The cached values count
            // comes back each time, which is how sharing multiplies the count.
            if (auto found = known.find (key); found != known.end())
                return depth - 1 + found->second.height <= maxDepth ? found->second : Measure { -1, 0 };

            // Fails when this level is already past the limit, or when the key is already on the
            // path (a cycle).
            if (depth > maxDepth || ! onPath.insert (key).second)
                return { -1, 0 };

            Measure here { 0, 1 };

            auto visit = [&] (const juce::var& child)
            {
                const auto m = measure (child, depth + 1);
                here.values += m.values;
                // The running count is checked after every child, so the walk stops as soon as the
                // budget is passed instead of finishing the container.
                here.height = (m.height < 0 || here.values > TextRules::maxWalkedValues) ? -1 : juce::jmax (here.height, m.height);
                return here.height >= 0;
            };

            if (auto* array = v.getArray())
            {
                for (auto& child : *array)
                    if (! visit (child))
                        break;
            }
            else if (auto* object = v.getDynamicObject())
            {
                for (auto& property : object->getProperties())
                    if (! visit (property.value))
                        break;
            }

            // Leaves the path on failure too; a failed container is never cached.
            onPath.erase (key);

            if (here.height < 0)
                return { -1, 0 };

            // The container counts as one level itself, so an array of plain values has height 1.
            ++here.height;
            known[key] = here;
            return here;
        }
    };

    //==============================================================================
    bool isWordCharacter (juce::juce_wchar c)
    {
        // Every character above 127 counts, so a non-ASCII identifier reads as one word.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
            || c > 127;
    }

    bool isOperatorCharacter (juce::juce_wchar c)
    {
        // Zero is excluded explicitly, so the end of the text is never taken for an operator.
        return c != 0 && juce::CharPointer_ASCII ("+-*/%=!<>&|^~?:.").indexOf (c) >= 0;
    }

    // A plain prefix test with no word-boundary check; a mismatch, including one at the input's
    // end, stops it.
    bool startsWithText (juce::String::CharPointerType p, const char* text)
    {
        for (; *text != 0; ++text, ++p)
            if (*p != (juce::juce_wchar) *text)
                return false;

        return true;
    }

    // Statement keywords that nest without brackets ("if (a) if (b) ...",
    // "- - x", "typeof typeof x"); each counts like an operator.
    bool isChainingKeyword (const juce::String& word)
    {
        static const juce::StringArray words { "if", "else", "while", "for", "do", "typeof", "new", "return", "var" };
        return words.contains (word);
    }
}

//==============================================================================
int utf8SequenceLength (const juce::uint8* p, size_t available)
{
    // The lead byte fixes the length: 0xc0, 0xc1 and 0xf5 and above are rejected because they can
    // only start overlong forms or values above U+10FFFF. With lead 0xe0 the second byte must lie
    // between 0xa0 and 0xbf.
    if (available == 0)
        return 0;

    const auto c = p[0];

    if (c < 0x80)
        return 1;

    const int length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;

    if (length == 0)
        return 0;

    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    const int low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    const int high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;

    for (int i = 1; i < length; ++i)
    {
        // Returns -1 only when every byte so far was a valid continuation; a bad byte before the
        // end gives 0 first.
        if ((size_t) i >= available)
            return -1;

        const int b = p[i];
        const bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);

        if (! ok)
            return 0;
    }

    return length;
}

bool isStrictUtf8 (const char* data, size_t size)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size;)
    {
        // A zero byte is valid UTF-8 but rejected here.
        if (p[i] == 0)
            return false;

        const int n = utf8SequenceLength (p + i, size - i);

        // A sequence cut short at the end (-1) fails as well.
        if (n <= 0)
            return false;

        i += (size_t) n;
    }

    return true;
}

// Scans first; if the whole input is valid and free of zero bytes it goes to JUCE unchanged,
// otherwise the valid prefix is copied and the rest is repaired byte by byte.
juce::String decodeUtf8Lenient (const char* data, size_t size, ZeroByte zero)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (data);
    size_t i = 0;

    // The common case, well-formed text, is handed to JUCE as it is.
    while (i < size && p[i] != 0)
    {
        const int n = utf8SequenceLength (p + i, size - i);

        if (n <= 0)
            break;

        i += (size_t) n;
    }

    // True only when no zero byte and no bad sequence stopped the scan.
    if (i == size)
        return fromCheckedUtf8 (data, size);

    std::string clean (data, i);
    clean.reserve (size + 16);

    while (i < size)
    {
        if (p[i] == 0 && zero == ZeroByte::ends)
            break;

        // With ZeroByte::replace a zero byte is forced to length 0, so it becomes U+FFFD below.
        const int n = p[i] == 0 ? 0 : utf8SequenceLength (p + i, size - i);

        if (n > 0)
        {
            clean.append (data + i, (size_t) n);
            i += (size_t) n;
        }
        else
        {
            // Only one byte is replaced per step, so a truncated tail 0xe0 0xa0 gives two U+FFFD:
            // first the cut-short lead, then the stray continuation byte.
            clean += "\xef\xbf\xbd";
            ++i;
        }
    }

    return fromCheckedUtf8 (clean.data(), clean.size());
}

std::optional<juce::String> decodeTextStrict (const void* data, size_t size)
{
    const auto* p = static_cast<const juce::uint8*> (data);

    // 0xff 0xfe marks little-endian and 0xfe 0xff big-endian, so p[0] == 0xfe selects big-endian.
    if (size >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
        return decodeUtf16Strict (p + 2, size - 2, p[0] == 0xfe);

    // A UTF-8 byte-order mark is dropped, and only the bytes after it are validated.
    if (size >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
    {
        p += 3;
        size -= 3;
    }

    const auto* text = reinterpret_cast<const char*> (p);

    if (! isStrictUtf8 (text, size))
        return std::nullopt;

    return fromCheckedUtf8 (text, size);
}

//==============================================================================
juce::MemoryBlock decodeBase64Prefix (const juce::String& text)
{
    // Maps each character to its 6-bit value in the standard alphabet; -1 for anything else,
    // including "=", white space and "-".
    auto sextet = [] (char c) -> int
    {
        if (c >= 'A' && c <= 'Z')  return c - 'A';
        if (c >= 'a' && c <= 'z')  return c - 'a' + 26;
        if (c >= '0' && c <= '9')  return c - '0' + 52;
        if (c == '+')              return 62;
        if (c == '/')              return 63;
        return -1;
    };

    // Every character of the alphabet is one byte of the UTF-8 form, and no
    // byte of a longer sequence is in it, so the raw bytes can be read.
    juce::MemoryOutputStream out;
    juce::uint32 group = 0;
    int count = 0;

    // Stops at the first character outside the alphabet, so any padding or trailing text is
    // ignored.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const int value = sextet (*p);

        if (value < 0)
            break;

        // Each character adds 6 bits, so four characters make 24 bits, written as three bytes.
        group = (group << 6) | (juce::uint32) value;

        if (++count == 4)
        {
            out.writeByte ((char) (group >> 16));
            out.writeByte ((char) (group >> 8));
            out.writeByte ((char) group);
            group = 0;
            count = 0;
        }
    }

    // Two leftover characters hold 12 bits, one byte; three hold 18 bits, two bytes. "TWE" gives
    // group 79236, then bytes 77 and 97. A single leftover character has only 6 bits and gives
    // nothing.
    if (count == 2)
    {
        out.writeByte ((char) (group >> 4));
    }
    else if (count == 3)
    {
        out.writeByte ((char) (group >> 10));
        out.writeByte ((char) (group >> 2));
    }

    return out.getMemoryBlock();
}

//==============================================================================
bool jsonNestingWithin (const juce::String& json, int maxDepth)
{
    // depth counts openers minus closers outside strings; surplus closers make it negative, and
    // only rising above maxDepth fails.
    int depth = 0;
    char quote = 0;

    // Brackets and quotes are single bytes in UTF-8 and never part of a longer sequence.
    for (auto* p = json.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;

        if (quote != 0)
        {
            // A backslash skips the next byte, so an escaped quote does not end the string; a
            // backslash at the very end stops the scan.
            if (c == '\\')
            {
                if (p[1] == 0)
                    break;

                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            // Single quotes open a string too.
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            // Fails as soon as the count passes the limit: with maxDepth 2, "[[[" fails at the
            // third "[".
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return true;
}

bool isWalkableValue (const juce::var& value, int maxDepth)
{
    // A fresh walker each call, so its cache lasts only for one value.
    return ValueWalk (maxDepth).isWalkable (value);
}

juce::String joinEscapedSurrogatePairs (const juce::String& json)
{
    if (! json.containsIgnoreCase ("\\ud"))
        return json;

    juce::String out;
    out.preallocateBytes (json.getNumBytesAsUTF8());
    auto p = json.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '\\')
        {
            out += juce::String::charToString (p.getAndAdvance());
            continue;
        }

        auto next = p + 1;

        if (*next == 'u')
        {
            const int high = hexQuad (next + 1);

            if (high >= 0xd800 && high <= 0xdbff)
            {
                auto low = next + 5;

                // When low is the terminator the second test is never reached.
                if (*low == '\\' && *(low + 1) == 'u')
                {
                    const int lowValue = hexQuad (low + 2);

                    if (lowValue >= 0xdc00 && lowValue <= 0xdfff)
                    {
                        out += juce::String::charToString ((juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10)
                                                                                 + (lowValue - 0xdc00)));
                        p = low + 6;
                        continue;
                    }
                }
            }
        }

        // Any other escape is copied whole, so "\\\\" never starts a new one.
        out += juce::String::charToString (p.getAndAdvance());

        // A backslash at the very end has nothing after it to copy.
        if (! p.isEmpty())
            out += juce::String::charToString (p.getAndAdvance());
    }

    return out;
}

JsonReading readJson (const juce::String& text, const JsonReadOptions& options)
{
    JsonReading reading;

    // Depth is measured on the text as given; joining pairs changes no bracket.
    if (! jsonNestingWithin (text, options.maxNesting))
    {
        reading.error = "JSON nests deeper than " + juce::String (options.maxNesting) + " levels";
        return reading;
    }

    const auto readable = options.surrogatePairs == SurrogatePairs::join ? joinEscapedSurrogatePairs (text) : text;

    // fromString reports no error, so error stays empty whatever the text holds.
    if (options.top == JsonTop::anyValue)
    {
        reading.value = juce::JSON::fromString (readable);
        return reading;
    }

    const auto result = juce::JSON::parse (readable, reading.value);

    if (result.failed())
    {
        // The value is reset so a failed reading is always void with a message.
        reading.value = juce::var();
        reading.error = result.getErrorMessage();
    }

    return reading;
}

//==============================================================================
juce::int64 leadingInteger (const juce::String& text)
{
    auto t = text.getCharPointer();

    // Skips space and the control characters tab through carriage return.
    while (*t == ' ' || (*t >= 9 && *t <= 13))
        ++t;

    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    juce::uint64 value = 0;
    // cap is 2^63, one past the largest int64, so "-9223372036854775808" reaches exactly cap and
    // becomes the minimum.
    constexpr juce::uint64 cap = (juce::uint64) std::numeric_limits<juce::int64>::max() + 1;

    while (*t >= '0' && *t <= '9')
    {
        value = value * 10 + (juce::uint64) (*t - '0');
        ++t;

        if (value >= cap)
        {
            value = cap;
            break;
        }
    }

    if (negative)
        return value >= cap ? std::numeric_limits<juce::int64>::min() : -(juce::int64) value;

    return value >= cap ? std::numeric_limits<juce::int64>::max() : (juce::int64) value;
}

//==============================================================================
HeaderBlock findHeaderBlock (const juce::String& text)
{
    HeaderBlock block;
    // end is searched only when "header=" is present; otherwise both stay -1.
    block.start = text.indexOf ("header=");

    if (block.start >= 0)
        block.end = text.indexOf ("\n};");

    return block;
}

juce::String headerJson (const juce::String& text)
{
    const auto block = findHeaderBlock (text);

    // For "header={\n};" start is 0 and end 8, so the substring from 7 to 10 is "{\n}".
    if (! block.found())
        return {};

    // Everything after "header=" up to and including the "}" of "\n};".
    return text.substring (block.start + 7, block.end + 2);
}

//==============================================================================
int scriptNestingDepth (const juce::String& script, int stopAbove)
{
    // count holds the chaining units added in the current statement at one bracket level; inVar
    // marks a var declaration, whose commas keep chaining.
    struct Level
    {
        int count = 0;
        bool inVar = false;
    };

    // One top level always stays, since closers never pop the last one.
    std::vector<Level> levels (1);
    int total = 0;          // open brackets plus the counts of every open level
    int deepest = 0;
    bool afterBlock = false;

    auto add = [&] (int units)
    {
        levels.back().count += units;
        total += units;
        deepest = juce::jmax (deepest, total);
    };

    auto resetLevel = [&]
    {
        // Ending a statement removes that level's units from the total; replacing the level also
        // clears inVar.
        total -= levels.back().count;
        levels.back() = {};
    };

    // In "a+(b)", "+" makes total 1; "(" adds a unit to the outer level (2) and a level of its own
    // (3), so deepest is 3.
    auto open = [&]
    {
        add (1);            // a bracket group chains like a suffix
        levels.emplace_back();
        ++total;            // and nests one level
        deepest = juce::jmax (deepest, total);
    };

    auto p = script.getCharPointer();

    // The scan stops once deepest passes stopAbove, so the result can be just over the limit
    // rather than the full depth.
    while (! p.isEmpty() && deepest <= stopAbove)
    {
        const auto c = *p;

        if (c == '/' && p[1] == '/')
        {
            // Stops at the newline, which the white-space branch then consumes.
            while (! p.isEmpty() && *p != '\n')
                ++p;
            continue;
        }

        if (c == '/' && p[1] == '*')
        {
            p += 2;

            // An unterminated block comment consumes the rest of the text.
            while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                ++p;

            if (! p.isEmpty())
                p += 2;
            continue;
        }

        if (c == ' ' || (c >= 9 && c <= 13))
        {
            ++p;
            continue;
        }

        // A block's closing brace ends its statement unless an operator,
        // "else" or "while" carries the statement on.
        if (afterBlock)
        {
            // "{} x" resets the level at x, while "{} + 1" or "{} else" keep counting in the same
            // statement.
            afterBlock = false;
            const bool carriesOn = isOperatorCharacter (c) || c == '(' || c == '['
                                   || startsWithText (p, "else") || startsWithText (p, "while");
            if (! carriesOn)
                resetLevel();
        }

        if (c == '"' || c == '\'')
        {
            // A backslash skips the character after it, so an escaped quote stays inside the
            // string.
            for (++p; ! p.isEmpty() && *p != c; ++p)
                if (*p == '\\' && ! (p + 1).isEmpty())
                    ++p;

            if (! p.isEmpty())
                ++p;

            continue;
        }

        if (c == '(' || c == '[' || c == '{')
        {
            open();
            ++p;
            continue;
        }

        if (c == ')' || c == ']' || c == '}')
        {
            // A closer with no opener is ignored.
            if (levels.size() > 1)
            {
                // Removes the closed level's units and its own bracket level; the unit open()
                // added to the outer level stays until that statement ends.
                total -= levels.back().count + 1;
                levels.pop_back();
                afterBlock = c == '}';
            }

            ++p;
            continue;
        }

        if (c == ';')
        {
            resetLevel();
            ++p;
            continue;
        }

        if (c == ',')
        {
            // In "var a = 1, b = 2" each comma chains one more unit; elsewhere a comma ends the
            // chain as ";" does.
            if (levels.back().inVar)
                add (1);
            else
                resetLevel();

            ++p;
            continue;
        }

        if (isOperatorCharacter (c))
        {
            add (1);
            ++p;
            continue;
        }

        if (isWordCharacter (c))
        {
            auto start = p;

            while (! p.isEmpty() && isWordCharacter (*p))
                ++p;

            const juce::String word (start, p);

            // Other words, identifiers and numbers alike, add nothing.
            if (isChainingKeyword (word))
            {
                add (1);

                if (word == "var")
                    levels.back().inVar = true;
            }

            continue;
        }

        // Any other character is skipped.
        ++p;
    }

    return deepest;
}

//==============================================================================
BytePattern::BytePattern (std::string_view p)
    : pattern (p), border (p.size(), 0)
{
    jassert (! pattern.empty());

    // border[i] is the length of the longest proper prefix that is also a suffix of pattern[0..i];
    // "abab" gives 0, 0, 1, 2.
    for (size_t i = 1, k = 0; i < pattern.size(); ++i)
    {
        while (k > 0 && pattern[i] != pattern[k])
            k = border[k - 1];

        if (pattern[i] == pattern[k])
            ++k;

        border[i] = k;
    }
}

bool BytePattern::advance (char byte) noexcept
{
    // Falls back along the borders until the byte can extend a shorter partial match or nothing is
    // matched.
    while (matched > 0 && byte != pattern[matched])
        matched = border[matched - 1];

    if (byte == pattern[matched] && ++matched == pattern.size())
    {
        // Resetting to 0 gives non-overlapping matches: "aa" in "aaa" ends one match at the second
        // byte and none at the third.
        matched = 0;
        return true;
    }

    return false;
}

size_t BytePattern::findFirst (std::string_view text, std::string_view pattern)
{
    if (pattern.empty())
        return 0;

    BytePattern finder (pattern);

    // A fresh finder each call; a match ending at byte i starts at i + 1 - size, so "ab" in "xab"
    // ends at 2 and starts at 1.
    for (size_t i = 0; i < text.size(); ++i)
        if (finder.advance (text[i]))
            return i + 1 - pattern.size();

    return std::string_view::npos;
}
}
