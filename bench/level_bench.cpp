// Times the level engine against reference tools on two generated files of
// 10 minutes of stereo 48 kHz 24-bit audio: pink noise and a programme-like
// signal with sections of different loudness, and on MP3 files made of them.
//
//   analysis (integrated, range, true peak):
//       ours in process, level_tool, and the application running a recipe
//       (minus the same application running a recipe that analyses nothing)
//     vs libebur128 in process, ffmpeg -af ebur128=peak=true
//   dialogue detection: ours with DialogGate vs ours without
//   processing (gain, dither, FLAC): ours in process vs sox in.wav out.flac gain -n -3
//   MP3 analysis: ours in process and level_tool vs ffmpeg -af ebur128=peak=true
//   the whole job (analysis, then the metered copy), for both files at -23 LUFS
//   and for the programme at a target that needs the limiter: vs analysis
//   and a plain write pass
//   normalisation of the pink noise to -23 LUFS (analysis, then the copy to
//   FLAC): ours in process, level_tool normalise and the application (minus
//   its empty run) vs sox in.wav out.flac gain -n -3, as a cost (ours / sox)
//
// All measurements of one round run one after the other, and the rounds are
// repeated (5 by default, `level_bench ROUNDS [MP3_MINUTES]`), so a load that comes and goes
// falls on all of them alike. Each line gives the median time and the spread
// (fastest .. slowest); each ratio is the reference's median over ours, with
// the spread of the per-round ratios. Above 1 means we are faster.
//
// The application runs need a display (run under xvfb-run); without one they
// are left out.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"
#include "level/LevelProcessor.h"

#include "bench/BenchStats.h"

// The process's own environment, copied by runWithHome so that a spawned program inherits every
// variable except the ones it replaces.
extern char** environ;

namespace
{
    // Each generated file is 600 s at 48 kHz, which is 28,800,000 frames per channel.
    constexpr double sampleRate = 48000.0;
    constexpr int seconds = 600;

    // Returns the wall-clock seconds that work took and folds its success into ok. The work always
    // runs, even when ok is already false, so one failure never skips later measurements; ok, once
    // false, stays false.
    double timeOf (const std::function<bool()>& work, bool& ok)
    {
        const auto start = std::chrono::steady_clock::now();
        ok = work() && ok;
        // The steady clock is used, so changes to the system clock during a run cannot distort the
        // measured time.
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    using BenchStats::median;

    // Finds a program beside this one's folder. For an executable at B/bench/level_bench,
    // ("tools", "level_tool") gives B/tools/level_tool, and an empty folder name gives
    // B/cuvantrel.
    juce::File siblingProgram (const juce::String& folder, const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getSiblingFile (folder).getChildFile (name);
    }

    bool commandExists (const juce::String& name)
    {
        juce::ChildProcess which;
        // Judges by what which prints. A start that fails, or an empty output, both count as
        // absent.
        return which.start ("which " + name) && which.readAllProcessOutput().trim().isNotEmpty();
    }

    // Runs a command to its end and reports success only for exit code 0. Output is captured only
    // when the caller asks for it.
    bool runCommand (const juce::StringArray& command, juce::String* output = nullptr)
    {
        juce::ChildProcess process;
        // With flags 0 nothing is captured, so the text the timed tools print is not collected.
        if (! process.start (command, output != nullptr ? juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr
                                                        : 0))
            return false;
        if (output != nullptr)
            *output = process.readAllProcessOutput();
        // The output is read before waiting so that a child filling its pipe cannot block. The
        // wait is capped at 600 s, and a timeout counts as failure.
        return process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
    }

    // Runs a program with HOME replaced, to its end; true when it exited with 0.
    bool runWithHome (const juce::StringArray& command, const juce::File& home)
    {
        // Both HOME and XDG_CONFIG_HOME are dropped, so the application can only find its data
        // folder under the given home (.config/cuvantrel.app_data, as AppSetup lays it out).
        juce::StringArray env;
        for (char** e = environ; *e != nullptr; ++e)
            if (! juce::String (*e).startsWith ("HOME=") && ! juce::String (*e).startsWith ("XDG_CONFIG_HOME="))
                env.add (*e);
        env.add ("HOME=" + home.getFullPathName());

        // The pointers refer to the strings inside command and env, so both must outlive the
        // spawn. The arrays end with nullptr, as posix_spawn requires.
        std::vector<char*> cArgs, cEnv;
        for (auto& a : command) cArgs.push_back (const_cast<char*> (a.toRawUTF8()));
        cArgs.push_back (nullptr);
        for (auto& e : env) cEnv.push_back (const_cast<char*> (e.toRawUTF8()));
        cEnv.push_back (nullptr);

        pid_t pid = -1;
        // posix_spawn does not search PATH, so the first argument must be a full path, which
        // siblingProgram provides.
        if (::posix_spawn (&pid, cArgs[0], nullptr, nullptr, cArgs.data(), cEnv.data()) != 0)
            return false;

        int status = 0;
        // Blocks until the child ends. A child killed by a signal fails the WIFEXITED test below.
        if (::waitpid (pid, &status, 0) != pid)
            return false;
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // Writes a stereo 24-bit WAV in 4800-frame blocks (0.1 s each), calling fill with the block
    // index so a generator can follow time across blocks.
    bool writeWav (const juce::File& file, const std::function<void (juce::AudioBuffer<float>&, int)>& fill)
    {
        juce::WavAudioFormat wav;
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // Once the writer is created it owns the stream; if creation fails, the unique_ptr still
        // frees the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();

        const int block = 4800;
        juce::AudioBuffer<float> buffer (2, block);
        // 600 * 48000 / 4800 gives 6000 blocks, with no remainder, so the file has exactly the
        // stated length.
        for (int b = 0; b < seconds * (int) sampleRate / block; ++b)
        {
            fill (buffer, b);
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, block))
                return false;
        }
        return true;
    }

    // Pink noise (a sum of first-order filtered white noise), about -20 dBFS RMS.
    bool writePinkNoise (const juce::File& file)
    {
        // A fixed seed makes every run write the same samples, so rounds and machines measure the
        // same input.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        // Filter state per channel. Channel 0 draws all its 4800 white samples for a block before
        // channel 1 draws its own, so the two channels carry different noise.
        float b[2][7] {};

        return writeWav (file, [&] (juce::AudioBuffer<float>& buffer, int)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    auto* s = b[c];
                    const float w = white (random);
                    s[0] = 0.99886f * s[0] + w * 0.0555179f;  s[1] = 0.99332f * s[1] + w * 0.0750759f;
                    s[2] = 0.96900f * s[2] + w * 0.1538520f;  s[3] = 0.86650f * s[3] + w * 0.3104856f;
                    s[4] = 0.55000f * s[4] + w * 0.5329522f;  s[5] = -0.7616f * s[5] - w * 0.0168980f;
                    // Six one-pole sections plus a direct share of the white sample and s[6],
                    // which still holds the previous sample's term.
                    const float pink = s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + w * 0.5362f;
                    // Set after it is used above, so the sum includes this term one sample late.
                    s[6] = w * 0.115926f;
                    buffer.setSample (c, i, pink * 0.05f);
                }
        });
    }

    // Programme-like material: a melody over chords with a beat and noise, in
    // sections of different loudness, with a few hot inter-sample peaks.
    bool writeProgramme (const juce::File& file)
    {
        // A fixed seed, so the programme file is the same in every run.
        std::mt19937 random (11);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        double phase[4] { 0, 0, 0, 0 };
        const double freqs[4] { 110.0, 220.0 * 1.25, 330.0, 3520.0 };

        return writeWav (file, [&] (juce::AudioBuffer<float>& buffer, int b)
        {
            const int block = buffer.getNumSamples();
            // Loudness of a 0.1 s block, from 0.15 to 1.0. |sin| repeats every pi / 0.0021, about
            // 1496 blocks or roughly 150 s, so the 600 s file has about four loud and quiet
            // cycles.
            const double section = 0.15 + 0.85 * std::abs (std::sin (b * 0.0021));
            for (int i = 0; i < block; ++i)
            {
                // The absolute time in seconds. The largest index, 6000 * 4800, still fits in an
                // int.
                const double t = (b * block + i) / sampleRate;
                double v = 0.0;
                for (int k = 0; k < 4; ++k)
                {
                    // Each tone's pitch wobbles by up to 1% at its own slow rate. Its phase keeps
                    // accumulating and is never wrapped.
                    phase[k] += 2.0 * M_PI * freqs[k] * (1.0 + 0.01 * std::sin (t * 0.3 * (k + 1))) / sampleRate;
                    // Three tones at 0.12 and the high one at 0.03.
                    v += (k == 3 ? 0.03 : 0.12) * std::sin (phase[k]);
                }
                const double beat = std::fmod (t, 0.5);
                // Every 0.5 s a 55 Hz burst starts and decays by e^-25 per second; after 0.1 s it
                // is down to about 0.08 of its start.
                v += 0.25 * std::exp (-beat * 25.0) * std::sin (2.0 * M_PI * 55.0 * beat);
                const float n = 0.03f * noise (random);
                // The noise enters the two channels with opposite signs, and the right channel
                // carries 0.8 of the tones, so left and right differ.
                buffer.setSample (0, i, (float) (section * v) + n);
                buffer.setSample (1, i, (float) (section * v * 0.8) - n);
            }
        });
    }

    struct Libebur128Result { double integrated = 0, range = 0, truePeak = 0; };

    // The in-process reference analysis: reads the file in 1024-frame chunks, interleaves them for
    // libebur128, and returns integrated loudness, loudness range, and the highest true peak over
    // the channels.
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
            // The last chunk can be short. For 28,800,000 frames, 1024 does not divide evenly and
            // the final chunk holds 512 frames.
            const int n = (int) std::min<juce::int64> (1024, reader->lengthInSamples - pos);
            reader->read (&buffer, 0, n, pos, true, true);
            // libebur128 takes interleaved frames, while the JUCE buffer keeps one array per
            // channel.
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
            // The true peak is kept as a linear value here; main converts it to dB for printing.
            r.truePeak = std::max (r.truePeak, tp);
        }
        ebur128_destroy (&state);
        return r;
    }

    // A home folder whose application trusts a throw-away maker key, and two
    // recipes signed with it: one analyses the listed file, one does nothing.
    struct AppSetup
    {
        // Empty files until the constructor succeeds; ok is set only when all three signed recipes
        // exist.
        juce::File home, analyseRecipe, normaliseRecipe, emptyRecipe;
        bool ok = false;

        explicit AppSetup (const juce::File& folder)
        {
            home = folder.getChildFile ("home");
            const auto data = home.getChildFile (".config/cuvantrel.app_data");
            data.createDirectory();
            const auto key = folder.getChildFile ("maker.pem");
            const auto signer = siblingProgram ("tools", "recipe_sign").getFullPathName();

            juce::String spice;
            // A new 2048-bit RSA key per run. The signing tool then prints the value that
            // settings.xml must trust for recipes signed with this key.
            if (! runCommand ({ "openssl", "genrsa", "-traditional", "-out", key.getFullPathName(), "2048" })
                 || ! runCommand ({ signer, "--key", key.getFullPathName(), "--print-spice" }, &spice))
                return;

            // The application reads its settings from this file under the replaced home, so
            // recipes signed with the new key are accepted there.
            data.getChildFile ("settings.xml").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                                "  <VALUE name=\"builtInSpices\" val=\"" + spice.trim()
                                                                + "\"/>\n</PROPERTIES>\n");

            // Wraps a body in a recipe header and a main() that ends with quit("done"), so the
            // application exits by itself and runWithHome returns. Line ends become CRLF before
            // signing. Returns an empty File when signing fails.
            auto sign = [&] (const juce::String& body, const juce::String& name)
            {
                const auto text = (juce::String ("header={\n  \"title\": \"Bench\",\n  \"description\": \"Level benchmark.\",\n"
                                                 "  \"functions\": \"main\",\n  \"os\": \"macos,linux\",\n"
                                                 "  \"core_version\": \"0.6.5\"\n};\n\nfunction main()\n{\n")
                                   + body + "    quit(\"done\");\n}\n").replace ("\n", "\r\n");
                const auto in = folder.getChildFile (name + ".txt"), out = folder.getChildFile (name + ".recipe");
                in.replaceWithText (text);
                return runCommand ({ signer, "--key", key.getFullPathName(), "--chef", "cuvantrel",
                                     in.getFullPathName(), out.getFullPathName() }) ? out : juce::File();
            };

            analyseRecipe = sign ("    var r = levelFileAnalyse (getFiles()[0].path, {});\n"
                                  "    echo (\"analysed \" + r.LUFS + \" LUFS, \" + r.TruePeak + \" dBTP\");\n", "analyse");
            // The output path is turned into a script string literal before it is pasted into the
            // recipe source, so characters in the temporary folder's path cannot break the script.
            const auto copy = LevelEngine::toScriptStringLiteral (folder.getChildFile ("app.flac").getFullPathName());
            normaliseRecipe = sign ("    var f = getFiles()[0].path;\n"
                                    "    var r = levelFileAnalyse (f, {\"AdjustTargetType\": \"LUFS\", \"AdjustTargetLevel\": -23});\n"
                                    "    var p = levelFileProcess (f, " + copy + ", r);\n"
                                    "    echo (\"normalised \" + p.Output_LUFS + \" LUFS\" + (p.error ? \": \" + p.error : \"\"));\n",
                                    "normalise");
            // Only lists the files, so its run time is the application's fixed cost of starting,
            // loading a recipe and quitting, which the analysis and normalisation times have
            // subtracted from them.
            emptyRecipe = sign ("    echo (\"listed \" + getFiles().length);\n", "empty");
            ok = analyseRecipe.existsAsFile() && normaliseRecipe.existsAsFile() && emptyRecipe.existsAsFile();
        }

        bool run (const juce::File& recipe, const juce::File& audio) const
        {
            // Audio path, then recipe path, then -run. The application is launched from beside
            // this executable's folder.
            return runWithHome ({ siblingProgram ("", "cuvantrel").getFullPathName(), audio.getFullPathName(),
                                  recipe.getFullPathName(), "-run" }, home);
        }

        juce::String log() const
        {
            // The whole log under the replaced home; main takes the last analysis line from it.
            return home.getChildFile (".config/cuvantrel.app_data/log.txt").loadFileAsString();
        }
    };

    // The write pass without metering, second passes, tags or exact length:
    // gain, dither and limiter on 1024-frame blocks straight into the writer.
    // It stands for processing as it was before the copy was measured.
    bool plainPass (LevelEngineState& state, const juce::File& in, const juce::File& out, const juce::var& analysis)
    {
        // Uses the state's format manager, so the output format follows the file extension (FLAC
        // for the .flac files used here).
        std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (in));
        auto* format = state.formatManager.findFormatForFileExtension (out.getFileExtension());
        if (reader == nullptr || format == nullptr)
            return false;

        out.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (out);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), reader->sampleRate,
                                                         reader->numChannels, 24, {}, 0));
        if (writer == nullptr)
            return false;
        // From here the writer owns the stream.
        stream.release();

        auto& processor = *state.processor;
        const int channels = (int) reader->numChannels;
        // Prepared for 24-bit output, so the processor's dither matches the writer.
        processor.prepare (channels, (int) reader->sampleRate, 24);
        // The analysis gain in dB becomes a linear factor: -3 dB gives 10^(-3/20), about 0.708.
        processor.gainLinear = (float) std::pow (10.0, (double) analysis["AdjustLevel_NoLimit"] / 20.0);
        processor.needLimiting = (bool) analysis["NeedLimiting"];

        juce::AudioBuffer<float> buffer (channels, 1024);
        std::vector<float> interleaved ((size_t) channels * 1024);
        // Always 1024 frames per step. For the 28,800,000-frame inputs that is exactly 28125
        // blocks, so nothing is written past the end.
        for (juce::int64 position = 0; position < reader->lengthInSamples; position += 1024)
        {
            reader->read (&buffer, 0, 1024, position, true, true);
            // processBlock takes interleaved frames, so the block is interleaved before it and
            // split back into channels after it.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 1024; ++i)
                    interleaved[(size_t) (i * channels + c)] = buffer.getSample (c, i);
            processor.processBlock (interleaved.data(), 1024);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 1024; ++i)
                    buffer.setSample (c, i, interleaved[(size_t) (i * channels + c)]);
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, 1024))
                return false;
        }
        return true;
    }

    // Times per measurement name, one entry per round in round order, so two names can be paired
    // round by round.
    struct Series
    {
        std::map<juce::String, std::vector<double>> times;

        // Prints the median with the fastest and slowest round. Nothing is printed for a name that
        // was never measured, such as ffmpeg when it is missing.
        void print (const juce::String& name, const char* label) const
        {
            const auto it = times.find (name);
            if (it == times.end() || it->second.empty())
                return;
            const auto& v = it->second;
            std::printf ("  %-34s %7.3f s   (%.3f .. %.3f)\n", label, median (v),
                         *std::min_element (v.begin(), v.end()), *std::max_element (v.begin(), v.end()));
        }

        // Our median over the reference's: what ours costs in the reference's time.
        void cost (const juce::String& ours, const juce::String& reference, const char* label) const
        {
            quotient (ours, reference, label, "x");
        }

        void ratio (const juce::String& reference, const juce::String& ours, const char* label) const
        {
            quotient (reference, ours, label, " ");
        }

    private:
        // The numerator's median over the denominator's, with the range of the per-round quotients.
        void quotient (const juce::String& numerator, const juce::String& denominator, const char* label,
                       const char* unit) const
        {
            const auto n = times.find (numerator), d = times.find (denominator);
            // Needs equal counts, so each per-round quotient pairs the same round. A measurement
            // that was skipped prints nothing rather than a misleading quotient.
            if (n == times.end() || d == times.end() || n->second.empty() || n->second.size() != d->second.size())
                return;
            std::vector<double> perRound;
            for (size_t i = 0; i < n->second.size(); ++i)
                perRound.push_back (n->second[i] / d->second[i]);
            // The headline is the quotient of the medians, not the median of the quotients. Only
            // the range comes from the per-round values.
            std::printf ("  %-34s %6.2f%s   (rounds %.2f .. %.2f)\n", label, median (n->second) / median (d->second), unit,
                         *std::min_element (perRound.begin(), perRound.end()),
                         *std::max_element (perRound.begin(), perRound.end()));
        }
    };

    // MP3 analysis against ffmpeg decoding and metering the same file: 60 s
    // at 192 kbit/s with a Xing header, 1 s without one behind a 10 MB
    // picture, and a long VBR file (10 minutes, or `level_bench ROUNDS MINUTES`).
    bool benchMp3 (const juce::File& folder, const juce::File& pink, const juce::File& programme, int minutes, int rounds)
    {
        if (! commandExists ("ffmpeg"))
        {
            std::printf ("\nno ffmpeg: the MP3 cases are left out\n");
            // A missing ffmpeg is not counted as a failure, because the other cases can still be
            // judged.
            return true;
        }

        // Overwrites outputs (-y) and prints only errors, so the timed runs are not slowed by
        // console output.
        auto ffmpeg = [] (juce::StringArray args)
        {
            juce::StringArray command { "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-y" };
            command.addArray (args);
            return runCommand (command);
        };

        struct Case { juce::String name; juce::File file; juce::StringArray args; };
        const auto picture = folder.getChildFile ("picture.bmp");
        // Extra passes over the 10-minute programme so that -t can cut the wanted length. For 10
        // minutes: (19 / 10) - 1 = 0 extra passes. For 25 minutes: (34 / 10) - 1 = 2 extra passes,
        // 30 minutes of input cut to 25.
        const auto loops = juce::String (juce::jmax (0, (minutes + 9) / 10 - 1));
        std::vector<Case> cases {
            { "60 s CBR 192k, Xing", folder.getChildFile ("a.mp3"),
              { "-i", pink.getFullPathName(), "-t", "60", "-c:a", "libmp3lame", "-b:a", "192k" } },
            { "1 s, no Xing, 10 MB picture", folder.getChildFile ("b.mp3"),
              { "-i", pink.getFullPathName(), "-i", picture.getFullPathName(), "-map", "0:a", "-map", "1:v", "-t", "1",
                "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "copy", "-disposition:v", "attached_pic",
                "-id3v2_version", "3", "-write_xing", "0" } },
            { juce::String (minutes) + " min VBR, Xing", folder.getChildFile ("c.mp3"),
              { "-stream_loop", loops, "-i", programme.getFullPathName(), "-t", juce::String (minutes * 60),
                "-c:a", "libmp3lame", "-q:a", "2" } },
        };

        std::printf ("\nencoding the MP3 files...\n");
        std::fflush (stdout);
        // One 1800x1800 frame. As an uncompressed BMP that is about 1800 * 1800 * 3 bytes, roughly
        // 9.7 MB, which becomes the embedded picture of the second case.
        if (! ffmpeg ({ "-f", "lavfi", "-i", "color=c=gray:s=1800x1800", "-frames:v", "1", picture.getFullPathName() }))
            return false;
        for (auto& c : cases)
        {
            auto args = c.args;
            args.add (c.file.getFullPathName());
            if (! ffmpeg (args))
                return false;
        }

        LevelEngineState state;
        const auto levelTool = siblingProgram ("tools", "level_tool");
        std::vector<Series> series (cases.size());
        // Holds the last round's analysis per case, printed with the file's size.
        std::vector<juce::var> results (cases.size());
        bool ok = true;

        for (int round = 0; round < rounds; ++round)
        {
            std::printf ("MP3 round %d of %d\n", round + 1, rounds);
            std::fflush (stdout);
            for (size_t k = 0; k < cases.size(); ++k)
            {
                const auto path = cases[k].file.getFullPathName();
                auto& t = series[k].times;
                // Counts as success only for an object without an error property.
                t["ours"].push_back (timeOf ([&] { results[k] = LevelEngine::levelFileAnalyse (state, cases[k].file, {});
                                                   return results[k].isObject() && ! results[k].hasProperty ("error"); }, ok));
                t["level_tool"].push_back (timeOf ([&] { return runCommand ({ levelTool.getFullPathName(), "analyse", path }); }, ok));
                // ffmpeg decodes and meters into the null muxer, so no file is written and the
                // time covers decoding and metering.
                t["ffmpeg"].push_back (timeOf ([&] { return ffmpeg ({ "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-" }); }, ok));
            }
        }

        std::printf ("\nMP3 analysis against ffmpeg -af ebur128=peak=true: median of %d rounds (fastest .. slowest)\n", rounds);
        for (size_t k = 0; k < cases.size(); ++k)
        {
            const auto& s = series[k];
            std::printf (" %s (%.1f MB): %s LUFS\n", cases[k].name.toRawUTF8(), (double) cases[k].file.getSize() / 1.0e6,
                         results[k]["LUFS"].toString().toRawUTF8());
            s.print ("ours", "ours, in process");
            s.print ("level_tool", "ours, level_tool");
            s.print ("ffmpeg", "ffmpeg ebur128=peak=true");
            s.ratio ("ffmpeg", "ours", "ffmpeg / ours in process");
            s.ratio ("ffmpeg", "level_tool", "ffmpeg / level_tool");
            // Both names are pushed in every round, so at() cannot throw here.
            const auto& o = s.times.at ("level_tool");
            const auto& f = s.times.at ("ffmpeg");
            // Printed for reading only; nothing here fails the run when the figure exceeds 1.5.
            std::printf ("  level_tool costs at most 1.5x ffmpeg: %.2fx\n", median (o) / median (f));
        }
        return ok;
    }
}

int main (int argc, char** argv)
{
    // A missing, zero or unreadable count gives at least one round, since atoi returns 0 for text
    // that is not a number.
    const int rounds = argc > 1 ? std::max (1, atoi (argv[1])) : 5;
    const auto loadAtStart = BenchStats::loadAverage();

    // Used for a unique path only: the folder is created under that name and deleted at the end.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();

    struct Input { const char* name; juce::File file; };
    std::vector<Input> inputs { { "pink noise", folder.getChildFile ("pink.wav") },
                                { "programme", folder.getChildFile ("programme.wav") } };

    std::printf ("generating 2 x %d s of stereo 48 kHz 24-bit audio...\n", seconds);
    if (! writePinkNoise (inputs[0].file) || ! writeProgramme (inputs[1].file))
    {
        std::printf ("could not write the audio files in %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const bool haveFfmpeg = commandExists ("ffmpeg"), haveSox = commandExists ("sox");
    const auto levelTool = siblingProgram ("tools", "level_tool");
    // The application runs only when DISPLAY is set and the application binary exists beside this
    // program's folder.
    const bool haveDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    std::unique_ptr<AppSetup> app;
    if (haveDisplay && siblingProgram ("", "cuvantrel").existsAsFile())
    {
        app = std::make_unique<AppSetup> (folder);
        if (! app->ok)
        {
            std::printf ("could not sign the benchmark recipes: the application runs are left out\n");
            app.reset();
        }
    }
    else
    {
        std::printf ("no display (run under xvfb-run): the application runs are left out\n");
    }

    // A job keeps its level settings between calls: every analysis says whether it gates dialogue.
    auto state = std::make_unique<LevelEngineState>();
    auto plainProps = juce::var (new juce::DynamicObject());
    plainProps.getDynamicObject()->setProperty ("DialogGate", false);
    auto dialogueProps = juce::var (new juce::DynamicObject());
    dialogueProps.getDynamicObject()->setProperty ("DialogGate", true);
    // Passed in place of an analysis result, so levelFileProcess applies a fixed -3 dB without
    // limiting and times processing alone.
    auto processProps = juce::var (new juce::DynamicObject());
    processProps.getDynamicObject()->setProperty ("AdjustLevel_NoLimit", -3.0);
    processProps.getDynamicObject()->setProperty ("NeedLimiting", false);

    // The targets of the whole job: two that need no limiting, and one that
    // needs the limiter on the programme's peaks but leaves the copy within
    // half a loudness unit of its target (no second pass).
    struct JobCase { const char* name; size_t input; double target; bool limited; };
    // Input indexes into inputs. The last field is the NeedLimiting value the analysis must
    // report, or the job counts as a failure.
    const JobCase jobCases[] { { "pink noise", 0, -23.0, false }, { "programme", 1, -23.0, false },
                               { "programme, limited", 1, -14.0, true } };
    // Overwritten every round, so the printed reduction is the last round's.
    double jobReduction[std::size (jobCases)] {};

    std::vector<Series> series (inputs.size());
    Series processing, job, normalisation;
    std::vector<juce::var> ours (inputs.size());
    std::vector<Libebur128Result> reference (inputs.size());
    bool ok = true;

    for (int round = 0; round < rounds; ++round)
    {
        std::printf ("round %d of %d\n", round + 1, rounds);
        std::fflush (stdout);

        for (size_t k = 0; k < inputs.size(); ++k)
        {
            const auto& in = inputs[k].file;
            auto& t = series[k].times;

            // plainProps turns the dialogue gate off, since the state keeps settings from the
            // previous round's dialogue run.
            t["ours"].push_back (timeOf ([&] { ours[k] = LevelEngine::levelFileAnalyse (*state, in, plainProps);
                                               return ours[k].isObject(); }, ok));
            // Always true: the result of the reference is not checked.
            t["libebur128"].push_back (timeOf ([&] { reference[k] = analyseWithLibebur128 (in); return true; }, ok));
            t["level_tool"].push_back (timeOf ([&] { return runCommand ({ levelTool.getFullPathName(), "analyse", in.getFullPathName() }); }, ok));
            if (haveFfmpeg)
                t["ffmpeg"].push_back (timeOf ([&] { return runCommand ({ "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error",
                                                                           "-i", in.getFullPathName(), "-af", "ebur128=peak=true",
                                                                           "-f", "null", "-" }); }, ok));
            if (app != nullptr)
            {
                t["app"].push_back (timeOf ([&] { return app->run (app->analyseRecipe, in); }, ok));
                t["app empty"].push_back (timeOf ([&] { return app->run (app->emptyRecipe, in); }, ok));
                // The application's analysis cost is this round's full run minus this round's
                // empty run on the same file.
                t["app analysis"].push_back (t["app"].back() - t["app empty"].back());
            }
            // Runs last in the file's round, so the next analysis on the state must turn the gate
            // off again.
            t["ours dialogue"].push_back (timeOf ([&] { return LevelEngine::levelFileAnalyse (*state, in, dialogueProps).isObject(); }, ok));
        }

        // The whole job for one file that needs no second pass: analysis and
        // the metered copy (limited where the target asks for it), against
        // analysis and the plain write pass.
        for (size_t j = 0; j < std::size (jobCases); ++j)
        {
            const auto& c = jobCases[j];
            const auto& in = inputs[c.input].file;
            auto target = juce::var (new juce::DynamicObject());
            target.getDynamicObject()->setProperty ("AdjustTargetType", "LUFS");
            target.getDynamicObject()->setProperty ("AdjustTargetLevel", c.target);
            // A limit of -1 dBTP. At -14 LUFS the programme's peaks need the limiter; at -23 LUFS
            // neither file does.
            target.getDynamicObject()->setProperty ("LimitThresholddB", -1.0);
            juce::var result;
            job.times["job " + juce::String ((int) j)].push_back (timeOf ([&] {
                auto analysis = LevelEngine::levelFileAnalyse (*state, in, target);
                result = LevelEngine::levelFileProcess (*state, in, folder.getChildFile ("job.flac"), analysis);
                // A wrong limiting decision marks the run as failed while still recording its
                // time.
                return analysis.isObject() && (bool) analysis["NeedLimiting"] == c.limited; }, ok));
            // The same analysis followed by plainPass, so the ratio isolates what the metered copy
            // adds to a plain write.
            job.times["today " + juce::String ((int) j)].push_back (timeOf ([&] {
                auto analysis = LevelEngine::levelFileAnalyse (*state, in, target);
                return plainPass (*state, in, folder.getChildFile ("plain.flac"), analysis); }, ok));
            // The comparison assumes a single pass, so any other count is reported.
            if ((int) result["Output_Passes"] != 1)
                std::printf ("  (%s needed %d passes)\n", c.name, (int) result["Output_Passes"]);
            // The largest gain reduction the limiter applied, as reported by the job.
            jobReduction[j] = result["Output_GainReduction"];
        }

        const auto& in = inputs[0].file;
        processing.times["ours"].push_back (timeOf ([&] { return LevelEngine::levelFileProcess (*state, in, folder.getChildFile ("ours.flac"),
                                                                                                processProps).isObject(); }, ok));

        // Normalisation as a user asks for it, against sox's peak normalisation of the same file.
        auto& n = normalisation.times;
        // The job's dialogue switch persists: off, as in a new job (level_tool, the application).
        const auto targetProps = "{\"AdjustTargetType\":\"LUFS\",\"AdjustTargetLevel\":-23,\"DialogGate\":false}";
        n["ours"].push_back (timeOf ([&] {
            auto target = juce::JSON::parse (targetProps);
            auto analysis = LevelEngine::levelFileAnalyse (*state, in, target);
            auto result = LevelEngine::levelFileProcess (*state, in, folder.getChildFile ("normalised.flac"), analysis);
            // A second pass or an error counts as failure.
            return result.isObject() && ! result.hasProperty ("error") && (int) result["Output_Passes"] == 1; }, ok));
        // The same target as JSON on level_tool's command line, so it normalises from the same
        // settings as the in-process run.
        n["level_tool"].push_back (timeOf ([&] { return runCommand ({ levelTool.getFullPathName(), "normalise", in.getFullPathName(),
                                                                      folder.getChildFile ("tool.flac").getFullPathName(), targetProps }); }, ok));
        if (app != nullptr)
        {
            n["app"].push_back (timeOf ([&] { return app->run (app->normaliseRecipe, in); }, ok));
            // The empty run subtracted is this round's on the pink noise (series[0]), the same
            // file the normalise recipe processes.
            n["app normalisation"].push_back (n["app"].back() - series[0].times["app empty"].back());
        }

        if (haveSox)
        {
            processing.times["sox"].push_back (timeOf ([&] { return runCommand ({ "sox", in.getFullPathName(), folder.getChildFile ("sox.flac").getFullPathName(),
                                                                                  "gain", "-n", "-3" }); }, ok));
            // The same sox time serves both the processing and the normalisation comparisons; sox
            // runs once per round.
            n["sox"].push_back (processing.times["sox"].back());
        }
    }

    for (size_t k = 0; k < inputs.size(); ++k)
    {
        const auto& s = series[k];
        std::printf ("\nanalysis of %d s of %s, stereo 48 kHz 24-bit: median of %d rounds (fastest .. slowest)\n",
                     seconds, inputs[k].name, rounds);
        s.print ("ours", "ours, in process");
        s.print ("level_tool", "ours, level_tool");
        s.print ("app analysis", "ours, application minus empty run");
        s.print ("app empty", "  (application, empty recipe)");
        s.print ("libebur128", "libebur128, in process");
        s.print ("ffmpeg", "ffmpeg ebur128=peak=true");
        s.print ("ours dialogue", "ours with DialogGate, in process");
        // Ours already reports TruePeak in dBTP; libebur128's linear peak is converted, so 0.5
        // prints as -6.021.
        std::printf ("  results: ours LUFS %.2f LRA %.2f TruePeak %.3f dBTP; libebur128 LUFS %.2f LRA %.2f TruePeak %.3f dBTP\n",
                     (double) ours[k]["LUFS"], (double) ours[k]["LRA"], (double) ours[k]["TruePeak"],
                     reference[k].integrated, reference[k].range, 20.0 * std::log10 (reference[k].truePeak));
        std::printf ("ratios (reference median / our median; above 1 = we are faster)\n");
        s.ratio ("libebur128", "ours", "libebur128 / ours in process");
        s.ratio ("libebur128", "level_tool", "libebur128 / level_tool");
        s.ratio ("libebur128", "app analysis", "libebur128 / application");
        s.ratio ("ffmpeg", "ours", "ffmpeg / ours in process");
        s.ratio ("ffmpeg", "level_tool", "ffmpeg / level_tool");
        s.ratio ("ffmpeg", "app analysis", "ffmpeg / application");
        s.ratio ("ours dialogue", "ours", "with DialogGate / without");
    }

    std::printf ("\nthe whole job (analysis, then the metered copy to FLAC, limited under -1 dBTP where the target asks for it)\n"
                 "against analysis and a plain write pass (gain, dither and the limiter)\n");
    for (size_t j = 0; j < std::size (jobCases); ++j)
    {
        const auto wholeJob = job.times["job " + juce::String ((int) j)], today = job.times["today " + juce::String ((int) j)];
        // Skipped when the job was never timed or the counts differ, so the per-round quotients
        // stay paired.
        if (wholeJob.empty() || wholeJob.size() != today.size())
            continue;
        std::vector<double> perRound;
        for (size_t i = 0; i < wholeJob.size(); ++i)
            perRound.push_back (wholeJob[i] / today[i]);
        std::printf ("  %s at %.0f LUFS%s: %.3f s against %.3f s\n", jobCases[j].name, jobCases[j].target,
                     jobCases[j].limited ? (" (limiter takes off up to " + juce::String (jobReduction[j], 1) + " dB)").toRawUTF8() : "",
                     median (wholeJob), median (today));
        // The target is printed for reading, not enforced. The headline divides the medians, and
        // the range comes from the per-round quotients.
        std::printf ("  the whole job costs at most 1.3x analysis plus a plain write: %.2fx (rounds %.2f .. %.2f)\n",
                     median (wholeJob) / median (today),
                     *std::min_element (perRound.begin(), perRound.end()), *std::max_element (perRound.begin(), perRound.end()));
    }

    std::printf ("\nprocessing of the pink noise: gain -3 dB with dither to FLAC: median of %d rounds\n", rounds);
    processing.print ("ours", "ours, in process");
    processing.print ("sox", "sox in.wav out.flac gain -n -3");
    processing.ratio ("sox", "ours", "sox / ours");

    std::printf ("\nnormalisation of the pink noise to -23 LUFS (analysis, then the copy to FLAC) against\n"
                 "sox in.wav out.flac gain -n -3 (peak normalisation): median of %d rounds\n", rounds);
    normalisation.print ("ours", "ours, in process");
    normalisation.print ("level_tool", "ours, level_tool normalise");
    normalisation.print ("app normalisation", "ours, application minus empty run");
    normalisation.print ("app", "  (application, whole run)");
    normalisation.print ("sox", "sox in.wav out.flac gain -n -3");
    std::printf ("cost against sox (our median / sox's; aim at most 0.8x)\n");
    // Our median over sox's; below 1 means ours costs less. Lines whose series are missing print
    // nothing.
    normalisation.cost ("ours", "sox", "in process");
    normalisation.cost ("level_tool", "sox", "level_tool normalise");
    normalisation.cost ("app normalisation", "sox", "application minus empty run");
    normalisation.cost ("app", "sox", "application, whole run");

    // benchMp3 runs even when earlier runs failed, because it is evaluated before ok. The minutes
    // default to 10 and are at least 1.
    ok = benchMp3 (folder, inputs[0].file, inputs[1].file, argc > 2 ? std::max (1, atoi (argv[2])) : 10, rounds) && ok;

    if (app != nullptr)
    {
        // The text from the last "analysed " up to that line's end, so only the final analysis the
        // application logged is shown.
        const auto log = app->log();
        std::printf ("\nthe application's last analysis: %s\n",
                     log.fromLastOccurrenceOf ("analysed ", true, false).upToFirstOccurrenceOf ("\n", false, false).trim().toRawUTF8());
    }

    // The engine state is destroyed before its temporary folder is deleted.
    state.reset();
    folder.deleteRecursively();
    BenchStats::printLoad (loadAtStart);

    // Failed runs are still timed, so the exit code 1 marks results that include failures.
    if (! ok)
        std::printf ("\nsome runs failed: the times above include failures\n");
    return ok ? 0 : 1;
}
