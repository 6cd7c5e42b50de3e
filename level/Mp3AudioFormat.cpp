/*
 * Adds MP3 reading to JUCE's format manager as a read-only format: readers come from
 * Mp3Reader::open, and no writer is ever created.
 */
#include "level/Mp3AudioFormat.h"
#include "level/Mp3Reader.h"

Mp3AudioFormat::Mp3AudioFormat() : juce::AudioFormat ("MP3 file", ".mp3") {}

// Both lists are empty because this format writes nothing.
juce::Array<int> Mp3AudioFormat::getPossibleSampleRates()    { return {}; }
juce::Array<int> Mp3AudioFormat::getPossibleBitDepths()      { return {}; }
bool Mp3AudioFormat::canDoStereo()                           { return true; }
bool Mp3AudioFormat::canDoMono()                             { return true; }
bool Mp3AudioFormat::isCompressed()                          { return true; }

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    // The caller owns the returned reader. On failure nullptr comes back, and the stream is
    // deleted only when the flag asks for it.
    return Mp3Reader::open (sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* Mp3AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                          const juce::StringPairArray&, int)
{
    return nullptr;
}
