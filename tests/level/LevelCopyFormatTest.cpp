/*
 * Checks that copying an audio file through the fixture's process call picks the output bit depth
 * from the source and output formats, keeps the decoded frame count, keeps an Ogg copy near the
 * source's size, and carries title, artist and album tags into FLAC, Ogg and WAV outputs. The
 * helpers read back an output's format facts through the engine's own format list, write a Vorbis
 * file from a Signal, and set tags through TagLib.
 */
#include <gtest/gtest.h>

#include <fileref.h>
#include <tfile.h>
#include <tpropertymap.h>

#include "level/AudioTags.h"
#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    // The zeroed defaults are what factsOf returns when no reader opens the file, so a failed read
    // shows up as 0 bits and 0 frames.
    struct Facts { int bits = 0; juce::int64 frames = 0; juce::String format; };

    Facts factsOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        // Registering the engine's formats lets this helper read back every format the engine can
        // write.
        LevelEngineState::registerFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        return { (int) reader->bitsPerSample, reader->lengthInSamples, reader->getFormatName() };
    }

    bool writeOgg (const juce::File& file, const Signal& signal, int quality)
    {
        juce::OggVorbisAudioFormat format;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), signal.rate,
                                                         (unsigned int) signal.numChannels(), 16, {}, quality));
        if (writer == nullptr)
            return false;
        // On success the JUCE writer owns the stream and deletes it with itself; while the writer
        // is null, the unique_ptr still owns and frees the stream.
        stream.release();
        std::vector<const float*> data;
        for (auto& ch : signal.channels)
            data.push_back (ch.data());
        // One pointer per channel, and signal.length() frames from each.
        return writer->writeFromFloatArrays (data.data(), signal.numChannels(), (int) signal.length());
    }

    bool tag (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> tags)
    {
        TagLib::FileRef ref (file.getFullPathName().toRawUTF8());
        if (ref.isNull())
            return false;
        TagLib::PropertyMap map;
        for (auto& [key, value] : tags)
            map.insert (key, TagLib::StringList (TagLib::String (value, TagLib::String::UTF8)));
        // The map holds only the given keys, so it replaces whatever properties the file had
        // before.
        ref.file()->setProperties (map);
        return ref.save();
    }
}

// Lossless sources keep format and depth; float and lossy sources become
// 24-bit FLAC (never a 32-bit float WAV from a lossy file); every copy has
// the input's decoded length.
TEST (LevelCopyFormat, BitDepthFollowsTheSourceAndTheOutput)
{
    Fixture fixture;
    auto s = sine (2, 44100.0, 2.0, -20.0);
    s.appendSine (3000.0, 1.0, same (2, -26.0));

    const auto wav16 = fixture.file ("in16.wav");
    const auto flac24 = fixture.file ("in24.flac");
    const auto float32 = fixture.file ("float.wav");
    const auto ogg = fixture.file ("in.ogg");
    ASSERT_TRUE (writeFile (wav16, s, 16));
    ASSERT_TRUE (writeFile (flac24, s, 24));
    ASSERT_TRUE (writeFile (float32, s, 32));
    ASSERT_TRUE (writeOgg (ogg, s, 4));

    struct Case { juce::File input; const char* output; int bits; };
    // A 32-bit float WAV stays 32-bit in WAV but becomes 24-bit in FLAC, and Ogg input becomes
    // 24-bit in any lossless output.
    const Case cases[] {
        { wav16, "a.wav", 16 },
        { flac24, "b.flac", 24 },
        { float32, "c.wav", 32 },
        { float32, "d.flac", 24 },
        { ogg, "e.flac", 24 },
        { ogg, "f.wav", 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto out = fixture.file (c.output);
        // A gain of -1 dB with the limiter off changes only the level, so any change in length or
        // depth comes from the format conversion.
        const auto result = fixture.process (c.input, out, object ({ { "AdjustLevel_NoLimit", -1.0 } }));
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error")) << result["error"].toString().toStdString();
        EXPECT_EQ (factsOf (out).bits, c.bits);
        EXPECT_EQ (factsOf (out).frames, factsOf (c.input).frames);
        EXPECT_EQ ((double) result["Output_Frames"], (double) factsOf (c.input).frames);
    }

    // An Ogg copy of an Ogg file keeps at least its bit rate, not the lowest quality.
    const auto oggCopy = fixture.file ("g.ogg");
    fixture.process (ogg, oggCopy, object ({ { "AdjustLevel_NoLimit", -1.0 } }));
    // 0.8 leaves room for small differences in encoding while still ruling out a copy written at
    // the lowest quality.
    EXPECT_GE ((double) oggCopy.getSize(), 0.8 * (double) ogg.getSize());
}

// Title, artist and album travel to every output that can carry them.
TEST (LevelCopyFormat, TagsAreCopied)
{
    Fixture fixture;
    const auto in = fixture.sineFile ("in.flac", 2, 44100.0, 1.5, -20.0, 16);
    ASSERT_TRUE (in.existsAsFile());
    // The non-ASCII title checks that UTF-8 text survives the copy.
    ASSERT_TRUE (tag (in, { { "TITLE", "Gândul" }, { "ARTIST", "The Band" }, { "ALBUM", "Record" } }));

    for (auto* name : { "out.flac", "out.ogg", "out.wav" })
    {
        SCOPED_TRACE (name);
        const auto out = fixture.file (name);
        fixture.process (in, out, object ({}));
        const auto tags = AudioTags::read (out);
        EXPECT_EQ (tags["TITLE"], juce::String::fromUTF8 ("Gândul"));
        EXPECT_EQ (tags["ARTIST"], "The Band");
        EXPECT_EQ (tags["ALBUM"], "Record");
        EXPECT_GT (factsOf (out).frames, 0);     // the tagged copy still reads as audio
    }
}
