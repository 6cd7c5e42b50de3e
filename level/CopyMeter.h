#pragma once

#include <vector>

class LevelProcessor;

/**
    Meters a copy as it is written, in blocks of any size, with a processor of
    its own (the same weights, gate and channel order as the job's analysis,
    eight-times true peak unless the caller knows it, no dialogue gating), so
    that the copy's result keys tell what the copy holds.

    Used by the level engine on the script job's worker thread.
*/
class CopyMeter
{
public:
    /** Prepares meterOwner for a copy of channels at rate with the meter settings of
        settings; without truePeak the copy is not oversampled and its true peak not measured. */
    CopyMeter (LevelProcessor& meterOwner, LevelProcessor& settings, int channels, int rate, bool truePeak = true);

    /** Meters frames of interleaved samples. */
    void add (const float* interleaved, int frames);

    /** Meters the last block, completed with silence as the analysis does, and computes meterOwner's results. */
    void finish();

private:
    LevelProcessor& meterOwner;
    int channels;
    std::vector<float> pending;
    int fill = 0;
};
