#include "level/TagSizeCheck.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <zlib.h>

#include <aifffile.h>
#include <asffile.h>
#include <flacfile.h>
#include <id3v2extendedheader.h>
#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <mpegheader.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <trueaudiofile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

namespace
{
    using Bytes = const juce::uint8*;

    juce::uint32 be32 (Bytes p)       { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
    juce::uint32 le32 (Bytes p)       { return ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0]; }
    juce::uint32 be24 (Bytes p)       { return ((juce::uint32) p[0] << 16) | ((juce::uint32) p[1] << 8) | p[2]; }
    juce::uint32 synchsafe (Bytes p)  { return ((juce::uint32) (p[0] & 0x7f) << 21) | ((juce::uint32) (p[1] & 0x7f) << 14)
                                               | ((juce::uint32) (p[2] & 0x7f) << 7) | (p[3] & 0x7f); }
    juce::uint64 le64 (Bytes p)       { return ((juce::uint64) le32 (p + 4) << 32) | le32 (p); }

    // What a reader keeps for each structure beyond its bytes (a node, a list entry).
    constexpr juce::int64 perEntry = 64;
    // Containers nested deeper than this are not a real file's.
    constexpr int maxDepth = 32;
    // How far a search for a structure is followed. TagLib searches the whole
    // file for some; a file that would need a longer search keeps no tags.
    constexpr juce::int64 searchLimit = 1 << 20;

    bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int count)
    {
        return position >= 0 && in.setPosition (position) && in.read (dest, count) == count;
    }

    struct Count
    {
        juce::int64 limit, total = 0;
        void add (juce::int64 bytes)        { total = juce::jmin (total + juce::jmax ((juce::int64) 0, bytes), limit + 1); }
        // A structure that readers could read in different ways: its tags are left out.
        void unclear()                      { total = limit + 1; }
        bool over() const                   { return total > limit; }
        juce::int64 left() const            { return juce::jmax ((juce::int64) 0, limit - total); }
    };

    // The stream as TagLib's own checks read it, for its frame-header and
    // file-type tests; it writes nothing.
    class ReaderStream final : public TagLib::IOStream
    {
    public:
        explicit ReaderStream (juce::InputStream& s) : in (s) {}

        TagLib::FileName name() const override      { return ""; }
        bool readOnly() const override              { return true; }
        bool isOpen() const override                { return true; }
        long tell() const override                  { return (long) in.getPosition(); }
        long length() override                      { return (long) in.getTotalLength(); }

        TagLib::ByteVector readBlock (unsigned long wanted) override
        {
            const auto available = juce::jmax ((juce::int64) 0, in.getTotalLength() - in.getPosition());
            TagLib::ByteVector block ((unsigned int) juce::jmin ((juce::int64) wanted, available, (juce::int64) searchLimit));
            block.resize ((unsigned int) juce::jmax (0, in.read (block.data(), (int) block.size())));
            return block;
        }

        void seek (long offset, Position from) override
        {
            const juce::int64 base = from == Beginning ? 0 : from == Current ? in.getPosition() : in.getTotalLength();
            in.setPosition (juce::jmax ((juce::int64) 0, base + offset));
        }

        void writeBlock (const TagLib::ByteVector&) override {}
        void insert (const TagLib::ByteVector&, unsigned long, unsigned long) override {}
        void removeBlock (unsigned long, unsigned long) override {}
        void truncate (long) override {}

    private:
        juce::InputStream& in;
    };

    // A TagLib file over the stream, for the frame headers of its MPEG reader.
    class ReaderFile final : public TagLib::File
    {
    public:
        explicit ReaderFile (TagLib::IOStream* stream) : TagLib::File (stream) {}

        TagLib::Tag* tag() const override                           { return nullptr; }
        TagLib::AudioProperties* audioProperties() const override   { return nullptr; }
        bool save() override                                        { return false; }
    };

    // What zlib data inflates to, counted no further than just past a limit.
    // One z_stream serves every frame of a tag.
    class Inflater
    {
    public:
        Inflater()   { ready = inflateInit (&z) == Z_OK; }
        ~Inflater()  { if (ready) inflateEnd (&z); }

        // The zlib data starts `skip` bytes into `data`; with `unsynchronised`,
        // 0xff 0x00 reads as 0xff first (and the skipped bytes are counted so).
        juce::int64 inflatedBytes (Bytes data, size_t size, size_t skip, bool unsynchronised, juce::int64 limit)
        {
            if (! ready || inflateReset (&z) != Z_OK)
                return 0;

            raw = data;
            rawSize = size;
            rawPos = 0;
            previousWasFF = false;
            unsync = unsynchronised;
            toSkip = skip;
            z.avail_in = 0;

            juce::int64 total = 0;
            while (total <= limit && (z.avail_in > 0 || refill()))
            {
                z.next_out = out.data();
                z.avail_out = (uInt) out.size();
                const int result = inflate (&z, Z_NO_FLUSH);
                total += (juce::int64) (out.size() - z.avail_out);
                if (result != Z_OK)
                    break;
            }
            return total;
        }

    private:
        // The next piece of input; false when the data is used up.
        bool refill()
        {
            if (! unsync)
            {
                const size_t from = juce::jmin (rawSize, toSkip);
                toSkip = 0;
                if (from >= rawSize || rawPos > 0)
                    return false;
                rawPos = rawSize;
                z.next_in = const_cast<Bytef*> (raw + from);
                z.avail_in = (uInt) (rawSize - from);
                return true;
            }

            size_t n = 0;
            while (n < decoded.size() && rawPos < rawSize)
            {
                const auto b = raw[rawPos++];
                const bool dropped = previousWasFF && b == 0;
                previousWasFF = ! dropped && b == 0xff;
                if (dropped)
                    continue;
                if (toSkip > 0)
                    --toSkip;
                else
                    decoded[n++] = b;
            }
            z.next_in = decoded.data();
            z.avail_in = (uInt) n;
            return n > 0;
        }

        z_stream z {};
        bool ready = false;
        std::vector<Bytef> out = std::vector<Bytef> (65536), decoded = std::vector<Bytef> (65536);
        Bytes raw = nullptr;
        size_t rawSize = 0, rawPos = 0, toSkip = 0;
        bool unsync = false, previousWasFF = false;
    };

    // TagLib's reader of frame headers, which it keeps for its frame classes.
    struct FrameHeaderAccess : TagLib::ID3v2::Frame
    {
        using TagLib::ID3v2::Frame::Header;
    };
    using FrameHeader = FrameHeaderAccess::Header;

    bool isFrameIdChar (char c)  { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

    // The frame id TagLib accepts at `at`: three characters in ID3v2.2 frames and
    // in ID3v2.3 frames whose fourth byte is zero (iTunes writes 2.2 frames so),
    // four otherwise.
    bool hasFrameId (const TagLib::ByteVector& data, size_t at, unsigned int version)
    {
        if (at + 4 > data.size())
            return false;
        const size_t length = version < 3 || (version == 3 && data.at ((unsigned int) at + 3) == 0) ? 3 : 4;
        for (size_t i = 0; i < length; ++i)
            if (! isFrameIdChar (data.at ((unsigned int) (at + i))))
                return false;
        return true;
    }

    // A frame a reader creates: an entry, one more for each frame a chapter or a
    // table of contents could hold, and a compressed frame's declared length when
    // that alone passes the limit. A compressed chapter holds frames that only
    // inflating it shows.
    void countFrame (const TagLib::ByteVector& frameData, const FrameHeader& frame,
                     size_t size, unsigned int version, Count& count)
    {
        count.add (perEntry);
        const bool holdsFrames = frame.frameID() == "CHAP" || frame.frameID() == "CTOC";
        if (holdsFrames)
            count.add (perEntry * (juce::int64) (size / 10));

        if (frame.compression() && frameData.size() >= 14)
        {
            if (holdsFrames)
                return count.unclear();
            auto* p = reinterpret_cast<Bytes> (frameData.data()) + 10;
            const juce::int64 declared = version == 3 ? be32 (p) : synchsafe (p);
            if (declared > count.left())
                count.add (declared);
        }
    }

    // The frames as ID3v2::Tag::parse meets them, with TagLib's own readings of
    // the extended header and of each frame's size.
    void walkAsTagLib (const TagLib::ByteVector& data, const TagLib::ID3v2::Header& header, Count& count)
    {
        const unsigned int version = header.majorVersion();
        const unsigned int frameHeader = version < 3 ? 6 : 10;
        unsigned int pos = 0, length = data.size();

        if (header.extendedHeader())
        {
            TagLib::ID3v2::ExtendedHeader extended;
            extended.setData (data);
            if (extended.size() <= data.size())
                pos = extended.size();
        }
        if (header.footerPresent() && length >= 10)
            length -= 10;

        while (pos + frameHeader < length && data.at (pos) != 0 && ! count.over())
        {
            const auto rest = data.mid (pos);
            const FrameHeader frame (rest, version);
            const unsigned int size = frame.frameSize();
            if (size <= (frame.dataLengthIndicator() ? 4u : 0u) || size > rest.size() || ! hasFrameId (data, pos, version))
                return;

            // An unsynchronised ID3v2.4 frame is handed on decoded and cut to its
            // size, where its size may read differently.
            if (version >= 4 && (header.unsynchronisation() || frame.unsynchronisation()))
            {
                const auto cut = rest.mid (0, frameHeader) + TagLib::ID3v2::SynchData::decode (rest.mid (frameHeader, size));
                if (FrameHeader (cut, version).frameSize() != size)
                    return count.unclear();
            }

            countFrame (rest, frame, size, version, count);
            pos += size + frameHeader;
        }
    }

    // The frames as the format lays them out, as ffmpeg walks them: sizes
    // synchsafe in version 2.4, and a version 2.3 extended header followed by
    // the 4 bytes of its own size.
    void walkAsLaidOut (const TagLib::ByteVector& data, const TagLib::ID3v2::Header& header, Count& count)
    {
        const unsigned int version = juce::jlimit (2u, 4u, header.majorVersion());
        const size_t frameHeader = version == 2 ? 6 : 10, length = data.size();
        auto* bytes = reinterpret_cast<Bytes> (data.data());
        size_t pos = 0;

        if (header.extendedHeader() && version >= 3 && length >= 4)
            pos = version == 3 ? 4 + (size_t) be32 (bytes) : (size_t) synchsafe (bytes);

        while (pos + frameHeader <= length && bytes[pos] != 0 && ! count.over())
        {
            auto* frame = bytes + pos;
            const size_t size = version == 2 ? be24 (frame + 3) : version == 3 ? be32 (frame + 4) : synchsafe (frame + 4);
            if (size == 0 || size > length - pos - frameHeader || ! hasFrameId (data, pos, version))
                return;
            const auto rest = data.mid ((unsigned int) pos);
            countFrame (rest, FrameHeader (rest, header.majorVersion()), size, version, count);
            pos += frameHeader + size;
        }
    }

    // Every place in the tag where a compressed frame could start, whichever
    // walk reaches it (TagLib's, ffmpeg's, or the frames inside a chapter), and
    // what its data inflates to, read as TagLib reads it: from the frame's data
    // to the end of the tag, decoded where an ID3v2.4 frame is unsynchronised.
    // ffmpeg also takes a version 2.3 frame with the 2.4 flags for compression
    // and a data length as compressed.
    void countCompressedFrames (const TagLib::ByteVector& data, const TagLib::ID3v2::Header& header, Count& count)
    {
        const unsigned int version = header.majorVersion();
        if (version < 3)
            return;

        auto* bytes = reinterpret_cast<Bytes> (data.data());
        const size_t length = data.size();
        Inflater inflater;

        for (size_t pos = 0; pos + 14 < length && ! count.over(); ++pos)
        {
            const auto flags = bytes[pos + 9];
            const bool compressed = version == 3 ? (flags & 0xc0) == 0x80 || (flags & 0x0d) == 0x09
                                                 : (flags & 0x0c) == 0x08;
            if (! compressed || ! hasFrameId (data, pos, version))
                continue;
            if (std::memcmp (bytes + pos, "CHAP", 4) == 0 || std::memcmp (bytes + pos, "CTOC", 4) == 0)
                return count.unclear();

            const bool unsynchronised = version >= 4 && (header.unsynchronisation() || (flags & 0x02) != 0);
            count.add (perEntry);
            count.add (inflater.inflatedBytes (bytes + pos + 10, length - pos - 10, 4, unsynchronised, count.left()));
        }
    }

    // An ID3v2 tag at `start`: its size and its frames as the readers take them.
    // `end` gets the first byte after the tag (`start` when there is none).
    void countId3v2 (juce::InputStream& in, juce::int64 start, Count& count, juce::int64& end)
    {
        end = start;
        juce::uint8 h[10];
        if (! readAt (in, start, h, 10) || std::memcmp (h, "ID3", 3) != 0)
            return;

        // A size byte with its high bit set: TagLib takes the tag as empty and
        // ffmpeg as no tag, so what follows starts in different places.
        if (((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
            return count.unclear();

        const TagLib::ID3v2::Header header (TagLib::ByteVector (reinterpret_cast<const char*> (h), 10));
        end = start + header.completeTagSize();
        count.add (header.completeTagSize());
        if (count.over() || header.tagSize() == 0)
            return;

        TagLib::ByteVector data (header.tagSize(), 0);
        data.resize ((unsigned int) juce::jmax (0, in.read (data.data(), (int) data.size())));
        if (header.majorVersion() <= 3 && header.unsynchronisation())
            data = TagLib::ID3v2::SynchData::decode (data);

        walkAsTagLib (data, header, count);
        walkAsLaidOut (data, header, count);
        countCompressedFrames (data, header, count);
    }

    // Where TagLib's MPEG reader takes its ID3v2 tag from: the start of the
    // file, or else the first "ID3" before the first valid frame header. -1 when
    // there is none; `unclear` when the search would go on past searchLimit.
    juce::int64 findMpegTag (juce::InputStream& in, TagLib::File& file, bool& unclear)
    {
        const auto length = in.getTotalLength();
        const auto searched = juce::jmin (length, searchLimit);
        juce::HeapBlock<juce::uint8> bytes ((size_t) searched + 2, true);
        if (searched <= 0 || ! readAt (in, 0, bytes.get(), (int) searched))
            return -1;

        for (juce::int64 i = 0; i < searched; ++i)
        {
            auto* b = bytes.get() + i;
            if (b[0] == 'I' && b[1] == 'D' && b[2] == '3' && i + 3 <= searched)
                return i;
            if (b[0] == 0xff && b[1] != 0xff && (b[1] & 0xe0) == 0xe0 && TagLib::MPEG::Header (&file, (long) i, true).isValid())
                return -1;
        }
        unclear = length > searchLimit;
        return -1;
    }

    // The first place at or after `from` that holds `pattern` (4 bytes), as
    // TagLib's File::find finds it; -1 when there is none. The search ends at
    // `reach`: `unclear` when the file goes on beyond it.
    juce::int64 findPattern (juce::InputStream& in, const char* pattern, juce::int64 from, juce::int64 reach, bool& unclear)
    {
        constexpr int block = 65536;
        const auto length = in.getTotalLength();
        const auto end = juce::jmin (length, reach);
        juce::HeapBlock<char> buffer (block + 3);

        for (auto pos = from; pos < end; pos += block)
        {
            const int n = (int) juce::jmin ((juce::int64) block + 3, length - pos);
            if (! readAt (in, pos, buffer.get(), n))
                break;
            for (int i = 0; i + 4 <= n && pos + i < end; ++i)
                if (std::memcmp (buffer.get() + i, pattern, 4) == 0)
                    return pos + i;
        }
        unclear = length > end;
        return -1;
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

    // The header packets a tag reader assembles, from as many pages as they span:
    // the first two, and in Ogg FLAC every metadata block up to the last one.
    void countOgg (juce::InputStream& in, juce::int64 start, Count& count)
    {
        int packets = 0;
        bool flac = false, lastBlock = false, packetOpen = false;

        for (auto pos = start; ! count.over();)
        {
            juce::uint8 h[27], segments[255];
            if (! readAt (in, pos, h, 27) || std::memcmp (h, "OggS", 4) != 0)
                return;
            const int n = h[26];
            if (in.read (segments, n) != n)
                return;

            const auto body = pos + 27 + n;
            juce::int64 bodyLength = 0, offset = 0;
            for (int i = 0; i < n; ++i)
                bodyLength += segments[i];

            count.add (perEntry);
            for (int i = 0; i < n; ++i)
            {
                if (! packetOpen)
                {
                    // The packet's first bytes, as far as this page holds them.
                    packetOpen = true;
                    juce::uint8 first[14] = {};
                    const int held = (int) juce::jmin ((juce::int64) 14, bodyLength - offset);
                    readAt (in, body + offset, first, held);
                    if (packets == 0)
                        flac = std::memcmp (first, "\x7f" "FLAC", 5) == 0 || std::memcmp (first, "fLaC", 4) == 0;
                    lastBlock = flac && (packets == 0 ? first[0] == 0x7f && held > 13 && (first[13] & 0x80) != 0
                                                      : held > 0 && (first[0] & 0x80) != 0);
                }

                count.add (segments[i]);
                offset += segments[i];
                if (segments[i] < 255)
                {
                    packetOpen = false;
                    if (++packets >= 2 && (! flac || lastBlock))
                        return;
                }
            }
            pos = body + bodyLength;
        }
    }

    bool isChunkName (Bytes name)
    {
        for (int i = 0; i < 4; ++i)
            if (name[i] < 32 || name[i] > 127)
                return false;
        return true;
    }

    // One walk over RIFF or AIFF chunks from the form at `from`: the ID3 chunks
    // as tags, the LIST chunks as read. After a chunk that ends at an odd place
    // TagLib skips the pad byte when it is zero or a chunk name follows it, and
    // ffmpeg always (`alwaysPad`); `differs` is set where the two part.
    void walkChunks (juce::InputStream& in, juce::int64 from, bool bigEndian, bool alwaysPad, Count& count, bool& differs)
    {
        const auto length = in.getTotalLength();
        juce::int64 dataSize64 = -1;

        for (juce::int64 pos = from + 12; ! count.over();)
        {
            juce::uint8 h[8];
            if (! readAt (in, pos, h, 8))
                return;
            juce::int64 size = bigEndian ? be32 (h + 4) : le32 (h + 4);
            count.add (perEntry);

            // RF64 keeps the data chunk's real size in its ds64 chunk.
            juce::uint8 d[8];
            if (std::memcmp (h, "ds64", 4) == 0 && size >= 16 && readAt (in, pos + 16, d, 8))
                dataSize64 = (juce::int64) juce::jmin (le64 (d), (juce::uint64) std::numeric_limits<juce::int64>::max() / 2);
            if (std::memcmp (h, "data", 4) == 0 && size == 0xffffffff && dataSize64 >= 0)
                size = dataSize64;

            if (std::memcmp (h, "ID3 ", 4) == 0 || std::memcmp (h, "id3 ", 4) == 0)
            {
                juce::int64 end = 0;
                countId3v2 (in, pos + 8, count, end);
            }
            else if (std::memcmp (h, "LIST", 4) == 0)
            {
                count.add (juce::jmin (size, length - pos - 8));
            }

            pos += 8 + size;
            juce::uint8 next[5];
            if (((pos - from) & 1) != 0 && readAt (in, pos, next, 5))
            {
                const bool tagLibSkips = next[0] == 0 || isChunkName (next + 1);
                differs = differs || ! tagLibSkips;
                if (alwaysPad || tagLibSkips)
                    ++pos;
            }
        }
    }

    // RIFF (WAV, RF64) and AIFF chunks, walked as TagLib walks them and, where a
    // pad byte is read differently, as ffmpeg walks them too.
    void countChunks (juce::InputStream& in, juce::int64 from, bool bigEndian, Count& count)
    {
        bool differs = false;
        walkChunks (in, from, bigEndian, false, count, differs);
        if (differs)
            walkChunks (in, from, bigEndian, true, count, differs);
    }

    bool isMp4Container (Bytes name)
    {
        for (auto* c : { "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd" })
            if (std::memcmp (name, c, 4) == 0)
                return true;
        return false;
    }

    // Every atom of the tree a tag reader builds, and the items of the tag list
    // whole. A child's atoms run to its own end even past its parent's, as
    // TagLib reads them.
    void countAtoms (juce::InputStream& in, juce::int64 begin, juce::int64 end, int depth, bool items, Count& count)
    {
        if (depth > maxDepth)
            return count.unclear();

        const auto fileEnd = in.getTotalLength();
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
                length = fileEnd - pos;
            }
            if (length < header)
                return;

            count.add (perEntry + (items ? length : 0));
            if (isMp4Container (h + 4))
            {
                const juce::int64 skip = std::memcmp (h + 4, "meta", 4) == 0 ? 4 : std::memcmp (h + 4, "stsd", 4) == 0 ? 8 : 0;
                countAtoms (in, pos + header + skip, juce::jmin (fileEnd, pos + length), depth + 1,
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

    // The structures a TagLib reader looks for beyond an ID3v2 tag at the start.
    enum Rules
    {
        mpegRules = 1,      // an ID3v2 tag anywhere before the first valid frame
        flacRules = 2,      // FLAC metadata from the first "fLaC" after that tag
        oggRules  = 4,      // header packets from the first "OggS" in the file
        wavRules  = 8,      // RIFF chunks from byte 12, whatever the first bytes say
        aiffRules = 16,     // AIFF chunks from byte 12, likewise
        mp4Rules  = 32      // atoms from byte 0
    };

    // The reader TagLib's FileRef picks for an extension.
    int rulesForExtension (const juce::String& extension)
    {
        const auto is = [e = extension.toLowerCase()] (std::initializer_list<const char*> names)
        {
            return std::any_of (names.begin(), names.end(), [&e] (const char* name) { return e == name; });
        };
        return is ({ "mp3", "mp2", "aac" }) ? mpegRules
             : is ({ "ogg", "oga", "spx", "opus" }) ? oggRules
             : is ({ "flac" }) ? flacRules
             : is ({ "m4a", "m4r", "m4b", "m4p", "mp4", "3g2", "m4v" }) ? mp4Rules
             : is ({ "aif", "aiff", "afc", "aifc" }) ? aiffRules
             : is ({ "wav" }) ? wavRules : 0;
    }

    // The reader FileRef picks by content, for an unknown extension or when the
    // extension's reader finds the file invalid: the first whose quick test
    // accepts it, in FileRef's order, with TagLib's own tests.
    int rulesForContent (TagLib::IOStream& s)
    {
        using namespace TagLib;
        return MPEG::File::isSupported (&s) ? mpegRules
             : Ogg::Vorbis::File::isSupported (&s) || Ogg::FLAC::File::isSupported (&s) ? oggRules
             : FLAC::File::isSupported (&s) ? flacRules
             : MPC::File::isSupported (&s) || WavPack::File::isSupported (&s) ? 0
             : Ogg::Speex::File::isSupported (&s) || Ogg::Opus::File::isSupported (&s) ? oggRules
             : TrueAudio::File::isSupported (&s) ? 0
             : MP4::File::isSupported (&s) ? mp4Rules
             : ASF::File::isSupported (&s) ? 0
             : RIFF::AIFF::File::isSupported (&s) ? aiffRules
             : RIFF::WAV::File::isSupported (&s) ? wavRules : 0;
    }
}

juce::int64 TagSizeCheck::tagBytes (juce::InputStream& in, juce::int64 limit, const juce::String& extension)
{
    Count count { limit };

    // The ID3v2 tags at the start, one after another: ffmpeg reads them all,
    // TagLib the first.
    juce::int64 start = 0, afterFirst = 0;
    while (! count.over())
    {
        juce::int64 end = start;
        countId3v2 (in, start, count, end);
        if (end == start)
            break;
        if (start == 0)
            afterFirst = end;
        start = end;
    }

    // What follows them, known by its first bytes, as ffmpeg reads it.
    juce::int64 flacAt = -1, oggAt = -1, riffAt = -1, formAt = -1, atomsAt = -1;
    juce::uint8 magic[12];
    if (! count.over() && readAt (in, start, magic, 12))
    {
        if (std::memcmp (magic, "fLaC", 4) == 0)
            countFlac (in, flacAt = start, count);
        else if (std::memcmp (magic, "OggS", 4) == 0)
            countOgg (in, oggAt = start, count);
        else if (std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0 || std::memcmp (magic, "BW64", 4) == 0)
            countChunks (in, riffAt = start, false, count);
        else if (std::memcmp (magic, "FORM", 4) == 0)
            countChunks (in, formAt = start, true, count);
        else if (std::memcmp (magic + 4, "ftyp", 4) == 0)
            countAtoms (in, atomsAt = start, in.getTotalLength(), 0, false, count);
    }

    // Where TagLib's reader for the file looks.
    ReaderStream stream (in);
    ReaderFile file (&stream);
    const int rules = count.over() ? 0 : rulesForExtension (extension) | rulesForContent (stream);
    bool unclear = false;

    if ((rules & mpegRules) != 0 && afterFirst == 0 && ! count.over())
    {
        const auto at = findMpegTag (in, file, unclear);
        juce::int64 end = 0;
        if (at > 0)
            countId3v2 (in, at, count, end);
    }
    if ((rules & flacRules) != 0 && ! count.over())
    {
        const auto at = findPattern (in, "fLaC", afterFirst, juce::jmax (start, afterFirst) + searchLimit, unclear);
        if (at >= 0 && at != flacAt)
            countFlac (in, at, count);
    }
    if ((rules & oggRules) != 0 && ! count.over())
    {
        const auto at = findPattern (in, "OggS", 0, start + searchLimit, unclear);
        if (at >= 0 && at != oggAt)
            countOgg (in, at, count);
    }
    if ((rules & wavRules) != 0 && riffAt != 0 && ! count.over())
        countChunks (in, 0, false, count);
    if ((rules & aiffRules) != 0 && formAt != 0 && ! count.over())
        countChunks (in, 0, true, count);
    if ((rules & mp4Rules) != 0 && atomsAt != 0 && ! count.over())
        countAtoms (in, 0, in.getTotalLength(), 0, false, count);

    if (unclear)
        count.unclear();
    if (! count.over())
        countApe (in, count);
    return count.total;
}
