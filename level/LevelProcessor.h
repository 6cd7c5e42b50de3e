#pragma once

#include <array>
#include <memory>
#include <vector>

#include "level/DitherNoise.h"
#include "level/LoudnessMeter.h"

/**
    The level engine's per-job object: owns the LoudnessMeter, holds the level
    settings and the loudness results with the gain they call for, and applies
    gain, TPDF dither and a look-ahead limiter (or a hard clip) to
    interleaved float blocks. The limiter holds its threshold for the true
    peak: it looks at the values an interpolation puts between the samples.

    One instance per script job, reused for every file; prepare() sets it and
    its meter up for each file. Used only on the job's worker thread.
*/
class LevelProcessor
{
public:
    static constexpr int maxChannels = 6;
    static constexpr int maxRate = 192000;
    static constexpr int maxLookahead = 3840;           // 20 ms at 192 kHz
    static constexpr double notComputed = -999.0;

    // Numbers of the target-type table that the engine asks for itself; the
    // peak types are also getPeakValue's readings.
    static constexpr int lufsTarget = 5;
    static constexpr int samplePeakType = 15;
    static constexpr int truePeakType = 17;

    LevelProcessor();
    ~LevelProcessor();

    /** Resets processor, limiter and meter for a file; ready only for 1 to 6 channels. */
    void prepare (int channels, int rate, int bits);

    /** Gain, dither, then limiter or clip, in place; the limiter delays by getLatency() frames. */
    void processBlock (float* interleaved, int frames);

    /** Turns the meter's state into the results and the gain for the target. */
    void computeResults();

    /** 15 sample peak, 16 and 17 true peak, 18 zero, anything else minus infinity (dB). */
    double getPeakValue (int type);

    /** How many frames the limiter delays the signal, valid after prepare: its
        look-ahead plus the few frames its true-peak estimate needs. */
    int getLatency() const noexcept          { return lookaheadFrames + peakDelay; }

    /** The largest gain reduction of the limiter since prepare, in dB (>= 0). */
    double getLargestGainReduction() const;

    LoudnessMeter& getMeter() noexcept       { return *meter; }
    bool isReady() const noexcept            { return ready; }
    int getChannels() const noexcept         { return channels; }
    int getBits() const noexcept             { return (int) bits; }

    /** Dialogue share in percent of the momentary entries; 0 when nothing was filed. */
    double getDialoguePercentage() const;

    /** True when the programme has enough dialogue to gate on: its records span more
        than 120 s and over 10 % of it is dialogue, and a gate switched on could run
        (false at a rate without the detector). Dialogue targets fall back to the
        programme loudness otherwise. */
    bool isDialogueReliable() const;

    // Settings.
    int targetType = 0;
    float targetLevel = 0.0f;
    float limitThresholdDb = -1.0f;
    float calibrationLU = -23.0f;
    float calibrationPPM = 9.0f;
    float calibrationPeak = 0.0f;
    int truePeakMode = 0;

    // Flags.
    bool resultsDirty = false;
    bool adjustLevelLowered = false;

    // Results, notComputed after every prepare.
    double lufs = notComputed, lufsDialog = notComputed, lufsDialogUngated = notComputed,
           lraLow = notComputed, lraHigh = notComputed, maxShortTermLU = notComputed,
           maxShortTermLUFS = notComputed, lufsUngated = notComputed, maxMomentaryLU = notComputed,
           maxMomentaryLUFS = notComputed, lu = notComputed, lraMaxLU = notComputed, lraMinLU = notComputed,
           ppmMax = notComputed, rmsMax = notComputed, peak = notComputed, truePeak = notComputed,
           adjustLevel = notComputed, peakLoudness = notComputed, psrMin = notComputed;

    // Gain state: what processBlock applies and what the results report.
    bool needLimiting = false;
    float limiterThresholdEffective = 0.0f;     // dB
    float limiterThreshold = 0.891250938f;      // linear, -1 dB
    float gainLinear = 1.0f;
    float gainNoLimitLinear = 1.0f;

    // The limiter's true-peak estimate: between every two samples the values of
    // a windowed-sinc interpolation at eighths of the sample period.
    static constexpr int interpolationTaps = 64;
    static constexpr int interpolationPhases = 8;
    static constexpr int peakDelay = interpolationTaps / 2;

private:
    void resetLimiter (int rate);
    float framePeakEstimate();
    void limit (float* interleaved, int frames);

    std::unique_ptr<LoudnessMeter> meter;

    // The dither's own rand() sequence, continued over every file of the job.
    DitherNoise dither;
    std::vector<int32_t> noise;

    // Limiter: a window maximum over the last L + 1 frame peaks (a monotonic
    // queue in fixed rings), an exponential gain that reaches the needed value
    // within the look-ahead, and a delay line of L frames.
    int lookaheadFrames = 1;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float lookaheadMs = 20.0f, releaseMs = 20.0f;
    int limiterChannels = 1;
    int limiterRate = 0;
    float targetGain = 1.0f, currentGain = 1.0f;
    std::array<float, maxLookahead + 1> windowValues {};
    std::array<int64_t, maxLookahead + 1> windowPositions {};
    int windowHead = 0, windowSize = 0;
    int64_t framePosition = 0;
    std::array<float, (maxLookahead + peakDelay) * maxChannels> delayLine {};
    int delayPos = 0;
    float lowestGain = 1.0f;

    // The last interpolationTaps input samples of every channel, written twice
    // (at p and p + taps) so that the newest taps are always contiguous.
    std::array<float, maxChannels * interpolationTaps * 2> recentInput {};
    int recentPos = 0;
    int sinceLoud = interpolationTaps;
    std::array<float, interpolationPhases * interpolationTaps> interpolation {};   // tap-major, phase 0 unused (0)
    float interpolationGainBound = 1.0f;

    // The 16 taps around the gap, and per phase the largest gain of the others.
    static constexpr int nearFirst = peakDelay - 8, nearEnd = peakDelay + 8;
    std::array<float, interpolationPhases> farTapsGain {};
    // Covers the rounding of the sums against their bound.
    static constexpr float boundRounding = 1.0001f;

    int channels = 1;
    float fullScale = 2147483648.0f;
    float bits = 32.0f;
    bool ready = false;
};
