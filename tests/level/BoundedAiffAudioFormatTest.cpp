#include <cmath>

#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace BoundedAiffTest
{
    static juce::MemoryBlock chunk (const char* type, const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        out.write (type, 4);
        out.writeIntBigEndian ((int) body.getSize());
        out << body;
        if ((body.getSize() & 1) != 0)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock aiff (std::initializer_list<juce::MemoryBlock> chunks)
    {
        juce::MemoryOutputStream body;
        body.write ("AIFF", 4);
        for (auto& c : chunks)
            body << c;
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }

    // Mono, 16 bits, 44.1 kHz.
    static juce::MemoryBlock comm (int frames)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian (1);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian (16);
        const unsigned char rate[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        out.write (rate, sizeof (rate));
        return chunk ("COMM", out.getMemoryBlock());
    }

    static juce::MemoryBlock ssnd (int frames)
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        for (int i = 0; i < frames; ++i)
            out.writeShortBigEndian ((short) std::lround (8000.0 * std::sin (2.0 * M_PI * 997.0 * i / 44100.0)));
        return chunk ("SSND", out.getMemoryBlock());
    }

    // A chunk whose first field is a count, followed by the given bytes.
    static juce::MemoryBlock counted (const char* type, int count, const juce::MemoryBlock& rest = {})
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) count);
        out << rest;
        return chunk (type, out.getMemoryBlock());
    }

    static juce::MemoryBlock markers()
    {
        juce::MemoryOutputStream out;
        for (int id : { 1, 2 })
        {
            out.writeShortBigEndian ((short) id);
            out.writeIntBigEndian (id * 1000);
            out.writeByte (5);
            out.write ("verse", 5);     // with its length byte an even count: no pad
        }
        return counted ("MARK", 2, out.getMemoryBlock());
    }

    static juce::MemoryBlock comments()
    {
        juce::MemoryOutputStream out;
        for (int id : { 1, 2 })
        {
            out.writeIntBigEndian (0);
            out.writeShortBigEndian ((short) id);
            out.writeShortBigEndian (4);
            out.write ("note", 4);
        }
        return counted ("COMT", 2, out.getMemoryBlock());
    }

    // An instrument chunk whose size field claims more than the file holds.
    static juce::MemoryBlock hugeInstrument()
    {
        juce::MemoryOutputStream out;
        out.write ("INST", 4);
        out.writeIntBigEndian ((int) 0xfffffff0u);
        out.write ("\x3c\x00\x00\x7f\x00\x7f\x00\x00", 8);
        return out.getMemoryBlock();
    }

    // Counts the reads that start at or past the end of the bytes.
    class CountingStream : public juce::MemoryInputStream
    {
    public:
        CountingStream (const juce::MemoryBlock& bytes, int& readsPastEnd)
            : juce::MemoryInputStream (bytes, true), pastEnd (readsPastEnd) {}

        int read (void* dest, int bytes) override
        {
            if (getPosition() >= getTotalLength())
                ++pastEnd;
            return juce::MemoryInputStream::read (dest, bytes);
        }

    private:
        int& pastEnd;
    };

    static std::vector<float> samples (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer (1, (int) reader.lengthInSamples);
        reader.read (&buffer, 0, (int) reader.lengthInSamples, 0, true, false);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + reader.lengthInSamples };
    }
}

using namespace BoundedAiffTest;

// Marker, comment and instrument chunks that declare more than they hold (the
// 1,542-byte file of 32 comment chunks declaring 65,535 comments each kept
// JUCE's reader busy for seconds, reading far past the file's end) are not
// read: the file opens at once with its audio, and nothing is read past its
// end. A well-formed file with markers and comments reads and measures as it
// did.
TEST (BoundedAiffAudioFormat, MetadataChunksAreNotRead)
{
    juce::AudioFormatManager formats;
    LevelEngineState::registerFormats (formats);
    auto* format = formats.findFormatForFileExtension (".aiff");
    ASSERT_NE (format, nullptr);

    juce::MemoryOutputStream comts;
    for (int i = 0; i < 32; ++i)
        comts << counted ("COMT", 65535, juce::MemoryBlock (4, true));
    const auto plain = aiff ({ comm (520), ssnd (520) });

    // The first file is 1,542 bytes long, yet its chunks declare over two million comments.
    struct Case { const char* name; juce::MemoryBlock bytes; };
    const std::vector<Case> cases {
        { "32 comment chunks declaring 65,535 comments", aiff ({ comm (520), comts.getMemoryBlock(), ssnd (520) }) },
        { "a marker chunk declaring 65,535 markers", aiff ({ comm (520), counted ("MARK", 65535), ssnd (520) }) },
        { "an instrument chunk declaring 4 GB", aiff ({ comm (520), ssnd (520), hugeInstrument() }) },
        { "well-formed markers and comments", aiff ({ comm (520), markers(), comments(), ssnd (520) }) },
    };

    juce::AiffAudioFormat juceAiff;
    std::unique_ptr<juce::AudioFormatReader> plainReader (juceAiff.createReaderFor (new juce::MemoryInputStream (plain, true), true));
    ASSERT_NE (plainReader, nullptr);
    const auto expected = samples (*plainReader);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int readsPastEnd = 0;
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new CountingStream (c.bytes, readsPastEnd), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (readsPastEnd, 0);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        ASSERT_EQ (reader->lengthInSamples, 520);
        EXPECT_EQ (samples (*reader), expected);
    }

    // Through the engine: the hostile file is measured, and a longer
    // well-formed file with markers and comments measures as without them.
    Fixture fixture;
    const auto hostile = fixture.file ("comments.aiff");
    ASSERT_TRUE (hostile.replaceWithData (cases[0].bytes.getData(), cases[0].bytes.getSize()));
    const auto result = fixture.analyse (hostile);
    ASSERT_TRUE (result.isObject());
    EXPECT_FALSE (result.getDynamicObject()->hasProperty ("error"));

    const auto withMetadata = fixture.file ("markers.aiff"), without = fixture.file ("plain.aiff");
    const auto marked = aiff ({ comm (44100), markers(), comments(), ssnd (44100) });
    const auto unmarked = aiff ({ comm (44100), ssnd (44100) });
    ASSERT_TRUE (withMetadata.replaceWithData (marked.getData(), marked.getSize()));
    ASSERT_TRUE (without.replaceWithData (unmarked.getData(), unmarked.getSize()));
    const auto lufs = (double) fixture.analyse (withMetadata)["LUFS"];
    EXPECT_GT (lufs, -30.0);
    EXPECT_EQ (lufs, (double) fixture.analyse (without)["LUFS"]);
}
