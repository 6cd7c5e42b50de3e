#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    bool ffmpeg (juce::StringArray args)
    {
        juce::StringArray command { "/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y" };
        command.addArray (args);
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return false;
        const auto errors = process.readAllProcessOutput();
        return process.waitForProcessToFinish (120000) && process.getExitCode() == 0 && errors.isEmpty();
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
