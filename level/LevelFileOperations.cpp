#include "level/LevelFileOperations.h"
#include "level/AudioTags.h"
#include "level/CheckedFileStream.h"
#include "level/CopyMeter.h"
#include "core/PathUtils.h"

#include <cmath>
#include <optional>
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

        // A true-peak ceiling in dBTP: the limiter need is computed against it.
        if (has (props, "LimitThresholddB") && std::isfinite ((double) props["LimitThresholddB"]))
            processor.limitThresholdDb = (float) (double) props["LimitThresholddB"];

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
        set ("Peak", processor.getPeakValue (LevelProcessor::samplePeakType));
        set ("TruePeak", processor.getPeakValue (LevelProcessor::truePeakType));
        set ("PPM_Max", processor.ppmMax);
        set ("PSR_Min", processor.psrMin);
        set ("RMS_Max", processor.rmsMax);
        set ("PeakLoudness", processor.peakLoudness);
        set ("Dialog_reliable", processor.isDialogueReliable());
        return result;
    }

    // What both natives answer when the job asked them to stop: never a
    // measurement or a copy that looks complete.
    juce::var cancelledResult (const juce::var& props = {})
    {
        auto* object = props.getDynamicObject();
        juce::var result = object != nullptr ? props : juce::var (new juce::DynamicObject());
        result.getDynamicObject()->setProperty ("error", "cancelled");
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
// two per packet of up to 4096. An MP3's length is exact: its reader counts
// the frames when it opens the file.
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

namespace
{
    bool isMp3 (const juce::AudioFormatReader& reader)     { return reader.getFormatName() == "MP3 file"; }

    bool isLossy (const juce::AudioFormatReader& reader)
    {
        return isMp3 (reader) || reader.getFormatName() == "Ogg-Vorbis file";
    }

    // Where the frames of a file come from, block by block, without padding.
    struct FrameSource
    {
        juce::AudioFormatReader& reader;
        const juce::int64 length;

        explicit FrameSource (juce::AudioFormatReader& r) : reader (r), length (plausibleLength (r)) {}

        // The number of frames the file holds at position, up to wanted, in buffer (the rest cleared).
        int read (juce::AudioBuffer<float>& buffer, juce::int64 position, int wanted)
        {
            const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, length - position);
            if (n > 0)
                reader.read (&buffer, 0, n, position, true, true);
            buffer.clear (n, buffer.getNumSamples() - n);
            return n;
        }

        // For progress only.
        juce::int64 expected() const    { return juce::jmax ((juce::int64) 1, length); }
    };

}

juce::var levelFileAnalyse (LevelEngineState& state, const juce::File& infile, const juce::var& props)
{
    reportLevelFileAnalyseProgress (state, infile, 0.0f);

    state.lastAnalysed.reset();

    if (! isUsableInput (infile) || state.processor == nullptr)
        return false;

    auto& processor = *state.processor;
    auto& meter = processor.getMeter();
    LevelEngineState::AnalysedFile analysed { infile, infile.getSize(), infile.getLastModificationTime() };

    processor.targetType = has (props, "AdjustTargetType")
                               ? findTargetType (state, props["AdjustTargetType"].toString()) : 0;
    processor.truePeakMode = LoudnessMeter::eightTimesTruePeak;
    meter.setTruePeakMode (LoudnessMeter::eightTimesTruePeak);
    processor.prepare (processor.getChannels(), meter.getSampleRate(), processor.getBits());

    applyAnalysisSettings (processor, props);

    std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (infile));

    // A header without channels reads as no audio at all (JUCE's reader would
    // copy into channels it never made).
    if (reader == nullptr || ! hasUsableRate (*reader) || reader->numChannels < 1)
    {
        reportLevelFileAnalyseProgress (state, infile, 1.0f);
        auto* object = new juce::DynamicObject();
        object->setProperty ("error", "cannot read this format");
        return juce::var (object);
    }

    // Compared unsigned: a corrupt header can claim billions of channels,
    // which as an int would pass for a negative count.
    if (reader->numChannels > (unsigned int) LoudnessMeter::maxChannels)
        return false;

    const int channels = (int) reader->numChannels;

    processor.prepare (channels, (int) reader->sampleRate, 24);

    FrameSource source (*reader);
    juce::AudioBuffer<float> readBuffer (juce::jmax (1, channels), blockFrames);
    juce::HeapBlock<float> interleaved ((size_t) juce::jmax (1, channels) * blockFrames, true);

    // The last block is measured padded with silence.
    const int first = source.read (readBuffer, 0, blockFrames);
    const bool longer = source.length > blockFrames;

    if (longer && channels > 0)
    {
        juce::int64 position = 0;
        int got = first;

        do
        {
            if (state.stopRequested())
                return cancelledResult();

            interleave (readBuffer, blockFrames, interleaved);
            processor.resultsDirty = true;
            if (processor.isReady())
                meter.processBlock (interleaved);

            position += blockFrames;
            got = source.read (readBuffer, position, blockFrames);
            reportLevelFileAnalyseProgress (state, infile, (float) position / (float) source.expected());
        }
        while (got > 0);

        meter.finish();

        if (processor.isReady() && meter.getTruePeakMode() == LoudnessMeter::eightTimesTruePeak)
        {
            int channel = 0;
            analysed.frames = source.length;
            analysed.channels = channels;
            analysed.rate = meter.getSampleRate();
            analysed.samplePeak = meter.maxSamplePeak (channel);
            analysed.truePeak = meter.maxTruePeak (channel);
            state.lastAnalysed = analysed;
        }
    }

    auto result = buildAnalysisResult (state, processor);
    reader.reset();
    reportLevelFileAnalyseProgress (state, infile, 1.0f);
    return result;
}

namespace
{
    constexpr int ditherBits = 24;

    // The most the dither adds to a sample: one step of ditherBits, full scale being 1.
    constexpr double ditherStep = 1.0 / (double) (1 << (ditherBits - 1));

    // The limiter aims a little under the ceiling: its own true-peak estimate
    // and the meter's oversampling differ by a few thousandths of a dB.
    constexpr float limiterMargin = 0.99426f;             // -0.05 dB

    // A limited copy that reads more than the tolerance over its ceiling is
    // written again, its limiter aimed the excess and the margin lower.
    constexpr double ceilingTolerance = 0.001;            // dB
    constexpr double ceilingPassMargin = 0.02;            // dB

    // A limited copy left more than the smallest shortfall under its intended
    // loudness is written again with the shortfall added, as long as the
    // limiter then takes off no more than the largest reduction.
    constexpr double smallestShortfall = 0.5;             // LU
    constexpr double largestShortfallReduction = 6.0;     // dB

    // Loudness at or under the absolute gate measures nothing.
    constexpr double absoluteGate = -70.0;                // LUFS

    double decibels (double linear)    { return 20.0 * std::log10 (linear); }
    double linear (double decibels)    { return std::pow (10.0, decibels / 20.0); }

    /** What one pass of a copy applies. */
    struct PassSettings
    {
        float gain = 1.0f;          // linear
        bool limiting = false;
        float threshold = 1.0f;     // linear: what the limiter holds the true peak under
    };

    void apply (LevelProcessor& processor, const PassSettings& settings)
    {
        processor.gainLinear = settings.gain;
        processor.needLimiting = settings.limiting;
        processor.limiterThreshold = settings.threshold;
    }

    /** What a pass wrote, as the copy's meter read it. */
    struct PassResult
    {
        bool ok = true, cancelled = false;
        bool measureWritten = false;    // the copy's peaks were not what they were taken to be: meter the file
        juce::int64 frames = 0;
        double gainReduction = 0.0;
        double lufs = LevelProcessor::notComputed, truePeak = LevelProcessor::notComputed,
               peak = LevelProcessor::notComputed, lra = LevelProcessor::notComputed;
    };

    double orNotComputed (double value)
    {
        return std::isfinite (value) ? value : LevelProcessor::notComputed;
    }

    void takeMeasurement (PassResult& result, LevelProcessor& meterOwner)
    {
        result.lufs = meterOwner.lufs > absoluteGate ? meterOwner.lufs : LevelProcessor::notComputed;
        result.truePeak = orNotComputed (meterOwner.getPeakValue (LevelProcessor::truePeakType));
        result.peak = orNotComputed (meterOwner.getPeakValue (LevelProcessor::samplePeakType));
        result.lra = result.lufs > LevelProcessor::notComputed ? orNotComputed (meterOwner.lraHigh - meterOwner.lraLow)
                                                               : LevelProcessor::notComputed;
    }

    /** The peaks of a copy that were known before it was written (linear). */
    struct KnownPeaks
    {
        double sample = 0.0, truePeak = 0.0;
    };

    // Relative rounding of the gain and of two single-precision meters.
    constexpr double peakRounding = 1.0e-4;

    // The most a copy's known true peak may be off from its metering: 0.005 dB.
    constexpr double knownTruePeakTolerance = 5.77e-4;

    /*  A copy that is its analysed input times a gain and the dither, and
        nothing else (no limiter, no sample near full scale for the clip),
        has the input's true peak times the gain: the oversampler is linear,
        and the dither, at most one step of 24 bits on a sample, adds at most
        the oversampler's gain bound times as much to a true peak. Where that
        and the rounding stay within the tolerance, the copy's peaks are known
        as its meter would read them, without oversampling it; elsewhere
        nothing is known. (The writer's rounding to the output's word length
        comes after the meter either way.)                                  */
    std::optional<KnownPeaks> knownPeaks (LevelEngineState& state, const juce::File& infile,
                                          juce::AudioFormatReader& reader, const PassSettings& settings)
    {
        const auto& analysed = state.lastAnalysed;
        if (settings.limiting || ! analysed.has_value() || analysed->file != infile
            || analysed->bytes != infile.getSize() || analysed->modified != infile.getLastModificationTime()
            || analysed->channels != (int) reader.numChannels || analysed->rate != (int) reader.sampleRate
            || analysed->frames != plausibleLength (reader))
            return {};

        auto& meter = state.processor->getMeter();
        if (meter.getTruePeakMode() != LoudnessMeter::eightTimesTruePeak || meter.getSampleRate() != analysed->rate)
            return {};

        const double gain = settings.gain;
        const KnownPeaks peaks { gain * analysed->samplePeak, gain * analysed->truePeak };
        if (! (peaks.sample * (1.0 + peakRounding) + ditherStep < 1.0))
            return {};

        const double spread = meter.getTruePeakGainBound() * ditherStep + peakRounding * peaks.truePeak;
        if (! (spread <= knownTruePeakTolerance * peaks.truePeak))
            return {};
        return peaks;
    }

    // Whether the sample peak the copy's meter read is the one known before
    // (within the dither and the rounding): otherwise the input was not what
    // the analysis read, and neither peak is known.
    bool matchesKnownPeak (LevelProcessor& meterOwner, const KnownPeaks& known)
    {
        int channel = 0;
        const double measured = meterOwner.getMeter().maxSamplePeak (channel);
        return std::abs (measured - known.sample) <= ditherStep + peakRounding * known.sample;
    }

    /*  One pass over the input: gain, dither and limiter, written frame-exact
        (the limiter's delay is skipped at the start and flushed at the end)
        and metered on the way out.                                          */
    PassResult runPass (LevelEngineState& state, const juce::File& infile, juce::AudioFormatReader& reader,
                        juce::AudioFormatWriter& writer, LevelProcessor& meterOwner, bool meterWhileWriting,
                        const PassSettings& settings)
    {
        auto& processor = *state.processor;
        const int channels = (int) reader.numChannels;
        const int rate = (int) reader.sampleRate;
        PassResult result;

        processor.prepare (channels, rate, ditherBits);
        apply (processor, settings);
        const auto known = meterWhileWriting ? knownPeaks (state, infile, reader, settings) : std::nullopt;
        CopyMeter meter (meterOwner, processor, channels, rate, ! known.has_value());
        FrameSource source (reader);

        const bool limiting = settings.limiting;
        const int latency = limiting ? processor.getLatency() : 0;
        int skip = latency;

        juce::AudioBuffer<float> readBuffer (channels, blockFrames);
        juce::AudioBuffer<float> outputBuffer (channels, juce::jmax (blockFrames, latency));
        juce::HeapBlock<float> interleaved ((size_t) channels * (size_t) juce::jmax (blockFrames, latency), true);
        std::vector<const float*> from ((size_t) channels);

        auto emit = [&] (int frames, int offset)
        {
            if (frames <= 0)
                return;
            deinterleave (interleaved + (size_t) offset * (size_t) channels, frames, outputBuffer);
            for (int c = 0; c < channels; ++c)
                from[(size_t) c] = outputBuffer.getReadPointer (c);
            result.ok = result.ok && writer.writeFromFloatArrays (from.data(), channels, frames);
            if (meterWhileWriting)
                meter.add (interleaved + (size_t) offset * (size_t) channels, frames);
            result.frames += frames;
        };

        juce::int64 position = 0;
        juce::int64 inputFrames = 0;

        for (;;)
        {
            if (state.stopRequested())
            {
                result.cancelled = true;
                return result;
            }

            const int n = source.read (readBuffer, position, blockFrames);
            if (n <= 0)
                break;

            interleave (readBuffer, n, interleaved);
            processor.processBlock (interleaved, n);

            const int skipped = juce::jmin (skip, n);
            skip -= skipped;
            emit (n - skipped, skipped);

            reportLevelFileProcessProgress (state, infile, (float) juce::jmin (1.0, (double) position
                                                                                    / (double) source.expected()));
            position += n;
            inputFrames += n;
            if (! result.ok)
                return result;
        }

        // What the limiter still holds: as many frames as it took in and did
        // not give out, so the copy has exactly the input's length.
        if (limiting && inputFrames > 0)
        {
            // A file shorter than the delay still owes part of the skip.
            const int owed = (int) juce::jmin ((juce::int64) latency, inputFrames);
            std::fill (interleaved.get(), interleaved.get() + (size_t) channels * (size_t) latency, 0.0f);
            processor.processBlock (interleaved, latency);
            emit (owed, skip);
        }

        result.gainReduction = limiting ? processor.getLargestGainReduction() : 0.0;

        if (meterWhileWriting)
        {
            meter.finish();
            takeMeasurement (result, meterOwner);

            if (known.has_value())
            {
                result.truePeak = decibels (known->truePeak);
                result.measureWritten = ! matchesKnownPeak (meterOwner, *known);
            }
        }
        return result;
    }

    // Measures a finished lossy copy from what its decoder gives back.
    bool measureDecoded (LevelEngineState& state, const juce::File& file, LevelProcessor& meterOwner, PassResult& result)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (file));
        if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > (unsigned int) LoudnessMeter::maxChannels)
            return false;

        const int channels = (int) reader->numChannels;
        CopyMeter meter (meterOwner, *state.processor, channels, (int) reader->sampleRate);
        FrameSource source (*reader);
        juce::AudioBuffer<float> buffer (channels, blockFrames);
        juce::HeapBlock<float> interleaved ((size_t) channels * blockFrames, true);

        for (juce::int64 position = 0;;)
        {
            if (state.stopRequested())
            {
                result.cancelled = true;
                return false;
            }
            const int n = source.read (buffer, position, blockFrames);
            if (n <= 0)
                break;
            interleave (buffer, n, interleaved);
            meter.add (interleaved, n);
            position += n;
        }

        meter.finish();
        takeMeasurement (result, meterOwner);
        return true;
    }

    // The bit depth of the copy: the source's where the output format can
    // hold it and the source is lossless; otherwise 24 bits where possible.
    int outputBitDepth (juce::AudioFormat& format, const juce::AudioFormatReader& reader)
    {
        const auto depths = format.getPossibleBitDepths();
        const int source = (int) reader.bitsPerSample;

        if (! isLossy (reader) && depths.contains (source))
            return source;
        if (depths.contains (ditherBits))
            return ditherBits;
        return depths.isEmpty() ? source : depths.getLast();
    }

    // For an Ogg copy of a lossy file: the lowest quality option whose bit
    // rate is at least the source's (estimated from its size and duration).
    int outputQuality (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& infile)
    {
        const auto options = format.getQualityOptions();
        if (options.isEmpty() || ! isLossy (reader) || reader.sampleRate <= 0.0 || reader.lengthInSamples <= 0)
            return 0;

        const double seconds = (double) reader.lengthInSamples / reader.sampleRate;
        const double kbps = (double) infile.getSize() * 8.0 / seconds / 1000.0;

        for (int i = 0; i < options.size(); ++i)
            if (options[i].getDoubleValue() >= kbps)
                return i;
        return options.size() - 1;
    }

    /*  Where the passes of one copy go: a temporary file beside the output,
        in the output's format with the source's rate and channels. Each pass
        replaces what the one before wrote; the last one written replaces the
        output file.                                                          */
    class CopyWriter
    {
    public:
        CopyWriter (LevelEngineState& s, const juce::File& in, const juce::File& out,
                    juce::AudioFormatReader& r, juce::AudioFormat& f)
            : state (s), infile (in), outfile (out), reader (r), format (f), temporary (out),
              bits (outputBitDepth (f, r)), quality (outputQuality (f, r, in)),
              lossy (f.getFormatName() == "Ogg-Vorbis file")
        {}

        // One pass into the temporary file; false when it was not written
        // whole (error says why) or the job asked to stop.
        bool write (const PassSettings& settings, PassResult& result)
        {
            temporary.getFile().deleteFile();
            CheckedFileStream::Outcome outcome;
            auto stream = std::make_unique<CheckedFileStream> (temporary.getFile(), outcome);
            if (! stream->openedOk())
                return failToWrite (outcome.failure);

            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), reader.sampleRate,
                                                             reader.numChannels, bits, {}, quality));
            if (writer == nullptr)
                return fail ("no write codec match found for file extension " + outfile.getFileExtension());
            stream.release();   // the writer owns it now

            result = runPass (state, infile, reader, *writer, meterOwner(), ! lossy, settings);
            writer.reset();     // finishes the file and closes the stream

            if (result.cancelled)
                return false;
            if (! result.ok || ! outcome.allWritten || ! temporary.getFile().existsAsFile())
                return failToWrite (outcome.failure);
            if ((lossy || result.measureWritten) && ! measureDecoded (state, temporary.getFile(), meterOwner(), result))
                return result.cancelled ? false : fail ("cannot read back the written file " + outfile.getFullPathName());
            return true;
        }

        // The written copy, with the input's tags, takes the output's place;
        // on every other path the output is left as it was.
        // The tags' outcome goes into props as "Output_Tags".
        bool replaceOutput (bool written, const juce::var& props)
        {
            // A copy that cannot take the tags is still the audio asked for.
            if (written)
                AudioTags::copy (infile, temporary.getFile(), props);

            if (written && ! temporary.overwriteTargetFileWithTemporary())
                written = failToWrite ({});

            temporary.deleteTemporaryFile();
            return written;
        }

        juce::String error;

    private:
        bool fail (const juce::String& text)
        {
            error = text;
            return false;
        }

        // With the cause where the stream knows it, as the converters say it.
        bool failToWrite (const juce::String& cause)
        {
            return fail ("cannot write output file " + outfile.getFullPathName() + (cause.isNotEmpty() ? ": " + cause : juce::String()));
        }

        LevelProcessor& meterOwner()
        {
            if (state.copyMeter == nullptr)
                state.copyMeter = std::make_unique<LevelProcessor>();
            return *state.copyMeter;
        }

        LevelEngineState& state;
        const juce::File& infile;
        const juce::File& outfile;
        juce::AudioFormatReader& reader;
        juce::AudioFormat& format;
        juce::TemporaryFile temporary;
        const int bits, quality;
        const bool lossy;   // measured from its decoded file
    };

    /** A copy after its passes: the kept pass's settings and result. */
    struct Copy
    {
        PassSettings settings;
        PassResult result;
        int passes = 0;
        bool written = false;
    };

    bool isOverCeiling (const PassResult& result, double ceilingDb)
    {
        return result.truePeak > ceilingDb + ceilingTolerance;
    }

    // The ceiling's pass: the same gain, the limiter aimed lower by the copy's excess.
    PassSettings ceilingPass (const PassSettings& previous, const PassResult& result, double ceilingDb)
    {
        const double excess = result.truePeak - ceilingDb + ceilingPassMargin;
        return { previous.gain, true, (float) ((double) previous.threshold * linear (-excess)) };
    }

    // What a limited copy lacks of the input's loudness plus the first gain,
    // when one more pass can add it; 0 otherwise.
    double closableShortfall (const PassResult& result, double inputLufs, const PassSettings& first)
    {
        if (! (inputLufs > absoluteGate && result.lufs > absoluteGate))
            return 0.0;

        const double shortfall = inputLufs + decibels (first.gain) - result.lufs;
        return shortfall > smallestShortfall && result.gainReduction + shortfall <= largestShortfallReduction
                   ? shortfall : 0.0;
    }

    // The shortfall's pass: the first gain raised by the shortfall, limited.
    PassSettings shortfallPass (const PassSettings& first, double shortfall)
    {
        return { first.gain * (float) linear (shortfall), true, first.threshold };
    }

    /*  The passes of a copy. Without the limiter a copy is its gain and
        nothing more: one pass. A limited copy whose true peak still passes
        the ceiling gets the ceiling's pass; one that limiting left short of
        its loudness gets the shortfall's pass, and after it the ceiling's
        when that one passes the ceiling in turn.                            */
    Copy writeCopy (CopyWriter& writer, const PassSettings& first, double ceilingDb, double inputLufs)
    {
        Copy copy;
        auto pass = [&copy, &writer] (const PassSettings& settings)
        {
            ++copy.passes;
            copy.settings = settings;
            copy.written = writer.write (settings, copy.result);
            return copy.written;
        };

        if (! pass (first) || ! first.limiting)
            return copy;

        if (isOverCeiling (copy.result, ceilingDb))
        {
            pass (ceilingPass (first, copy.result, ceilingDb));
            return copy;
        }

        const double shortfall = closableShortfall (copy.result, inputLufs, first);
        if (shortfall > 0.0 && pass (shortfallPass (first, shortfall)) && isOverCeiling (copy.result, ceilingDb))
            pass (ceilingPass (copy.settings, copy.result, ceilingDb));
        return copy;
    }

    // The four keys of the props that set the job's processing.
    void applyProcessSettings (LevelProcessor& processor, const juce::var& props)
    {
        if (has (props, "AdjustLevel_NoLimit"))
        {
            // A gain that is not a finite number is never applied.
            const auto gain = (float) linear ((double) (float) (double) props["AdjustLevel_NoLimit"]);
            processor.gainLinear = std::isfinite (gain) ? gain : 1.0f;
        }

        if (has (props, "NeedLimiting"))
            processor.needLimiting = (bool) props["NeedLimiting"];

        // The ceiling is a true-peak value: the limiter holds the copy's
        // inter-sample peaks, not only its samples, under it.
        if (has (props, "LimitThresholddB"))
        {
            const auto ceiling = (double) props["LimitThresholddB"];
            if (std::isfinite (ceiling))
            {
                processor.limitThresholdDb = (float) ceiling;
                processor.limiterThreshold = (float) juce::jlimit (1.0e-5, 1.0, linear (ceiling));
            }
        }

        if (has (props, "LimiterThresholdEffective"))
        {
            // A linear amplitude; anything outside (0, 1] (a dB value, say) is no threshold.
            const auto threshold = (float) (double) props["LimiterThresholdEffective"];
            if (threshold > 0.0f && threshold <= 1.0f)
                processor.limiterThreshold = threshold;
        }
    }

    // What the copy holds, measured on the processed, dithered blocks as they
    // were written (an Ogg copy from its decoded file); -999 where silence
    // leaves nothing to read:
    //
    //   key                    unit   value
    //   Output_LUFS            LUFS   integrated loudness of the copy
    //   Output_TruePeak        dBTP   true peak (eight-times oversampling; of a
    //                                 plain gain, the analysed input's times the gain)
    //   Output_Peak            dBFS   sample peak
    //   Output_LRA             LU     loudness range
    //   Output_Frames          frames frames written (the input's decoded length)
    //   Output_Passes          -      passes written: 1; 2 when the limited copy
    //                                 passed the ceiling or fell short of its
    //                                 loudness; 3 when the shortfall's pass then
    //                                 passed the ceiling
    //   Output_GainReduction   dB     largest gain reduction of the limiter (>= 0)
    //   Output_Gain            dB     gain applied in the pass that was kept
    void setOutputKeys (const juce::var& props, const Copy& copy)
    {
        if (auto* object = props.getDynamicObject())
        {
            object->setProperty ("Output_LUFS", copy.result.lufs);
            object->setProperty ("Output_TruePeak", copy.result.truePeak);
            object->setProperty ("Output_Peak", copy.result.peak);
            object->setProperty ("Output_LRA", copy.result.lra);
            object->setProperty ("Output_Frames", (double) copy.result.frames);
            object->setProperty ("Output_Passes", copy.passes);
            object->setProperty ("Output_GainReduction", copy.result.gainReduction);
            object->setProperty ("Output_Gain", decibels (copy.settings.gain));
        }
    }
}

juce::var levelFileProcess (LevelEngineState& state, const juce::File& infile, const juce::File& outfile,
                            const juce::var& props)
{
    reportLevelFileProcessProgress (state, infile, 0.0f);

    if (! isUsableInput (infile) || state.processor == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (infile));

    auto setError = [&props] (const juce::String& text)
    {
        if (auto* object = props.getDynamicObject())
            object->setProperty ("error", text);
    };

    // Refused before any state of the job is touched.
    if (reader == nullptr || ! hasUsableRate (*reader) || reader->numChannels < 1)
    {
        setError ("cannot read this format");
        return props.isObject() ? props : juce::var (false);
    }

    if (reader->numChannels > (unsigned int) LoudnessMeter::maxChannels)
        return false;

    auto& processor = *state.processor;
    processor.prepare ((int) reader->numChannels, (int) reader->sampleRate, ditherBits);
    applyProcessSettings (processor, props);

    const auto extension = outfile.getFileExtension();
    auto* format = state.formatManager.findFormatForFileExtension (extension);

    // Read-only formats (MP3) list no bit depths; asking them for a writer is not supported.
    if (format == nullptr || format->getPossibleBitDepths().isEmpty())
    {
        setError ("no write codec match found for file extension " + extension);
        reportLevelFileProcessProgress (state, infile, 1.0f);
        return props;
    }

    // The job keeps the settings the props gave it; the passes work on copies.
    const float ceiling = processor.limiterThreshold;
    const PassSettings first { processor.gainLinear, processor.needLimiting, ceiling * limiterMargin };
    const double inputLufs = has (props, "LUFS") ? (double) props["LUFS"] : LevelProcessor::notComputed;

    CopyWriter writer (state, infile, outfile, *reader, *format);
    auto copy = writeCopy (writer, first, decibels (ceiling), inputLufs);
    apply (processor, { first.gain, first.limiting, ceiling });
    reader.reset();

    copy.written = writer.replaceOutput (copy.written, props);

    // A copy written over the analysed file leaves nothing of what was analysed.
    if (copy.written && state.lastAnalysed.has_value() && state.lastAnalysed->file == outfile)
        state.lastAnalysed.reset();

    if (copy.result.cancelled)
        return cancelledResult (props);

    if (writer.error.isNotEmpty())
        setError (writer.error);

    if (copy.written)
        setOutputKeys (props, copy);

    reportLevelFileProcessProgress (state, infile, 1.0f);
    return props;
}
}
