#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <juce_cryptography/juce_cryptography.h>

#include "natives/ToolSignature.h"

namespace
{
    struct TempFolder
    {
        juce::File dir = juce::File::createTempFile ("sig");
        TempFolder()  { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }
    };

    void setTimes (const juce::File& f, juce::int64 seconds, long nanoseconds)
    {
        const timespec t[2] = { { (time_t) seconds, nanoseconds }, { (time_t) seconds, nanoseconds } };
        ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), t, 0), 0);
    }
}

TEST (ToolSignature, DigestOfTheFirst2048BytesTimeInMillisecondsAndSize)
{
    TempFolder t;
    auto small = t.dir.getChildFile ("small");
    small.replaceWithText ("abc");
    setTimes (small, 1700000000, 987654321);
    EXPECT_EQ (ToolSignature::of (small), "900150983cd24fb0d6963f7d28e17f72:1700000000987:3");

    // Only the head counts for the digest; the size still tells the whole file.
    juce::MemoryBlock big;
    big.setSize (5000, true);
    auto* bytes = static_cast<char*> (big.getData());
    for (int i = 0; i < 5000; ++i)
        bytes[i] = (char) ('a' + i % 26);
    auto large = t.dir.getChildFile ("large");
    large.replaceWithData (big.getData(), big.getSize());
    setTimes (large, -2, 500000000);    // before 1970: -2 s + 500 ms

    EXPECT_EQ (ToolSignature::of (large), juce::MD5 (bytes, 2048).toHexString() + ":-1500:5000");

    // Same bytes, time changed by less than a second: another fingerprint.
    setTimes (small, 1700000000, 988000000);
    EXPECT_EQ (ToolSignature::of (small), "900150983cd24fb0d6963f7d28e17f72:1700000000988:3");
}

TEST (ToolSignature, UnreadableFilesStillGetAFingerprint)
{
    TempFolder t;
    EXPECT_EQ (ToolSignature::of (t.dir.getChildFile ("missing")), ":0:0");

    // A folder opens but does not read: the digest of no bytes.
    const auto folder = ToolSignature::of (t.dir);
    EXPECT_TRUE (folder.startsWith ("d41d8cd98f00b204e9800998ecf8427e:")) << folder;
}

TEST (ToolSignature, TableLinesRoundTripWithCommasInPaths)
{
    TempFolder t;
    juce::HashMap<juce::String, juce::String> known;
    known.set ("/opt/a,b/tool", "aa:1:2");
    known.set ("/usr/bin/x", "bb:3:4");
    known.set ("", "cc:5:6");                   // no path: not written
    known.set ("/empty/signature", "");         // no fingerprint: not written
    known.set ("/line\nbreak", "dd:7:8");       // would break the line format

    const auto table = t.dir.getChildFile ("cmd_hashes.table");
    ASSERT_TRUE (ToolSignature::writeTable (table, known));

    juce::StringArray lines;
    lines.addTokens (table.loadFileAsString(), "\n", {});
    lines.removeEmptyStrings();
    lines.sort (false);
    EXPECT_EQ (lines, juce::StringArray ({ "aa:1:2,/opt/a,b/tool\r", "bb:3:4,/usr/bin/x\r" }));

    juce::HashMap<juce::String, juce::String> read;
    ToolSignature::parseTable (table.loadFileAsString(), read);
    EXPECT_EQ (read.size(), 2);
    EXPECT_EQ (read["/opt/a,b/tool"], "aa:1:2");

    // Any line ending; lines with an empty field skipped; a later line for a path wins.
    juce::HashMap<juce::String, juce::String> mixed;
    ToolSignature::parseTable ("a:1:1,/p\rb:2:2,/q\nc:3:3,/p\r\n,/r\nd:4:4,\nnocomma\n", mixed);
    EXPECT_EQ (mixed.size(), 2);
    EXPECT_EQ (mixed["/p"], "c:3:3");
    EXPECT_EQ (mixed["/q"], "b:2:2");
}
