#pragma once

#include <vector>
#include <zlib.h>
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

    /** `bytes` zero bytes deflated into a zlib stream. After a full flush the
        compressor starts afresh, so every further MiB of zeros deflates to the
        same bytes: one is compressed and repeated, and a stream of hundreds of
        MiB costs no more to make than two. */
    inline juce::MemoryBlock deflatedZeros (juce::int64 bytes)
    {
        constexpr juce::int64 chunk = 1 << 20;
        std::vector<Bytef> zeros ((size_t) chunk, 0), out ((size_t) chunk + 1024);
        z_stream z {};
        deflateInit (&z, 9);
        auto run = [&] (juce::int64 in, int flush)
        {
            z.next_in = zeros.data();
            z.avail_in = (uInt) in;
            z.next_out = out.data();
            z.avail_out = (uInt) out.size();
            deflate (&z, flush);
            return juce::MemoryBlock (out.data(), out.size() - z.avail_out);
        };

        juce::MemoryOutputStream stream;
        if (bytes < chunk)
        {
            stream << run (bytes, Z_FINISH);
            deflateEnd (&z);
            return stream.getMemoryBlock();
        }

        stream << run (chunk, Z_FULL_FLUSH);
        const auto unit = run (chunk, Z_FULL_FLUSH);
        for (juce::int64 done = 2 * chunk; done <= bytes; done += chunk)
            stream << unit;
        stream << run (bytes % chunk, Z_FINISH);
        deflateEnd (&z);

        // The checksum at the end is of all the zeros: Adler-32's sum a stays 1
        // and its sum b counts the bytes.
        auto block = stream.getMemoryBlock();
        const auto adler = (juce::uint32) (((bytes % 65521) << 16) | 1);
        auto* end = static_cast<juce::uint8*> (block.getData()) + block.getSize() - 4;
        for (int i = 0; i < 4; ++i)
            end[i] = (juce::uint8) (adler >> (24 - 8 * i));
        return block;
    }

    /** A frame size as the 4 synchsafe bytes of a version 2.4 frame read as a plain number. */
    inline juce::uint32 synchsafeBytes (size_t v)
    {
        return (juce::uint32) (((v << 3) & 0x7f000000) | ((v << 2) & 0x7f0000) | ((v << 1) & 0x7f00) | (v & 0x7f));
    }

    /** A frame written as it stands: its 4 size bytes as given (plain in
        version 2.3, synchsafe in 2.4, or whatever a broken writer put there). */
    inline juce::MemoryBlock rawFrame (const char* id, juce::uint32 sizeBytes, int formatFlags, const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        be32 (out, sizeBytes);
        out.writeByte (0);
        out.writeByte ((char) formatFlags);
        out.write (body.getData(), body.getSize());
        return out.getMemoryBlock();
    }

    /** An ID3v2 tag of any version around frames, its size synchsafe. */
    inline juce::MemoryBlock tagOf (int version, int flags, const juce::MemoryBlock& frames)
    {
        juce::MemoryOutputStream tag;
        tag.write ("ID3", 3);
        tag.writeByte ((char) version);
        tag.writeByte (0);
        tag.writeByte ((char) flags);
        synchsafe (tag, (juce::uint32) frames.getSize());
        tag.write (frames.getData(), frames.getSize());
        return tag.getMemoryBlock();
    }

    /** A version 2.3 frame whose data is a zlib stream after the 4 bytes of its inflated length. */
    inline juce::MemoryBlock compressedV23 (const juce::MemoryBlock& zlib, juce::uint32 declared)
    {
        juce::MemoryOutputStream body;
        be32 (body, declared);
        body.write (zlib.getData(), zlib.getSize());
        return rawFrame ("TXXX", (juce::uint32) body.getDataSize(), 0x80, body.getMemoryBlock());
    }

    /** A WAV file's bytes with an "id3 " chunk holding `tag` added at the end,
        where TagLib looks for it. */
    inline juce::MemoryBlock withId3Chunk (const juce::MemoryBlock& wav, const juce::MemoryBlock& tag)
    {
        juce::MemoryOutputStream file;
        file << wav;
        file.write ("id3 ", 4);
        file.writeInt ((int) tag.getSize());
        file << tag;
        if (tag.getSize() % 2 != 0)
            file.writeByte (0);
        auto bytes = file.getMemoryBlock();
        const auto riffSize = (juce::uint32) bytes.getSize() - 8;
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (char) ((riffSize >> (8 * i)) & 0xff);
        return bytes;
    }

    /** Writes `file` as `tag` followed by the bytes of `audio`. */
    inline bool writeTagged (const juce::File& file, const juce::MemoryBlock& tag, const juce::File& audio)
    {
        juce::MemoryBlock bytes (tag), rest;
        if (! audio.loadFileAsData (rest))
            return false;
        bytes.append (rest.getData(), rest.getSize());
        return file.replaceWithData (bytes.getData(), bytes.getSize());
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
            return tagOf (4, 0, frames.getMemoryBlock());
        }
    };

    /** A tag titled "Bomb" with one compressed frame that inflates to `inflated`
        bytes of zeros, its data length indicator saying 100. */
    inline juce::MemoryBlock titledBomb (juce::int64 inflated)
    {
        Id3v24 tag;
        tag.text ("TIT2", "Bomb");
        tag.compressed ("TXXX", deflatedZeros (inflated), 100);
        return tag.bytes();
    }
}
