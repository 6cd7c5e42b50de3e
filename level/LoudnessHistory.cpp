/*
 * Keeps one file's per-sub-block loudness records and the histograms that gated loudness and
 * loudness range are read from. Records arrive through addSubBlock in index order. Each stored
 * record moves a momentary and a short-term sliding window sum, and at every gating step the
 * current window energies are filed into the momentary, dialogue and short-term histograms. The
 * bin is noted in the record so that clearDialogueFlag can take the entries out again. Peaks are
 * tracked apart from the windows and keep rising even for records that are not stored. clear
 * resets everything for a new file, while clearRecords drops only the records.
 */
#include "level/LoudnessHistory.h"

#include <algorithm>
#include <cmath>

LoudnessHistory::LoudnessHistory()
    : momentaryHistogram ((size_t) numBins, 0),
      dialogueHistogram ((size_t) numBins, 0),
      shortTermHistogram ((size_t) numBins + 1, 0)
{
}

void LoudnessHistory::clearRecords()
{
    // The first chunk stays for the next file; a long file's others go.
    if (chunks.size() > 1)
        chunks.resize (1);
    // With numRecords at zero, find answers null for every index, and addSubBlock takes the next
    // record as the new first one.
    numRecords = 0;
    firstIndex = 0;
}

void LoudnessHistory::clear()
{
    clearRecords();
    std::fill (momentaryHistogram.begin(), momentaryHistogram.end(), 0);
    std::fill (dialogueHistogram.begin(), dialogueHistogram.end(), 0);
    std::fill (shortTermHistogram.begin(), shortTermHistogram.end(), 0);
    momentaryCount = dialogueCount = shortTermCount = 0;

    // These start far below any record index, so the next updateWindows does not take the
    // incremental path and sums its windows afresh.
    lastMomentaryIndex = lastShortTermIndex = -1000000;
    momentarySum = momentaryDialogueSum = preWindowSum = 0.0;
    latestMomentaryEnergy = largestMomentaryEnergy = latestShortTermEnergy = 0.0f;

    // Channel 255 and index -1 mark that no peak has been seen; any positive peak replaces the
    // zero.
    maxSamplePeak = 0.0f;  maxSamplePeakChannel = 255;  maxSamplePeakIndex = -1;
    maxTruePeak = 0.0f;    maxTruePeakChannel = 255;    maxTruePeakIndex = -1;
}

int LoudnessHistory::binForEnergy (double energy) noexcept
{
    // NaN and anything at or below -100 LUFS land in bin 0, +inf in the top bin.
    if (! (energy > 0.0))
        return 0;

    // Bins are 0.01 LU wide and start 4 bins below -100 LUFS. Energy 1.0 gives -0.691 LUFS, so
    // (99.309 * 100) + 4 = 9934.9, which is bin 9934 unless that is past the top bin.
    const double position = (10.0 * std::log10 (energy) - 0.691 + 100.0) * 100.0 + 4.0;

    if (! (position > 0.0))
        return 0;
    if (position >= (double) (numBins - 1))
        return numBins - 1;

    return (int) position;
}

SubBlockRecord* LoudnessHistory::find (int index) noexcept
{
    // Records are kept by their offset from firstIndex in fixed chunks of chunkSize, so a stored
    // record never moves when more arrive.
    const int offset = index - firstIndex;
    if (offset < 0 || offset >= numRecords)
        return nullptr;

    return &chunks[(size_t) (offset / chunkSize)][(size_t) (offset % chunkSize)];
}

void LoudnessHistory::addSubBlock (const SubBlockRecord& record)
{
    bool stored = false;

    if (numRecords == 0)
    {
        clearRecords();
        firstIndex = record.index;
        stored = true;
    }
    else if (numRecords < maxRecords && record.index == firstIndex + numRecords)
    {
        // Only a record that directly follows the stored ones is kept, and only up to maxRecords.
        // A gap or a repeated index is not stored and the windows skip it, but its peaks below
        // still count.
        stored = true;
    }

    if (stored)
    {
        const int offset = numRecords;
        if ((size_t) (offset / chunkSize) >= chunks.size())
            chunks.push_back (std::unique_ptr<SubBlockRecord[]> (new SubBlockRecord[(size_t) chunkSize]));

        chunks[(size_t) (offset / chunkSize)][(size_t) (offset % chunkSize)] = record;
        ++numRecords;
        updateWindows (record.index, true);
    }

    if (record.samplePeak > maxSamplePeak)
    {
        maxSamplePeak = record.samplePeak;
        maxSamplePeakChannel = record.samplePeakChannel;
        maxSamplePeakIndex = record.index;
    }

    if (record.truePeak > maxTruePeak)
    {
        maxTruePeak = record.truePeak;
        maxTruePeakChannel = record.truePeakChannel;
        maxTruePeakIndex = record.index;
    }
}

void LoudnessHistory::raisePeaks (float samplePeak, uint8_t samplePeakChannel, float truePeak, uint8_t truePeakChannel)
{
    // Peaks that arrive outside a record are pinned to the newest stored record, or to index -1
    // when none is stored.
    const int last = numRecords > 0 ? firstIndex + numRecords - 1 : -1;

    if (samplePeak > maxSamplePeak)
    {
        maxSamplePeak = samplePeak;
        maxSamplePeakChannel = samplePeakChannel;
        maxSamplePeakIndex = last;
    }

    if (truePeak > maxTruePeak)
    {
        maxTruePeak = truePeak;
        maxTruePeakChannel = truePeakChannel;
        maxTruePeakIndex = last;
    }
}

void LoudnessHistory::file (std::vector<int32_t>& histogram, int64_t& count, uint16_t& binField, double energy)
{
    const int bin = binForEnergy (energy);
    ++histogram[(size_t) bin];
    ++count;
    binField = (uint16_t) bin;
}

void LoudnessHistory::unfile (std::vector<int32_t>& histogram, int64_t& count, uint16_t& binField)
{
    // noBin means not filed, so unfiling twice, or unfiling a record that was never filed, changes
    // nothing.
    if (binField != SubBlockRecord::noBin)
    {
        --histogram[binField];
        --count;
        binField = SubBlockRecord::noBin;
    }
}

void LoudnessHistory::clearDialogueFlag (int index)
{
    auto* record = find (index);
    if (record == nullptr || ! record->isDialogue)
        return;

    unfile (momentaryHistogram, momentaryCount, record->momentaryBin);
    unfile (dialogueHistogram, dialogueCount, record->dialogueBin);
    unfile (shortTermHistogram, shortTermCount, record->shortTermBin);
    record->isDialogue = false;
    // Re-files the momentary and short-term entries for this record when its index ends a gating
    // step; with the flag now off, the dialogue entry stays out.
    updateWindows (index, true);
}

void LoudnessHistory::updateWindows (int index, bool filingAllowed)
{
    auto* record = find (index);
    if (record == nullptr)
        return;

    // Momentary window: records index-39 .. index.
    if (index == lastMomentaryIndex + 1)
    {
        // The new record enters and the one momentaryLength back leaves; a record missing from the
        // store counts as zero.
        momentarySum += record->energy;
        momentaryDialogueSum += record->dialogueEnergy;

        if (auto* old = find (index - momentaryLength))
        {
            momentarySum -= old->energy;
            momentaryDialogueSum -= old->dialogueEnergy;
        }
    }
    else
    {
        momentarySum = momentaryDialogueSum = 0.0;
        for (int i = index - momentaryLength + 1; i <= index; ++i)
            if (auto* r = find (i))
            {
                momentarySum += r->energy;
                momentaryDialogueSum += r->dialogueEnergy;
            }
    }

    lastMomentaryIndex = index;

    // The sum is divided by the full window length even before the window holds that many records,
    // so early values read low.
    const double momentary = momentarySum / momentaryLength;
    latestMomentaryEnergy = (float) momentary;
    largestMomentaryEnergy = std::max (largestMomentaryEnergy, latestMomentaryEnergy);

    const int inWindow = std::min (momentaryLength, index - firstIndex + 1);
    if (inWindow < momentaryLength)
    {
        // Until 40 records are in, nothing is filed and the short-term value is the momentary sum
        // spread over the 300-record span.
        latestShortTermEnergy = (float) (momentarySum / shortTermLength);
        return;
    }

    // Gating blocks end every 100 ms from the first record.
    const bool filing = filingAllowed && (index - firstIndex + 1) % subBlocksPerStep == 0;

    if (filing)
    {
        file (momentaryHistogram, momentaryCount, record->momentaryBin, momentary);
        if (record->isDialogue)
            file (dialogueHistogram, dialogueCount, record->dialogueBin, momentaryDialogueSum / momentaryLength);
    }

    // Short-term window: the momentary window plus the 260 records before it.
    const int preLength = shortTermLength - momentaryLength;

    if (index == lastShortTermIndex + 1)
    {
        // The record leaving the momentary window enters the pre-window, and the one
        // shortTermLength back leaves it; on any other index the pre-window is summed afresh
        // below.
        if (auto* entering = find (index - momentaryLength))
            preWindowSum += entering->energy;
        if (auto* leaving = find (index - shortTermLength))
            preWindowSum -= leaving->energy;
    }
    else
    {
        preWindowSum = 0.0;
        for (int i = index - momentaryLength - preLength + 1; i <= index - momentaryLength; ++i)
            if (auto* r = find (i))
                preWindowSum += r->energy;
    }

    lastShortTermIndex = index;

    const double shortTerm = (momentarySum + preWindowSum) / shortTermLength;
    latestShortTermEnergy = (float) shortTerm;

    // The loudness range takes only full 3 s windows: one still filling reads
    // low and would widen the range of every file by its start.
    if (filing && index - firstIndex + 1 >= shortTermLength)
        file (shortTermHistogram, shortTermCount, record->shortTermBin, shortTerm);
}
