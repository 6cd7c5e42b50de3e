// Times the level engine against reference tools on one generated file:
// 10 minutes of stereo programme at 48 kHz, 24 bits.
//
//   analysis:   levelFileAnalyse  vs  libebur128 (integrated, range, true peak)
//                                 vs  ffmpeg -af ebur128=peak=true
//   processing: levelFileProcess (gain, dither, FLAC)  vs  sox gain to FLAC
//
// Each measurement is the best of three runs. Ratios above 1 mean we are faster.
// It also prints the memory a job's level state takes.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"
#include "level/LevelProcessor.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int seconds = 600;

    double bestOf (int runs, const std::function<void()>& work)
    {
        double best = 1e300;
        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }

    long residentKiB()
    {
        const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (statm, " ", "");
        return fields.size() > 1 ? (long) (fields[1].getLargeIntValue() * (juce::int64) getpagesize() / 1024) : -1;
    }

    bool commandExists (const juce::String& name)
    {
        juce::ChildProcess which;
        return which.start ("which " + name) && which.readAllProcessOutput().trim().isNotEmpty();
    }

    bool runCommand (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;
        return process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
    }

    // Programme-like material: a melody over chords with a beat and noise, in
    // sections of different loudness, with a few hot inter-sample peaks.
    bool writeProgramme (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();

        std::mt19937 random (11);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const int block = 4800;
        juce::AudioBuffer<float> buffer (2, block);
        double phase[4] { 0, 0, 0, 0 };
        const double freqs[4] { 110.0, 220.0 * 1.25, 330.0, 3520.0 };

        for (int b = 0; b < seconds * (int) sampleRate / block; ++b)
        {
            const double section = 0.15 + 0.85 * std::abs (std::sin (b * 0.0021));
            for (int i = 0; i < block; ++i)
            {
                const double t = (b * block + i) / sampleRate;
                double v = 0.0;
                for (int k = 0; k < 4; ++k)
                {
                    phase[k] += 2.0 * M_PI * freqs[k] * (1.0 + 0.01 * std::sin (t * 0.3 * (k + 1))) / sampleRate;
                    v += (k == 3 ? 0.03 : 0.12) * std::sin (phase[k]);
                }
                const double beat = std::fmod (t, 0.5);
                v += 0.25 * std::exp (-beat * 25.0) * std::sin (2.0 * M_PI * 55.0 * beat);
                const float n = 0.03f * noise (random);
                buffer.setSample (0, i, (float) (section * v) + n);
                buffer.setSample (1, i, (float) (section * v * 0.8) - n);
            }
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, block))
                return false;
        }
        return true;
    }

    struct Libebur128Result { double integrated = 0, range = 0, truePeak = 0; };

    Libebur128Result analyseWithLibebur128 (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        const int channels = (int) reader->numChannels;
        auto* state = ebur128_init ((unsigned) channels, (unsigned long) reader->sampleRate,
                                    EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);

        juce::AudioBuffer<float> buffer (channels, 1024);
        std::vector<float> interleaved ((size_t) channels * 1024);
        for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += 1024)
        {
            const int n = (int) std::min<juce::int64> (1024, reader->lengthInSamples - pos);
            reader->read (&buffer, 0, n, pos, true, true);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    interleaved[(size_t) (i * channels + c)] = buffer.getSample (c, i);
            ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
        }

        Libebur128Result r;
        ebur128_loudness_global (state, &r.integrated);
        ebur128_loudness_range (state, &r.range);
        for (int c = 0; c < channels; ++c)
        {
            double tp = 0;
            ebur128_true_peak (state, (unsigned) c, &tp);
            r.truePeak = std::max (r.truePeak, tp);
        }
        ebur128_destroy (&state);
        return r;
    }
}

int main()
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    const auto input = folder.getChildFile ("programme.wav");

    std::printf ("generating 10 minutes of stereo 48 kHz 24-bit programme...\n");
    if (! writeProgramme (input))
    {
        std::printf ("could not write %s\n", input.getFullPathName().toRawUTF8());
        return 1;
    }

    // Memory of one job's level state.
    const long before = residentKiB();
    auto state = std::make_unique<LevelEngineState>();
    state->processor->getMeter().setSampleRate (44100);
    state->processor->getMeter().resetHistory();
    const long afterConstruction = residentKiB();

    juce::var ours;
    const double ourAnalysis = bestOf (3, [&] { ours = LevelEngine::levelFileAnalyse (*state, input, juce::var (new juce::DynamicObject())); });
    const long afterAnalysis = residentKiB();

    Libebur128Result reference;
    const double libebur128Time = bestOf (3, [&] { reference = analyseWithLibebur128 (input); });

    double ffmpegTime = -1.0;
    if (commandExists ("ffmpeg"))
        ffmpegTime = bestOf (3, [&] { runCommand ({ "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error",
                                                     "-i", input.getFullPathName(), "-af", "ebur128=peak=true",
                                                     "-f", "null", "-" }); });

    const auto ourOutput = folder.getChildFile ("ours.flac");
    const auto processProps = juce::var (new juce::DynamicObject());
    processProps.getDynamicObject()->setProperty ("AdjustLevel_NoLimit", -3.0);
    processProps.getDynamicObject()->setProperty ("NeedLimiting", false);
    const double ourProcessing = bestOf (3, [&] { LevelEngine::levelFileProcess (*state, input, ourOutput, processProps); });

    double soxTime = -1.0;
    if (commandExists ("sox"))
        soxTime = bestOf (3, [&] { runCommand ({ "sox", input.getFullPathName(), folder.getChildFile ("sox.flac").getFullPathName(),
                                                  "gain", "-3" }); });

    std::printf ("\nanalysis of %d s stereo 48 kHz 24-bit (best of 3)\n", seconds);
    std::printf ("  ours        %7.3f s   LUFS %.2f  LRA %.2f  TruePeak %.2f dBTP\n", ourAnalysis,
                 (double) ours["LUFS"], (double) ours["LRA"], (double) ours["TruePeak"]);
    std::printf ("  libebur128  %7.3f s   LUFS %.2f  LRA %.2f  TruePeak %.2f dBTP\n", libebur128Time,
                 reference.integrated, reference.range, 20.0 * std::log10 (reference.truePeak));
    if (ffmpegTime > 0)
        std::printf ("  ffmpeg      %7.3f s\n", ffmpegTime);

    std::printf ("\nprocessing: gain -3 dB with dither to FLAC (best of 3)\n");
    std::printf ("  ours        %7.3f s\n", ourProcessing);
    if (soxTime > 0)
        std::printf ("  sox         %7.3f s\n", soxTime);

    std::printf ("\nratios (reference time / our time; above 1 = faster than the reference)\n");
    std::printf ("  analysis vs libebur128   %.2f\n", libebur128Time / ourAnalysis);
    if (ffmpegTime > 0)
        std::printf ("  analysis vs ffmpeg       %.2f\n", ffmpegTime / ourAnalysis);
    if (soxTime > 0)
        std::printf ("  processing vs sox        %.2f\n", soxTime / ourProcessing);

    std::printf ("\nlevel state of one job: %.1f MB after construction, %.1f MB after analysing the file\n",
                 (afterConstruction - before) / 1024.0, (afterAnalysis - before) / 1024.0);

    state.reset();
    folder.deleteRecursively();
    return 0;
}
