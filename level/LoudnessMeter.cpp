/*
 * Turns interleaved float blocks into the measurements of one file. Each block is first cleaned of
 * non-finite samples, then cut at 10 ms sub-block boundaries and run through the per-channel peak
 * meters and K-weighting filters. Every finished sub-block becomes a record in the
 * LoudnessHistory, which files its windows into histograms. True peaks come from per-channel
 * oversamplers run over the whole block, and spans from the dialogue detector take records out of
 * the dialogue measurement. The order is resetForFile, then processBlock calls, then finish, after
 * which the gated means and loudness range are read from the histograms through the bin energy
 * table built here.
 */
#include "level/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    // Energy of -70 LUFS: a short-term value must lie above it to count as a maximum.
    const double minShortTermEnergy = std::pow (10.0, -6.9309);
}

LoudnessMeter::LoudnessMeter()
    : history (std::make_unique<LoudnessHistory>()),
      sanitised ((size_t) (blockFrames * maxChannels))
{
    // Bin i stands for i/100 - 100 LUFS and holds that level's mean-square energy with the 0.691
    // offset undone: bin 7700 is -23 LUFS, energy 10^(-2.2309).
    for (int i = 0; i < numBins; ++i)
        binEnergy[(size_t) i] = (float) std::pow (10.0, (i / 100.0 - 100.0 + 0.691) / 10.0);

    // Prepares the oversamplers for 44100 Hz at the default mode 1 (four-times) before any file
    // sets its own rate.
    setSampleRate (44100);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::setSampleRate (int rate)
{
    // A rate of zero or below is ignored, so the previous rate and oversamplers stay.
    if (rate <= 0)
        return;

    sampleRate = rate;

    // Each oversampler rebuilds itself only when its input rate or factor
    // changes (two rates can share one oversampled rate at different factors).
    if (truePeakMode > 0)
        for (auto& r : resamplers)
            r.prepare (rate, 4 * truePeakMode);
}

void LoudnessMeter::setTruePeakMode (int mode)
{
    // Modes outside 0..2 are clamped. Only a change re-runs setSampleRate, which prepares the
    // oversamplers at factor 4 or 8; mode 0 leaves them as they are.
    mode = juce::jlimit (0, 2, mode);
    if (mode != truePeakMode)
    {
        truePeakMode = mode;
        setSampleRate (sampleRate);
    }
}

double LoudnessMeter::getTruePeakGainBound()
{
    // Every channel's oversampler is built alike.
    return truePeakMode > 0 ? resamplers[0].getGainBound() : std::numeric_limits<double>::infinity();
}

void LoudnessMeter::resetHistory()
{
    // Histograms, windows and cached peaks stay; only the stored records go.
    history->clearRecords();
}

int LoudnessMeter::getCentreChannel() const noexcept
{
    // Every order but the two named ones, unknownOrder included, puts the centre at channel 2.
    switch (surroundOrder)
    {
        case FilmDolbyDigital: return 1;
        case DTS_ProControl:   return 4;
        default:               return 2;
    }
}

bool LoudnessMeter::resetForFile (int channels, int rate)
{
    // A refused request returns before any state is touched, so the previous file's setup stays in
    // place.
    if (channels < 1 || channels > maxChannels || rate <= 0)
        return false;

    numChannels = channels;
    setSampleRate (rate);
    history->clear();

    // The oversamplers start empty for every file: the previous file's tail
    // must not reach this file's true peak.
    for (auto& r : resamplers)
        r.reset();

    // K-weighting: matched pole/zero high shelf followed by the RLB high-pass, in single precision.
    const float r = (float) rate;
    const float rp = std::exp (-7477.495f / r), thetaP = 7477.495f / r;
    const float rz = std::exp (-5939.5854f / r), thetaZ = 5939.5854f / r;
    const float shelfA1 = -2.0f * rp * std::cos (thetaP), shelfA2 = rp * rp;
    // g divides the pole polynomial at z = 1 by the zero polynomial there, giving the shelf a gain
    // of exactly 1 at DC.
    const float g = (1.0f - 2.0f * rp * std::cos (thetaP) + rp * rp) / (1.0f - 2.0f * rz * std::cos (thetaZ) + rz * rz);
    const float h = std::exp (-238.76105f / r);
    // The high-pass has a double zero at z = 1 and a double pole at h; scaling by ((1 + h) / 2)^2
    // makes its gain 1 at the Nyquist frequency, where numerator and denominator both equal (1 +
    // h)^2.
    const float highB0 = ((1.0f + h) / 2.0f) * ((1.0f + h) / 2.0f);

    for (auto& f : kFilters)
    {
        // Zeroing the whole set also clears the delay values, so no signal of the previous file
        // rings into this one.
        f = {};
        f.shelfA1 = shelfA1;  f.shelfA2 = shelfA2;
        f.shelfB0 = g;        f.shelfB1 = -2.0f * g * rz * std::cos (thetaZ);  f.shelfB2 = g * rz * rz;
        f.highA1 = -2.0f * h; f.highA2 = h * h;
        f.highB0 = highB0;    f.highB1 = -2.0f * highB0;  f.highB2 = highB0;
    }

    // PPM: 99 % of a rise in 9.5 ms, 40 dB of fall in 4690 ms.
    ppmAttack = (float) std::exp (std::log (0.01) / (rate * 0.0095));
    // At 48000 Hz the attack closes 99 % of a step in 456 samples, and the release falls to 0.01
    // in 225120 samples.
    ppmRelease = (float) std::exp (std::log (0.01) / (rate * 4.690));
    std::fill (ppmEnvelope.begin(), ppmEnvelope.end(), 0.0f);
    std::fill (ppmMax.begin(), ppmMax.end(), 0.0f);

    subBlockFill = 0;
    // 44100 Hz gives 441 frames, 48000 Hz gives 480; rates below 100 Hz get one-frame sub-blocks.
    subBlockLength = std::max (1, rate / 100);
    std::fill (channelSumSq.begin(), channelSumSq.end(), 0.0f);
    nextIndex = 0;
    dialogueSampleCount = 0;
    maxMomentaryEnergy = maxShortTermEnergy = 0.0f;
    lraValid = false;
    lraLowEnergy = 0.0f;
    subPeak = subTruePeak = 0.0f;
    subPeakChannel = subTruePeakChannel = 255;

    // A detector is created for each file at that file's rate.
    dialogueDetector = DialogueDetector::create (rate);
    // ready is what lets processBlock and finish run.
    ready = true;
    return true;
}

void LoudnessMeter::processBlock (const float* interleaved)
{
    if (! ready)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int channels = numChannels;
    const int samples = blockFrames * channels;

    // Any new block invalidates the last loudness range until computeLoudnessRange runs again.
    lraValid = false;

    // Non-finite samples are measured as silence: one of them must not poison
    // the filters (and so every later value) or the peaks.
    // (An all-ones exponent is infinity or NaN; the test over the whole block vectorises.)
    const float* input = interleaved;
    uint32_t nonFinite = 0;
    for (int i = 0; i < samples; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, interleaved + i, sizeof (bits));
        nonFinite |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    if (nonFinite != 0)
    {
        for (int j = 0; j < samples; ++j)
            sanitised[(size_t) j] = std::isfinite (interleaved[j]) ? interleaved[j] : 0.0f;
        // sanitised holds blockFrames * maxChannels floats, enough for any channel count.
        input = sanitised.data();
    }

    // Sub-block by sub-block: peak programme meter and sample peak on the
    // unfiltered input, K-weighting and the sum of squares of the filtered signal.
    int frame = 0;
    while (frame < blockFrames)
    {
        // Segments stop at sub-block boundaries. At 44100 Hz (441 frames) a first block gives
        // segments of 441, 441 and 142 frames, leaving 142 in the open sub-block, and the next
        // block begins with a 299-frame segment.
        const int n = std::min (blockFrames - frame, subBlockLength - subBlockFill);
        const float* segment = input + frame * channels;

        weighSegment (segment, n);

        subBlockFill += n;
        frame += n;

        if (subBlockFill >= subBlockLength)
            finishSubBlock();
    }

    // The whole block at once: its true peaks join the sub-block still open at its end.
    measureTruePeaks (input);

    // Spans come back as record indices. Every tenth index from a span's first up to its end is
    // taken out of the dialogue measurement, one per 100 ms filing step.
    if (dialogueEnabled && dialogueDetector != nullptr)
    {
        spans.clear();
        dialogueDetector->feed (input, blockFrames, channels, getCentreChannel(), nextIndex, spans);
        dialogueSampleCount = dialogueDetector->getSampleCount();

        for (const auto& span : spans)
            for (int index = span.first; index < span.end; index += LoudnessHistory::subBlocksPerStep)
                history->clearDialogueFlag (index);
    }
}

namespace
{
    // The filter and PPM constants shared by all channels, copied once per segment.
    struct WeighingCoefficients
    {
        float shelfA1, shelfA2, shelfB0, shelfB1, shelfB2, highA1, highA2, highB0, highB1, highB2, attack, release;
    };

    // One channel's running state: PPM envelope and its maximum, sum of squares, the segment's
    // peak, and the two delay values of each biquad.
    struct ChannelWeighing { float envelope, ppm, sum, peak, s1, s2, h1, h2; };

    // The channels' filter chains are independent, so one pass over the frames
    // with all state in registers lets them run side by side.
    template <int N>
    inline __attribute__ ((always_inline)) void weighFrames (const float* frames, int n, const WeighingCoefficients& f,
                                                             ChannelWeighing* state)
    {
        constexpr auto channels = (size_t) N;
        float e[channels], ppm[channels], sum[channels], peak[channels], s1[channels], s2[channels], h1[channels], h2[channels];
        const float attack = f.attack, release = f.release;

        for (int c = 0; c < N; ++c)
        {
            e[c] = state[c].envelope;  ppm[c] = state[c].ppm;  sum[c] = state[c].sum;  peak[c] = state[c].peak;
            s1[c] = state[c].s1;  s2[c] = state[c].s2;  h1[c] = state[c].h1;  h2[c] = state[c].h2;
        }

        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < N; ++c)
            {
                const float x = frames[i * N + c];
                const float magnitude = std::abs (x);

                // The envelope closes a fixed fraction of its gap to the magnitude each sample,
                // taking the attack coefficient only while it is below the magnitude.
                e[c] = magnitude + (e[c] - magnitude) * (e[c] < magnitude ? attack : release);
                ppm[c] = std::max (ppm[c], e[c]);
                peak[c] = std::max (peak[c], magnitude);

                // Both stages are direct form II: w is the input minus the feedback from the two
                // delays, the output mixes w with those delays, and then the delays shift.
                const float ws = x - f.shelfA1 * s1[c] - f.shelfA2 * s2[c];
                const float shelved = f.shelfB0 * ws + f.shelfB1 * s1[c] + f.shelfB2 * s2[c];
                s2[c] = s1[c];  s1[c] = ws;
                const float wh = shelved - f.highA1 * h1[c] - f.highA2 * h2[c];
                const float y = f.highB0 * wh + f.highB1 * h1[c] + f.highB2 * h2[c];
                h2[c] = h1[c];  h1[c] = wh;

                // Only the filtered output is squared; the peaks above use the raw input.
                sum[c] += y * y;
            }
        }

        // The state is written back so that the next segment continues the filters exactly.
        for (int c = 0; c < N; ++c)
            state[c] = { e[c], ppm[c], sum[c], peak[c], s1[c], s2[c], h1[c], h2[c] };
    }

    // With AVX-512's 32 registers all of that state stays in registers (16 are
    // too few from two channels on, and the sums then go through memory). No
    // multiply-add is fused, so every value is rounded as in the plain build.
    #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
     #define CUVANTREL_WEIGH_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "default"), optimize ("fp-contract=off", "no-tree-slp-vectorize")))
    #else
     #define CUVANTREL_WEIGH_CLONES
    #endif

    // One instantiation per channel count gives the inner channel loop a constant bound.
    CUVANTREL_WEIGH_CLONES void weigh1 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<1> (x, n, f, s); }
    CUVANTREL_WEIGH_CLONES void weigh2 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<2> (x, n, f, s); }
    CUVANTREL_WEIGH_CLONES void weigh3 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<3> (x, n, f, s); }
    CUVANTREL_WEIGH_CLONES void weigh4 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<4> (x, n, f, s); }
    CUVANTREL_WEIGH_CLONES void weigh5 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<5> (x, n, f, s); }
    CUVANTREL_WEIGH_CLONES void weigh6 (const float* x, int n, const WeighingCoefficients& f, ChannelWeighing* s) { weighFrames<6> (x, n, f, s); }

    #undef CUVANTREL_WEIGH_CLONES
}

void LoudnessMeter::weighSegment (const float* frames, int n)
{
    const int channels = numChannels;
    const auto& k = kFilters[0];   // coefficients are the same for every channel
    const WeighingCoefficients f { k.shelfA1, k.shelfA2, k.shelfB0, k.shelfB1, k.shelfB2,
                                   k.highA1, k.highA2, k.highB0, k.highB1, k.highB2, ppmAttack, ppmRelease };
    // Room for six channels; only the first numChannels entries are filled and read.
    ChannelWeighing state[maxChannels];

    for (int c = 0; c < channels; ++c)
    {
        const auto& filter = kFilters[(size_t) c];
        // peak starts at 0 for each segment; the comparison below carries the sub-block's maximum
        // across segments in subPeak.
        state[c] = { ppmEnvelope[(size_t) c], ppmMax[(size_t) c], channelSumSq[(size_t) c], 0.0f,
                     filter.shelfW1, filter.shelfW2, filter.highW1, filter.highW2 };
    }

    switch (channels)
    {
        case 1:  weigh1 (frames, n, f, state); break;
        case 2:  weigh2 (frames, n, f, state); break;
        case 3:  weigh3 (frames, n, f, state); break;
        case 4:  weigh4 (frames, n, f, state); break;
        case 5:  weigh5 (frames, n, f, state); break;
        // resetForFile keeps numChannels within 1..6, so the default case serves six channels.
        default: weigh6 (frames, n, f, state); break;
    }

    for (int c = 0; c < channels; ++c)
    {
        ppmEnvelope[(size_t) c] = state[c].envelope;   ppmMax[(size_t) c] = state[c].ppm;
        channelSumSq[(size_t) c] = state[c].sum;
        auto& filter = kFilters[(size_t) c];
        filter.shelfW1 = state[c].s1;  filter.shelfW2 = state[c].s2;
        filter.highW1 = state[c].h1;   filter.highW2 = state[c].h2;

        // A later channel takes the sub-block's sample peak only when strictly larger.
        if (state[c].peak > subPeak)
        {
            subPeak = state[c].peak;
            subPeakChannel = (uint8_t) c;
        }
    }
}

void LoudnessMeter::measureTruePeaks (const float* frames)
{
    const int channels = numChannels;

    // In mode 0, subTruePeak stays 0 for every sub-block.
    if (truePeakMode == 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        // Deinterleaves one channel of the block into channelBlock.
        for (int i = 0; i < blockFrames; ++i)
            channelBlock[(size_t) i] = frames[i * channels + c];

        // Values that cannot raise the file's maximum or this sub-block's need not be computed exactly.
        const double floor = std::max (history->maxTruePeak, subTruePeak);
        const float peak = (float) resamplers[(size_t) c].process (channelBlock.data(), blockFrames, floor);

        // Only a strictly larger peak moves the channel, so on a tie the lower channel is kept.
        if (peak > subTruePeak)
        {
            subTruePeak = peak;
            subTruePeakChannel = (uint8_t) c;
        }
    }
}

void LoudnessMeter::finishSubBlock()
{
    const int channels = numChannels;
    const float length = (float) subBlockLength;
    std::array<float, maxChannels> meanSquare {};

    for (int c = 0; c < channels; ++c)
        meanSquare[(size_t) c] = channelSumSq[(size_t) c] / length;

    float energy = 0.0f, dialogue = 0.0f;
    const int centre = getCentreChannel();

    if (channels == 6)
    {
        // Six channels are weighted by position, channels with a zero mean square are skipped, and
        // dialogue is the centre channel alone.
        for (int c = 0; c < 6; ++c)
            if (meanSquare[(size_t) c] != 0.0f)
                energy += meanSquare[(size_t) c] * channelWeights[(size_t) c];
        dialogue = meanSquare[(size_t) centre];
    }
    else if (channels == 5)
    {
        // A zero-weight position (the LFE) is skipped: the channels after it move up one.
        bool shifted = false;
        // With the default weights {1, 1, 1, 0, 1.41, 1.41}, c = 0..2 take weight 1. At c = 3,
        // weight 3 is 0, so shifted turns true and c = 3 and 4 take the 1.41 weights of positions
        // 4 and 5. Dialogue is set only for an unshifted centre: centre 2 gives channel 2, while
        // centre 4 (DTS order) sits at position 5 and dialogue stays 0.
        for (int c = 0; c < 5; ++c)
        {
            if (! shifted)
                for (int p = 0; p <= c; ++p)
                    shifted = shifted || channelWeights[(size_t) p] == 0.0f;

            const int position = shifted ? c + 1 : c;
            if (meanSquare[(size_t) c] != 0.0f)
                energy += meanSquare[(size_t) c] * channelWeights[(size_t) position];
            if (position == centre && c == centre)
                dialogue = meanSquare[(size_t) c];
        }
    }
    else
    {
        for (int c = 0; c < channels; ++c)
            if (meanSquare[(size_t) c] != 0.0f)
                energy += meanSquare[(size_t) c] * channelWeights[(size_t) c];
        // With fewer than five channels the dialogue energy is the full weighted energy.
        dialogue = energy;
    }

    std::fill (channelSumSq.begin(), channelSumSq.end(), 0.0f);

    SubBlockRecord record;
    // With dialogue on, the first record gets index 1 and nextIndex equals the last index given.
    // Without it, the first record gets 0 and nextIndex is one past the last.
    record.index = dialogueEnabled ? ++nextIndex : nextIndex++;
    record.energy = energy;
    record.dialogueEnergy = dialogue;
    record.samplePeak = subPeak;
    record.samplePeakChannel = subPeakChannel;
    record.truePeak = subTruePeak;
    record.truePeakChannel = subTruePeakChannel;
    history->addSubBlock (record);

    const float shortTerm = history->latestShortTermEnergy;
    if (shortTerm > minShortTermEnergy && shortTerm > maxShortTermEnergy)
        maxShortTermEnergy = shortTerm;
    maxMomentaryEnergy = std::max (maxMomentaryEnergy, history->largestMomentaryEnergy);

    // Cleared here so that the true peaks measured after the segment loop land in the sub-block
    // that is now open.
    subBlockFill = 0;
    subPeak = subTruePeak = 0.0f;
    subPeakChannel = subTruePeakChannel = 255;
}

void LoudnessMeter::finish()
{
    if (! ready)
        return;

    // Runs only with true-peak measurement on. Each flush measures what that oversampler still
    // holds, against the same floor used during blocks.
    for (int c = 0; c < numChannels && truePeakMode > 0; ++c)
    {
        const double floor = std::max (history->maxTruePeak, subTruePeak);
        const float peak = (float) resamplers[(size_t) c].flush (floor);

        if (peak > subTruePeak)
        {
            subTruePeak = peak;
            subTruePeakChannel = (uint8_t) c;
        }
    }

    // The unfinished last sub-block gets no record, only its peaks. Resetting them keeps a second
    // finish from raising the same sample peak again.
    history->raisePeaks (subPeak, subPeakChannel, subTruePeak, subTruePeakChannel);
    subPeak = subTruePeak = 0.0f;
    subPeakChannel = subTruePeakChannel = 255;
}

double LoudnessMeter::gatedMeanEnergy (bool dialogue) const
{
    const auto& h = dialogue ? history->dialogueHistogram : history->momentaryHistogram;
    const double floorEnergy = std::pow (10.0, -9.8309);

    // Absolute gate at -70 LUFS.
    double count = 0.0, sum = 0.0;
    // Bins from 3001 on have table energies above -70 LUFS, since bin 3000 is exactly -70.
    for (int i = 3001; i < numBins; ++i)
    {
        count += h[(size_t) i];
        sum += h[(size_t) i] * (double) binEnergy[(size_t) i];
    }

    // An empty or all-zero histogram yields a fixed floor energy.
    const double absoluteMean = (sum == 0.0 || count == 0.0) ? floorEnergy : sum / count;

    // A relativeGate of 0 turns the relative gate off.
    if (relativeGate == 0.0f)
        return absoluteMean;

    // The threshold is the absolute-gated loudness plus relativeGate. A -23 LUFS mean with the
    // default -10 gives -33 LUFS, which is gateBin 6700. The threshold never goes below -70 LUFS
    // (bin 3000).
    const double threshold = 10.0 * std::log10 (absoluteMean) - 0.691 + relativeGate;
    const int gateBin = juce::jlimit (0, numBins - 1, (int) ((std::max (-70.0, threshold) + 100.0) * 100.0));

    count = sum = 0.0;
    for (int i = gateBin; i < numBins; ++i)
    {
        count += h[(size_t) i];
        sum += h[(size_t) i] * (double) binEnergy[(size_t) i];
    }

    // If nothing lies above the relative gate, the absolute-gated mean is returned.
    return (sum == 0.0 || count == 0.0) ? absoluteMean : sum / count;
}

double LoudnessMeter::ungatedMeanEnergy (bool dialogue) const
{
    const auto& h = dialogue ? history->dialogueHistogram : history->momentaryHistogram;

    double count = 0.0, sum = 0.0;
    // Every bin but 0 is counted, with no gate.
    for (int i = 1; i < numBins; ++i)
    {
        count += h[(size_t) i];
        sum += h[(size_t) i] * (double) binEnergy[(size_t) i];
    }

    return (sum == 0.0 || count == 0.0) ? std::pow (10.0, -9.8309) : sum / count;
}

void LoudnessMeter::computeLoudnessRange()
{
    const auto& h = history->shortTermHistogram;

    double count = 0.0, sum = 0.0;
    // Short-term values from -70 LUFS (bin 3000) upward form the mean that the relative gate is
    // taken from.
    for (int i = 3000; i < numBins; ++i)
    {
        count += h[(size_t) i];
        sum += h[(size_t) i] * (double) binEnergy[(size_t) i];
    }

    const double meanEnergy = count > 0.0 ? sum / count : 0.0;
    // The gate sits 20 LU below that mean. With no entries, log10(0) is minus infinity and
    // std::max lifts the threshold to -70, which is bin 3000.
    const double threshold = 10.0 * std::log10 (meanEnergy) - 0.691 - 20.0;
    const int gateBin = juce::jlimit (0, numBins - 1, (int) ((std::max (-70.0, threshold) + 100.0) * 100.0));

    int64_t entries = 0;
    for (int i = gateBin; i < numBins; ++i)
        entries += h[(size_t) i];

    // Returns the first bin from gateBin on where the running count reaches floor(fraction ×
    // entries): with 200 entries, 10 % is the bin holding the 20th. With no entries, remaining
    // starts at 0 and gateBin is returned at once.
    auto findPercentile = [&] (double fraction) -> int
    {
        auto remaining = (int64_t) (fraction * (double) entries);
        for (int b = gateBin; b < numBins; ++b)
        {
            remaining -= h[(size_t) b];
            if (remaining <= 0)
                return b;
        }
        return -1;
    };

    const int low = findPercentile (0.1);
    if (low >= 0)
        lraLowEnergy = binEnergy[(size_t) low];

    const int high = findPercentile (0.95);
    // Uses the same formula as the bin energy table, computed in double and rounded to float.
    lraHighEnergy = (float) std::pow (10.0, ((high / 100.0) - 100.0 + 0.691) / 10.0);

    lraValid = true;
}

float LoudnessMeter::maxSamplePeak (int& channel) const
{
    // Both peak queries read the history's cached maxima, which finish raises with the last
    // sub-block's peaks.
    channel = history->maxSamplePeakChannel;
    return history->maxSamplePeak;
}

float LoudnessMeter::maxTruePeak (int& channel) const
{
    channel = history->maxTruePeakChannel;
    return history->maxTruePeak;
}
