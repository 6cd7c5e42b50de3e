#include <cstring>

#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"
#include "tests/level/TagFixtures.h"

using namespace LevelTest;

namespace
{
    // Decoding a damaged file, ffmpeg reports the frames it could not decode
    // (and fails where most were junk): those errors are allowed.
    bool ffmpeg (juce::StringArray args, bool decodeErrorsAllowed = false)
    {
        juce::StringArray command { "/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y" };
        if (decodeErrorsAllowed)
            command.addArray ({ "-max_error_rate", "1" });
        command.addArray (args);
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return false;
        const auto errors = process.readAllProcessOutput();
        return process.waitForProcessToFinish (120000) && process.getExitCode() == 0
               && (decodeErrorsAllowed || errors.isEmpty());
    }

    std::unique_ptr<juce::AudioFormatReader> engineReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        LevelEngineState::registerFormats (formats);
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
        reader.read (&buffer, 0, (int) reader.lengthInSamples, 0, true, true);
        return buffer;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int frames)
    {
        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = start; i < start + frames; ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    struct Mp3Case
    {
        const char* name;
        juce::StringArray args;     // ffmpeg's input and encoder options
        bool lameHeader;            // false: the length may differ by one MPEG frame
    };
}

// MP3 files of every shape read as ffmpeg decodes them: the same frames from
// the same first sample (the encoder's delay left out), the same length where
// a LAME header states delay and padding and within one frame where none does,
// with tags and a 10 MB picture skipped unread. The engine's analysis and
// copies end at the last frame.
TEST (Mp3Reader, ReadsWhatFfmpegDecodes)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg makes the MP3 fixtures";

    Fixture fixture;
    const auto picture = fixture.file ("picture.bmp");
    ASSERT_TRUE (ffmpeg ({ "-f", "lavfi", "-i", "color=c=gray:s=1800x1800", "-frames:v", "1", picture.getFullPathName() }));
    ASSERT_GT (picture.getSize(), 9'000'000);

    const juce::String sine = "sine=frequency=997:sample_rate=44100:duration=";
    const juce::String pink = "anoisesrc=color=pink:amplitude=0.3:seed=7:sample_rate=48000:duration=";
    const std::vector<Mp3Case> cases {
        { "cbr stereo", { "-f", "lavfi", "-i", sine + "2.3", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k" }, true },
        { "vbr mono", { "-f", "lavfi", "-i", pink + "1.7", "-ac", "1", "-c:a", "libmp3lame", "-q:a", "2" }, true },
        { "mpeg-2 vbr", { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.1", "-ac", "2",
                          "-c:a", "libmp3lame", "-q:a", "6" }, true },
        { "short with tags", { "-f", "lavfi", "-i", sine + "0.3", "-c:a", "libmp3lame", "-b:a", "128k",
                               "-metadata", "title=Gândul", "-metadata", "artist=Band" }, true },
        { "cbr without xing", { "-f", "lavfi", "-i", sine + "2", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k",
                                "-write_xing", "0" }, false },
        { "vbr without xing, 10 MB picture", { "-f", "lavfi", "-i", pink + "1.5", "-i", picture.getFullPathName(),
                                               "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-q:a", "4",
                                               "-c:v", "copy", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                                               "-write_xing", "0" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mp3 = fixture.file ("in.mp3");
        const auto decoded = fixture.file ("ffmpeg.wav");
        auto args = c.args;
        args.add (mp3.getFullPathName());
        ASSERT_TRUE (ffmpeg (args));
        ASSERT_TRUE (ffmpeg ({ "-i", mp3.getFullPathName(), "-map", "0:a", "-c:a", "pcm_f32le", decoded.getFullPathName() }));

        auto reader = engineReader (mp3);
        auto reference = engineReader (decoded);
        ASSERT_TRUE (reader != nullptr && reference != nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        ASSERT_EQ (reader->numChannels, reference->numChannels);
        EXPECT_EQ (reader->sampleRate, reference->sampleRate);

        if (c.lameHeader)
            EXPECT_EQ (reader->lengthInSamples, reference->lengthInSamples);
        else
            EXPECT_LE (std::abs (reader->lengthInSamples - reference->lengthInSamples), 1152);

        const auto ours = readAll (*reader);
        const auto theirs = readAll (*reference);
        const int common = (int) juce::jmin (reader->lengthInSamples, reference->lengthInSamples);
        EXPECT_LT (largestDifference (ours, theirs, 0, common), 1.0e-3f);

        // A read that starts elsewhere (a seek) finds the same frames.
        const int start = common / 3, frames = juce::jmin (3000, common - start);
        juce::AudioBuffer<float> part ((int) reader->numChannels, common);
        auto fresh = engineReader (mp3);
        ASSERT_TRUE (fresh->read (&part, start, frames, start, true, true));
        EXPECT_EQ (largestDifference (part, ours, start, frames), 0.0f);

        // Past the last frame there is silence, reported as a short read.
        juce::AudioBuffer<float> past ((int) reader->numChannels, 100);
        for (int ch = 0; ch < past.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (past.getWritePointer (ch), 1.0f, 100);
        reader->read (&past, 0, 100, reader->lengthInSamples - 50, true, true);
        EXPECT_EQ (past.getMagnitude (50, 50), 0.0f);

        // Ungated loudness counts every block it meters: padding would lower it.
        const auto measured = fixture.analyse (mp3);
        const auto expected = fixture.analyse (decoded);
        EXPECT_NEAR ((double) measured["LUFS_UNGATED"], (double) expected["LUFS_UNGATED"], 0.02);

        const auto copy = fixture.file ("copy.flac");
        const auto result = fixture.process (mp3, copy, object ({ { "AdjustLevel_NoLimit", -1.0 } }));
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error")) << result["error"].toString();
        EXPECT_EQ ((juce::int64) (double) result["Output_Frames"], reader->lengthInSamples);
        auto copied = engineReader (copy);
        ASSERT_NE (copied, nullptr);
        EXPECT_EQ (copied->lengthInSamples, reader->lengthInSamples);

        for (auto& f : { mp3, decoded, copy })
            f.deleteFile();
    }
}

namespace
{
    juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random.nextInt (256);
        return bytes;
    }

    // The frame count of the file's Xing/Info header, rewritten.
    bool setXingFrameCount (juce::MemoryBlock& mp3, juce::uint32 count)
    {
        auto* bytes = static_cast<juce::uint8*> (mp3.getData());
        for (size_t i = 0; i + 12 <= juce::jmin ((size_t) 4096, mp3.getSize()); ++i)
            if ((std::memcmp (bytes + i, "Info", 4) == 0 || std::memcmp (bytes + i, "Xing", 4) == 0) && (bytes[i + 7] & 1) != 0)
            {
                for (int b = 0; b < 4; ++b)
                    bytes[i + 8 + (size_t) b] = (juce::uint8) (count >> (24 - 8 * b));
                return true;
            }
        return false;
    }

    juce::MemoryBlock apeTagWithPicture (const juce::MemoryBlock& picture)
    {
        juce::MemoryOutputStream items;
        auto item = [&items] (const char* key, const void* value, size_t size, juce::uint32 flags)
        {
            items.writeInt ((int) size);
            items.writeInt ((int) flags);
            items.write (key, std::strlen (key) + 1);
            items.write (value, size);
        };
        item ("Title", "Song", 4, 0);
        juce::MemoryBlock cover ("cover.jpg", 10);
        cover.append (picture.getData(), picture.getSize());
        item ("Cover Art (Front)", cover.getData(), cover.getSize(), 2);

        juce::MemoryOutputStream tag;
        for (const bool header : { true, false })
        {
            if (! header)
                tag << items.getMemoryBlock();
            tag.write ("APETAGEX", 8);
            tag.writeInt (2000);
            tag.writeInt ((int) items.getDataSize() + 32);
            tag.writeInt (2);
            tag.writeInt ((int) (0x80000000u | (header ? 0x20000000u : 0u)));
            tag.writeInt64 (0);
        }
        return tag.getMemoryBlock();
    }

    juce::MemoryBlock id3v1Tag()
    {
        juce::MemoryBlock tag (128, true);
        tag.copyFrom ("TAGTitle", 0, 8);
        return tag;
    }
}

// Bytes after an MP3's last frame are not audio: random junk, a frame cut
// short, a stream of another rate or layer stitched on, or tags at the end.
// The length is ffmpeg's within one frame (ffmpeg decodes a cut frame and a
// stray junk frame now and then), the loudness is that of ffmpeg's decoding
// within 0.5 LU; a stitched stream of another shape, which ffmpeg converts and
// keeps, is left out, so those files read as the stream alone. A header
// frame count of 0 or 2^32 - 1 is ignored: the LAME header's delay and
// padding are still left out, giving the clean file's exact length.
TEST (Mp3Reader, DamagedStreamsEndWithTheirLastFrame)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg makes the MP3 fixtures";

    Fixture fixture;
    auto encode = [&] (const juce::String& name, juce::StringArray args)
    {
        const auto f = fixture.file (name);
        args.insert (0, "-i");
        args.insert (0, "lavfi");
        args.insert (0, "-f");
        args.add (f.getFullPathName());
        juce::MemoryBlock bytes;
        EXPECT_TRUE (ffmpeg (args) && f.loadFileAsData (bytes)) << name;
        return bytes;
    };

    const auto twoSeconds = encode ("two.mp3", { "sine=frequency=997:sample_rate=44100:duration=2", "-c:a", "libmp3lame", "-b:a", "192k" });
    const auto oneSecond = encode ("one.mp3", { "sine=frequency=997:sample_rate=44100:duration=1", "-c:a", "libmp3lame", "-b:a", "192k" });
    const auto withoutXing = encode ("noxing.mp3", { "sine=frequency=997:sample_rate=44100:duration=2", "-c:a", "libmp3lame",
                                                     "-b:a", "128k", "-write_xing", "0" });
    const auto other48k = encode ("48k.mp3", { "anoisesrc=color=pink:amplitude=0.5:seed=3:sample_rate=48000:duration=2",
                                               "-c:a", "libmp3lame", "-b:a", "128k" });
    const auto layer2 = encode ("layer2.mp2", { "anoisesrc=color=pink:amplitude=0.5:seed=4:sample_rate=44100:duration=2",
                                                "-c:a", "mp2", "-b:a", "128k" });
    ASSERT_FALSE (twoSeconds.isEmpty() || oneSecond.isEmpty() || withoutXing.isEmpty() || other48k.isEmpty() || layer2.isEmpty());

    auto withCount = [] (juce::MemoryBlock mp3, juce::uint32 count)
    {
        EXPECT_TRUE (setXingFrameCount (mp3, count));
        return mp3;
    };
    auto cut = [] (const juce::MemoryBlock& mp3, size_t bytes)
    {
        return juce::MemoryBlock (mp3.getData(), mp3.getSize() - bytes);
    };
    using TagFixtures::join;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::MemoryBlock clean;    // the stream as it should read
        bool ffmpegReadsIt;         // false: ffmpeg keeps the damage as audio
        bool exactLength;           // true: the clean file's length to the sample
    };
    const std::vector<Case> cases {
        { "200 KB of junk", join ({ twoSeconds, randomBytes (200'000, 1) }), twoSeconds, true, true },
        { "1 MB of junk after 1 s", join ({ oneSecond, randomBytes (1'000'000, 2) }), oneSecond, true, true },
        { "junk after a stream without Xing header", join ({ withoutXing, randomBytes (200'000, 3) }), withoutXing, true, true },
        { "last frame cut short", cut (twoSeconds, 300), twoSeconds, true, false },
        { "a 48 kHz stream stitched on", join ({ twoSeconds, other48k }), twoSeconds, false, true },
        { "a layer 2 stream stitched on", join ({ withoutXing, layer2 }), withoutXing, false, true },
        { "Xing frame count 0", withCount (oneSecond, 0), oneSecond, true, true },
        { "Xing frame count 2^32 - 1 and junk", join ({ withCount (twoSeconds, 0xffffffff), randomBytes (100'000, 4) }),
          twoSeconds, true, true },
        { "APEv2 tag with a picture, ID3v1 tag", join ({ twoSeconds, apeTagWithPicture (randomBytes (100'000, 5)), id3v1Tag() }),
          twoSeconds, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mp3 = fixture.file ("damaged.mp3"), clean = fixture.file ("clean.mp3");
        const auto decoded = fixture.file ("ffmpeg.wav"), decodedClean = fixture.file ("ffmpeg-clean.wav");
        ASSERT_TRUE (mp3.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        ASSERT_TRUE (clean.replaceWithData (c.clean.getData(), c.clean.getSize()));
        ASSERT_TRUE (ffmpeg ({ "-i", mp3.getFullPathName(), "-c:a", "pcm_f32le", decoded.getFullPathName() }, true));
        ASSERT_TRUE (ffmpeg ({ "-i", clean.getFullPathName(), "-c:a", "pcm_f32le", decodedClean.getFullPathName() }));

        auto reader = engineReader (mp3);
        auto cleanReader = engineReader (clean);
        const auto reference = engineReader (c.ffmpegReadsIt ? decoded : decodedClean);
        ASSERT_TRUE (reader != nullptr && cleanReader != nullptr && reference != nullptr);
        EXPECT_LE (std::abs (reader->lengthInSamples - reference->lengthInSamples), 1152);
        if (c.exactLength)
        {
            EXPECT_EQ (reader->lengthInSamples, cleanReader->lengthInSamples);
        }

        const auto measured = (double) fixture.analyse (mp3)["LUFS"];
        const auto expected = (double) fixture.analyse (c.ffmpegReadsIt ? decoded : decodedClean)["LUFS"];
        EXPECT_NEAR (measured, expected, 0.5);

        for (auto& f : { mp3, clean, decoded, decodedClean })
            f.deleteFile();
    }
}

// A file named .mp3 that holds no MPEG frames (text, a tag alone, nothing)
// is refused with the format error, not read as silence.
TEST (Mp3Reader, FilesWithoutFramesAreNotAudio)
{
    Fixture fixture;
    const char tagOnly[] = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const auto text = fixture.file ("text.mp3");
    const auto tag = fixture.file ("tag.mp3");
    const auto empty = fixture.file ("empty.mp3");
    ASSERT_TRUE (text.replaceWithText (juce::String::repeatedString ("not audio at all\n", 4000)));
    ASSERT_TRUE (tag.replaceWithData (tagOnly, sizeof (tagOnly)));
    ASSERT_TRUE (empty.create());

    for (auto& f : { text, tag, empty })
    {
        SCOPED_TRACE (f.getFileName());
        EXPECT_EQ (engineReader (f), nullptr);
        EXPECT_EQ (fixture.analyse (f)["error"].toString(), "cannot read this format");
    }
}
