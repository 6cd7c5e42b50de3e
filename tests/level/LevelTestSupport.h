/*
 * Helpers for the level tests. Signal builds planar float audio in memory by appending sines and
 * silence and can fade its ends. writeFile and readFile move a Signal through an audio file with
 * JUCE, and measureWithLibebur128 gives reference figures for the same samples. Fixture ties a
 * LevelEngineState to a scratch folder and sends its progress calls to a RecordingJob. Tests write
 * a signal into that folder first and then run the engine's analyse or process on the file.
 */
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "core/CoreJSListener.h"
#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"
#include "tests/support/VarBuilders.h"
#include "level/LevelProcessor.h"

namespace LevelTest
{
    /** Planar audio the tests synthesise. */
    struct Signal
    {
        double rate = 48000.0;
        std::vector<std::vector<float>> channels;

        Signal (int numChannels, double sampleRate) : rate (sampleRate), channels ((size_t) numChannels) {}

        int numChannels() const     { return (int) channels.size(); }
        /* Channel 0 stands for every channel: appendSine and appendSilence grow each channel by
           the same frame count, so the lengths stay equal. */
        size_t length() const       { return channels.empty() ? 0 : channels[0].size(); }

        /** Appends seconds of a sine with a per-channel amplitude in dBFS (nullopt-like: -inf for silence). */
        void appendSine (double frequency, double seconds, const std::vector<double>& dBFS, double phase = 0.0)
        {
            /* Seconds become a rounded frame count: 20.1 s at 48 kHz gives 964800 frames. */
            const auto n = (size_t) std::llround (seconds * rate);
            /* The phase is taken from the absolute frame index start + i, so a segment appended at
               the same frequency and phase continues the earlier one without a jump. */
            const size_t start = length();
            for (size_t c = 0; c < channels.size(); ++c)
            {
                /* dBFS is read per channel, so it needs at least one entry per channel. -400 dB
                   gives an amplitude of 1e-20, which stands in for a silent channel; -6.02 dB
                   gives about 0.5. */
                const double amplitude = std::pow (10.0, dBFS[c] / 20.0);
                for (size_t i = 0; i < n; ++i)
                    channels[c].push_back ((float) (amplitude * std::sin (2.0 * M_PI * frequency * (double) (start + i) / rate + phase)));
            }
        }

        /** Raised-cosine fades at both ends, so that no edge adds band-limited overshoot. */
        void fadeEdges (double seconds)
        {
            /* The fade is capped at half the length so the two ends never overlap. For example,
               0.05 s at 44.1 kHz is 2205 frames on each side. */
            const auto n = std::min (length() / 2, (size_t) std::llround (seconds * rate));
            for (auto& ch : channels)
                for (size_t i = 0; i < n; ++i)
                {
                    /* g is 0 at i = 0 and rises towards 1 at i = n, so the first and last samples
                       become exactly zero. */
                    const auto g = (float) (0.5 - 0.5 * std::cos (M_PI * (double) i / (double) n));
                    ch[i] *= g;
                    ch[ch.size() - 1 - i] *= g;
                }
        }

        void appendSilence (double seconds)
        {
            const auto n = (size_t) std::llround (seconds * rate);
            for (auto& ch : channels)
                ch.insert (ch.end(), n, 0.0f);
        }
    };

    /* Builds the per-channel level vector that appendSine expects, with one value repeated. */
    inline std::vector<double> same (int channels, double dB)    { return std::vector<double> ((size_t) channels, dB); }

    /** Seconds of a sine at the same level on every channel. */
    inline Signal sine (int channels, double rate, double seconds, double dBFS, double frequency = 1000.0)
    {
        Signal s (channels, rate);
        s.appendSine (frequency, seconds, same (channels, dBFS));
        return s;
    }

    /** Writes a signal with JUCE's writer for the file's extension. */
    inline bool writeFile (const juce::File& file, const Signal& signal, int bits = 24)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return false;

        /* A JUCE FileOutputStream opened on an existing file writes at its end, so the old file is
           removed first. */
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), signal.rate,
                                                         (unsigned int) signal.numChannels(), bits, {}, 0));
        if (writer == nullptr)
            return false;
        /* Once a writer exists it owns the stream, so the unique_ptr lets go to avoid a double
           delete. If creating the writer fails, the unique_ptr still frees the stream. */
        stream.release();

        std::vector<const float*> data;
        for (auto& ch : signal.channels)
            data.push_back (ch.data());
        /* All frames go out in one call, and its success is the function's result. */
        return writer->writeFromFloatArrays (data.data(), signal.numChannels(), (int) signal.length());
    }

    /** Reads a whole file as planar floats. */
    inline Signal readFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        /* The engine's own format registration is used, so the test reads the same formats the
           engine accepts. */
        LevelEngineState::registerFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return Signal (0, 0.0);

        Signal signal ((int) reader->numChannels, reader->sampleRate);
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        for (int c = 0; c < (int) reader->numChannels; ++c)
            signal.channels[(size_t) c].assign (buffer.getReadPointer (c), buffer.getReadPointer (c) + reader->lengthInSamples);
        return signal;
    }

    /** libebur128's view of a signal: integrated loudness, loudness range, true peak (linear). */
    struct Reference { double integrated = 0, range = 0, truePeak = 0; };

    inline Reference measureWithLibebur128 (const Signal& signal, const std::vector<int>& channelMap = {})
    {
        auto* state = ebur128_init ((unsigned) signal.numChannels(), (unsigned long) signal.rate,
                                    EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        /* An empty map keeps libebur128's default channel roles. The five-channel test passes
           explicit surround positions here. */
        for (size_t c = 0; c < channelMap.size(); ++c)
            ebur128_set_channel (state, (unsigned) c, channelMap[c]);

        std::vector<float> interleaved (signal.length() * (size_t) signal.numChannels());
        for (size_t i = 0; i < signal.length(); ++i)
            for (int c = 0; c < signal.numChannels(); ++c)
                interleaved[i * (size_t) signal.numChannels() + (size_t) c] = signal.channels[(size_t) c][i];
        ebur128_add_frames_float (state, interleaved.data(), signal.length());

        Reference r;
        ebur128_loudness_global (state, &r.integrated);
        ebur128_loudness_range (state, &r.range);
        /* The true peak is the largest linear value over all channels. */
        r.truePeak = 0.0;
        for (int c = 0; c < signal.numChannels(); ++c)
        {
            double tp = 0.0;
            ebur128_true_peak (state, (unsigned) c, &tp);
            r.truePeak = std::max (r.truePeak, tp);
        }
        ebur128_destroy (&state);
        return r;
    }

    /** Records the call texts the level engine sends to the script; can also evaluate them. */
    struct RecordingJob : public CoreJSListener
    {
        juce::StringArray calls;
        std::function<void (const juce::String&)> evaluate;

        void callScriptFunction (juce::String code, juce::var& result) override
        {
            /* Every call is recorded and returns void. evaluate is only run when a test has set
               it. */
            result = juce::var();
            calls.add (code);
            if (evaluate)
                evaluate (code);
        }

        void abortScript (const juce::String&) override {}
    };

    /** A job's level state with a recording job as its progress listener and a scratch folder. */
    struct Fixture
    {
        LevelEngineState state;
        RecordingJob job;
        juce::TemporaryFile folderName;
        juce::File folder;

        /* The TemporaryFile only supplies a unique name, and that path is made into the scratch
           directory. The destructor removes the directory with its contents. */
        Fixture() : folder (folderName.getFile())
        {
            folder.createDirectory();
            /* Progress calls are routed through the job so that tests can inspect the calls the
               engine made. */
            state.reportProgress = [this] (const juce::String& call)
            {
                juce::var ignored;
                job.callScriptFunction (call, ignored);
            };
        }

        ~Fixture()  { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const    { return folder.getChildFile (name); }

        /** A file of the folder holding a 1 kHz sine (see sine); a default File when it could not be written. */
        juce::File sineFile (const juce::String& name, int channels, double rate, double seconds, double dBFS, int bits = 24) const
        {
            const auto f = file (name);
            /* A default File marks a write failure, which callers detect with existsAsFile. */
            return writeFile (f, sine (channels, rate, seconds, dBFS), bits) ? f : juce::File();
        }

        /* The default argument builds a fresh empty object on each call, so no properties carry
           over from one analysis to the next. */
        juce::var analyse (const juce::File& f, const juce::var& props = juce::var (new juce::DynamicObject()))
        {
            return LevelEngine::levelFileAnalyse (state, f, props);
        }

        juce::var process (const juce::File& in, const juce::File& out, const juce::var& props)
        {
            return LevelEngine::levelFileProcess (state, in, out, props);
        }

        juce::var analyseSignal (const Signal& signal, const juce::var& props = juce::var (new juce::DynamicObject()),
                                 const juce::String& name = "signal.wav", int bits = 24)
        {
            const auto f = file (name);
            if (! writeFile (f, signal, bits))
                return juce::var ("could not write test file");
            return analyse (f, props);
        }
    };

    using VarBuilders::object;

    /* A linear value of 0 gives minus infinity. */
    inline double dB (double linear)    { return 20.0 * std::log10 (linear); }
}
