#pragma once

#include <cmath>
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

    inline juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryOutputStream out;
        for (auto& p : parts)
            out.write (p.getData(), p.getSize());
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock zeros (juce::int64 n)     { juce::MemoryBlock b ((size_t) n, true); return b; }

    inline juce::MemoryBlock riffChunk (const char* id, const juce::MemoryBlock& body, bool pad = true)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        out.writeInt ((int) body.getSize());
        out.write (body.getData(), body.getSize());
        if (pad && body.getSize() % 2 != 0)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock text (const char* s)     { return juce::MemoryBlock (s, strlen (s)); }

    /** A WAV file's bytes with an "id3 " chunk holding `tag` added at the end,
        where TagLib looks for it. */
    inline juce::MemoryBlock withId3Chunk (const juce::MemoryBlock& wav, const juce::MemoryBlock& tag)
    {
        auto bytes = join ({ wav, riffChunk ("id3 ", tag) });
        const auto riffSize = (juce::uint32) bytes.getSize() - 8;
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (char) ((riffSize >> (8 * i)) & 0xff);
        return bytes;
    }

    inline juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryOutputStream out;
        for (auto v : values)
            out.writeByte ((char) v);
        return out.getMemoryBlock();
    }

    // MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, 417 bytes each, silent.
    inline juce::MemoryBlock mpegFrames (int count)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < count; ++i)
        {
            out.write (bytes ({ 0xff, 0xfb, 0x90, 0x00 }).getData(), 4);
            out.writeRepeatedByte (0, 413);
        }
        return out.getMemoryBlock();
    }

    // A WAV's "fmt " chunk body and its samples, to wrap in RIFF or RF64 chunks.
    struct WavParts
    {
        juce::MemoryBlock format, samples;
    };

    /** 16-bit stereo at 44.1 kHz: 2 s of a sine at about -20 dBFS. */
    inline WavParts sineWav()
    {
        juce::MemoryOutputStream format, samples;
        for (int v : { 1, 2 })
            format.writeShort ((short) v);
        format.writeInt (44100);
        format.writeInt (44100 * 4);
        format.writeShort (4);
        format.writeShort (16);
        for (int i = 0; i < 2 * 44100; ++i)
            for (int c = 0; c < 2; ++c)
                samples.writeShort ((short) (3000.0 * std::sin (2.0 * M_PI * 997.0 * i / 44100.0)));
        return { format.getMemoryBlock(), samples.getMemoryBlock() };
    }

    inline juce::MemoryBlock riffFile (const char* magic, const juce::MemoryBlock& chunks)
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt (juce::String (magic) == "RF64" ? -1 : (int) chunks.getSize() + 4);
        out.write ("WAVE", 4);
        out.write (chunks.getData(), chunks.getSize());
        return out.getMemoryBlock();
    }

    // Two compressed ID3v2.4 frames that inflate to `inflated` bytes each.
    inline juce::MemoryBlock twoBombs (juce::int64 inflated)
    {
        Id3v24 tag;
        const auto zlib = deflatedZeros (inflated);
        tag.compressed ("TXXX", zlib, 100);
        tag.compressed ("TXXX", zlib, 100);
        return tag.frames.getMemoryBlock();
    }

    struct Layout { const char* name; const char* extension; juce::MemoryBlock file; };

    /* The layouts in which TagLib read compressed frames that the check did not
       count, each with two frames that inflate to `inflated` bytes (`junkInflated`
       where a junk byte comes first: the decoder skips that much to find the audio):
       - an ID3v2.4 tag whose first frame's size bytes are 00 00 00 80, which TagLib
         reads as the plain 128;
       - an ID3v2.3 tag with a 6-byte extended header, after which TagLib starts the
         frames 4 bytes early;
       - a WAV whose odd-sized chunk lacks its pad byte before the ID3 chunk;
       - an RF64 WAV with an ID3 chunk;
       - one junk byte before an ID3v2.4 tag. */
    inline std::vector<Layout> hostileLayouts (juce::int64 inflated, juce::int64 junkInflated, const juce::MemoryBlock& mp3, const WavParts& wav)
    {
        juce::MemoryOutputStream title;
        title.writeByte (3);
        title.writeRepeatedByte ('x', 127);
        const auto highBit = tagOf (4, 0, join ({ rawFrame ("TIT2", 0x80, 0, title.getMemoryBlock()), twoBombs (inflated) }));

        const auto zlib = deflatedZeros (inflated);
        const auto v23 = tagOf (3, 0x40, join ({ bytes ({ 0, 0, 0, 6, 0, 0 }), compressedV23 (zlib, 100), compressedV23 (zlib, 100) }));

        // The chunk's size a multiple of 256: read from one byte early, its name
        // would end in a zero byte, and TagLib does not take the byte for padding.
        auto id3Body = tagOf (4, 0, twoBombs (inflated));
        id3Body.setSize ((id3Body.getSize() + 255) / 256 * 256, true);
        const auto id3Chunk = riffChunk ("id3 ", id3Body);
        const auto noPad = riffFile ("RIFF", join ({ riffChunk ("fmt ", wav.format), riffChunk ("data", wav.samples),
                                                     riffChunk ("junk", text ("abc"), false), id3Chunk }));

        juce::MemoryOutputStream ds64, data;
        ds64.writeInt64 ((juce::int64) (wav.samples.getSize() + id3Chunk.getSize() + 100));
        ds64.writeInt64 ((juce::int64) wav.samples.getSize());
        ds64.writeInt64 ((juce::int64) wav.samples.getSize() / 4);
        ds64.writeInt (0);
        data.write ("data", 4);
        data.writeInt (-1);
        data << wav.samples;
        const auto rf64 = riffFile ("RF64", join ({ riffChunk ("ds64", ds64.getMemoryBlock()), riffChunk ("fmt ", wav.format),
                                                    id3Chunk, data.getMemoryBlock() }));

        const auto junk = join ({ bytes ({ 0 }), tagOf (4, 0, twoBombs (junkInflated)), mp3 });

        return { { "ID3v2.4, the first frame's size 00 00 00 80", "mp3", join ({ highBit, mp3 }) },
                 { "ID3v2.3 with a 6-byte extended header", "mp3", join ({ v23, mp3 }) },
                 { "WAV, an odd chunk without its pad byte before the ID3 chunk", "wav", noPad },
                 { "RF64 WAV with an ID3 chunk", "wav", rf64 },
                 { "a junk byte before an ID3v2.4 tag", "mp3", junk } };
    }
}
