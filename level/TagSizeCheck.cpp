#include "level/TagSizeCheck.h"

namespace
{
    using Bytes = const juce::uint8*;

    juce::uint32 be32 (Bytes p)       { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
    juce::uint32 le32 (Bytes p)       { return ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0]; }
    juce::uint32 be24 (Bytes p)       { return ((juce::uint32) p[0] << 16) | ((juce::uint32) p[1] << 8) | p[2]; }
    juce::uint32 synchsafe (Bytes p)  { return ((juce::uint32) (p[0] & 0x7f) << 21) | ((juce::uint32) (p[1] & 0x7f) << 14)
                                               | ((juce::uint32) (p[2] & 0x7f) << 7) | (p[3] & 0x7f); }

    // What a reader keeps for each structure beyond its bytes (a node, a list entry).
    constexpr juce::int64 perEntry = 64;
    // Containers nested deeper than this are not a real file's.
    constexpr int maxDepth = 32;

    bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int count)
    {
        return position >= 0 && in.setPosition (position) && in.read (dest, count) == count;
    }

    struct Count
    {
        juce::int64 limit, total = 0;
        void add (juce::int64 bytes)        { total = juce::jmin (total + juce::jmax ((juce::int64) 0, bytes), limit + 1); }
        bool over() const                   { return total > limit; }
        juce::int64 left() const            { return juce::jmax ((juce::int64) 0, limit - total); }
    };

    // The length zlib data inflates to, counted no further than just past the limit.
    juce::int64 inflatedBytes (const void* data, size_t size, juce::int64 limit)
    {
        juce::MemoryInputStream raw (data, size, false);
        juce::GZIPDecompressorInputStream inflater (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::HeapBlock<char> buffer (65536);
        juce::int64 total = 0;
        while (total <= limit)
        {
            const int n = inflater.read (buffer.get(), 65536);
            if (n <= 0)
                break;
            total += n;
        }
        return total;
    }

    // Undoes ID3v2 unsynchronisation (0xff 0x00 back to 0xff).
    void resynchronise (juce::MemoryBlock& block)
    {
        auto* p = static_cast<juce::uint8*> (block.getData());
        size_t out = 0;
        for (size_t i = 0; i < block.getSize(); ++i)
        {
            p[out++] = p[i];
            if (p[i] == 0xff && i + 1 < block.getSize() && p[i + 1] == 0x00)
                ++i;
        }
        block.setSize (out);
    }

    bool isFrameId (Bytes p, size_t available)
    {
        if (available < 4)
            return false;
        for (int i = 0; i < 4; ++i)
            if (! ((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
                return false;
        return true;
    }

    // An ID3v2 tag at `start`: its size, plus what each compressed frame inflates
    // to, walked frame by frame as a tag reader walks it. `end` gets the first byte
    // after the tag (`start` when there is none).
    void countId3v2 (juce::InputStream& in, juce::int64 start, Count& count, juce::int64& end)
    {
        end = start;
        juce::uint8 h[10];
        if (! readAt (in, start, h, 10) || std::memcmp (h, "ID3", 3) != 0)
            return;

        const int version = h[3];
        const auto flags = h[5];
        const juce::int64 size = synchsafe (h + 6);
        const juce::int64 whole = 10 + size + (version == 4 && (flags & 0x10) != 0 ? 10 : 0);
        end = start + whole;
        count.add (whole);
        if (count.over() || version < 2 || version > 4)
            return;

        juce::MemoryBlock tag ((size_t) size);
        tag.setSize ((size_t) juce::jmax (0, in.read (tag.getData(), (int) size)));
        if (version <= 3 && (flags & 0x80) != 0)
            resynchronise (tag);

        auto* data = static_cast<Bytes> (tag.getData());
        const size_t length = tag.getSize();
        size_t pos = 0;

        if ((flags & 0x40) != 0 && version >= 3 && length >= 4)
            pos = version == 3 ? 4 + (size_t) be32 (data) : (size_t) synchsafe (data);

        const size_t headerSize = version == 2 ? 6 : 10;
        while (pos + headerSize <= length && data[pos] != 0)
        {
            auto* frame = data + pos;
            const size_t available = length - pos;
            size_t frameSize = version == 2 ? be24 (frame + 3) : version == 3 ? be32 (frame + 4) : synchsafe (frame + 4);

            // Some writers store plain sizes in version 4 tags; readers take the
            // size after which the next frame starts.
            if (version == 4 && frameSize > 127 && ! isFrameId (frame + headerSize + frameSize, available - juce::jmin (available, headerSize + frameSize)))
            {
                const size_t plain = be32 (frame + 4);
                if (headerSize + plain <= available && isFrameId (frame + headerSize + plain, available - headerSize - plain))
                    frameSize = plain;
            }

            if (frameSize == 0 || headerSize + frameSize > available)
                break;

            if (version >= 3)
            {
                const auto format = frame[9];
                const bool compressed = version == 3 ? (format & 0x80) != 0 : (format & 0x08) != 0;
                const bool encrypted = version == 3 ? (format & 0x40) != 0 : (format & 0x04) != 0;
                if (compressed && frameSize >= 4)
                {
                    // The declared length first, then what the data really inflates to.
                    const juce::int64 declared = version == 3 ? be32 (frame + 10) : synchsafe (frame + 10);
                    if (declared > count.left())
                    {
                        count.add (declared);
                        return;
                    }
                    if (! encrypted)
                    {
                        juce::MemoryBlock packed (frame + headerSize + 4, frameSize - 4);
                        if (version == 4 && (format & 0x02) != 0)
                            resynchronise (packed);
                        count.add (inflatedBytes (packed.getData(), packed.getSize(), count.left()));
                    }
                }
            }

            count.add (perEntry);
            if (count.over())
                return;
            pos += headerSize + frameSize;
        }
    }

    void countFlac (juce::InputStream& in, juce::int64 start, Count& count)
    {
        for (auto pos = start + 4; ! count.over();)
        {
            juce::uint8 h[4];
            if (! readAt (in, pos, h, 4))
                return;
            const juce::int64 length = be24 (h + 1);
            count.add (4 + length + perEntry);
            if ((h[0] & 0x80) != 0)
                return;
            pos += 4 + length;
        }
    }

    // The first two packets (the stream header and the comments), which a tag
    // reader assembles from as many pages as they span.
    void countOgg (juce::InputStream& in, juce::int64 start, Count& count)
    {
        int packets = 0;
        for (auto pos = start; ! count.over();)
        {
            juce::uint8 h[27], segments[255];
            if (! readAt (in, pos, h, 27) || std::memcmp (h, "OggS", 4) != 0)
                return;
            const int n = h[26];
            if (in.read (segments, n) != n)
                return;

            juce::int64 body = 0;
            count.add (perEntry);
            for (int i = 0; i < n; ++i)
            {
                body += segments[i];
                count.add (segments[i]);
                if (segments[i] < 255 && ++packets >= 2)
                    return;
            }
            pos += 27 + n + body;
        }
    }

    // RIFF (WAV) and AIFF chunks: the ID3 chunk as a tag, the LIST chunk as read.
    void countChunks (juce::InputStream& in, bool bigEndian, Count& count)
    {
        for (juce::int64 pos = 12; ! count.over();)
        {
            juce::uint8 h[8];
            if (! readAt (in, pos, h, 8))
                return;
            const juce::int64 size = bigEndian ? be32 (h + 4) : le32 (h + 4);
            count.add (perEntry);
            if (std::memcmp (h, "ID3 ", 4) == 0 || std::memcmp (h, "id3 ", 4) == 0)
            {
                juce::int64 end = 0;
                countId3v2 (in, pos + 8, count, end);
            }
            else if (std::memcmp (h, "LIST", 4) == 0)
            {
                count.add (size);
            }
            pos += 8 + size + (size & 1);
        }
    }

    bool isMp4Container (Bytes name)
    {
        for (auto* c : { "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd" })
            if (std::memcmp (name, c, 4) == 0)
                return true;
        return false;
    }

    // Every atom of the tree a tag reader builds, and the items of the tag list whole.
    void countAtoms (juce::InputStream& in, juce::int64 begin, juce::int64 end, int depth, bool items, Count& count)
    {
        if (depth > maxDepth)
        {
            count.add (count.limit + 1);
            return;
        }

        for (auto pos = begin; pos + 8 <= end && ! count.over();)
        {
            juce::uint8 h[16];
            if (! readAt (in, pos, h, 8))
                return;
            juce::int64 length = be32 (h);
            juce::int64 header = 8;
            if (length == 1)
            {
                if (! readAt (in, pos + 8, h + 8, 8))
                    return;
                length = ((juce::int64) be32 (h + 8) << 32) | be32 (h + 12);
                header = 16;
            }
            else if (length == 0)
            {
                length = end - pos;
            }
            if (length < header)
                return;

            count.add (perEntry + (items ? length : 0));
            if (isMp4Container (h + 4))
            {
                const juce::int64 skip = std::memcmp (h + 4, "meta", 4) == 0 ? 4 : std::memcmp (h + 4, "stsd", 4) == 0 ? 8 : 0;
                countAtoms (in, pos + header + skip, juce::jmin (end, pos + length), depth + 1,
                            std::memcmp (h + 4, "ilst", 4) == 0, count);
            }
            pos += length;
        }
    }

    // An APE tag before the end of the file (or before an ID3v1 tag there).
    void countApe (juce::InputStream& in, Count& count)
    {
        const auto length = in.getTotalLength();
        for (auto footer : { length - 32, length - 128 - 32 })
        {
            juce::uint8 f[32];
            if (readAt (in, footer, f, 32) && std::memcmp (f, "APETAGEX", 8) == 0)
            {
                count.add (32 + (juce::int64) le32 (f + 12) + perEntry * le32 (f + 16));
                return;
            }
        }
    }
}

juce::int64 TagSizeCheck::tagBytes (juce::InputStream& in, juce::int64 limit)
{
    Count count { limit };
    juce::int64 start = 0;
    countId3v2 (in, 0, count, start);

    juce::uint8 magic[12];
    if (! count.over() && readAt (in, start, magic, 12))
    {
        if (std::memcmp (magic, "fLaC", 4) == 0)
            countFlac (in, start, count);
        else if (std::memcmp (magic, "OggS", 4) == 0)
            countOgg (in, start, count);
        else if (start == 0 && std::memcmp (magic, "RIFF", 4) == 0)
            countChunks (in, false, count);
        else if (start == 0 && std::memcmp (magic, "FORM", 4) == 0)
            countChunks (in, true, count);
        else if (start == 0 && std::memcmp (magic + 4, "ftyp", 4) == 0)
            countAtoms (in, 0, in.getTotalLength(), 0, false, count);
    }

    if (! count.over())
        countApe (in, count);
    return count.total;
}
