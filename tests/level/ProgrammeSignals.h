/*
 * Builds test programme material: speech read aloud by an external espeak-ng process and resampled
 * to the requested rate, a synthetic stereo music track, and Gaussian white noise. haveTool and
 * runCommand run child processes. speech() uses runCommand to write a WAV file into the given
 * folder and then reads it back with readFile. Music and noise use fixed seeds, so each run
 * produces the same samples.
 */
#pragma once

#include <cmath>
#include <random>

#include "tests/level/LevelTestSupport.h"

// Programme material made by the tests: speech from espeak-ng, music and noise,
// for the dialogue gate and for jobs that target dialogue loudness.
namespace LevelTest
{
    inline const char* const speechText =
        "Good evening, and welcome to the programme. Tonight we talk to three people who changed the way "
        "their town thinks about water. The first of them, a retired engineer, noticed twenty years ago that "
        "the old canal was losing more than it carried. She wrote letters, she knocked on doors, and in the end "
        "she persuaded the council to listen. Our second guest is a teacher who turned the whole story into a "
        "project for her pupils. They measured, they counted, and they drew maps of every pipe and every leak. "
        "And our third guest? He simply asked why nobody had done anything, and then he did it himself. "
        "Stay with us. After the news we will hear what each of them has to say, and what they think should "
        "happen next, before the summer comes and the canal runs dry once more.";

    // True only when `which` starts and prints a non-empty path, so a missing `which` also counts
    // as a missing tool.
    inline bool haveTool (const juce::String& name)
    {
        juce::ChildProcess which;
        return which.start ("which " + name) && which.readAllProcessOutput().trim().isNotEmpty();
    }

    inline bool runCommand (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return false;
        // Reads all the output before waiting, so the child cannot stall on a full pipe. The
        // result is false on a failed start, on a run longer than 120 s, or on a non-zero exit
        // code.
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
    }

    // Speech from espeak-ng, at the rate asked for (the detector handles 32, 44.1 and 48 kHz).
    inline Signal speech (const juce::File& folder, double rate)
    {
        const auto raw = folder.getChildFile ("speech-raw.wav");
        // -s 160 sets the speaking rate in words per minute, and -w writes a WAV file instead of
        // playing the speech. If this step fails, the result is a Signal built with no channels at
        // the requested rate.
        if (! runCommand ({ "espeak-ng", "-v", "en", "-s", "160", "-w", raw.getFullPathName(), speechText }))
            return Signal (0, rate);

        // Only channel 0 of the spoken file is used, and the output is mono.
        const auto spoken = readFile (raw);
        Signal s (1, rate);
        // Linear interpolation is enough here: the detector works below 8 kHz.
        const double step = spoken.rate / rate;
        const auto& in = spoken.channels[0];
        // Stops while pos + 1 is still inside the input, so in[i + 1] is always valid. An empty or
        // one-sample file gives an empty channel.
        for (double pos = 0.0; pos + 1.0 < (double) in.size(); pos += step)
        {
            const auto i = (size_t) pos;
            const double frac = pos - (double) i;
            s.channels[0].push_back ((float) ((1.0 - frac) * in[i] + frac * in[i + 1]));
        }
        return s;
    }

    // Chords with harmonics over a steady beat: 120 bpm, a new chord every bar.
    inline Signal music (double rate, double seconds)
    {
        Signal s (2, rate);
        // Four three-note chords in Hz, one per two-second bar: four beats at 120 bpm.
        const double chords[][3] { { 261.63, 329.63, 392.0 }, { 220.0, 261.63, 329.63 },
                                   { 174.61, 220.0, 261.63 }, { 196.0, 246.94, 293.66 } };
        // The fixed seed makes the hi-hat noise identical on every run.
        std::mt19937 random (7);
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        const auto n = (size_t) (seconds * rate);

        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            // t / 2 picks the bar, and the chords repeat every 8 s. For example, t = 5.3 s gives
            // bar 2, which is the third chord.
            const auto& chord = chords[(size_t) (t / 2.0) % 4];
            double v = 0.0;
            for (double f : chord)
                for (int h = 1; h <= 4; ++h)
                    v += 0.05 / h * std::sin (2.0 * M_PI * f * h * t);

            // beat is the time since the last half-second beat. The kick is a 60 Hz sine that dies
            // away with a time constant of 1/30 s.
            const double beat = std::fmod (t, 0.5);
            v += 0.3 * std::exp (-beat * 30.0) * std::sin (2.0 * M_PI * 60.0 * beat);       // kick
            // Shifted by a quarter second, the hi-hat falls halfway between kicks and decays twice
            // as fast.
            const double off = std::fmod (t + 0.25, 0.5);
            v += 0.08 * std::exp (-off * 60.0) * noise (random);                             // hi-hat
            s.channels[0].push_back ((float) v);
            // The right channel is the left scaled by 0.9, so the two channels differ only in
            // level.
            s.channels[1].push_back ((float) (v * 0.9));
        }
        return s;
    }

    inline Signal whiteNoise (double rate, double seconds)
    {
        Signal s (1, rate);
        std::mt19937 random (3);
        // A standard deviation of 0.1 gives an RMS of about -20 dBFS (20·log10 0.1).
        std::normal_distribution<double> noise (0.0, 0.1);
        for (size_t i = 0; i < (size_t) (seconds * rate); ++i)
            s.channels[0].push_back ((float) noise (random));
        return s;
    }

}
