#include "engine/RecipeReader.h"
#include "engine/BuiltInKeys.h"
#include "core/ListenerArray.h"

#include <juce_cryptography/juce_cryptography.h>
#include <cstring>
#include <string_view>

namespace
{
    const juce::String headerStart ("header=");
    const juce::String headerEnd ("\n};");

    constexpr int chunkSize = 2048;

    // The ID and digest take the low 128 hex characters of an opened block.
    constexpr int digestChars = 64;
    constexpr int sealedChars = 128;
    constexpr int recipeIdLength = 32;

    // JUCE's JSON parser recurses once per nesting level. A genuine header is
    // two levels deep; refusing deep nesting keeps hostile files from
    // exhausting the stack.
    constexpr int maxHeaderNesting = 64;

    bool nestingWithinLimit (const juce::String& json)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;

        for (auto p = json.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == '\\')
                {
                    if (p.isEmpty())
                        break;

                    p.getAndAdvance();
                }
                else if (c == quote)
                {
                    quote = 0;
                }
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                if (++depth > maxHeaderNesting)
                    return false;
            }
            else if (c == '}' || c == ']')
            {
                --depth;
            }
        }

        return true;
    }

    // Length of the well-formed UTF-8 sequence at p (RFC 3629), 0 if there is none.
    size_t validSequenceLength (const juce::uint8* p, size_t available)
    {
        auto c = p[0];

        if (c < 0x80)
            return 1;

        size_t length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;

        if (length == 0 || length > available)
            return 0;

        // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
        auto low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
        auto high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;

        if (p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }

    juce::var parseHeaderJson (const juce::String& text)
    {
        auto start = text.indexOf (headerStart);
        auto end = text.indexOf (headerEnd);

        if (start < 0 || end <= 0)
            return {};

        // Everything after "header=" up to and including the "}" of "\n};".
        auto json = text.substring (start + headerStart.length(), end + 2);

        if (json.isEmpty() || ! nestingWithinLimit (json))
            return {};

        return juce::JSON::fromString (json);
    }

    juce::BigInteger fromLittleEndian (const juce::MemoryBlock& bytes)
    {
        juce::BigInteger value;
        value.loadFromMemoryBlock (bytes);
        return value;
    }

    // Pairs of characters from the end of the text to its start; a single
    // leading character of an odd-length text is dropped.
    juce::String reversePairs (const juce::String& hex)
    {
        juce::String result;
        result.preallocateBytes ((size_t) hex.length() + 1);

        for (int i = hex.length() - 2; i >= 0; i -= 2)
            result += hex.substring (i, i + 2);

        return result;
    }

    bool containsOnlyAscii (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() > 127)
                return false;

        return true;
    }

    void splitKeyText (const juce::String& spice, juce::BigInteger& exponent, juce::BigInteger& modulus)
    {
        exponent = fromLittleEndian (RecipeReader::decodeBase64 (spice.upToFirstOccurrenceOf (":", false, false)));
        modulus = spice.containsChar (':')
                      ? fromLittleEndian (RecipeReader::decodeBase64 (spice.fromFirstOccurrenceOf (":", false, false)))
                      : juce::BigInteger();
    }

    // A genuine signature leaves everything above the digest and the ID zero.
    bool paddingIsZero (const juce::String& block)
    {
        if (block.length() < sealedChars)
            return false;

        for (auto p = block.getCharPointer() + sealedChars; ! p.isEmpty(); ++p)
            if (*p != '0')
                return false;

        return true;
    }
}

namespace RecipeReader
{
    const juce::StringArray& headerKeys()
    {
        static const juce::StringArray keys { "title", "description", "instructions", "tags", "type",
                                              "functions", "dependencies", "ignore_dependencies",
                                              "cmds_install", "os", "chef", "uuid", "flavour", "spice",
                                              "asset", "palette", "time", "recipe_version",
                                              "core_version", "cuvantrel_version" };
        return keys;
    }

    juce::String withValidUtf8 (const juce::String& text)
    {
        // Counted raw: getNumBytesAsUTF8 decodes, and may stop early in a malformed sequence.
        auto bytes = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
        auto size = std::strlen (text.toRawUTF8());
        size_t i = 0;

        while (i < size)
        {
            auto n = validSequenceLength (bytes + i, size - i);

            if (n == 0)
                break;

            i += n;
        }

        if (i == size)
            return text;

        juce::MemoryOutputStream out (size + 16);
        out.write (bytes, i);

        while (i < size)
        {
            if (auto n = validSequenceLength (bytes + i, size - i))
            {
                out.write (bytes + i, n);
                i += n;
            }
            else
            {
                out.write ("\xef\xbf\xbd", 3);   // U+FFFD for each byte that starts no sequence
                ++i;
            }
        }

        return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
    }

    juce::String readHeaderText (juce::InputStream& input)
    {
        // The bytes are collected first and decoded once, so a character that
        // straddles two chunks stays whole.
        juce::MemoryOutputStream bytes;
        char buffer[chunkSize + 1];

        for (;;)
        {
            juce::zeromem (buffer, sizeof (buffer));
            auto numRead = input.read (buffer, chunkSize);

            if (numRead <= 0)
                break;

            // A chunk counts up to its first zero byte. Only the new bytes and
            // the two before them can complete a "\n};".
            auto searchFrom = bytes.getDataSize() >= 2 ? bytes.getDataSize() - 2 : 0;
            bytes.write (buffer, strnlen (buffer, (size_t) numRead));

            std::string_view data (static_cast<const char*> (bytes.getData()), bytes.getDataSize());
            if (data.find ("\n};", searchFrom) != std::string_view::npos)
                break;
        }

        return withValidUtf8 (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                                      (int) bytes.getDataSize()));
    }

    juce::StringArray getKeyList (const juce::Array<AppListener*>& listeners, bool builtInOnly)
    {
        auto keys = BuiltInKeys::get (listeners);

        if (! builtInOnly)
        {
            ListenerArray::call (listeners, [&] (AppListener& l)
            {
                juce::NamedValueSet store;
                l.getStore ("spices", store);

                for (auto& entry : store)
                    if (entry.name.toString().endsWith ("-pub"))
                        keys.add (entry.value.toString());
            });
        }

        return keys;
    }

    juce::MemoryBlock decodeBase64 (const juce::String& text)
    {
        auto sextet = [] (juce::juce_wchar c) -> int
        {
            if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
            if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
            if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
            if (c == '+') return 62;
            if (c == '/') return 63;
            return -1;
        };

        juce::MemoryOutputStream out;
        juce::uint32 group = 0;
        int count = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto value = sextet (p.getAndAdvance());

            if (value < 0)
                break;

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

    juce::String decryptFlavour (const juce::String& flavour, const juce::String& spice)
    {
        if (! containsOnlyAscii (flavour))
            return {};

        auto signatureBytes = decodeBase64 (flavour);
        auto value = fromLittleEndian (signatureBytes);
        auto minLength = 2 * (int) signatureBytes.getSize();

        juce::BigInteger exponent, modulus;
        splitKeyText (spice, exponent, modulus);

        if (exponent.isZero() || modulus.isZero() || value.isZero())
        {
            value.clear();
        }
        else
        {
            // A value at or above the modulus is no RSA signature; refusing it
            // also keeps oversized texts from costing long arithmetic.
            if (value.compareAbsolute (modulus) >= 0)
                return {};

            juce::RSAKey key (exponent.toString (16) + "," + modulus.toString (16));
            key.applyToValue (value);
        }

        return reversePairs (value.toString (16, minLength));
    }

    juce::String decodeRecipeId (const juce::String& hex)
    {
        if (hex.length() % 2 != 0)
            return {};

        juce::String id;

        for (int i = 0; i < hex.length(); i += 2)
        {
            auto code = hex.substring (i, i + 2).getHexValue32();

            if (code != 0)
                id += juce::String::charToString ((juce::juce_wchar) code);
        }

        return id;
    }

    bool isSupportedOs (const juce::String& os)
    {
        return os.containsIgnoreCase ("macos") || os.containsIgnoreCase ("linux");
    }
}

void readRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::File& file,
                 bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                 bool headerOnly, bool builtInKeysOnly)
{
    juce::String text;

    if (! headerOnly)
    {
        text = file.loadFileAsString();
    }
    else
    {
        juce::FileInputStream input (file);

        if (input.openedOk())
            text = RecipeReader::readHeaderText (input);
    }

    parseRecipe (error, listeners, text, spiceUnknown, recipeId, header, headerOnly, builtInKeysOnly);
}

void parseRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::String& recipeText,
                  bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                  bool headerOnly, bool builtInKeysOnly)
{
    spiceUnknown = false;

    const auto text = RecipeReader::withValidUtf8 (recipeText);

    auto parsed = parseHeaderJson (text);

    if (header.isObject())
    {
        header = parsed;
    }
    else
    {
        auto* object = new juce::DynamicObject();

        for (auto& key : RecipeReader::headerKeys())
            object->setProperty (key, parsed.getProperty (key, {}));

        header = juce::var (object);
    }

    auto flavour = parsed.getProperty ("flavour", {}).toString();
    auto chef = parsed.getProperty ("chef", {}).toString();
    auto spice = parsed.getProperty ("spice", {}).toString();

    if (flavour.isEmpty())  { error = "recipe has no flavour ! :(";   return; }
    if (chef.isEmpty())     { error = "recipe has no chef name ! :("; return; }
    if (spice.isEmpty())    { error = "recipe has no spice ! :(";     return; }

    if (! RecipeReader::getKeyList (listeners, builtInKeysOnly).contains (spice))
    {
        spiceUnknown = true;
        error = "recipe spice is not known !";
        return;
    }

    if (headerOnly)
    {
        recipeId = parsed.getProperty ("uuid", {}).toString();
        error.clear();
        return;
    }

    juce::BigInteger exponent, modulus;
    splitKeyText (spice, exponent, modulus);

    if (exponent.isZero() && modulus.isZero())
    {
        error = "recipe spice is no good ! pubkey name mismatch?";
        return;
    }

    // The signed text is the file with the signature's own characters taken out.
    auto signedText = text;
    auto flavourAt = text.indexOf (flavour);

    if (flavourAt >= 0)
        signedText = text.substring (0, flavourAt) + text.substring (flavourAt + flavour.length());

    auto digest = juce::SHA256 (signedText.toUTF8()).toHexString();
    auto block = RecipeReader::decryptFlavour (flavour, spice);

    recipeId = RecipeReader::decodeRecipeId (block.substring (digestChars, sealedChars));

    if (recipeId.length() != recipeIdLength)
    {
        error = "recipe ID not found! re-add the chef spice by saving the recipe.";
        return;
    }

    if (block.substring (0, digestChars) != digest || ! paddingIsZero (block))
    {
        error = "recipe spice does not match content !";
        return;
    }

    error.clear();
}
