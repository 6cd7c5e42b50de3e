#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <string_view>
#include <vector>

/**
    The text rules every folder shares: UTF-8 and UTF-16 validation, base64,
    JSON nesting limits, escaped surrogate pairs and reading JSON from
    outside, leading integers, the
    recipe header block, and the nesting depth of a script.

    JUCE's parsers recurse once per nesting level and its UTF-8 reader steps
    past the end of malformed sequences, so text from files, tools, sockets
    and scripts passes through these checks before JUCE reads it.

    Pure functions: no state, callable on any thread.
*/
namespace TextRules
{
    //==============================================================================
    /** Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
        forms, no surrogates, nothing above U+10FFFF): 1-4, 0 when the bytes
        start no such sequence, -1 when the available bytes end inside one
        that more bytes could still complete. */
    int utf8SequenceLength (const juce::uint8* p, size_t available);

    /** Whether the bytes are well-formed UTF-8 without a zero byte. */
    bool isStrictUtf8 (const char* data, size_t size);

    enum class ZeroByte { replace, ends };

    /** Text from UTF-8 bytes where every byte that starts no well-formed
        sequence becomes U+FFFD. A zero byte is replaced too, or ends the text. */
    juce::String decodeUtf8Lenient (const char* data, size_t size, ZeroByte zero = ZeroByte::replace);

    /** The text of a file's bytes when they are strictly valid: a UTF-16
        byte-order mark (either order) selects UTF-16 with paired surrogates,
        a UTF-8 byte-order mark is skipped, anything else must be strict
        UTF-8. No zero characters. Empty bytes give an empty text. */
    std::optional<juce::String> decodeTextStrict (const void* data, size_t size);

    //==============================================================================
    /** RFC 4648 base64 from the start of the text up to the first character
        outside the alphabet (so "=" ends it too); a last group of two or three
        characters gives one or two bytes, a lone character nothing. Linear. */
    juce::MemoryBlock decodeBase64Prefix (const juce::String& text);

    //==============================================================================
    /** Deepest nesting of JSON objects and arrays that is parsed or written. */
    constexpr int maxJsonNesting = 1000;

    /** Whether the objects and arrays of a JSON text (strings in double or
        single quotes skipped) nest no deeper than maxDepth. Linear; call it
        before juce::JSON reads a text from outside. */
    bool jsonNestingWithin (const juce::String& json, int maxDepth = maxJsonNesting);

    /** Most values JUCE's writer, cloner or comparer may visit in one walk,
        a part shared N times counted N times (x = [x, x] forty times over is
        small in memory and a trillion values long). */
    constexpr juce::int64 maxWalkedValues = 10000000;

    /** Whether JUCE's recursive writer, cloner and comparer can walk a value:
        no cycle, no nesting deeper than maxDepth, and at most maxWalkedValues
        values visited. Shared parts are measured once, so the test is linear
        in the value's size in memory. */
    bool isWalkableValue (const juce::var& value, int maxDepth = maxJsonNesting);

    /** JSON text with every escaped surrogate pair ("\\ud83d\\ude00") replaced
        by the character itself; other escapes are copied as they are. JUCE's
        JSON and script string readers would read each half on its own. */
    juce::String joinEscapedSurrogatePairs (const juce::String& json);

    //==============================================================================
    /** Whether escaped surrogate pairs become one character before the text is
        read, or stay two halves as JUCE's reader makes them. */
    enum class SurrogatePairs { join, keepHalves };

    /** What may stand at the top of the text: an object or an array (as
        juce::JSON::parse takes it), or any value (as juce::JSON::fromString). */
    enum class JsonTop { objectOrArray, anyValue };

    /** How readJson reads one text; every reader states all three choices. */
    struct JsonReadOptions
    {
        JsonReadOptions (int maxNestingToUse, SurrogatePairs pairs, JsonTop topToUse) noexcept
            : maxNesting (maxNestingToUse), surrogatePairs (pairs), top (topToUse) {}

        int maxNesting;
        SurrogatePairs surrogatePairs;
        JsonTop top;
    };

    /** A read JSON value, or why there is none. */
    struct JsonReading
    {
        juce::var value;        // void when the text could not be read
        juce::String error;     // empty when it was

        bool failed() const noexcept     { return error.isNotEmpty(); }
    };

    /** Reads JSON that came from outside: nesting is measured first (so JUCE's
        recursive reader never sees a text that could exhaust the stack), then
        surrogate pairs are joined when asked, then the text is parsed. Text
        after the first value is ignored, as JUCE ignores it. An empty text
        reads as void without an error. With JsonTop::anyValue a text that
        cannot be read gives void with no error either: JUCE's reader reports
        none there, and "null" reads as void too. */
    JsonReading readJson (const juce::String& text, const JsonReadOptions& options);

    //==============================================================================
    /** The leading decimal integer of a text: white space (9-13, 32), an
        optional sign, digits up to the first other character; saturated. */
    juce::int64 leadingInteger (const juce::String& text);

    //==============================================================================
    /** Where a recipe's header lies: "header=" (first occurrence) and the
        first "\n};". Indices are in characters. */
    struct HeaderBlock
    {
        int start = -1;     // index of "header="
        int end = -1;       // index of the "\n" of "\n};"

        bool found() const noexcept  { return start >= 0 && end > 0; }
    };

    HeaderBlock findHeaderBlock (const juce::String& text);

    /** The header's JSON text: everything after "header=" up to and including
        the "}" of the first "\n};"; empty when there is no such block. */
    juce::String headerJson (const juce::String& text);

    //==============================================================================
    /** An upper bound on how deep JUCE's script parser and interpreter recurse
        for a program text: open brackets, plus the operators and statement
        keywords that chain within one statement of each open level. The count
        stops as soon as it passes stopAbove. Strings and comments are skipped
        as the script engine's tokeniser skips them. */
    int scriptNestingDepth (const juce::String& script, int stopAbove);

    //==============================================================================
    /** Finds a byte pattern in a stream of bytes in linear time, whatever the
        text and the pattern hold (Knuth-Morris-Pratt). The pattern's bytes must
        outlive the finder, and the pattern must not be empty. */
    class BytePattern
    {
    public:
        explicit BytePattern (std::string_view pattern);

        /** Takes the next byte; true when a match ends with it. Matches do not
            overlap: the search starts again after one. */
        bool advance (char byte) noexcept;

        size_t size() const noexcept        { return pattern.size(); }

        /** The first occurrence's offset in text, or npos; 0 for an empty pattern. */
        static size_t findFirst (std::string_view text, std::string_view pattern);

    private:
        std::string_view pattern;
        std::vector<size_t> border;     // longest proper border of each prefix
        size_t matched = 0;
    };
}
