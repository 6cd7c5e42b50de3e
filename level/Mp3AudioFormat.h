#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    The MP3 format of the level engine: reads .mp3 (and .mp2, .mpga) files
    with Mp3Reader, so lengths are exact and tags cost nothing to pass; it
    writes nothing. Its name is "MP3 file", as the format manager lists it.
    Stateless: usable from any thread.
*/
class Mp3AudioFormat : public juce::AudioFormat
{
public:
    Mp3AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double sampleRateToUse, unsigned int numberOfChannels,
                                              int bitsPerSample, const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};
