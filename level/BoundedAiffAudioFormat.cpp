#include "level/BoundedAiffAudioFormat.h"

#include <vector>

namespace
{
    constexpr int typeBytes = 4;

    int chunkType (const char* name)    { return (int) juce::ByteOrder::littleEndianInt (name); }

    bool isHiddenType (int type)
    {
        return type == chunkType ("MARK") || type == chunkType ("COMT") || type == chunkType ("INST");
    }

    // Where the type of each marker, comment or instrument chunk lies: the
    // chunks are walked as JUCE's reader walks them (a chunk's end rounded
    // up to an even offset), up to the form's end or the stream's. The
    // stream is left where it was.
    std::vector<juce::int64> findHiddenChunks (juce::InputStream& source)
    {
        std::vector<juce::int64> found;
        const auto start = source.getPosition();
        const auto total = source.getTotalLength();
        {
            juce::BufferedInputStream in (&source, 4096, false);

            if (in.readInt() != chunkType ("FORM"))
                return found;
            const int formLength = in.readIntBigEndian();
            const auto formEnd = in.getPosition() + formLength;
            const auto formType = in.readInt();
            if (formType != chunkType ("AIFF") && formType != chunkType ("AIFC"))
                return found;

            for (auto at = in.getPosition(); at < formEnd && at + 8 <= total; at = in.getPosition())
            {
                const auto type = in.readInt();
                const auto chunkEnd = at + 8 + (juce::int64) (juce::uint32) in.readIntBigEndian();
                if (isHiddenType (type))
                    found.push_back (at);
                if (! in.setPosition (chunkEnd + (chunkEnd & 1)))
                    break;
            }
        }
        source.setPosition (start);
        return found;
    }

    // The source stream with the type of each listed chunk read as one no
    // reader knows, so the chunk is skipped by its size.
    class ChunkHidingStream : public juce::InputStream
    {
    public:
        ChunkHidingStream (juce::InputStream* s, bool ownsSource, std::vector<juce::int64> hiddenTypes)
            : source (s, ownsSource), hidden (std::move (hiddenTypes)) {}

        void keepSource()                             { source.release(); }

        juce::int64 getTotalLength() override         { return source->getTotalLength(); }
        bool isExhausted() override                   { return source->isExhausted(); }
        juce::int64 getPosition() override            { return source->getPosition(); }
        bool setPosition (juce::int64 pos) override   { return source->setPosition (pos); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto from = source->getPosition();
            const int got = source->read (destBuffer, maxBytesToRead);
            auto* bytes = static_cast<char*> (destBuffer);

            for (const auto at : hidden)
                for (int i = 0; i < typeBytes; ++i)
                    if (at + i >= from && at + i < from + got)
                        bytes[at + i - from] = unknownType[i];
            return got;
        }

    private:
        static constexpr const char* unknownType = "....";

        juce::OptionalScopedPointer<juce::InputStream> source;
        std::vector<juce::int64> hidden;
    };
}

juce::AudioFormatReader* BoundedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto hidden = findHiddenChunks (*sourceStream);
    if (hidden.empty())
        return juce::AiffAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);

    // The reader owns the hiding stream, which owns the source.
    auto hiding = std::make_unique<ChunkHidingStream> (sourceStream, true, std::move (hidden));
    if (auto* reader = juce::AiffAudioFormat::createReaderFor (hiding.get(), false))
    {
        hiding.release();
        return reader;
    }

    if (! deleteStreamIfOpeningFails)
        hiding->keepSource();
    return nullptr;
}
