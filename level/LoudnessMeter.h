#pragma once

#include <array>
#include <memory>
#include <vector>

#include "level/DialogueDetector.h"
#include "level/LoudnessHistory.h"
#include "level/TruePeakOversampler.h"

/**
    Measures one stream of 1 to 6 channels, delivered as interleaved float
    blocks of 1024 frames: K-weighted energies of 10 ms sub-blocks, the
    momentary and short-term windows with their histograms (LoudnessHistory),
    sample and true peak, a peak programme meter per channel and, when
    dialogue gating is on, the speech flags of the DialogueDetector.

    A state object with reset, push and query operations; it does no file I/O.
    Owned by the LevelProcessor and used only on the script job's worker thread.
*/
class LoudnessMeter
{
public:
    static constexpr int maxChannels = 6;
    static constexpr int blockFrames = 1024;
    static constexpr int numBins = LoudnessHistory::numBins;

    enum SurroundOrder { unknownOrder = -1, SMTPE_ITU_AC3 = 0, FilmDolbyDigital = 1, DTS_ProControl = 2 };

    LoudnessMeter();
    ~LoudnessMeter();

    /** Sets the rate and rebuilds the true-peak oversamplers when the oversampled rate changes. */
    void setSampleRate (int rate);

    /** 0 none, 1 four-times oversampling, 2 eight-times. */
    static constexpr int eightTimesTruePeak = 2;
    void setTruePeakMode (int mode);
    int getTruePeakMode() const noexcept       { return truePeakMode; }

    /** No true peak exceeds the largest sample magnitude by more than this
        factor; infinity without true-peak measurement. */
    double getTruePeakGainBound();

    /** Empties the record store. */
    void resetHistory();

    /** Starts a new file of 1 to 6 channels; anything else is refused and changes nothing. */
    bool resetForFile (int channels, int rate);

    /** Measures 1024 frames of numChannels interleaved samples; nothing happens unless ready. */
    void processBlock (const float* interleaved);

    /**
        End of the file: takes in the peaks of the unfinished last sub-block and
        what the true-peak oversamplers still hold (a few thousand samples).
    */
    void finish();

    // Queries for the results.
    double gatedMeanEnergy (bool dialogue) const;
    double ungatedMeanEnergy (bool dialogue) const;
    void computeLoudnessRange();
    float maxSamplePeak (int& channel) const;
    float maxTruePeak (int& channel) const;

    const LoudnessHistory& getHistory() const noexcept     { return *history; }
    LoudnessHistory& getHistory() noexcept                 { return *history; }
    const std::array<float, numBins>& getBinEnergy() const noexcept { return binEnergy; }

    bool isReady() const noexcept               { return ready; }
    int getSampleRate() const noexcept          { return sampleRate; }
    int getNumChannels() const noexcept         { return numChannels; }
    int getNextIndex() const noexcept           { return nextIndex; }
    int getDialogueSampleCount() const noexcept { return dialogueSampleCount; }
    int getCentreChannel() const noexcept;
    bool hasDialogueDetector() const noexcept   { return dialogueDetector != nullptr; }

    // Settings taken from the level props; they persist across files.
    std::array<float, maxChannels> channelWeights { 1.0f, 1.0f, 1.0f, 0.0f, 1.41f, 1.41f };
    float relativeGate = -10.0f;
    bool dialogueEnabled = false;
    int surroundOrder = SMTPE_ITU_AC3;

    // Measurements that the results read.
    float maxMomentaryEnergy = 0.0f, maxShortTermEnergy = 0.0f;
    float lraLowEnergy = 0.0f, lraHighEnergy = 0.0f;
    bool lraValid = false;
    std::array<float, maxChannels> ppmMax {};

private:
    void weighSegment (const float* frames, int n);
    void measureTruePeaks (const float* frames);
    void finishSubBlock();

    std::array<float, numBins> binEnergy {};
    std::unique_ptr<LoudnessHistory> history;
    std::vector<float> sanitised;
    std::array<float, blockFrames> channelBlock {};

    struct FilterSet
    {
        float shelfA1, shelfA2, shelfB0, shelfB1, shelfB2;
        float highA1, highA2, highB0, highB1, highB2;
        float shelfW1, shelfW2, highW1, highW2;
    };
    std::array<FilterSet, maxChannels> kFilters {};

    std::array<TruePeakOversampler, maxChannels> resamplers;
    std::unique_ptr<DialogueDetector> dialogueDetector;
    std::vector<DialogueDetector::Span> spans;

    int subBlockFill = 0;
    int subBlockLength = 441;
    std::array<float, maxChannels> channelSumSq {};
    bool ready = false;
    int sampleRate = 44100, numChannels = 1;
    int truePeakMode = 1;
    int nextIndex = 0;
    int dialogueSampleCount = 0;

    std::array<float, maxChannels> ppmEnvelope {};
    float ppmAttack = 0.0f, ppmRelease = 0.0f;

    float subPeak = 0.0f;       uint8_t subPeakChannel = 255;
    float subTruePeak = 0.0f;   uint8_t subTruePeakChannel = 255;
};
