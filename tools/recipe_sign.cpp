// Signs a recipe with an RSA private key in PEM form (PKCS#1 "RSA PRIVATE
// KEY", or PKCS#8 "PRIVATE KEY" holding one).
//
//   recipe_sign --key KEY.pem --chef NAME [--uuid ID] [--time SECONDS] IN.recipe [OUT.recipe]
//   recipe_sign --key KEY.pem --print-spice
//
// The tool fills the header's `chef`, `spice` (the public key as key text),
// `uuid` (kept when it already is 32 lower-case hex digits) and `time` (kept
// when present, unless --time is given), empties `flavour`, signs the whole
// text, and puts the signature into `flavour`. The signed value is, from its
// least significant byte up: the 32 bytes of the SHA-256 digest of the text,
// the 32 characters of the uuid, zero bytes; the signature is written as
// base64 of its bytes, least significant first, as many bytes as the modulus.

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include "core/TextRules.h"
#include <iostream>

namespace
{
    struct PrivateKey
    {
        juce::BigInteger modulus, publicExponent, privateExponent;
    };

    // A minimal DER reader: just enough for the RSA key structures.
    struct DerReader
    {
        const juce::uint8* data;
        size_t size;
        size_t pos = 0;

        bool read (int expectedTag, const juce::uint8*& content, size_t& length)
        {
            if (pos + 2 > size || data[pos] != expectedTag)
                return false;

            ++pos;
            size_t len = data[pos++];

            if ((len & 0x80) != 0)
            {
                auto numBytes = len & 0x7f;

                if (numBytes == 0 || numBytes > 4 || pos + numBytes > size)
                    return false;

                len = 0;

                for (size_t i = 0; i < numBytes; ++i)
                    len = (len << 8) | data[pos++];
            }

            if (len > size - pos)
                return false;

            content = data + pos;
            length = len;
            pos += len;
            return true;
        }

        bool readInteger (juce::BigInteger& value)
        {
            const juce::uint8* content;
            size_t length;

            if (! read (0x02, content, length))
                return false;

            juce::MemoryBlock littleEndian (length);

            for (size_t i = 0; i < length; ++i)
                littleEndian[i] = (char) content[length - 1 - i];

            value.loadFromMemoryBlock (littleEndian);
            return true;
        }

        DerReader inner (const juce::uint8* content, size_t length) const { return { content, length }; }
    };

    // Both key forms open with a SEQUENCE whose first element is a version INTEGER.
    bool openVersionedSequence (DerReader der, DerReader& seq)
    {
        const juce::uint8* content;
        size_t length;
        juce::BigInteger version;

        if (! der.read (0x30, content, length))
            return false;

        seq = der.inner (content, length);
        return seq.readInteger (version);
    }

    bool parsePkcs1 (DerReader der, PrivateKey& key)
    {
        DerReader seq { nullptr, 0 };
        return openVersionedSequence (der, seq)
            && seq.readInteger (key.modulus)
            && seq.readInteger (key.publicExponent)
            && seq.readInteger (key.privateExponent);
    }

    bool parsePkcs8 (DerReader der, PrivateKey& key)
    {
        DerReader seq { nullptr, 0 };
        const juce::uint8* content;
        size_t length;

        if (! openVersionedSequence (der, seq) || ! seq.read (0x30, content, length) || ! seq.read (0x04, content, length))
            return false;

        return parsePkcs1 (seq.inner (content, length), key);
    }

    bool loadPrivateKey (const juce::File& pemFile, PrivateKey& key, juce::String& error)
    {
        auto pem = pemFile.loadFileAsString();
        auto begin = pem.indexOf ("-----BEGIN ");
        auto bodyStart = pem.indexOf (begin, "\n");
        auto end = pem.indexOf (bodyStart, "-----END ");

        if (begin < 0 || bodyStart < 0 || end < 0)
        {
            error = "no PEM block in " + pemFile.getFullPathName();
            return false;
        }

        auto kind = pem.substring (begin, bodyStart);
        auto body = pem.substring (bodyStart, end).removeCharacters (" \t\r\n");

        juce::MemoryOutputStream der;

        if (kind.contains ("ENCRYPTED") || ! juce::Base64::convertFromBase64 (der, body))
        {
            error = "cannot read the PEM key (encrypted keys are not supported)";
            return false;
        }

        DerReader reader { static_cast<const juce::uint8*> (der.getData()), der.getDataSize() };
        auto ok = kind.contains ("RSA PRIVATE KEY") ? parsePkcs1 (reader, key) : parsePkcs8 (reader, key);

        if (! ok || key.modulus.isZero() || key.privateExponent.isZero() || key.publicExponent.isZero())
        {
            error = "not an RSA private key: " + pemFile.getFullPathName();
            return false;
        }

        return true;
    }

    juce::String toBase64 (const juce::MemoryBlock& bytes)
    {
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    // Key text: base64 of the exponent's bytes, ":", base64 of the modulus's
    // bytes, both least significant byte first.
    juce::String keyText (const PrivateKey& key)
    {
        return toBase64 (key.publicExponent.toMemoryBlock()) + ":" + toBase64 (key.modulus.toMemoryBlock());
    }

    bool isRecipeId (const juce::String& id)
    {
        return id.length() == 32 && id.containsOnly ("0123456789abcdef");
    }

    bool signRecipe (const juce::String& text, const PrivateKey& key, const juce::String& chef,
                     const juce::String& uuidOption, const juce::var& timeOption,
                     juce::String& result, juce::String& error)
    {
        const auto block = TextRules::findHeaderBlock (text);
        const auto start = block.start, end = block.end;

        if (! block.found() || end < start)
        {
            error = "no header=... \\n}; block";
            return false;
        }

        auto header = juce::JSON::fromString (TextRules::headerJson (text));

        if (! header.isObject())
        {
            error = "the header is not a JSON object";
            return false;
        }

        auto* object = header.getDynamicObject();
        auto uuid = uuidOption.isNotEmpty() ? uuidOption : object->getProperty ("uuid").toString();

        if (! isRecipeId (uuid))
            uuid = juce::Uuid().toString();

        if (! isRecipeId (uuid))
        {
            error = "the uuid must be 32 lower-case hexadecimal digits";
            return false;
        }

        object->setProperty ("chef", chef);
        object->setProperty ("uuid", uuid);
        object->setProperty ("flavour", juce::String());
        object->setProperty ("spice", keyText (key));

        if (! timeOption.isVoid())
            object->setProperty ("time", timeOption);
        else if (! object->hasProperty ("time"))
            object->setProperty ("time", juce::Time::currentTimeMillis() / 1000);

        auto json = juce::JSON::toString (header, false).replace ("\r\n", "\n");
        auto signedText = text.substring (0, start + 7) + json + ";" + text.substring (end + 3);

        // The signed value: digest bytes, then the ID's characters, from the
        // least significant byte up.
        juce::MemoryBlock message (juce::SHA256 (signedText.toUTF8()).getRawData());
        message.append (uuid.toRawUTF8(), 32);

        juce::BigInteger value;
        value.loadFromMemoryBlock (message);
        value.exponentModulo (key.privateExponent, key.modulus);

        auto signatureBytes = value.toMemoryBlock();
        signatureBytes.setSize ((size_t) ((key.modulus.getHighestBit() + 8) >> 3), true);
        auto flavour = toBase64 (signatureBytes);

        const juce::String emptyFlavour ("\"flavour\": \"\"");
        auto at = signedText.indexOf (emptyFlavour);

        // The reader removes the first occurrence of the signature text.
        if (at < 0 || signedText.contains (flavour))
        {
            error = "cannot place the signature";
            return false;
        }

        result = signedText.substring (0, at) + "\"flavour\": \"" + flavour + "\"" + signedText.substring (at + emptyFlavour.length());
        return true;
    }

    int fail (const juce::String& message)
    {
        std::cerr << "recipe_sign: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    juce::String keyPath, chef, uuid, inPath, outPath;
    juce::var time;
    bool printSpice = false;

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];
        auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--key")               keyPath = next();
        else if (arg == "--chef")         chef = next();
        else if (arg == "--uuid")         uuid = next();
        else if (arg == "--time")         time = next().getLargeIntValue();
        else if (arg == "--print-spice")  printSpice = true;
        else if (inPath.isEmpty())        inPath = arg;
        else                              outPath = arg;
    }

    if (keyPath.isEmpty() || (! printSpice && (chef.isEmpty() || inPath.isEmpty())))
        return fail ("usage: recipe_sign --key KEY.pem --chef NAME [--uuid ID] [--time SECONDS] IN.recipe [OUT.recipe]\n"
                     "       recipe_sign --key KEY.pem --print-spice");

    PrivateKey key;
    juce::String error;

    if (! loadPrivateKey (juce::File::getCurrentWorkingDirectory().getChildFile (keyPath), key, error))
        return fail (error);

    if (printSpice)
    {
        std::cout << keyText (key) << std::endl;
        return 0;
    }

    auto inFile = juce::File::getCurrentWorkingDirectory().getChildFile (inPath);
    auto outFile = outPath.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (outPath) : inFile;

    if (! inFile.existsAsFile())
        return fail ("no such file: " + inFile.getFullPathName());

    juce::String signedText;

    // The reader accepts strictly valid text only, so nothing else is signed.
    juce::MemoryBlock inBytes;
    inFile.loadFileAsData (inBytes);
    const auto inText = TextRules::decodeTextStrict (inBytes.getData(), inBytes.getSize());

    if (! inText.has_value())
        return fail ("not valid UTF-8 or UTF-16 text: " + inFile.getFullPathName());

    if (! signRecipe (*inText, key, chef, uuid, time, signedText, error))
        return fail (error + " in " + inFile.getFullPathName());

    // Written as plain UTF-8 bytes: no byte-order mark, line ends untouched.
    if (! outFile.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8()))
        return fail ("cannot write " + outFile.getFullPathName());

    return 0;
}
