#include "level/LevelProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    double loudness (double energy)     { return 10.0 * std::log10 (energy) - 0.691; }
    double decibels (double amplitude)  { return 20.0 * std::log10 (amplitude); }

    bool isPeakType (int type)          { return type >= 15 && type <= 18; }
}

LevelProcessor::LevelProcessor()
    : meter (std::make_unique<LoudnessMeter>())
{
    // Kaiser-windowed sinc (beta 5) over the 64 samples around the gap between
    // recent samples 31 and 32: phase k gives the value at 31 + k / 8. Its gain
    // stays within 0.02 dB of unity up to 0.9 of Nyquist, so the limiter holds
    // steady tones where the meter's oversampler reads them.
    auto bessel0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };

    constexpr double beta = 5.0;
    const double half = interpolationTaps / 2.0;

    for (int k = 1; k < interpolationPhases; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < interpolationTaps; ++j)
        {
            const double x = (half - 1.0) + (double) k / interpolationPhases - (double) j;
            const double sinc = std::sin (M_PI * x) / (M_PI * x);
            const double r = x / half;
            const double window = std::abs (r) < 1.0 ? bessel0 (beta * std::sqrt (1.0 - r * r)) / bessel0 (beta) : 0.0;
            const auto h = (float) (sinc * window);
            interpolation[(size_t) (j * interpolationPhases + k)] = h;
            sum += std::abs (h);
            if (j < nearFirst || j >= nearEnd)
                farTapsGain[(size_t) k] += std::abs (h);
        }
        interpolationGainBound = std::max (interpolationGainBound, (float) sum);
    }
}

LevelProcessor::~LevelProcessor() = default;

double LevelProcessor::getDialoguePercentage() const
{
    const auto& h = meter->getHistory();
    return h.momentaryCount > 0 ? (double) h.dialogueCount * (100.0 / (double) h.momentaryCount) : 0.0;
}

bool LevelProcessor::isDialogueReliable() const
{
    // A gate switched on at a rate the detector does not handle never ran: every
    // record stays flagged, so its share says nothing about speech. With the switch
    // off, the dialogue measure is the channel energy alone, as asked.
    if (meter->dialogueEnabled && ! meter->hasDialogueDetector())
        return false;

    constexpr double shortestSeconds = 120.0, smallestPercentage = 10.0;
    const double seconds = (double) meter->getHistory().getNumRecords() * 10.0 / 1000.0;
    return seconds > shortestSeconds && getDialoguePercentage() > smallestPercentage;
}

void LevelProcessor::prepare (int newChannels, int rate, int newBits)
{
    channels = newChannels;

    if (newBits >= 8)
    {
        bits = (float) newBits;
        if (newBits < 64)
            fullScale = (float) (std::ldexp (1.0, newBits) / 2.0);
    }
    else
    {
        fullScale = (float) (std::pow (2.0, (double) bits) / 2.0);
    }

    lufs = lufsDialog = lufsDialogUngated = lraLow = lraHigh = maxShortTermLU = maxShortTermLUFS = lufsUngated
        = maxMomentaryLU = maxMomentaryLUFS = lu = lraMaxLU = lraMinLU = ppmMax = rmsMax = peak = truePeak
        = adjustLevel = peakLoudness = psrMin = notComputed;
    resultsDirty = false;
    adjustLevelLowered = false;
    meter->setTruePeakMode (truePeakMode);

    resetLimiter (rate);

    ready = meter->resetForFile (channels, rate);
}

void LevelProcessor::resetLimiter (int rate)
{
    // Every rate gets a usable look-ahead: at least one frame, at most the
    // buffers' 20 ms at 192 kHz.
    const double frames = rate > 0 ? std::floor (lookaheadMs * (double) rate / 1000.0) : 1.0;
    lookaheadFrames = (int) juce::jlimit (1.0, (double) maxLookahead, frames);
    attackCoef = (float) std::pow (0.1, 1.0 / (lookaheadFrames + 1));
    releaseCoef = (float) std::pow (0.1, 1.0 / ((float) std::max (0, rate) * releaseMs / 1000.0 + 1.0));
    limiterRate = rate;

    if (channels >= 1 && channels <= maxChannels)
        limiterChannels = channels;

    targetGain = currentGain = lowestGain = 1.0f;
    windowHead = windowSize = 0;
    framePosition = 0;
    delayPos = 0;
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    std::fill (recentInput.begin(), recentInput.end(), 0.0f);
    recentPos = 0;
    sinceLoud = interpolationTaps;
}

double LevelProcessor::getLargestGainReduction() const
{
    return lowestGain < 1.0f ? -20.0 * std::log10 ((double) lowestGain) : 0.0;
}

// The peak of the frame peakDelay frames back: its samples and what lies
// between them and the next frame's, where that can pass both the threshold
// and the peak found so far (the caller takes the larger of the estimate and
// the threshold, so nothing else changes its outcome). Stretches too quiet to
// reach the threshold even through the interpolation's largest gain are not
// interpolated; elsewhere the taps nearest the gap go first, and the rest only
// where the most they can add could still pass.
float LevelProcessor::framePeakEstimate()
{
    const int nch = limiterChannels;
    float p = 0.0f;

    for (int c = 0; c < nch; ++c)
        p = std::max (p, std::abs (recentInput[(size_t) (c * 2 * interpolationTaps + recentPos + peakDelay - 1)]));

    if (sinceLoud >= interpolationTaps)
        return p;

    // All phases side by side, one tap at a time: independent sums that the
    // compiler can keep in one vector register.
    auto addTaps = [this] (float* v, const float* s, int from, int to)
    {
        for (int j = from; j < to; ++j)
        {
            const float* h = interpolation.data() + j * interpolationPhases;
            for (int k = 0; k < interpolationPhases; ++k)
                v[k] += h[k] * s[j];
        }
    };

    for (int c = 0; c < nch; ++c)
    {
        const float* s = recentInput.data() + c * 2 * interpolationTaps + recentPos;
        float v[interpolationPhases] = {};
        addTaps (v, s, nearFirst, nearEnd);

        // The largest magnitude among the taps, in independent lanes that
        // the compiler keeps in vector registers.
        float lanes[interpolationPhases] = {};
        for (int j = 0; j < interpolationTaps; j += interpolationPhases)
            for (int k = 0; k < interpolationPhases; ++k)
                lanes[k] = std::max (lanes[k], std::abs (s[j + k]));
        const float far = *std::max_element (lanes, lanes + interpolationPhases);

        float most = 0.0f;
        for (int k = 1; k < interpolationPhases; ++k)
            most = std::max (most, std::abs (v[k]) + farTapsGain[(size_t) k] * far);

        if (most * boundRounding <= std::max (p, limiterThreshold))
            continue;

        addTaps (v, s, 0, nearFirst);
        addTaps (v, s, nearEnd, interpolationTaps);
        for (int k = 1; k < interpolationPhases; ++k)
            p = std::max (p, std::abs (v[k]));
    }

    return p;
}

void LevelProcessor::processBlock (float* x, int frames)
{
    if (! ready || frames <= 0)
        return;

    if (resultsDirty)
        computeResults();

    // Gain, then triangular dither of one step of the prepared word length:
    // two draws per sample, taken for the whole block first so that the
    // arithmetic runs over plain arrays.
    const float gain = gainLinear;
    const float scale = fullScale;
    constexpr float unit = 1.0f / 2147483648.0f;
    const int samples = frames * channels;

    if ((int) noise.size() < 2 * samples)
        noise.resize ((size_t) (2 * samples));
    dither.fill (noise.data(), 2 * samples);
    const int32_t* r = noise.data();

    for (int i = 0; i < samples; ++i)
    {
        const float r1 = (float) r[2 * i] * unit;
        const float r2 = (float) r[2 * i + 1] * unit;
        x[i] = (x[i] * gain * scale + (r1 + r2 - 1.0f)) / scale;
    }

    if (! needLimiting)
    {
        for (int i = 0; i < samples; ++i)
        {
            const float v = x[i];
            x[i] = v != v ? 0.0f : (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v));
        }
        return;
    }

    limit (x, frames);
}

void LevelProcessor::limit (float* x, int frames)
{
    const int L = lookaheadFrames;
    const int window = L + 1;
    const int delayLength = L + peakDelay;
    const int nch = limiterChannels;
    const float T = limiterThreshold;
    const float loud = T / interpolationGainBound;

    for (int f = 0; f < frames; ++f)
    {
        float* frame = x + (size_t) f * (size_t) nch;

        bool isLoud = false;
        for (int c = 0; c < nch; ++c)
        {
            float* ring = recentInput.data() + c * 2 * interpolationTaps;
            ring[recentPos] = ring[recentPos + interpolationTaps] = frame[c];
            isLoud = isLoud || std::abs (frame[c]) >= loud;
        }
        recentPos = (recentPos + 1) % interpolationTaps;
        sinceLoud = isLoud ? 0 : std::min (sinceLoud + 1, interpolationTaps);

        const float p = std::max (T, framePeakEstimate());

        // Window maximum over the last L + 1 frame peaks.
        while (windowSize > 0)
        {
            const int back = (windowHead + windowSize - 1) % window;
            if (windowValues[(size_t) back] > p)
                break;
            --windowSize;
        }
        {
            const int slot = (windowHead + windowSize) % window;
            windowValues[(size_t) slot] = p;
            windowPositions[(size_t) slot] = framePosition;
            ++windowSize;
        }
        while (windowPositions[(size_t) windowHead] <= framePosition - window)
        {
            windowHead = (windowHead + 1) % window;
            --windowSize;
        }
        ++framePosition;

        const float W = windowValues[(size_t) windowHead];
        const float needed = (W > T && W > 0.0f) ? T / W : 1.0f;

        // Approach the needed gain so that it is reached exactly after L + 1 frames.
        const float C = currentGain;
        const float target = C > needed ? std::min (targetGain, (needed - 0.1f * C) / 0.9f) : needed;
        targetGain = target;
        const float next = C > target ? std::max (needed, target + (C - target) * attackCoef)
                                      : target + (C - target) * releaseCoef;
        currentGain = next;
        lowestGain = std::min (lowestGain, next);

        float* delayed = delayLine.data() + (size_t) delayPos * (size_t) nch;
        for (int c = 0; c < nch; ++c)
        {
            const float in = frame[c];
            const float out = delayed[c] * next;
            frame[c] = std::isnan (out) ? 0.0f : juce::jlimit (-T, T, out);
            delayed[c] = in;
        }

        delayPos = (delayPos + 1) % delayLength;
    }
}

void LevelProcessor::computeResults()
{
    if (! ready)
        return;

    resultsDirty = false;
    auto& history = meter->getHistory();
    const auto& binEnergy = meter->getBinEnergy();

    lufs = loudness (meter->gatedMeanEnergy (false));
    lu = lufs - calibrationLU;
    lufsUngated = loudness (meter->ungatedMeanEnergy (false));
    lufsDialog = loudness (meter->gatedMeanEnergy (true));
    lufsDialogUngated = loudness (meter->ungatedMeanEnergy (true));

    if (! meter->lraValid)
        meter->computeLoudnessRange();
    lraLow = loudness (meter->lraLowEnergy);
    lraHigh = loudness (meter->lraHighEnergy);

    meter->maxMomentaryEnergy = std::max (meter->maxMomentaryEnergy, history.largestMomentaryEnergy);
    maxMomentaryLUFS = loudness (meter->maxMomentaryEnergy);
    maxMomentaryLU = maxMomentaryLUFS - calibrationLU;

    double lowest = 0.0, highest = 0.0;
    for (int i = 0; i < LoudnessMeter::numBins; ++i)
        if (history.shortTermHistogram[(size_t) i] > 0) { lowest = binEnergy[(size_t) i]; break; }
    for (int i = LoudnessMeter::numBins; --i >= 0;)
        if (history.momentaryHistogram[(size_t) i] > 0) { highest = binEnergy[(size_t) i]; break; }
    lraMinLU = loudness (lowest) - calibrationLU;
    lraMaxLU = loudness (highest) - calibrationLU;

    const float latestShortTerm = history.latestShortTermEnergy;
    if (latestShortTerm > std::pow (10.0, -6.9309) && latestShortTerm > meter->maxShortTermEnergy)
        meter->maxShortTermEnergy = latestShortTerm;
    maxShortTermLUFS = loudness (meter->maxShortTermEnergy);
    maxShortTermLU = maxShortTermLUFS - calibrationLU;

    int channel = 0;
    peak = decibels (meter->maxSamplePeak (channel)) - calibrationPeak;
    if (truePeakMode == 1 || truePeakMode == 2)
        truePeak = decibels (meter->maxTruePeak (channel)) - calibrationPeak;

    const double programmePeak = truePeakMode > 0 ? truePeak : peak;
    peakLoudness = programmePeak - lufs;
    psrMin = 0.0;

    float ppm = 0.0f;
    for (int c = 0; c < meter->getNumChannels(); ++c)
        ppm = std::max (ppm, meter->ppmMax[(size_t) c]);
    ppmMax = decibels (ppm) - calibrationPPM;

    rmsMax = -std::numeric_limits<double>::infinity();

    // Gain o that brings the chosen measure to the target.
    const bool dialogueReliable = isDialogueReliable();
    double measure = 0.0;
    bool known = true;

    switch (targetType)
    {
        case 0:  measure = lu; break;
        case 5:  measure = lufs; break;
        case 6:  measure = lufsUngated; break;
        case 7:  measure = dialogueReliable ? lufsDialog : lufs; break;
        case 15: case 16: case 17: case 18: measure = programmePeak; break;
        case 35: case 36: measure = ppmMax; break;
        case 39: measure = (dialogueReliable ? lufsDialog : lufs) - calibrationLU; break;
        case 41: measure = rmsMax; break;
        case 42: measure = (dialogueReliable ? lufsDialogUngated : lufsUngated) - calibrationLU; break;
        case 43: measure = dialogueReliable ? lufsDialogUngated : lufsUngated; break;
        default: known = false; break;
    }

    double o = known ? targetLevel - measure : 0.0;
    double u = isPeakType (targetType) ? o : o - std::max (0.0, programmePeak + o);

    // A gain that is not a number (RMS, or a peak or PPM target on digital
    // silence) is never applied: 0 dB and no limiting.
    const bool finiteGain = std::isfinite (o) && std::isfinite (u);
    if (! finiteGain)
        o = u = 0.0;

    needLimiting = false;
    limiterThresholdEffective = 0.0f;
    const double threshold = std::pow (10.0, limitThresholdDb / 20.0);
    limiterThreshold = (threshold > 0.0 && threshold <= 1.0) ? (float) threshold : 1.0f;

    if (finiteGain && programmePeak + o > limitThresholdDb)
    {
        limiterThresholdEffective = (float) (limitThresholdDb - o);
        needLimiting = true;
    }

    adjustLevel = u;
    gainLinear = (float) std::pow (10.0, u / 20.0);
    gainNoLimitLinear = (float) std::pow (10.0, o / 20.0);

    // A gain too large for a float is no gain either.
    if (! std::isfinite (gainLinear) || ! std::isfinite (gainNoLimitLinear))
    {
        adjustLevel = 0.0;
        gainLinear = gainNoLimitLinear = 1.0f;
        needLimiting = false;
        limiterThresholdEffective = 0.0f;
    }
}

double LevelProcessor::getPeakValue (int type)
{
    if (resultsDirty)
        computeResults();

    int channel = 0;
    peak = decibels (meter->maxSamplePeak (channel)) - calibrationPeak;
    if (truePeakMode == 1 || truePeakMode == 2)
        truePeak = decibels (meter->maxTruePeak (channel)) - calibrationPeak;

    switch (type)
    {
        case 15: return peak;
        case 16: case 17: return truePeak;
        case 18: return 0.0;
        default: return -std::numeric_limits<double>::infinity();
    }
}
