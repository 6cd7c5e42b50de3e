#include "engine/RecipeReader.h"
#include "engine/BuiltInKeys.h"
#include "engine/CoreVersion.h"
#include "core/ListenerArray.h"
#include "core/TextRules.h"

#include <juce_cryptography/juce_cryptography.h>
#include <cstring>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace
{
    constexpr int chunkSize = 2048;

    // The ID and digest take the low 128 hex characters of an opened block.
    constexpr int digestChars = 64;
    constexpr int sealedChars = 128;
    constexpr int recipeIdLength = 32;

    // JUCE's JSON parser recurses once per nesting level. A genuine header is
    // two levels deep; refusing deep nesting keeps hostile files from
    // exhausting the stack.
    constexpr int maxHeaderNesting = 64;

    // The longest signature and key a 4096-bit key gives: 512 bytes, 684 base64 characters.
    constexpr int maxFlavourLength = 684;
    constexpr int maxKeyBits = 4096;

    juce::var parseHeaderJson (const juce::String& text)
    {
        // Escaped pairs are joined, so an emoji written as "\ud83d\ude00" stays one character.
        return TextRules::readJson (TextRules::headerJson (text), { maxHeaderNesting, TextRules::SurrogatePairs::join,
                                                                    TextRules::JsonTop::anyValue }).value;
    }

    juce::BigInteger fromLittleEndian (const juce::MemoryBlock& bytes)
    {
        juce::BigInteger value;
        value.loadFromMemoryBlock (bytes);
        return value;
    }

    // The value as pairs of lower-case hex digits, least significant byte
    // first: as many pairs as its hex text, padded to minDigits, has whole
    // pairs (a leading odd digit is dropped). Linear in the value's size.
    juce::String bytesAsHex (const juce::BigInteger& value, int minDigits)
    {
        const auto bytes = value.toMemoryBlock();
        const int highestBit = value.getHighestBit();
        const int digits = juce::jmax (minDigits, highestBit < 0 ? 0 : highestBit / 4 + 1);
        const int pairs = digits / 2;
        const char* hex = "0123456789abcdef";

        std::string out;
        out.reserve ((size_t) pairs * 2);

        for (int i = 0; i < pairs; ++i)
        {
            const auto b = (size_t) i < bytes.getSize() ? (juce::uint8) bytes[(size_t) i] : (juce::uint8) 0;
            out += hex[b >> 4];
            out += hex[b & 15];
        }

        return juce::String (out);
    }

    juce::String signedDigest (const juce::String& text, const juce::String& flavour)
    {
        // The signed text is the file with the signature's own characters
        // taken out (their first occurrence). Found in the UTF-8 bytes, which
        // gives the same place as a search by characters.
        const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const std::string_view signature (flavour.toRawUTF8(), flavour.getNumBytesAsUTF8());
        const auto at = TextRules::BytePattern::findFirst (bytes, signature);

        if (at == std::string_view::npos)
            return juce::SHA256 (bytes.data(), bytes.size()).toHexString();

        juce::MemoryBlock remaining (bytes.data(), at);
        remaining.append (bytes.data() + at + signature.size(), bytes.size() - at - signature.size());
        return juce::SHA256 (remaining).toHexString();
    }

    // Only regular files are read: opening or reading a FIFO or a device
    // could wait for ever, and readers run on the message thread.
    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    std::optional<juce::String> loadText (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! isRegularFile (file) || ! file.loadFileAsData (bytes))
            return juce::String();

        return TextRules::decodeTextStrict (bytes.getData(), bytes.getSize());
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
        exponent = fromLittleEndian (TextRules::decodeBase64Prefix (spice.upToFirstOccurrenceOf (":", false, false)));
        modulus = spice.containsChar (':')
                      ? fromLittleEndian (TextRules::decodeBase64Prefix (spice.fromFirstOccurrenceOf (":", false, false)))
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

    std::optional<juce::String> readHeaderText (juce::InputStream& input)
    {
        // The bytes are collected first and checked once, so a character that
        // straddles two chunks stays whole.
        juce::MemoryOutputStream bytes;
        char buffer[chunkSize + 1];
        size_t headerEnd = std::string_view::npos;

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
            headerEnd = data.find ("\n};", searchFrom);

            if (headerEnd != std::string_view::npos)
                break;
        }

        // Only the header is read in this mode: what the last chunk holds
        // beyond it is not checked.
        const auto size = headerEnd != std::string_view::npos ? headerEnd + 3 : bytes.getDataSize();
        const auto* data = static_cast<const char*> (bytes.getData());

        if (! TextRules::isStrictUtf8 (data, size))
            return std::nullopt;

        return juce::String::fromUTF8 (data, (int) size);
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

    juce::String decryptFlavour (const juce::String& flavour, const juce::String& spice)
    {
        if (flavour.length() > maxFlavourLength || ! containsOnlyAscii (flavour))
            return {};

        auto signatureBytes = TextRules::decodeBase64Prefix (flavour);
        auto value = fromLittleEndian (signatureBytes);
        auto minLength = 2 * (int) signatureBytes.getSize();

        juce::BigInteger exponent, modulus;
        splitKeyText (spice, exponent, modulus);

        // Keys beyond 4096 bits are refused before any arithmetic.
        if (exponent.getHighestBit() >= maxKeyBits || modulus.getHighestBit() >= maxKeyBits)
            return {};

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

        return bytesAsHex (value, minLength);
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

    Compatibility checkCompatibility (const juce::var& header)
    {
        Compatibility c;
        c.os = header.getProperty ("os", {}).toString();
        c.coreVersion = header.getProperty ("core_version", {}).toString();
        c.osSupported = isSupportedOs (c.os);
        c.coreVersionSupported = compareVersionStrings (c.coreVersion, ::coreVersion) <= 0;
        return c;
    }

Reading read (const juce::Array<AppListener*>& listeners, const juce::File& file, bool headerOnly, bool builtInKeysOnly)
{
    std::optional<juce::String> text;

    if (! headerOnly)
    {
        text = loadText (file);
    }
    else
    {
        if (isRegularFile (file))
        {
            juce::FileInputStream input (file);
            text = input.openedOk() ? readHeaderText (input) : juce::String();
        }
    }

    // Text that is not strictly valid counts as unreadable.
    return parse (listeners, text.value_or (juce::String()), headerOnly, builtInKeysOnly);
}

Reading parse (const juce::Array<AppListener*>& listeners, const juce::String& text, bool headerOnly, bool builtInKeysOnly)
{
    Reading r;
    auto fail = [&r] (const char* message) { r.error = message; return r; };

    // A text built from unchecked bytes is read no further than the flavour check.
    if (! TextRules::isStrictUtf8 (text.toRawUTF8(), std::strlen (text.toRawUTF8())))
        return fail ("recipe has no flavour ! :(");

    r.header = parseHeaderJson (text);

    auto flavour = r.header.getProperty ("flavour", {}).toString();
    auto chef = r.header.getProperty ("chef", {}).toString();
    auto spice = r.header.getProperty ("spice", {}).toString();

    if (flavour.isEmpty())  return fail ("recipe has no flavour ! :(");
    if (chef.isEmpty())     return fail ("recipe has no chef name ! :(");
    if (spice.isEmpty())    return fail ("recipe has no spice ! :(");

    if (! getKeyList (listeners, builtInKeysOnly).contains (spice))
    {
        r.spiceUnknown = true;
        return fail ("recipe spice is not known !");
    }

    if (headerOnly)
    {
        r.recipeId = r.header.getProperty ("uuid", {}).toString();
        r.text = text;
        return r;
    }

    juce::BigInteger exponent, modulus;
    splitKeyText (spice, exponent, modulus);

    if (exponent.isZero() && modulus.isZero())
        return fail ("recipe spice is no good ! pubkey name mismatch?");

    const auto block = decryptFlavour (flavour, spice);
    r.recipeId = decodeRecipeId (block.substring (digestChars, sealedChars));

    if (r.recipeId->length() != recipeIdLength)
        return fail ("recipe ID not found! re-add the chef spice by saving the recipe.");

    if (block.substring (0, digestChars) != signedDigest (text, flavour) || ! paddingIsZero (block))
        return fail ("recipe spice does not match content !");

    r.text = text;
    return r;
}
}

void readRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::File& file,
                 bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                 bool headerOnly, bool builtInKeysOnly)
{
    RecipeReader::read (listeners, file, headerOnly, builtInKeysOnly).writeTo (error, spiceUnknown, recipeId, header);
}

void parseRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::String& text,
                  bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                  bool headerOnly, bool builtInKeysOnly)
{
    RecipeReader::parse (listeners, text, headerOnly, builtInKeysOnly).writeTo (error, spiceUnknown, recipeId, header);
}

void RecipeReader::Reading::writeTo (juce::String& errorOut, bool& spiceUnknownOut, juce::String& recipeIdOut,
                                     juce::var& headerOut) const
{
    if (headerOut.isObject())
    {
        headerOut = header;
    }
    else
    {
        auto* object = new juce::DynamicObject();

        for (auto& key : headerKeys())
            object->setProperty (key, header.getProperty (key, {}));

        headerOut = juce::var (object);
    }

    errorOut = error;
    spiceUnknownOut = spiceUnknown;

    if (recipeId.has_value())
        recipeIdOut = *recipeId;
}
