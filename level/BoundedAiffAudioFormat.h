#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    The AIFF format of the level engine: JUCE's AIFF reader and writer, with
    the file's marker, comment and instrument chunks hidden from the reader.
    JUCE's reader takes those chunks' declared counts and sizes on trust and
    reads past the chunks' ends (a 1.5 kB file of comment chunks that each
    declare 65,535 comments keeps it busy for many seconds), and the engine
    uses nothing they hold; the audio and its format are read as before.
    Stateless: usable from any thread.
*/
class BoundedAiffAudioFormat : public juce::AiffAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    using juce::AiffAudioFormat::createReaderFor;
};
