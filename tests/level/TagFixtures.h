#pragma once

#include <juce_core/juce_core.h>

// Tag structures written byte by byte, as a hostile or a broken writer could
// write them.
namespace TagFixtures
{
    inline void be32 (juce::MemoryOutputStream& out, juce::uint32 v)
    {
        for (int shift : { 24, 16, 8, 0 })
            out.writeByte ((char) ((v >> shift) & 0xff));
    }

    inline void synchsafe (juce::MemoryOutputStream& out, juce::uint32 v)
    {
        for (int shift : { 21, 14, 7, 0 })
            out.writeByte ((char) ((v >> shift) & 0x7f));
    }

    /** `bytes` zero bytes deflated into a zlib stream. */
    inline juce::MemoryBlock deflatedZeros (juce::int64 bytes)
    {
        juce::MemoryOutputStream packed;
        {
            juce::GZIPCompressorOutputStream zlib (packed, 9);
            juce::HeapBlock<char> zeros (1 << 20, true);
            for (juce::int64 left = bytes; left > 0; left -= 1 << 20)
                zlib.write (zeros.get(), (size_t) juce::jmin (left, (juce::int64) 1 << 20));
        }
        return packed.getMemoryBlock();
    }

    /** An ID3v2.4 tag built frame by frame. */
    struct Id3v24
    {
        juce::MemoryOutputStream frames;

        void text (const char* id, const juce::String& value)
        {
            juce::MemoryOutputStream body;
            body.writeByte (3);   // UTF-8
            body << value;
            frame (id, 0, body.getMemoryBlock());
        }

        // A frame whose data is a zlib stream, with a data length indicator that
        // says `declared` bytes whatever the stream inflates to.
        void compressed (const char* id, const juce::MemoryBlock& zlib, juce::uint32 declared)
        {
            juce::MemoryOutputStream body;
            synchsafe (body, declared & 0x0fffffff);
            body.write (zlib.getData(), zlib.getSize());
            frame (id, 0x08 | 0x01, body.getMemoryBlock());
        }

        void frame (const char* id, int formatFlags, const juce::MemoryBlock& body)
        {
            frames.write (id, 4);
            synchsafe (frames, (juce::uint32) body.getSize());
            frames.writeByte (0);
            frames.writeByte ((char) formatFlags);
            frames.write (body.getData(), body.getSize());
        }

        juce::MemoryBlock bytes() const
        {
            juce::MemoryOutputStream tag;
            tag.write ("ID3\x04\x00\x00", 6);
            synchsafe (tag, (juce::uint32) frames.getDataSize());
            tag.write (frames.getData(), frames.getDataSize());
            return tag.getMemoryBlock();
        }
    };
}
