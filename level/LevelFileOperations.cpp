#include "level/LevelFileOperations.h"
#include "core/PathUtils.h"

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>

#include "level/LevelEngineState.h"
#include "level/LevelProcessor.h"

namespace LevelEngine
{
namespace
{
    constexpr int blockFrames = LoudnessMeter::blockFrames;

    // The call text is built only for a job whose script hears the function:
    // a recipe without it costs one question per block.
    void reportProgress (LevelEngineState& state, const char* function, const juce::File& file, float fraction)
    {
        if (state.reportProgress == nullptr || (state.hearsProgress != nullptr && ! state.hearsProgress (function)))
            return;

        state.reportProgress (juce::String (function) + "(" + toScriptStringLiteral (file.getFullPathName())
                              + "," + juce::String (fraction) + ");");
    }

    bool isUsableInput (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.exists() && ! file.isDirectory();
    }

    // Rates the engine can work with; a header claiming anything else is not an audio file we can read.
    bool hasUsableRate (const juce::AudioFormatReader& reader)
    {
        return std::isfinite (reader.sampleRate) && reader.sampleRate >= 1.0 && reader.sampleRate <= 2147483647.0;
    }

    bool has (const juce::var& props, const char* key)
    {
        auto* object = props.getDynamicObject();
        return object != nullptr && object->hasProperty (key);
    }

    struct SurroundOrderEntry
    {
        const char* name;
        int number;
        std::array<float, 6> weights;
    };

    const SurroundOrderEntry surroundOrders[] = {
        { "SMTPE_ITU_AC3",    0, { 1.0f, 1.0f, 1.0f, 0.0f, 1.41f, 1.41f } },
        { "FilmDolbyDigital", 1, { 1.0f, 1.0f, 1.0f, 1.41f, 1.41f, 0.0f } },
        { "DTS_ProControl",   2, { 1.0f, 1.0f, 1.41f, 1.41f, 1.0f, 0.0f } },
    };
    const std::array<float, 6> unknownOrderWeights { 1.0f, 1.0f, 1.0f, 1.41f, 0.1f, 1.41f };

    juce::String surroundOrderName (int number)
    {
        for (const auto& entry : surroundOrders)
            if (entry.number == number)
                return entry.name;
        return {};
    }

    void applyAnalysisSettings (LevelProcessor& processor, const juce::var& props)
    {
        auto& meter = processor.getMeter();

        if (has (props, "AdjustTargetLevel"))
            processor.targetLevel = (float) (double) props["AdjustTargetLevel"];

        // Every weight applies, also before the job has seen a file with that many channels.
        for (int n = 1; n <= 6; ++n)
        {
            const juce::String key = "ChannelWeightCh" + juce::String (n);
            if (has (props, key.toRawUTF8()))
                meter.channelWeights[(size_t) n - 1] = (float) (double) props[juce::Identifier (key)];
        }

        if (has (props, "RelativeGate"))     meter.relativeGate = (float) (double) props["RelativeGate"];
        if (has (props, "DialogGate"))       meter.dialogueEnabled = (bool) props["DialogGate"];
        if (has (props, "CalibrationLU"))    processor.calibrationLU = (float) (double) props["CalibrationLU"];
        if (has (props, "CalibrationPPM"))   processor.calibrationPPM = (float) (double) props["CalibrationPPM"];
        if (has (props, "CalibrationPeak"))  processor.calibrationPeak = (float) (double) props["CalibrationPeak"];

        if (has (props, "SurroundOrder"))
        {
            const auto name = props["SurroundOrder"].toString();
            meter.surroundOrder = LoudnessMeter::unknownOrder;
            meter.channelWeights = unknownOrderWeights;

            for (const auto& entry : surroundOrders)
                if (name.equalsIgnoreCase (entry.name))
                {
                    meter.surroundOrder = entry.number;
                    meter.channelWeights = entry.weights;
                }
        }
    }

    juce::var buildAnalysisResult (LevelEngineState& state, LevelProcessor& processor)
    {
        if (processor.resultsDirty)
            processor.computeResults();

        auto& meter = processor.getMeter();
        auto* object = new juce::DynamicObject();
        juce::var result (object);

        auto set = [object] (const char* key, const juce::var& value) { object->setProperty (key, value); };
        auto dB = [] (float linear) { return 20.0 * std::log10 ((double) linear); };
        const double calibrationLU = processor.calibrationLU;

        set ("AdjustTargetType", state.targetTypes.contains (processor.targetType)
                                     ? state.targetTypes[processor.targetType] : juce::String());
        set ("AdjustTargetLevel", (double) processor.targetLevel);

        for (int n = 1; n <= 6; ++n)
            set (("ChannelWeightCh" + juce::String (n)).toRawUTF8(),
                 n - 1 < meter.getNumChannels() ? (double) meter.channelWeights[(size_t) n - 1] : 0.0);

        set ("RelativeGate", (double) meter.relativeGate);
        set ("DialogGate", meter.dialogueEnabled);
        set ("CalibrationLU", calibrationLU);
        set ("CalibrationPPM", (double) processor.calibrationPPM);
        set ("CalibrationPeak", (double) processor.calibrationPeak);
        set ("SurroundOrder", surroundOrderName (meter.surroundOrder));
        set ("AdjustLevel_NoLimit", dB (processor.gainNoLimitLinear));
        set ("NeedLimiting", processor.needLimiting);
        set ("LimitThresholddB", (double) processor.limitThresholdDb);
        set ("AdjustLevel", dB (processor.gainLinear));
        set ("AdjustLevelLowered", processor.adjustLevelLowered);
        set ("LU", processor.lu);
        set ("LUFS", processor.lufs);
        set ("LUFS_UNGATED", processor.lufsUngated);
        set ("LU_Dialog", processor.lufsDialog - calibrationLU);
        set ("LU_Dialog_UNGATED", processor.lufsDialogUngated - calibrationLU);
        set ("LUFS_Dialog", processor.lufsDialog);
        set ("LUFS_Dialog_UNGATED", processor.lufsDialogUngated);
        set ("Dialog_percentage", processor.getDialoguePercentage());
        set ("Max_M", processor.maxMomentaryLU);
        set ("Max_S", processor.maxShortTermLU);
        set ("Max_M_FS", processor.maxMomentaryLUFS);
        set ("Max_S_FS", processor.maxShortTermLUFS);
        set ("LRA", processor.lraHigh - processor.lraLow);
        set ("LRA_Low", processor.lraLow);
        set ("LRA_High", processor.lraHigh);
        set ("LRA_Min", processor.lraMinLU);
        set ("LRA_Max", processor.lraMaxLU);
        set ("Peak", processor.getPeakValue (15));
        set ("TruePeak", processor.getPeakValue (17));
        set ("PPM_Max", processor.ppmMax);
        set ("PSR_Min", processor.psrMin);
        set ("RMS_Max", processor.rmsMax);
        set ("PeakLoudness", processor.peakLoudness);
        return result;
    }

    void interleave (const juce::AudioBuffer<float>& source, int frames, float* destination)
    {
        const int channels = source.getNumChannels();
        for (int c = 0; c < channels; ++c)
        {
            const float* s = source.getReadPointer (c);
            for (int i = 0; i < frames; ++i)
                destination[i * channels + c] = s[i];
        }
    }

    void deinterleave (const float* source, int frames, juce::AudioBuffer<float>& destination)
    {
        const int channels = destination.getNumChannels();
        for (int c = 0; c < channels; ++c)
        {
            float* d = destination.getWritePointer (c);
            for (int i = 0; i < frames; ++i)
                d[i] = source[i * channels + c];
        }
    }
}

// A header can claim far more audio than its file holds, and readers pad
// with silence past the end of their data: a few corrupt bytes must not keep
// the job measuring or writing silence for hours. No file holds more frames
// than this: uncompressed formats need channels x bytes per frame, FLAC at
// least about 9 bytes per frame of up to 65535 samples, Ogg Vorbis a byte or
// two per packet of up to 4096.
juce::int64 plausibleLength (const juce::AudioFormatReader& reader)
{
    const juce::int64 claimed = juce::jmax ((juce::int64) 0, reader.lengthInSamples);
    if (reader.input == nullptr)
        return claimed;

    const juce::int64 bytes = juce::jmax ((juce::int64) 0, reader.input->getTotalLength());
    const auto format = reader.getFormatName();

    if (format == "WAV file" || format == "AIFF file")
    {
        const juce::int64 frameBytes = juce::jmax (1, (int) reader.numChannels * (int) (reader.bitsPerSample / 8));
        return juce::jmin (claimed, bytes / frameBytes + 1);
    }

    return juce::jmin (claimed, bytes * 8192 + 65536);
}

juce::String normalisePath (const juce::String& path)
{
    return ::normalisePath (path);   // the one normalisation every path-taking native shares
}

juce::String toScriptStringLiteral (const juce::String& text)
{
    juce::String literal;
    literal.preallocateBytes (text.getNumBytesAsUTF8() + 2);
    literal << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\\')
            literal << '\\' << juce::String::charToString (c);
        else if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029)
            literal << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            literal << juce::String::charToString (c);
    }

    literal << '"';
    return literal;
}

int findTargetType (const LevelEngineState& state, const juce::String& name)
{
    juce::Array<int> numbers;
    for (juce::HashMap<int, juce::String>::Iterator i (state.targetTypes); i.next();)
        numbers.add (i.getKey());
    numbers.sort();

    int found = 0;
    for (int number : numbers)
        if (state.targetTypes[number].equalsIgnoreCase (name))
            found = number;
    return found;
}

void reportLevelFileAnalyseProgress (LevelEngineState& state, const juce::File& file, float fraction)
{
    reportProgress (state, "LevelFileAnalyse_Progress", file, fraction);
}

void reportLevelFileProcessProgress (LevelEngineState& state, const juce::File& file, float fraction)
{
    reportProgress (state, "LevelFileProcess_Progress", file, fraction);
}

juce::var levelFileAnalyse (LevelEngineState& state, const juce::File& infile, const juce::var& props)
{
    reportLevelFileAnalyseProgress (state, infile, 0.0f);

    if (! isUsableInput (infile) || state.processor == nullptr)
        return false;

    auto& processor = *state.processor;
    auto& meter = processor.getMeter();

    processor.targetType = has (props, "AdjustTargetType")
                               ? findTargetType (state, props["AdjustTargetType"].toString()) : 0;
    processor.truePeakMode = 2;
    meter.setTruePeakMode (2);
    processor.prepare (processor.getChannels(), meter.getSampleRate(), processor.getBits());

    applyAnalysisSettings (processor, props);

    std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (infile));

    // A header without channels reads as no audio at all (JUCE's reader would
    // copy into channels it never made).
    if (reader == nullptr || ! hasUsableRate (*reader) || reader->numChannels < 1)
    {
        reportLevelFileAnalyseProgress (state, infile, 1.0f);
        return {};
    }

    // Compared unsigned: a corrupt header can claim billions of channels,
    // which as an int would pass for a negative count.
    if (reader->numChannels > (unsigned int) LoudnessMeter::maxChannels)
        return false;

    const int channels = (int) reader->numChannels;

    processor.prepare (channels, (int) reader->sampleRate, 24);

    const juce::int64 length = plausibleLength (*reader);
    juce::AudioBuffer<float> readBuffer (juce::jmax (1, channels), blockFrames);
    juce::HeapBlock<float> interleaved ((size_t) juce::jmax (1, channels) * blockFrames, true);

    readBuffer.clear();
    reader->read (&readBuffer, 0, blockFrames, 0, true, true);

    if (length > blockFrames && channels > 0)
    {
        juce::int64 position = 0;

        do
        {
            interleave (readBuffer, blockFrames, interleaved);
            processor.resultsDirty = true;
            if (processor.isReady())
                meter.processBlock (interleaved);

            position += blockFrames;
            readBuffer.clear();
            reader->read (&readBuffer, 0, blockFrames, position, true, true);
            reportLevelFileAnalyseProgress (state, infile, (float) position / (float) length);
        }
        while (position < length);

        meter.finish();
    }

    auto result = buildAnalysisResult (state, processor);
    reader.reset();
    reportLevelFileAnalyseProgress (state, infile, 1.0f);
    return result;
}

juce::var levelFileProcess (LevelEngineState& state, const juce::File& infile, const juce::File& outfile,
                            const juce::var& props)
{
    reportLevelFileProcessProgress (state, infile, 0.0f);

    if (! isUsableInput (infile) || state.processor == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (infile));

    // Refused before any state of the job is touched.
    if (reader == nullptr || ! hasUsableRate (*reader) || reader->numChannels < 1
         || reader->numChannels > (unsigned int) LoudnessMeter::maxChannels)
        return false;

    auto& processor = *state.processor;
    const int channels = (int) reader->numChannels;
    processor.prepare (channels, (int) reader->sampleRate, 24);

    if (has (props, "AdjustLevel_NoLimit"))
    {
        // A gain that is not a finite number is never applied.
        const auto gain = (float) std::pow (10.0, (double) (float) (double) props["AdjustLevel_NoLimit"] / 20.0);
        processor.gainLinear = std::isfinite (gain) ? gain : 1.0f;
    }

    if (has (props, "NeedLimiting"))
        processor.needLimiting = (bool) props["NeedLimiting"];

    if (has (props, "LimiterThresholdEffective"))
    {
        // A linear amplitude; anything outside (0, 1] (a dB value, say) is no threshold.
        const auto threshold = (float) (double) props["LimiterThresholdEffective"];
        if (threshold > 0.0f && threshold <= 1.0f)
            processor.limiterThreshold = threshold;
    }

    if (has (props, "LimitThresholddB"))
        processor.limitThresholdDb = (float) (double) props["LimitThresholddB"];

    auto setError = [&props] (const juce::String& text)
    {
        if (auto* object = props.getDynamicObject())
            object->setProperty ("error", text);
    };

    juce::TemporaryFile temporary (outfile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
    bool written = false;

    if (! stream->openedOk())
    {
        setError ("cannot write output file " + outfile.getFullPathName());
    }
    else
    {
        const auto extension = outfile.getFileExtension();
        auto* format = state.formatManager.findFormatForFileExtension (extension);
        std::unique_ptr<juce::AudioFormatWriter> writer;

        // Read-only formats (MP3) list no bit depths; asking them for a writer is not supported.
        if (format != nullptr && ! format->getPossibleBitDepths().isEmpty())
        {
            writer.reset (format->createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels,
                                                   (int) reader->bitsPerSample, {}, 0));
            if (writer != nullptr)
                stream.release();   // the writer owns it now
        }

        if (writer == nullptr)
        {
            setError ("no write codec match found for file extension " + extension);
        }
        else
        {
            const juce::int64 length = plausibleLength (*reader);
            const int block = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockFrames, length);
            int skip = processor.needLimiting ? processor.getLatency() : 0;
            bool ok = true;

            juce::AudioBuffer<float> readBuffer (channels, juce::jmax (1, block));
            juce::AudioBuffer<float> outputBuffer (channels, juce::jmax (1, block));
            juce::HeapBlock<float> interleaved ((size_t) channels * (size_t) juce::jmax (1, block), true);

            for (juce::int64 position = 0; block > 0 && position < length; position += block)
            {
                readBuffer.clear();
                reader->read (&readBuffer, 0, block, position, true, true);
                interleave (readBuffer, block, interleaved);
                processor.processBlock (interleaved, block);

                if (skip >= block)
                {
                    skip -= block;
                }
                else
                {
                    deinterleave (interleaved, block, outputBuffer);
                    const float* const* data = outputBuffer.getArrayOfReadPointers();
                    std::vector<const float*> from ((size_t) channels);
                    for (int c = 0; c < channels; ++c)
                        from[(size_t) c] = data[c] + skip;
                    ok = ok && writer->writeFromFloatArrays (from.data(), channels, block - skip);
                    skip = 0;
                }

                reportLevelFileProcessProgress (state, infile, (float) position * (1.0f / (float) length));
            }

            // Carry the delayed end of the signal out of the limiter. A file shorter
            // than the look-ahead still owes part of the skip: it is taken here, so
            // the output starts with the input's first frame in every case.
            const int latency = processor.getLatency();
            if (processor.needLimiting && latency > 0)
            {
                const int frames = latency + skip;
                juce::AudioBuffer<float> tail (channels, frames);
                juce::HeapBlock<float> silence ((size_t) channels * (size_t) frames, true);
                processor.processBlock (silence, frames);
                deinterleave (silence, frames, tail);

                std::vector<const float*> from ((size_t) channels);
                for (int c = 0; c < channels; ++c)
                    from[(size_t) c] = tail.getReadPointer (c) + skip;
                ok = ok && writer->writeFromFloatArrays (from.data(), channels, latency);
            }

            writer.reset();     // finishes the file and closes the stream

            if (ok)
                written = true;
            else
                setError ("cannot write output file " + outfile.getFullPathName());
        }
    }

    stream.reset();
    reader.reset();

    if (written && ! temporary.overwriteTargetFileWithTemporary())
        setError ("cannot write output file " + outfile.getFullPathName());

    // Every path that did not replace the output leaves it as it was.
    temporary.deleteTemporaryFile();

    reportLevelFileProcessProgress (state, infile, 1.0f);
    return props;
}
}
