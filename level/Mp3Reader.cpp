#include "level/Mp3Reader.h"

#include <climits>
#include <mpg123.h>

namespace
{
    constexpr int bytesPerSample = (int) sizeof (float);

    // Junk between the tags and the first frame that is still searched for a frame.
    constexpr long resyncLimit = 65536;

    // Frames decoded before a seek's target: a layer 3 frame's data can begin
    // in the frames before it (up to 511 bytes back, many small frames at low
    // rates), so fewer would give a seek other samples than reading through.
    constexpr long framesBeforeSeek = 24;

    // Samples the layer 3 decoder puts before the first sample of a frame; a
    // LAME header's padding counts them in.
    constexpr juce::int64 decoderDelay = 529;
}

// The decoder's handle, reading through the reader's stream.
struct Mp3Reader::Decoder
{
    explicit Decoder (Mp3Reader& r) : reader (r) {}

    ~Decoder()
    {
        if (handle != nullptr)
            mpg123_delete (handle);    // closes the stream's use; the reader owns the stream
    }

    static mpg123_ssize_t read (void* self, void* buffer, size_t bytes)
    {
        auto& in = *static_cast<Decoder*> (self)->reader.input;
        const int n = in.read (buffer, (int) juce::jmin (bytes, (size_t) INT_MAX));
        return n < 0 ? -1 : (mpg123_ssize_t) n;
    }

    // The stream's length is asked once: a file stream asks the file system each time.
    static off_t seek (void* self, off_t offset, int whence)
    {
        auto& reader = static_cast<Decoder*> (self)->reader;
        auto& in = *reader.input;
        juce::int64 target = (juce::int64) offset;
        if (whence == SEEK_CUR)
            target += in.getPosition();
        else if (whence == SEEK_END)
            target += reader.streamLength;
        else if (whence != SEEK_SET)
            return -1;

        if (target < 0 || ! in.setPosition (target))
            return -1;
        return (off_t) in.getPosition();
    }

    Mp3Reader& reader;
    mpg123_handle* handle = nullptr;
};

Mp3Reader::Mp3Reader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "MP3 file"),
      decoder (std::make_unique<Decoder> (*this))
{
}

Mp3Reader::~Mp3Reader() = default;

std::unique_ptr<Mp3Reader> Mp3Reader::open (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<Mp3Reader> reader (new Mp3Reader (stream));
    if (reader->start())
        return reader;

    reader->decoder.reset();
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

bool Mp3Reader::start()
{
    streamLength = input->getTotalLength();
    if (streamLength <= 0)
        return false;

    int error = MPG123_OK;
    auto* handle = mpg123_new (nullptr, &error);
    if (handle == nullptr)
        return false;
    decoder->handle = handle;

    // The stream ends where its frames end: a header of another version,
    // layer, rate or channel count (junk that looks like a frame, a stream
    // stitched on) ends it, as a frame whose bytes are missing does. The
    // header's frame count neither ends nor lengthens it, and libmpg123's own
    // gapless trimming, which needs that count, is off: the reader leaves out
    // the encoder's delay and padding itself. ID3v2 tags are skipped by their size.
    mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_NO_FRANKENSTEIN
                                                | MPG123_IGNORE_STREAMLENGTH, 0.0);
    mpg123_param (handle, MPG123_RESYNC_LIMIT, resyncLimit, 0.0);
    mpg123_param (handle, MPG123_PREFRAMES, framesBeforeSeek, 0.0);

    // Float output at the file's own rate and channel count.
    mpg123_format_none (handle);
    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);
    for (size_t i = 0; i < numRates; ++i)
        mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    if (mpg123_replace_reader_handle (handle, Decoder::read, Decoder::seek, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, decoder.get()) != MPG123_OK)
        return false;

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
        || rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
        return false;

    // One format for the whole stream.
    mpg123_format_none (handle);
    mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

    // Every frame is counted: a header's frame count (or the estimate from
    // the first frame without one) is not trusted.
    if (mpg123_scan (handle) != MPG123_OK)
        return false;

    const auto decoded = (juce::int64) mpg123_length (handle);
    if (decoded < 0)
        return false;

    // A LAME header's delay and padding are left out where both fit in the
    // stream, whatever frame count the header states.
    long delay = -1, padding = -1;
    mpg123_getstate (handle, MPG123_ENC_DELAY, &delay, nullptr);
    mpg123_getstate (handle, MPG123_ENC_PADDING, &padding, nullptr);
    firstSample = 0;
    juce::int64 end = decoded;
    if (delay >= 0 && padding >= 0 && delay + decoderDelay < decoded - juce::jmax ((juce::int64) 0, padding - decoderDelay))
    {
        firstSample = delay + decoderDelay;
        end = decoded - juce::jmax ((juce::int64) 0, padding - decoderDelay);
    }

    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    lengthInSamples = end - firstSample;
    position = -firstSample;
    return true;
}

bool Mp3Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             juce::int64 startSampleInFile, int numSamples)
{
    const int wanted = numSamples;
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return wanted <= 0 || startSampleInFile >= lengthInSamples;

    auto* handle = decoder->handle;
    const int channels = (int) numChannels;
    bool complete = true;

    if (startSampleInFile != position)
    {
        const auto target = startSampleInFile + firstSample;
        const auto at = mpg123_seek (handle, (off_t) target, SEEK_SET);
        complete = at == (off_t) target;
        position = at < 0 ? unknownPosition : (juce::int64) at - firstSample;
    }

    if (scratchFrames < (size_t) numSamples)
    {
        scratchFrames = (size_t) numSamples;
        scratch.malloc (scratchFrames * (size_t) channels);
    }

    const size_t wantedBytes = (size_t) numSamples * (size_t) channels * bytesPerSample;
    size_t got = 0;
    for (int idle = 0; complete && got < wantedBytes && idle < 3;)
    {
        size_t done = 0;
        const int result = mpg123_read (handle, reinterpret_cast<unsigned char*> (scratch.get()) + got,
                                        wantedBytes - got, &done);
        got += done;
        idle = done == 0 ? idle + 1 : 0;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
    }

    const int frames = (int) (got / (size_t) (channels * bytesPerSample));
    if (position != unknownPosition)
        position += frames;

    for (int c = 0; c < numDestChannels; ++c)
    {
        auto* dest = reinterpret_cast<float*> (destChannels[c]);
        if (dest == nullptr)
            continue;
        dest += startOffsetInDestBuffer;

        if (c < channels)
        {
            const float* from = scratch.get() + c;
            for (int i = 0; i < frames; ++i, from += channels)
                dest[i] = from[0];
            std::fill (dest + frames, dest + numSamples, 0.0f);
        }
        else
        {
            std::fill (dest, dest + numSamples, 0.0f);
        }
    }

    return frames == numSamples;
}
