/*
 * Gives one LevelProcessor the analysis settings of another, then feeds its meter whole blocks of
 * LoudnessMeter::blockFrames frames, gathering input of any size in pending. finish pads and
 * meters the last partial block, then computes the results. Calls must come in that order:
 * construct, add as often as needed, then finish once.
 */
#include "level/CopyMeter.h"

#include <algorithm>

#include "level/LevelProcessor.h"

CopyMeter::CopyMeter (LevelProcessor& owner, LevelProcessor& settings, int numChannels, int rate, bool truePeak)
    : meterOwner (owner), channels (numChannels),
      pending ((size_t) numChannels * LoudnessMeter::blockFrames, 0.0f)
{
    auto& from = settings.getMeter();
    auto& to = meterOwner.getMeter();
    to.channelWeights = from.channelWeights;
    to.relativeGate = from.relativeGate;
    to.surroundOrder = from.surroundOrder;
    // Dialogue gating is off and peak calibration is zero, whatever the settings processor uses.
    to.dialogueEnabled = false;
    meterOwner.calibrationLU = settings.calibrationLU;
    meterOwner.calibrationPeak = 0.0f;
    meterOwner.truePeakMode = truePeak ? LoudnessMeter::eightTimesTruePeak : 0;
    meterOwner.targetType = LevelProcessor::lufsTarget;
    meterOwner.prepare (channels, rate, 24);
}

void CopyMeter::add (const float* interleaved, int frames)
{
    constexpr int blockFrames = LoudnessMeter::blockFrames;

    while (frames > 0)
    {
        // Takes only what completes the current block: with 100 frames free in pending and 250
        // given, 100 go now and the loop continues with 150.
        const int n = std::min (frames, blockFrames - fill);
        std::copy (interleaved, interleaved + (size_t) n * (size_t) channels,
                   pending.data() + (size_t) fill * (size_t) channels);
        fill += n;
        frames -= n;
        interleaved += (size_t) n * (size_t) channels;

        // A full block is metered at once and pending is reused from its start.
        if (fill == blockFrames)
        {
            meterOwner.getMeter().processBlock (pending.data());
            fill = 0;
        }
    }
}

void CopyMeter::finish()
{
    if (fill > 0)
    {
        // Frames after fill are zeroed, so the last block is metered as if the copy went on in
        // silence.
        std::fill (pending.begin() + (std::ptrdiff_t) fill * channels, pending.end(), 0.0f);
        meterOwner.getMeter().processBlock (pending.data());
        fill = 0;
    }
    meterOwner.getMeter().finish();
    // Results are marked stale before computeResults, so they are computed from the finished
    // meter.
    meterOwner.resultsDirty = true;
    meterOwner.computeResults();
}
