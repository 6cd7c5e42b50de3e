#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/** One 10 ms sub-block of a measured file. A bin field is noBin while the record is not filed there. */
struct SubBlockRecord
{
    static constexpr uint16_t noBin = 0xFFFF;

    int32_t index = 0;              // sub-block number since the start of the file
    float energy = 0.0f;            // channel-weighted mean square of the K-weighted sub-block
    float dialogueEnergy = 0.0f;
    float samplePeak = 0.0f;
    uint8_t samplePeakChannel = 255;
    float truePeak = 0.0f;
    uint8_t truePeakChannel = 255;
    bool isDialogue = true;
    uint16_t momentaryBin = noBin;
    uint16_t shortTermBin = noBin;
    uint16_t dialogueBin = noBin;
};

/**
    The sub-block records of one file with the momentary (400 ms) and short-term
    (3 s) windows over them and the three loudness histograms they are filed
    into every 100 ms. Owned by the LoudnessMeter; used on the job's worker
    thread only.
*/
class LoudnessHistory
{
public:
    static constexpr int numBins = 11200;           // 0.01 LU from -100 LUFS
    static constexpr int maxRecords = 1080000;      // 3 hours
    static constexpr int momentaryLength = 40;
    static constexpr int shortTermLength = 300;
    static constexpr int subBlocksPerStep = 10;

    LoudnessHistory();

    /** Empties the store and zeroes histograms, windows and cached maxima. */
    void clear();

    /** Empties the record store only. */
    void clearRecords();

    /** Stores a record (while below the cap) and updates the windows for it; peaks are tracked always. */
    void addSubBlock (const SubBlockRecord& record);

    /** Takes a stored record out of the dialogue measurement and files it again without it. */
    void clearDialogueFlag (int index);

    /** Raises the cached peaks with those of the unfinished last sub-block at the end of a file. */
    void raisePeaks (float samplePeak, uint8_t samplePeakChannel, float truePeak, uint8_t truePeakChannel);

    SubBlockRecord* find (int index) noexcept;
    int getNumRecords() const noexcept          { return numRecords; }

    /** Bin of a mean-square energy: 0.01 LU steps from -100 LUFS, offset by +0.04 LU. */
    static int binForEnergy (double energy) noexcept;

    std::vector<int32_t> momentaryHistogram, dialogueHistogram, shortTermHistogram;
    int64_t momentaryCount = 0, dialogueCount = 0, shortTermCount = 0;

    float latestMomentaryEnergy = 0.0f, largestMomentaryEnergy = 0.0f, latestShortTermEnergy = 0.0f;

    float maxSamplePeak = 0.0f;     uint8_t maxSamplePeakChannel = 255;  int32_t maxSamplePeakIndex = -1;
    float maxTruePeak = 0.0f;       uint8_t maxTruePeakChannel = 255;    int32_t maxTruePeakIndex = -1;

private:
    void updateWindows (int index, bool filingAllowed);
    void file (std::vector<int32_t>& histogram, int64_t& count, uint16_t& binField, double energy);
    void unfile (std::vector<int32_t>& histogram, int64_t& count, uint16_t& binField);

    // Records have consecutive indices from firstIndex on, kept in fixed chunks
    // so that the store grows without moving what it holds.
    static constexpr int chunkSize = 1 << 13;
    std::vector<std::unique_ptr<SubBlockRecord[]>> chunks;
    int firstIndex = 0, numRecords = 0;

    int lastMomentaryIndex = -1000000, lastShortTermIndex = -1000000;
    double momentarySum = 0.0, momentaryDialogueSum = 0.0, preWindowSum = 0.0;
};
