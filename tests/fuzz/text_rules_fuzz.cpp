// Feeds arbitrary bytes to every text rule and checks what the rules promise:
// lenient decoding always gives valid text, strict decoding agrees with the
// validity check, and JSON within the nesting limit parses without trouble.
#include "core/TextRules.h"

#include <cstring>

namespace
{
    // Trapping instead of asserting turns a broken promise into a crash that the fuzzer records,
    // whether or not assertions are compiled in.
    void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    bool isValidText (const juce::String& text)
    {
        // The length comes from strlen, so only the bytes before the first zero byte are checked.
        return TextRules::isStrictUtf8 (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    for (size_t i = 0; i < size;)
    {
        // A sequence length must lie between -1 and 4 and never run past the remaining bytes.
        const int n = TextRules::utf8SequenceLength (data + i, size - i);
        require (n >= -1 && n <= 4 && (size_t) juce::jmax (n, 0) <= size - i);
        // The loop moves on by at least one byte, so it ends even when a length is 0 or -1.
        i += n > 0 ? (size_t) n : 1;
    }

    const auto lenient = TextRules::decodeUtf8Lenient (bytes, size);
    require (isValidText (lenient));
    require (isValidText (TextRules::decodeUtf8Lenient (bytes, size, TextRules::ZeroByte::ends)));

    const bool strict = TextRules::isStrictUtf8 (bytes, size);
    const auto decoded = TextRules::decodeTextStrict (bytes, size);

    // Strict UTF-8 must also decode strictly, except for inputs of two or more bytes whose first
    // byte is 0xff or 0xfe.
    if (strict && (size < 2 || (data[0] != 0xff && data[0] != 0xfe)))
        require (decoded.has_value());

    // An ASCII first byte already ruled out the 0xff/0xfe case, so the check above made decoded
    // non-empty before it is dereferenced here.
    if (strict && size > 0 && data[0] < 0x80)
        require (*decoded == lenient);

    if (decoded.has_value())
        require (isValidText (*decoded));

    // These results are discarded, and each call only has to return without crashing.
    TextRules::decodeBase64Prefix (lenient);
    TextRules::leadingInteger (lenient);
    TextRules::headerJson (lenient);
    TextRules::scriptNestingDepth (lenient, 1000);
    require (isValidText (TextRules::joinEscapedSurrogatePairs (lenient)));

    for (auto top : { TextRules::JsonTop::objectOrArray, TextRules::JsonTop::anyValue })
    {
        const auto reading = TextRules::readJson (lenient, { 64, TextRules::SurrogatePairs::join, top });
        require (TextRules::isWalkableValue (reading.value, 64));
        // A failed reading must leave its value void.
        require (! reading.failed() || reading.value.isVoid());
    }

    return 0;
}
