#include <gtest/gtest.h>
#include "engine/RecipeReader.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/TestSigner.h"
#include "tests/support/JucePrinters.h"

#include <juce_cryptography/juce_cryptography.h>
#include <sys/stat.h>

namespace
{
    const juce::String recipeId ("0123456789abcdef0123456789abcdef");

    const juce::String unsignedRecipe (
        "header={\n"
        "  \"title\": \"Round trip\",\n"
        "  \"functions\": \"main,onAbout\",\n"
        "  \"os\": \"macos,linux\",\n"
        "  \"core_version\": \"0.6.5\"\n"
        "};\n"
        "function main()\n"
        "{\n"
        "    echo(\"hello\");\n"
        "}\n");

    const TestSigner& signer()
    {
        static TestSigner s;
        return s;
    }

    const juce::String& signedRecipe()
    {
        static const juce::String text = signer().sign (unsignedRecipe, "tester", recipeId);
        return text;
    }

    struct ReadResult
    {
        juce::String error;
        bool spiceUnknown = true;
        juce::String recipeId { "<untouched>" };
        juce::var header;
    };

    struct RecipeReaderTest : public ::testing::Test
    {
        RecordingAppListener app;
        juce::Array<AppListener*> listeners { &app };
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cuvantrel-reader-" + juce::Uuid().toString());

        void SetUp() override
        {
            folder.createDirectory();
            app.setStoreValue ("spices", "tester-pub", signer().spice);
        }

        void TearDown() override { folder.deleteRecursively(); }

        ReadResult parse (const juce::String& text, bool headerOnly = false, bool builtInOnly = false)
        {
            ReadResult r;
            parseRecipe (r.error, listeners, text, r.spiceUnknown, r.recipeId, r.header, headerOnly, builtInOnly);
            return r;
        }

        ReadResult read (const juce::File& file, bool headerOnly)
        {
            ReadResult r;
            readRecipe (r.error, listeners, file, r.spiceUnknown, r.recipeId, r.header, headerOnly, false);
            return r;
        }

        juce::File write (const juce::String& text)
        {
            auto file = folder.getNonexistentChildFile ("r", ".recipe");
            file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return file;
        }
    };

    juce::String header (const juce::String& fields)
    {
        return "header={\n" + fields + "\n};\nfunction main() {}\n";
    }
}

TEST_F (RecipeReaderTest, FailureTextsComeInCheckOrder)
{
    app.setStoreValue ("spices", "zero-pub", "AAAA:AAAA");

    auto tampered = signedRecipe().replace ("hello", "hellO");
    auto nonAsciiFlavour = signedRecipe().replace ("\"flavour\": \"", "\"flavour\": \"" + juce::String::fromUTF8 ("\xc3\xa9"));

    // Each row also fails every later check, so only the order picks its text.
    struct Row { const char* name; juce::String text; const char* error; bool spiceUnknown; juce::String id; };
    const Row rows[] = {
        { "empty text", {}, "recipe has no flavour ! :(", false, "<untouched>" },
        { "header on one line", "header={\"flavour\": \"x\", \"chef\": \"c\", \"spice\": \"s\"};", "recipe has no flavour ! :(", false, "<untouched>" },
        { "no chef", header ("  \"flavour\": \"x\""), "recipe has no chef name ! :(", false, "<untouched>" },
        { "no spice", header ("  \"flavour\": \"x\", \"chef\": \"c\""), "recipe has no spice ! :(", false, "<untouched>" },
        { "unknown spice", header ("  \"flavour\": \"x\", \"chef\": \"c\", \"spice\": \"" + signer().spice.toLowerCase() + "\""),
          "recipe spice is not known !", true, "<untouched>" },
        { "zero key", header ("  \"flavour\": \"x\", \"chef\": \"c\", \"spice\": \"AAAA:AAAA\""),
          "recipe spice is no good ! pubkey name mismatch?", false, "<untouched>" },
        { "non-ASCII flavour", nonAsciiFlavour,
          "recipe ID not found! re-add the chef spice by saving the recipe.", false, "" },
        { "changed script", tampered, "recipe spice does not match content !", false, recipeId },
        { "genuine", signedRecipe(), "", false, recipeId },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto r = parse (row.text);
        EXPECT_EQ (r.error, row.error);
        EXPECT_EQ (r.spiceUnknown, row.spiceUnknown);
        EXPECT_EQ (r.recipeId, row.id);
    }
}

TEST_F (RecipeReaderTest, MissingFileGivesTheTwentyKeysVoid)
{
    auto r = read (folder.getChildFile ("missing.recipe"), false);
    EXPECT_EQ (r.error, "recipe has no flavour ! :(");

    auto* object = r.header.getDynamicObject();
    ASSERT_NE (object, nullptr);
    ASSERT_EQ (object->getProperties().size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (object->getProperties().getName (i).toString(), RecipeReader::headerKeys()[i]);
        EXPECT_TRUE (object->getProperties().getValueAt (i).isVoid());
    }
}

TEST_F (RecipeReaderTest, SignedRecipeVerifiesWithTheRightKeysOnly)
{
    auto file = write (signedRecipe());

    auto r = read (file, false);
    EXPECT_EQ (r.error, "");
    EXPECT_EQ (r.recipeId, recipeId);
    EXPECT_EQ (r.header["title"].toString(), "Round trip");
    EXPECT_EQ (r.header["chef"].toString(), "tester");

    // A header handed in as an object receives the whole parsed header.
    ReadResult whole;
    whole.header = juce::var (new juce::DynamicObject());
    whole.header.getDynamicObject()->setProperty ("stale", 1);
    parseRecipe (whole.error, listeners, signedRecipe(), whole.spiceUnknown, whole.recipeId, whole.header, false, false);
    EXPECT_EQ (whole.error, "");
    EXPECT_FALSE (whole.header.hasProperty ("stale"));
    EXPECT_EQ (whole.header.getDynamicObject()->getProperties().size(), 9);

    // A user key is not a built-in key ...
    r = parse (signedRecipe(), false, true);
    EXPECT_EQ (r.error, "recipe spice is not known !");
    EXPECT_TRUE (r.spiceUnknown);

    // ... unless the built-in keys setting names it.
    app.setSetting ("builtInSpices", "AQAB:AAAA," + signer().spice);
    app.clearStores();
    EXPECT_EQ (parse (signedRecipe(), false, true).error, "");

    // Only store entries whose name ends in exactly "-pub" are keys.
    app.clearSettings();
    app.setStoreValue ("spices", "tester-PUB", signer().spice);
    EXPECT_EQ (parse (signedRecipe()).error, "recipe spice is not known !");
}

TEST_F (RecipeReaderTest, OneChangedCharacterIsRejected)
{
    ASSERT_EQ (parse (signedRecipe()).error, "");

    const std::pair<const char*, juce::String> changes[] = {
        { "header", signedRecipe().replace ("Round trip", "Round trap") },
        { "script", signedRecipe().replace ("echo(\"hello\")", "echo(\"hellp\")") },
        { "line end added", signedRecipe().replace ("{\n    echo", "{\r\n    echo") },
        { "line end removed", signedRecipe().replace ("}\n", "}") },
    };

    for (auto& [name, text] : changes)
    {
        SCOPED_TRACE (name);
        ASSERT_NE (text, signedRecipe());
        EXPECT_EQ (parse (text).error, "recipe spice does not match content !");
    }
}

TEST_F (RecipeReaderTest, GoldenFixtureSignedElsewhereVerifies)
{
    auto fixtures = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("tests/fixtures/recipes");
    app.setStoreValue ("spices", "golden-pub", fixtures.getChildFile ("golden.spice").loadFileAsString().trim());

    auto golden = fixtures.getChildFile ("golden.recipe");

    for (auto headerOnly : { false, true })
    {
        auto r = read (golden, headerOnly);
        EXPECT_EQ (r.error, "");
        EXPECT_EQ (r.recipeId, "6f0c1d2e3a4b5c6d7e8f90a1b2c3d4e5");
        EXPECT_EQ (r.header["title"].toString(), juce::String::fromUTF8 ("Goldene Pr\xc3\xbc" "fung \xe2\x80\x93 \xe2\x9c\x93"));
        EXPECT_EQ (r.header["palette"].toString(), "Olive Bronze");
    }

    // The fixture keeps its bytes: CR LF line ends and UTF-8.
    auto tampered = golden.loadFileAsString().replace ("\r\n}", "\n}");
    EXPECT_EQ (parse (tampered).error, "recipe spice does not match content !");
}

// With a small public exponent, a value whose low 512 bits hold the right
// digest and ID can be made without the private key: an exact cube root
// modulo 2^512. Its cube is far below the modulus, so it opens to a block whose
// low 128 characters are right and whose higher ones are not all "0".
TEST_F (RecipeReaderTest, ForgedBlockWithNonZeroHighCharactersIsRejected)
{
    TestSigner smallExponent ({ "-3" });
    ASSERT_TRUE (smallExponent.spice.startsWith ("Aw==:"));
    app.setStoreValue ("spices", "forger-pub", smallExponent.spice);

    juce::String text;
    juce::MemoryBlock digest;

    for (int salt = 0; digest.isEmpty() || (digest[0] & 1) == 0; ++salt)
    {
        text = "header={\n  \"title\": \"forged\",\n  \"chef\": \"forger\",\n  \"uuid\": \"" + recipeId
             + "\",\n  \"flavour\": \"\",\n  \"spice\": \"" + smallExponent.spice + "\"\n};\n// " + juce::String (salt) + "\n";
        digest = juce::SHA256 (text.toUTF8()).getRawData();
    }

    juce::MemoryBlock target (digest);
    target.append (recipeId.toRawUTF8(), 32);
    juce::BigInteger wanted;
    wanted.loadFromMemoryBlock (target);

    // Hensel lifting: for odd s, adding 2^k to s flips bit k of s^3 and no lower bit.
    juce::BigInteger root (1);

    for (int bit = 1; bit < 512; ++bit)
    {
        auto cube = root * root * root;

        if (cube[bit] != wanted[bit])
            root.setBit (bit);
    }

    auto cube = root * root * root;
    ASSERT_EQ (cube.getBitRange (0, 512), wanted);
    ASSERT_GT (cube.getHighestBit(), 512);

    auto bytes = root.toMemoryBlock();
    bytes.setSize (256, true);
    auto flavour = juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    auto forged = text.replace ("\"flavour\": \"\"", "\"flavour\": \"" + flavour + "\"");

    // The forgery gets the digest and the ID right ...
    auto block = RecipeReader::decryptFlavour (flavour, smallExponent.spice);
    ASSERT_EQ (block.substring (0, 64), juce::SHA256 (text.toUTF8()).toHexString());
    ASSERT_FALSE (block.substring (128).containsOnly ("0"));

    // ... and is refused for its high characters.
    auto r = parse (forged);
    EXPECT_EQ (r.error, "recipe spice does not match content !");
    EXPECT_EQ (r.recipeId, recipeId);
}

// A signature of a megabyte once took the window with it: opening it was
// quadratic in its length. Anything longer than a 4096-bit key's signature,
// and any key above 4096 bits, is refused before the arithmetic.
TEST_F (RecipeReaderTest, OverlongSignaturesAndKeysAreRefusedAtOnce)
{
    const auto megabyte = signedRecipe().replace ("\"flavour\": \"", "\"flavour\": \"" + juce::String::repeatedString ("A", 1000000));
    auto r = parse (megabyte);
    EXPECT_EQ (r.error, "recipe ID not found! re-add the chef spice by saving the recipe.");
    EXPECT_EQ (r.recipeId, "");

    // 684 characters (512 bytes) are still opened; one more is not.
    const auto longest = juce::String::repeatedString ("A", 684);
    EXPECT_EQ (RecipeReader::decryptFlavour (longest, signer().spice), juce::String::repeatedString ("0", 2 * 513));
    EXPECT_EQ (RecipeReader::decryptFlavour (longest + "A", signer().spice), "");

    juce::MemoryBlock bigModulus (600, false);
    bigModulus.fillWith (0xff);
    const auto bigKey = "AQAB:" + juce::Base64::toBase64 (bigModulus.getData(), bigModulus.getSize());
    EXPECT_NE (RecipeReader::decryptFlavour ("AQID", signer().spice), "");
    EXPECT_EQ (RecipeReader::decryptFlavour ("AQID", bigKey), "");
}

TEST_F (RecipeReaderTest, HeaderOnlyModeReadsAcrossChunksAndChecksOnlyTheKey)
{
    const juce::String spiceField = "\",\n  \"chef\": \"tester\",\n  \"uuid\": \"" + recipeId
                                  + "\",\n  \"flavour\": \"not a signature\",\n  \"spice\": \"" + signer().spice + "\"";
    const juce::String script = "\nfunction main() {}\n" + juce::String::repeatedString ("// filler\n", 1000);

    // A header whose end sits at a byte index: the description pads it there.
    auto headerEndingAt = [&] (int newlineIndex)
    {
        juce::String start = "header={\n  \"title\": \"boundary\",\n  \"description\": \"";
        auto pad = newlineIndex - start.length() - spiceField.length();
        return start + juce::String::repeatedString ("d", pad) + spiceField + "\n};" + script;
    };

    // A title whose two-byte character starts at the last byte of the first chunk.
    const juce::String titleStart = "header={\n  \"title\": \"";
    const auto longTitle = juce::String::repeatedString ("t", 2047 - titleStart.length())
                         + juce::String::fromUTF8 ("\xc3\xa9") + "nd";

    struct Row { const char* name; juce::String text; juce::String title; const char* bytes; size_t byteIndex; };
    const Row rows[] = {
        { "\\n | };", headerEndingAt (2047), "boundary", "\n};", 2047 },
        { "\\n} | ;", headerEndingAt (2046), "boundary", "\n};", 2046 },
        { "two-byte character across chunks", titleStart + longTitle + spiceField + "\n};" + script, longTitle, "\xc3\xa9", 2047 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_EQ (std::string (row.text.toRawUTF8()).find (row.bytes), row.byteIndex);

        // Reading stops after the chunk that completes the header's end.
        juce::MemoryInputStream stream (row.text.toRawUTF8(), row.text.getNumBytesAsUTF8(), false);
        auto headerText = RecipeReader::readHeaderText (stream);
        EXPECT_EQ (stream.getPosition(), 4096);
        ASSERT_TRUE (headerText.has_value());
        EXPECT_TRUE (headerText->endsWith ("\n};"));

        // The wrong signature is not looked at; the header's uuid is the ID.
        auto r = read (write (row.text), true);
        EXPECT_EQ (r.error, "");
        EXPECT_EQ (r.recipeId, recipeId);
        EXPECT_EQ (r.header["title"].toString(), row.title);

        EXPECT_NE (read (write (row.text), false).error, "");
    }

    // A genuine recipe with its signature changed: refused in full mode only.
    auto wrongSignature = signedRecipe().replace ("\"flavour\": \"", "\"flavour\": \"AAAA");
    EXPECT_NE (read (write (wrongSignature), false).error, "");
    auto r = read (write (wrongSignature), true);
    EXPECT_EQ (r.error, "");
    EXPECT_EQ (r.recipeId, recipeId);
}

// A header may write a character outside the basic plane as an escaped
// surrogate pair; it reads as that one character, as the catalogue reads it.
TEST_F (RecipeReaderTest, EscapedEmojiInTheHeaderIsOneCharacter)
{
    const auto text = signer().sign (unsignedRecipe.replace ("Round trip", "Round trip \\ud83d\\ude00"), "tester", recipeId);
    const auto grin = juce::String::fromUTF8 ("Round trip \xf0\x9f\x98\x80");

    for (bool headerOnly : { true, false })
    {
        SCOPED_TRACE (headerOnly ? "header only" : "whole recipe");
        const auto r = read (write (text), headerOnly);
        EXPECT_EQ (r.error, "");
        EXPECT_EQ (r.header["title"].toString(), grin);
    }
}

TEST (RecipeOs, MacosOrLinuxInAnyCase)
{
    for (auto* os : { "macos", "MacOS,windows", "windows, LINUX" })
        EXPECT_TRUE (RecipeReader::isSupportedOs (os)) << os;

    for (auto* os : { "", "windows", "mac os", "lin ux" })
        EXPECT_FALSE (RecipeReader::isSupportedOs (os)) << os;
}

TEST (RecipeCompatibility, OsAndCoreVersionAreJudgedApart)
{
    struct Row { const char* header; bool os; bool core; };
    const Row rows[] = {
        { R"({"os": "macos,linux", "core_version": "0.6.5"})", true, true },
        { R"({"os": "Linux", "core_version": "0.6.4"})",       true, true },
        { R"({"os": "linux"})",                                  true, true },    // no version needs none
        { R"({"os": "linux", "core_version": "0.6.6"})",       true, false },
        { R"({"os": "linux", "core_version": "1.0"})",         true, false },
        { R"({"os": "windows", "core_version": "0.6.5"})",     false, true },
        { R"({"core_version": "0.7"})",                          false, false },
        { "[]",                                                  false, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.header);
        const auto fit = RecipeReader::checkCompatibility (juce::JSON::parse (row.header));
        EXPECT_EQ (fit.osSupported, row.os);
        EXPECT_EQ (fit.coreVersionSupported, row.core);
        EXPECT_EQ (fit.isCompatible(), row.os && row.core);
    }

    // The texts come back for the callers' messages.
    const auto fit = RecipeReader::checkCompatibility (juce::JSON::parse (R"({"os": "windows", "core_version": "9.1"})"));
    EXPECT_EQ (fit.os, "windows");
    EXPECT_EQ (fit.coreVersion, "9.1");
}

// Verified and run text are one: a recipe that is not strictly valid UTF-8
// is unreadable in both modes, whatever JUCE's decoder would make of it.
TEST_F (RecipeReaderTest, TextThatIsNotStrictUtf8IsUnreadable)
{
    struct Row { const char* name; const char* bytes; };
    const Row rows[] = {
        { "overlong line feed", "\xc0\x8a" },
        { "overlong slash", "\xe0\x80\xaf" },
        { "surrogate", "\xed\xa0\x80" },
        { "above U+10FFFF", "\xf4\x90\x80\x80" },
        { "truncated", "\xe2\x82" },
        { "stray continuation", "\x80" },
        { "invalid byte", "\xff" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const std::string bad (row.bytes);

        // In the header: refused in both modes, with every header key void.
        std::string inHeader (signedRecipe().toRawUTF8());
        inHeader.insert (inHeader.find ("Round trip") + 5, bad);
        auto file = folder.getNonexistentChildFile ("bad", ".recipe");
        ASSERT_TRUE (file.replaceWithData (inHeader.data(), inHeader.size()));

        for (auto headerOnly : { false, true })
        {
            auto r = read (file, headerOnly);
            EXPECT_EQ (r.error, "recipe has no flavour ! :(");
            EXPECT_TRUE (r.header["title"].isVoid());
            EXPECT_EQ (r.recipeId, "<untouched>");
        }

        // In the script: the full read refuses it; the header-only read does not look there.
        const std::string inScript = std::string (signedRecipe().toRawUTF8()) + "// " + bad + "\n";
        ASSERT_TRUE (file.replaceWithData (inScript.data(), inScript.size()));
        EXPECT_EQ (read (file, false).error, "recipe has no flavour ! :(");
        EXPECT_EQ (read (file, true).error, "");

        // A text already in memory is checked the same way.
        EXPECT_EQ (parse (juce::String (juce::CharPointer_UTF8 (inScript.c_str()))).error, "recipe has no flavour ! :(");
    }
}

// The attack: a signed recipe whose comment holds two U+FFFD characters. The
// old reader replaced each byte of an overlong line feed (C0 8A) by U+FFFD
// and so verified the changed file, while the script engine read the
// overlong form as a line feed and ran the rest of the comment.
TEST_F (RecipeReaderTest, ReplacementCharactersCannotBeSwappedForAnOverlongLineFeed)
{
    const juce::String script = juce::String::fromUTF8 ("header={\n  \"title\": \"t\"\n};\n// note \xef\xbf\xbd\xef\xbf\xbd"
                                                        "echo(\"injected\");\nfunction main() {}\n");
    const auto genuine = signer().sign (script, "tester", recipeId);
    ASSERT_EQ (parse (genuine).error, "");

    std::string changed (genuine.toRawUTF8());
    const auto at = changed.find ("\xef\xbf\xbd\xef\xbf\xbd");
    ASSERT_NE (at, std::string::npos);
    changed.replace (at, 6, "\xc0\x8a");

    auto file = folder.getNonexistentChildFile ("changed", ".recipe");
    ASSERT_TRUE (file.replaceWithData (changed.data(), changed.size()));

    const auto reading = RecipeReader::read (listeners, file, false, false);
    EXPECT_EQ (reading.error, "recipe has no flavour ! :(");
    EXPECT_TRUE (reading.text.isEmpty());

    // The genuine file reads back as exactly the text that was signed.
    ASSERT_TRUE (file.replaceWithText (genuine, false, false, nullptr));
    const auto good = RecipeReader::read (listeners, file, false, false);
    EXPECT_EQ (good.error, "");
    EXPECT_EQ (good.text, genuine);
}

// Selecting or dropping a recipe reads it on the message thread: a FIFO
// under a recipe's name would have held the window until a writer came.
TEST_F (RecipeReaderTest, OnlyRegularFilesAreRead)
{
    const auto fifo = folder.getChildFile ("pipe.recipe");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (auto headerOnly : { false, true })
    {
        auto r = read (fifo, headerOnly);
        EXPECT_EQ (r.error, "recipe has no flavour ! :(");
        EXPECT_TRUE (r.header["title"].isVoid());
    }

    EXPECT_EQ (read (folder, false).error, "recipe has no flavour ! :(");
}

// A UTF-16 file (with its byte-order mark) is read when it is valid; an
// unpaired surrogate makes it unreadable.
TEST_F (RecipeReaderTest, Utf16FilesAreReadStrictly)
{
    auto utf16 = [] (const juce::String& text, bool loneSurrogate)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            juce::juce_wchar c = p.getAndAdvance();

            if (c >= 0x10000)
            {
                out.writeShort ((short) (0xd800 + ((c - 0x10000) >> 10)));
                out.writeShort ((short) (0xdc00 + ((c - 0x10000) & 0x3ff)));
            }
            else
            {
                out.writeShort ((short) c);
            }
        }

        if (loneSurrogate)
            out.writeShort ((short) 0xd800);

        return out.getMemoryBlock();
    };

    auto file = folder.getNonexistentChildFile ("wide", ".recipe");
    ASSERT_TRUE (file.replaceWithData (utf16 (signedRecipe(), false).getData(), utf16 (signedRecipe(), false).getSize()));
    EXPECT_EQ (read (file, false).error, "");

    ASSERT_TRUE (file.replaceWithData (utf16 (signedRecipe(), true).getData(), utf16 (signedRecipe(), true).getSize()));
    EXPECT_EQ (read (file, false).error, "recipe has no flavour ! :(");
}
