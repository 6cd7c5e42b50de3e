#pragma once

#include <limits>
#include <memory>
#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads an MPEG audio file (layer 1, 2 or 3) through libmpg123, as 32-bit
    float, with an exact length: every frame is counted when the file opens,
    and the encoder's delay and padding that a LAME header states are left
    out, as players and ffmpeg leave them out (also where the header's frame
    count is wrong). The audio ends with the last frame of the stream's
    version, layer, rate and channel count: junk, a truncated frame or a
    stream of another shape after it is not read. ID3v2 tags of any size are
    skipped by their stated size, without searching their bytes. Past the
    last frame it reads silence.

    A reader is used on one thread at a time (the thread that made it, or
    whichever thread it is handed to); readers on different threads are
    independent.
*/
class Mp3Reader : public juce::AudioFormatReader
{
public:
    /** A reader of the stream, which it then owns; nullptr when the stream
        holds no MPEG audio (the stream is then deleted only if asked). */
    static std::unique_ptr<Mp3Reader> open (juce::InputStream* stream, bool deleteStreamIfOpeningFails);

    ~Mp3Reader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;

    explicit Mp3Reader (juce::InputStream* stream);
    bool start();

    std::unique_ptr<Decoder> decoder;
    juce::int64 streamLength = 0;
    juce::int64 firstSample = 0;                    // the decoder's first sample that is audio (after the encoder delay)
    juce::int64 position = 0;                       // the next frame the decoder gives, counted from firstSample
    static constexpr juce::int64 unknownPosition = std::numeric_limits<juce::int64>::min();
    juce::HeapBlock<float> scratch;
    size_t scratchFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (Mp3Reader)
};
