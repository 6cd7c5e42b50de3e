/*
 * Exercises JsonStore, which keeps each of four named sections as a JSON object in a file named
 * after the section inside a given folder. Each test works in a TempFolder that is made and
 * removed with it, and reads back the raw bytes, the whole section into a NamedValueSet, or one
 * key through storeValue. Together they pin down the exact bytes written, key order, UTF-8 input
 * rewritten as UTF-16, broken files, characters above the basic plane, two concurrent writers and
 * the list of allowed sections.
 */
#include <gtest/gtest.h>
#include <thread>

#include "core/JsonStore.h"

namespace
{
    struct TempFolder
    {
        // createTempFile only picks an unused name; the constructor then makes it a folder.
        juce::File dir = juce::File::createTempFile ("store");
        TempFolder()  { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }
    };

    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb;
    }

    juce::MemoryBlock hex (std::initializer_list<int> values)
    {
        juce::MemoryBlock mb;
        for (auto v : values)
        {
            // Each int is cut to its low byte and appended, so expected file contents can be
            // written as a list of byte values.
            const auto b = (uint8_t) v;
            mb.append (&b, 1);
        }
        return mb;
    }

    juce::String storeValue (const juce::File& dir, const juce::String& section, const juce::String& key)
    {
        // The placeholder tells a lookup that left the string alone from one that wrote empty text
        // into it.
        juce::String s = "<untouched>";
        JsonStore::getValue (dir, section, key, s);
        return s;
    }
}

TEST (JsonStore, WritesTheExactBytesOfOneKeyAndOfAnEmptyStore)
{
    TempFolder t;
    JsonStore::setValue (t.dir, "global_var", "x", "1");
    // The expected bytes are compared whole, so any change in encoding, spacing, line endings or
    // byte order mark fails the test.
    EXPECT_EQ (bytesOf (t.dir.getChildFile ("global_var.json")),
               hex ({ 0xFF, 0xFE, 0x7B, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x20, 0x00, 0x20, 0x00, 0x22, 0x00, 0x78, 0x00,
                      0x22, 0x00, 0x3A, 0x00, 0x20, 0x00, 0x22, 0x00, 0x31, 0x00, 0x22, 0x00, 0x0D, 0x00, 0x0A, 0x00,
                      0x7D, 0x00 }));

    // Removing from a section without a file leaves an empty object.
    JsonStore::removeValue (t.dir, "spices", "nobody-pub");
    // Removing a key that was never there still writes the section's file.
    EXPECT_EQ (bytesOf (t.dir.getChildFile ("spices.json")),
               hex ({ 0xFF, 0xFE, 0x7B, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x7D, 0x00 }));
}

TEST (JsonStore, KeepsKeyOrderOnUpdateAndAppendsNewKeys)
{
    TempFolder t;
    JsonStore::setValue (t.dir, "global_var", "b", "1");
    JsonStore::setValue (t.dir, "global_var", "a", "2");
    // Updating b keeps it in first place, while c, being new, goes after a.
    JsonStore::setValue (t.dir, "global_var", "b", "3");
    JsonStore::setValue (t.dir, "global_var", "c", "4");

    juce::NamedValueSet set;
    JsonStore::getStore (t.dir, "global_var", set);
    ASSERT_EQ (set.size(), 3);
    EXPECT_EQ (set.getName (0).toString(), "b");
    EXPECT_EQ (set.getValueAt (0).toString(), "3");
    EXPECT_EQ (set.getName (1).toString(), "a");
    EXPECT_EQ (set.getName (2).toString(), "c");

    // A number-like value stays a JSON string.
    EXPECT_TRUE (t.dir.getChildFile ("global_var.json").loadFileAsString().contains ("\"b\": \"3\""));
    // Keys are case-sensitive.
    JsonStore::setValue (t.dir, "global_var", "B", "5");
    EXPECT_EQ (storeValue (t.dir, "global_var", "b"), "3");
    EXPECT_EQ (storeValue (t.dir, "global_var", "B"), "5");
}

TEST (JsonStore, ReadsUtf8ByHandAndRewritesItAsUtf16)
{
    TempFolder t;
    const auto file = t.dir.getChildFile ("allowed_apps.json");
    // Written as plain UTF-8 without a byte order mark, the form the store must read before it has
    // ever written this file itself.
    file.replaceWithText (juce::CharPointer_UTF8 ("{\"ffmpeg\": \"/usr/bin/ffmpeg\", \"caf\xc3\xa9\": \"x\"}"), false, false);

    EXPECT_EQ (storeValue (t.dir, "allowed_apps", "ffmpeg"), "/usr/bin/ffmpeg");
    EXPECT_EQ (storeValue (t.dir, "allowed_apps", juce::CharPointer_UTF8 ("caf\xc3\xa9")), "x");

    JsonStore::setValue (t.dir, "allowed_apps", "sox", "/usr/bin/sox");
    const auto bytes = bytesOf (file);
    ASSERT_GE (bytes.getSize(), 2u);
    // After a write the file starts with the little-endian UTF-16 byte order mark, whatever form
    // it had before.
    EXPECT_EQ ((uint8_t) bytes[0], 0xFF);
    EXPECT_EQ ((uint8_t) bytes[1], 0xFE);
    // Non-ASCII is written as an escape, so the text itself stays ASCII.
    EXPECT_TRUE (file.loadFileAsString().contains ("caf\\u00e9"));
    EXPECT_EQ (storeValue (t.dir, "allowed_apps", juce::CharPointer_UTF8 ("caf\xc3\xa9")), "x");
}

TEST (JsonStore, UnparsableOrNonObjectFilesReadAsEmptyAndAreReplacedOnWrite)
{
    TempFolder t;
    const auto file = t.dir.getChildFile ("global_var.json");

    // Broken JSON, an array and blank text each make reads find nothing, and the next write
    // replaces the file with an object holding only the new key.
    for (auto text : { "{ broken", "[1,2,3]", "   " })
    {
        file.replaceWithText (text);
        // A file that isn't an object sets nothing, so the placeholder survives.
        EXPECT_EQ (storeValue (t.dir, "global_var", "a"), "<untouched>") << text;

        juce::NamedValueSet set;
        set.set ("keep", 1);
        JsonStore::getStore (t.dir, "global_var", set);
        // getStore adds to the set it is given, so on a bad file whatever was already there
        // remains.
        EXPECT_TRUE (set.contains ("keep")) << text;

        JsonStore::setValue (t.dir, "global_var", "a", "1");
        juce::NamedValueSet after;
        JsonStore::getStore (t.dir, "global_var", after);
        EXPECT_EQ (after.size(), 1) << text;
    }

    // A missing key in a good object reads as empty text.
    EXPECT_EQ (storeValue (t.dir, "global_var", "missing"), "");
}

TEST (JsonStore, CharactersAboveTheBasicPlaneSurviveARoundTrip)
{
    TempFolder t;
    // The middle part is a literal backslash followed by u00e9, text that only looks like an
    // escape, set between a character above the basic plane and the highest code point.
    const juce::String emoji = juce::String::charToString ((juce::juce_wchar) 0x1F3B5) + " \\u00e9 " + juce::String::charToString ((juce::juce_wchar) 0x10FFFF);
    JsonStore::setValue (t.dir, "global_var", "note", emoji);

    // A character above the basic plane is written as an escaped surrogate pair.
    EXPECT_TRUE (t.dir.getChildFile ("global_var.json").loadFileAsString().contains ("\\ud83c\\udfb5"));
    EXPECT_EQ (storeValue (t.dir, "global_var", "note"), emoji);

    // A write after the read keeps the value intact.
    JsonStore::setValue (t.dir, "global_var", "other", "1");
    EXPECT_EQ (storeValue (t.dir, "global_var", "note"), emoji);

    // Escaped backslashes before "u" are text, not escapes.
    EXPECT_EQ (JsonStore::parse (R"({"k": "\\ud83c\\udfb5"})")["k"].toString(), R"(\ud83c\udfb5)");
}

TEST (JsonStore, TwoThreadsWritingLoseNothing)
{
    TempFolder t;
    auto writer = [&] (const char* prefix)
    {
        for (int i = 0; i < 1000; ++i)
            JsonStore::setValue (t.dir, "global_var", prefix + juce::String (i), juce::String (i));
    };

    // The two threads write distinct keys, 1000 each, into the same section, so 2000 keys at the
    // end show that no write was lost to the other.
    std::thread a (writer, "a"), b (writer, "b");
    a.join();
    b.join();

    juce::NamedValueSet set;
    JsonStore::getStore (t.dir, "global_var", set);
    EXPECT_EQ (set.size(), 2000);
}

TEST (JsonStore, RefusesEverySectionButTheFour)
{
    TempFolder t;
    // Path-like names, a name outside the four, a case variant and the empty name are all refused
    // and leave no file anywhere.
    for (auto name : { "../escape", "a/b", "settings", "Global_var", "", "allowed_folders/.." })
    {
        EXPECT_FALSE (JsonStore::setValue (t.dir, name, "k", "v")) << name;
        EXPECT_EQ (storeValue (t.dir, name, "k"), "<untouched>") << name;
    }
    EXPECT_EQ (t.dir.findChildFiles (juce::File::findFiles, true).size(), 0);
    // A file called escape.json beside the folder is where the "../escape" section would land if
    // its name were taken as a path.
    EXPECT_FALSE (t.dir.getParentDirectory().getChildFile ("escape.json").exists());

    for (auto name : { "allowed_folders", "allowed_apps", "global_var", "spices" })
        EXPECT_TRUE (JsonStore::setValue (t.dir, name, "k", "v")) << name;
}
