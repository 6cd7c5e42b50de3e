/*
 * Tests TagSizeCheck::tagBytes on tag structures built byte by byte: ID3v2, APE, FLAC, Ogg, MP4
 * and RIFF/RF64. Each test checks whether the count for the file stays at or under a cap. The
 * local helpers flacBlock, oggPages and atom build container structures in memory, next to the
 * TagFixtures builders. A second test runs files through the fixture's processing and checks the
 * result through AudioTags. A third spawns level_tool on full-size files and reads the child's
 * peak resident memory from wait4.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "level/AudioTags.h"
#include "level/TagSizeCheck.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/level/TagFixtures.h"

using namespace TagFixtures;

namespace
{
    constexpr juce::int64 mib = 1024 * 1024;
    // The table's files are scaled to a cap of 1 MiB, so that they stay small.
    constexpr juce::int64 cap = mib;

    // The stream reads the block in place without copying it. An empty extension gives the check
    // no hint of the format.
    juce::int64 measured (const juce::MemoryBlock& file, const char* extension = "")
    {
        juce::MemoryInputStream in (file, false);
        return TagSizeCheck::tagBytes (in, cap, extension);
    }

    // A FLAC metadata block header: one byte holding the last-block flag 0x80 and the type, then a
    // 24-bit big-endian length, then that many zero bytes. For example, a last picture block (type
    // 6) of 500000 bytes starts 0x86 0x07 0xA1 0x20.
    juce::MemoryBlock flacBlock (int type, juce::int64 length, bool last)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) ((last ? 0x80 : 0) | type));
        for (int shift : { 16, 8, 0 })
            out.writeByte ((char) ((length >> shift) & 0xff));
        out.write (zeros (length).getData(), (size_t) length);
        return out.getMemoryBlock();
    }

    // Ogg pages carrying packets of the given sizes, each page full before the next.
    juce::MemoryBlock oggPages (std::initializer_list<juce::int64> packets)
    {
        // Ogg lacing: each packet becomes 255-valued laces plus one final lace under 255. For
        // example, 60000 gives 235 laces of 255 and one of 75, and a packet of exactly 510 ends in
        // a lace of 0.
        std::vector<int> laces;
        for (auto size : packets)
        {
            for (; size >= 255; size -= 255)
                laces.push_back (255);
            laces.push_back ((int) size);
        }
        juce::MemoryOutputStream out;
        // A page's segment count is one byte, so each page holds at most 255 laces. The 22 zero
        // bytes fill the header fields between "OggS" and the count, including the CRC, making the
        // usual 27-byte header.
        for (size_t first = 0; first < laces.size(); first += 255)
        {
            const auto count = juce::jmin ((size_t) 255, laces.size() - first);
            out.write ("OggS", 4);
            out.write (zeros (22).getData(), 22);
            out.writeByte ((char) count);
            int body = 0;
            for (size_t i = first; i < first + count; ++i)
            {
                out.writeByte ((char) laces[i]);
                body += laces[i];
            }
            // The page body is the sum of that page's laces, so a packet can continue across
            // pages.
            out.write (zeros (body).getData(), (size_t) body);
        }
        return out.getMemoryBlock();
    }

    // An MP4 atom: a 32-bit big-endian size that includes the 8-byte header, then the
    // four-character name.
    juce::MemoryBlock atom (const char* name, const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        be32 (out, (juce::uint32) (8 + body.getSize()));
        out.write (name, 4);
        out.write (body.getData(), body.getSize());
        return out.getMemoryBlock();
    }

}

// Each kind of tag structure is measured from the sizes it declares, compressed
// ID3 frames by what they really inflate to, before a tag reader sees it; the
// count stops at the cap, so a hostile file costs no more than the cap. (The
// copies use a cap of 16 MB: AudioTags::maxTagBytes.)
TEST (TagSizeCheck, MeasuresEveryTagStructureAgainstTheCap)
{
    // Each further MiB of zeros repeats the same deflated unit, so this stays small to build and
    // to hold.
    const auto bomb = deflatedZeros (400 * mib);      // 400 MiB of zeros in about 400 KB
    ASSERT_LT (bomb.getSize(), 1u * (size_t) mib);

    Id3v24 plain;
    plain.text ("TIT2", juce::String::fromUTF8 ("Gândul"));
    // An honest case: the data length indicator matches the 1000 bytes the stream inflates to.
    plain.compressed ("TXXX", deflatedZeros (1000), 1000);

    Id3v24 hostile;
    hostile.text ("TIT2", "x");
    for (int i = 0; i < 3; ++i)
        hostile.compressed ("TXXX", bomb, (juce::uint32) (400 * mib));   // the indicator cannot hold it: it wraps

    Id3v24 lying;
    // It declares 1000 bytes but inflates to 400 MiB. The expected miss means the check must count
    // what the stream really inflates to.
    lying.compressed ("TXXX", bomb, 1000);

    Id3v24 declared;
    // It inflates to only 10 bytes but declares 2 MiB. The test expects the declared size to push
    // the count over the cap.
    declared.compressed ("TXXX", deflatedZeros (10), 2 * mib);

    juce::MemoryOutputStream tooLong;
    // The bare header is "ID3", version 4, revision 0, flags 0, then the size, and no frame bytes
    // follow it.
    tooLong.write ("ID3\x04\x00\x00", 6);
    synchsafe (tooLong, 100 * mib);   // more than the file holds

    // 101 nested atoms make only about 808 bytes, yet the test expects a count over the cap from
    // the nesting alone.
    juce::MemoryBlock deep = atom ("ilst", {});
    for (int i = 0; i < 100; ++i)
        deep = atom ("moov", deep);

    // A 32-byte APE footer at the end of the file, little-endian: preamble, version 2000, a tag
    // size of 1 GiB, an item count of 1, then zeroed flags and reserved bytes.
    juce::MemoryOutputStream ape;
    ape.write ("APETAGEX", 8);
    ape.writeInt (2000);
    ape.writeInt (1024 * 1024 * 1024);
    ape.writeInt (1);
    ape.write (zeros (12).getData(), 12);

    // fits tells whether the count should be at most the cap.
    struct Case { const char* name; juce::MemoryBlock file; bool fits; };
    const std::vector<Case> cases {
        { "MP3, ID3v2.4 text and a small compressed frame", join ({ plain.bytes(), zeros (4000) }), true },
        { "MP3, three compressed frames of 400 MiB each", join ({ hostile.bytes(), zeros (4000) }), false },
        { "MP3, a compressed frame that says 1000 bytes", join ({ lying.bytes(), zeros (4000) }), false },
        { "MP3, a compressed frame declaring 2 MiB", join ({ declared.bytes(), zeros (4000) }), false },
        { "MP3, a tag declaring 100 MiB", join ({ tooLong.getMemoryBlock(), zeros (4000) }), false },
        { "MP3, an APE tag of a billion items", join ({ zeros (4000), ape.getMemoryBlock() }), false },
        { "FLAC, a 500 KB picture", join ({ text ("fLaC"), flacBlock (0, 34, false), flacBlock (6, 500000, true) }), true },
        { "FLAC, two 600 KiB blocks", join ({ text ("fLaC"), flacBlock (0, 34, false), flacBlock (1, 600 * 1024, false),
                                              flacBlock (1, 600 * 1024, true) }), false },
        { "FLAC after an ID3v2 tag", join ({ hostile.bytes(), text ("fLaC"), flacBlock (0, 34, true) }), false },
        { "Ogg, a comment packet of 60 KB", oggPages ({ 30, 60000, 4000 }), true },
        { "Ogg, a comment packet of 1.1 MiB", oggPages ({ 30, 1100 * 1024, 4000 }), false },
        { "MP4, a tag list item of 1.1 MiB", join ({ atom ("ftyp", text ("M4A ")),
                                                    atom ("moov", atom ("udta", atom ("meta", join ({ zeros (4), atom ("ilst",
                                                        atom ("covr", zeros (1100 * 1024))) })))) }), false },
        { "MP4, atoms nested 100 deep", join ({ atom ("ftyp", text ("M4A ")), deep }), false },
        { "MP4, a usual tag list", join ({ atom ("ftyp", text ("M4A ")), atom ("moov", atom ("udta", atom ("meta",
                                            join ({ zeros (4), atom ("ilst", atom ("\xa9nam", zeros (40))) }))))}), true },
        { "WAV, an ID3 chunk with a compressed frame that says 1000 bytes", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("fmt ", zeros (16)),
                                                            riffChunk ("id3 ", lying.bytes()) }), false },
        { "WAV, a LIST chunk of 2 MiB", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("LIST", zeros (2 * mib)) }), false },
        { "WAV, an INFO list", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("LIST", zeros (200)),
                                       riffChunk ("data", zeros (4000)) }), true },
    };

    for (const auto& c : cases)
    {
        const auto bytes = measured (c.file);
        EXPECT_EQ (bytes <= cap, c.fits) << c.name << ": " << bytes;
        // Every case holds some tag structure, so a count of zero would mean that nothing was
        // found.
        EXPECT_GT (bytes, 0) << c.name;
    }
}

// A file whose tags are over the cap is still written, without tags, and says so;
// one with tags has them copied.
TEST (TagSizeCheck, TagsOverTheCapAreLeftOutOfTheCopy)
{
    LevelTest::Fixture fixture;
    auto s = LevelTest::sine (2, 44100.0, 1.0, -20.0);
    const auto wav = fixture.file ("plain.wav");
    ASSERT_TRUE (LevelTest::writeFile (wav, s));

    juce::MemoryBlock audio;
    ASSERT_TRUE (wav.loadFileAsData (audio));

    Id3v24 hostile;
    hostile.text ("TIT2", "Bomb");
    // The frame inflates to 64 MiB while its indicator says 100. That is above the 16 MB cap the
    // copies use.
    hostile.compressed ("TXXX", deflatedZeros (64 * mib), 100);
    Id3v24 usual;
    usual.text ("TIT2", juce::String::fromUTF8 ("Gândul"));

    // Each tag is paired with the text expected in Output_Tags.
    for (auto [tag, expected] : std::vector<std::pair<juce::MemoryBlock, const char*>> { { hostile.bytes(), "left out" },
                                                                                        { usual.bytes(), "copied" } })
    {
        SCOPED_TRACE (expected);
        const auto bytes = withId3Chunk (audio, tag);
        const auto in = fixture.file ("tagged.wav");
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto out = fixture.file ("copy.flac");
        // The level drops by 3 dB, so the output LUFS should be the plain file's LUFS minus 3,
        // whether or not the tags are copied.
        const auto result = fixture.process (in, out, LevelTest::object ({ { "AdjustLevel_NoLimit", -3.0 } }));
        EXPECT_FALSE (result.getDynamicObject()->hasProperty ("error"));
        EXPECT_EQ (result["Output_Tags"].toString(), expected);
        EXPECT_NEAR ((double) result["Output_LUFS"], (double) fixture.analyse (wav)["LUFS"] - 3.0, 0.1);
        // When the tags are left out, the copy has no title.
        EXPECT_EQ (AudioTags::read (out)["TITLE"], juce::String (expected) == "copied" ? juce::String::fromUTF8 ("Gândul") : juce::String());
        // fitsUnderCap on the input must agree with whether the tags were copied.
        EXPECT_EQ (AudioTags::fitsUnderCap (in), juce::String (expected) == "copied");
    }
}

// Tags are counted where TagLib finds them (the reader its FileRef picks by the
// extension, or else by content) and where ffmpeg finds them; where the two could
// read a structure differently the tags are left out. Each hostile file beside a
// control that differs from it in the one point (scaled to a cap of 1 MiB: the
// compressed frames inflate to 2 MiB each).
TEST (TagSizeCheck, CountsTheTagsWhereverAReaderFindsThem)
{
    // All-zero format and sample bytes are enough here, since only the tag structures are
    // measured.
    const juce::MemoryBlock wavFormat (16, true), wavSamples (4000, true);
    const auto mp3 = mpegFrames (4);

    struct Case { juce::String name; const char* extension; juce::MemoryBlock file; bool fits; };
    std::vector<Case> cases;
    // All five layouts, scaled to 2 MiB per frame, are expected over the 1 MiB cap.
    for (auto& layout : hostileLayouts (2 * mib, 2 * mib, mp3, { wavFormat, wavSamples }))
        cases.push_back ({ layout.name, layout.extension, layout.file, false });

    Id3v24 small;
    small.text ("TIT2", "Song");
    const auto smallTag = small.bytes();
    const auto bombTag = tagOf (4, 0, twoBombs (2 * mib));

    // A compressed frame whose size covers 10 bytes: TagLib inflates on to the end of the tag.
    const auto zlib = deflatedZeros (2 * mib);
    juce::MemoryOutputStream shortFrame;
    // The frame's declared size of 10 covers only this 4-byte indicator and the first 6 stream
    // bytes. The rest of the stream lies after the frame but still inside the tag.
    synchsafe (shortFrame, 100);
    shortFrame.write (zlib.getData(), 6);
    // Flags 0x09 combine compression (0x08) and a data length indicator (0x01), as in
    // Id3v24::compressed.
    const auto tenBytes = tagOf (4, 0, join ({ rawFrame ("TXXX", 10, 0x09, shortFrame.getMemoryBlock()),
                                               juce::MemoryBlock (static_cast<const char*> (zlib.getData()) + 6, zlib.getSize() - 6) }));

    // Unsynchronised (0xff 0x00 for every 0xff), compressed, in a version 2.4 frame.
    juce::MemoryOutputStream unsynchronised;
    synchsafe (unsynchronised, 100);
    for (size_t i = 0; i < zlib.getSize(); ++i)
    {
        unsynchronised.writeByte ((char) zlib[i]);
        if ((juce::uint8) zlib[i] == 0xff)
            unsynchronised.writeByte (0);
    }
    // 0x0b adds the version 2.4 unsynchronisation flag (0x02) to compression and the data length
    // indicator. The frame size is written synchsafe.
    const auto unsyncFrame = rawFrame ("TXXX", synchsafeBytes (unsynchronised.getDataSize()), 0x0b, unsynchronised.getMemoryBlock());

    // Frames inside a chapter frame are frames too.
    const auto chapterBody = join ({ text ("ch1"), juce::MemoryBlock (17, true), twoBombs (2 * mib) });
    // The CHAP body is the element ID "ch1" with its zero terminator (the first of the 17 zero
    // bytes). Then come 16 bytes of times and offsets, and then two compressed sub-frames.
    const auto chapter = tagOf (4, 0, rawFrame ("CHAP", synchsafeBytes (chapterBody.getSize()), 0, chapterBody));

    // Version 2.3 with the 2.4 flags for compression and a data length, as ffmpeg reads them.
    juce::MemoryOutputStream v24Flags;
    // A plain 4-byte length of 100 before the stream. The frame carries the 2.4 flag bits 0x09 in
    // a version 2.3 tag.
    be32 (v24Flags, 100);
    v24Flags << zlib;

    // A version 2.3 extended header of 10 bytes (with a CRC), read by the format.
    const auto crcHeader = tagOf (3, 0x40, join ({ bytes ({ 0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78 }),
                                                   rawFrame ("TIT2", 5, 0, text ("\x00Song")) }));

    // An iTunes tag: version 2.4 with plain frame sizes.
    juce::MemoryOutputStream long1, long2;
    long1.writeByte (0);
    long1.writeRepeatedByte ('a', 299);
    long2.writeByte (0);
    long2.writeRepeatedByte ('b', 199);
    // Plain sizes 300 and 200 each include the encoding byte. Read as synchsafe, 300 (00 00 01 2C)
    // would be 1·128 + 44 = 172.
    const auto iTunes = tagOf (4, 0, join ({ rawFrame ("TIT2", 300, 0, long1.getMemoryBlock()), rawFrame ("TALB", 200, 0, long2.getMemoryBlock()) }));

    juce::MemoryOutputStream ds64;
    // ds64 gives a RIFF size of 10000, a data size of 4000 and a sample count of 1000, matching
    // the 4000 sample bytes at 4 bytes a frame, with no table entries.
    ds64.writeInt64 (10000);
    ds64.writeInt64 (4000);
    ds64.writeInt64 (1000);
    ds64.writeInt (0);

    // Cases up to the blank line are expected over the cap; the rest are controls expected to fit.
    // In the high-bit case, the tag size bytes are 00 00 80 00, and 0x80 cannot appear in a
    // synchsafe byte.
    const std::vector<Case> more {
        { "a compressed frame of 10 bytes whose stream runs on", "mp3", join ({ tenBytes, mp3 }), false },
        { "an unsynchronised compressed frame", "mp3", join ({ tagOf (4, 0, unsyncFrame), mp3 }), false },
        { "compressed frames inside a chapter frame", "mp3", join ({ chapter, mp3 }), false },
        { "ID3v2.3 compressed the 2.4 way", "mp3", join ({ tagOf (3, 0, rawFrame ("TXXX", (juce::uint32) v24Flags.getDataSize(), 0x09,
                                                                                   v24Flags.getMemoryBlock())), mp3 }), false },
        { "a tag whose size bytes have a high bit", "mp3", join ({ bytes ({ 'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 0 }), mp3 }), false },
        { "a hostile tag right after the first (ffmpeg reads both)", "mp3", join ({ smallTag, bombTag, mp3 }), false },
        { "1.1 MiB of junk before a small tag", "mp3", join ({ juce::MemoryBlock (1100 * 1024, true), smallTag, mp3 }), false },
        { "FLAC, a junk byte before 2 MiB of metadata", "flac", join ({ bytes ({ 0 }), text ("fLaC"), flacBlock (0, 34, false),
                                                                          flacBlock (1, 2 * mib, true) }), false },
        { "Ogg, junk before a 1.1 MiB comment packet", "ogg", join ({ text ("junk"), oggPages ({ 30, 1100 * 1024, 4000 }) }), false },
        { "MP4 without ftyp, a tag list item of 1.1 MiB", "m4a", atom ("moov", atom ("udta", atom ("meta", join ({ zeros (4),
                                                                          atom ("ilst", atom ("covr", zeros (1100 * 1024))) })))), false },
        { "a WAV named otherwise, its ID3 chunk hostile", "", riffFile ("RIFF", join ({ riffChunk ("fmt ", wavFormat),
                                                                          riffChunk ("ID3 ", bombTag), riffChunk ("data", wavSamples) })), false },

        { "the same WAV chunk with its pad byte, a small tag", "wav", riffFile ("RIFF", join ({ riffChunk ("fmt ", wavFormat),
                                                                          riffChunk ("junk", text ("abc")), riffChunk ("id3 ", smallTag),
                                                                          riffChunk ("data", wavSamples) })), true },
        { "RF64 WAV with a small ID3 chunk", "wav", riffFile ("RF64", join ({ riffChunk ("ds64", ds64.getMemoryBlock()),
                                                                          riffChunk ("fmt ", wavFormat), riffChunk ("id3 ", smallTag),
                                                                          riffChunk ("data", wavSamples) })), true },
        { "a junk byte before a small tag", "mp3", join ({ bytes ({ 0 }), smallTag, mp3 }), true },
        { "a hostile tag after the first MPEG frames, which no reader takes", "mp3", join ({ mp3, bombTag, mp3 }), true },
        { "ID3v2.3 with a 10-byte extended header", "mp3", join ({ crcHeader, mp3 }), true },
        { "ID3v2.4 with plain frame sizes", "mp3", join ({ iTunes, mp3 }), true },
        { "two small tags", "mp3", join ({ smallTag, smallTag, mp3 }), true },
        { "Ogg, a comment packet of 60 KB", "opus", oggPages ({ 30, 60000, 4000 }), true },
    };
    cases.insert (cases.end(), more.begin(), more.end());

    for (const auto& c : cases)
    {
        // The extension is passed through, so cases with no extension and with a different one
        // (opus) test the choice of reader by extension and by content.
        const auto bytesCounted = measured (c.file, c.extension);
        EXPECT_EQ (bytesCounted <= cap, c.fits) << c.name << " (." << c.extension << "): " << bytesCounted;
    }
}

namespace
{
    struct ToolRun
    {
        // These defaults stay when the pipe or the spawn fails, or when the child does not exit
        // normally.
        int status = -1;
        juce::String output;
        long peakMiB = -1;
    };

    // level_tool with the arguments: its exit status, what it printed and its own
    // peak resident memory (as wait4 reports it for that one child).
    ToolRun runLevelTool (const juce::StringArray& args)
    {
        const auto tool = juce::String (CUVANTREL_BINARY_DIR) + "/tools/level_tool";
        std::vector<std::string> strings { tool.toStdString() };
        for (auto& a : args)
            strings.push_back (a.toStdString());
        // argv points into strings, which are not changed afterwards, so the pointers stay valid
        // through posix_spawn.
        std::vector<char*> argv;
        for (auto& str : strings)
            argv.push_back (str.data());
        argv.push_back (nullptr);

        ToolRun run;
        int pipeEnds[2];
        if (pipe (pipeEnds) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // In the child, stdout becomes the pipe's write end and the read end is closed.
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        pid_t pid = -1;
        const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // The parent must close its write end. Otherwise read() never sees end of file and the
        // loop blocks after the child exits.
        close (pipeEnds[1]);

        juce::MemoryOutputStream printed;
        char buffer[4096];
        // Reads until end of file or an error, and not at all when the spawn failed.
        for (ssize_t n; spawned == 0 && (n = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
            printed.write (buffer, (size_t) n);
        close (pipeEnds[0]);

        int status = 0;
        rusage usage {};
        // wait4 reports the resource use of this one child. ru_maxrss is in KiB on Linux, so
        // dividing by 1024 gives MiB. If the child is killed by a signal, status stays -1.
        if (spawned == 0 && wait4 (pid, &status, 0, &usage) == pid && WIFEXITED (status))
        {
            run.status = WEXITSTATUS (status);
            run.peakMiB = usage.ru_maxrss / 1024;
        }
        run.output = printed.toString();
        return run;
    }
}

// The five layouts at full size (compressed frames of 256 MiB; 28 MiB after the junk
// byte, where the decoder finds the audio only within 64 KiB): each file is
// normalised in little memory, without its tags, and the result says so.
TEST (TagSizeCheck, HostileLayoutsAreNormalisedInLittleMemory)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg makes the MP3 audio";

    LevelTest::Fixture fixture;
    const auto encoded = fixture.file ("audio.mp3");
    juce::ChildProcess encoder;
    // Two seconds of a 997 Hz stereo tone with no ID3v2 tag written (-id3v2_version 0), so the
    // only tags are those the layouts add.
    ASSERT_TRUE (encoder.start (juce::StringArray { "/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                                    "sine=frequency=997:duration=2", "-ac", "2", "-c:a", "libmp3lame",
                                                    "-id3v2_version", "0", encoded.getFullPathName() }));
    encoder.waitForProcessToFinish (60000);
    juce::MemoryBlock mp3;
    ASSERT_TRUE (encoded.loadFileAsData (mp3) && mp3.getSize() > 1000);

    // Each layout carries two frames of 256 MiB, or 512 MiB of zeros to inflate. After the junk
    // byte the frames are 28 MiB each.
    for (auto& layout : hostileLayouts (256 * mib, 28 * mib, mp3, sineWav()))
    {
        SCOPED_TRACE (layout.name);
        const auto in = fixture.file (juce::String ("hostile.") + layout.extension);
        const auto out = fixture.file ("copy.flac");
        ASSERT_TRUE (in.replaceWithData (layout.file.getData(), layout.file.getSize()));

        const auto run = runLevelTool ({ "normalise", in.getFullPathName(), out.getFullPathName(),
                                         R"({"AdjustTargetType":"LUFS","AdjustTargetLevel":-23})" });
        EXPECT_EQ (run.status, 0) << run.output;
        EXPECT_GT (run.peakMiB, 0);
        // 300 MiB is below the 512 MiB that inflating one layout's two frames would need.
        EXPECT_LT (run.peakMiB, 300) << "MiB at the peak";
        const auto result = juce::JSON::parse (run.output);
        EXPECT_EQ (result["Output_Tags"].toString(), "left out") << run.output;
        EXPECT_NEAR ((double) result["Output_LUFS"], -23.0, 0.5) << run.output;
        // The copy must carry no tags at all, not merely no title.
        EXPECT_TRUE (AudioTags::read (out).getAllKeys().isEmpty());
        EXPECT_FALSE (AudioTags::fitsUnderCap (in));
    }
}
