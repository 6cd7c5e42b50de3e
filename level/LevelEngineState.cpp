/*
 * Builds one job's level state: a new processor, the audio formats it reads and writes, and the
 * table that maps target-type numbers to the names scripts use. registerFormats is static, so any
 * other format manager can be given the same set.
 */
#include "level/LevelEngineState.h"
#include "level/BoundedAiffAudioFormat.h"
#include "level/LevelProcessor.h"
#include "level/Mp3AudioFormat.h"

LevelEngineState::LevelEngineState()
    : processor (std::make_unique<LevelProcessor>())
{
    registerFormats (formatManager);

    // Both 35 and 36 map to "PPM". findTargetType keeps the highest matching number, so the name
    // "PPM" looks up as 36.
    for (auto [number, name] : { std::pair<int, const char*> { 0, "LU" }, { 5, "LUFS" }, { 6, "LUFS_UNGATED" },
                                 { 39, "LU_Dialog" }, { 42, "LU_Dialog_UNGATED" }, { 7, "LUFS_Dialog" },
                                 { 43, "LUFS_Dialog_UNGATED" }, { 35, "PPM" }, { 36, "PPM" }, { 41, "RMS" },
                                 { 15, "Peak" }, { 16, "TruePeakLP" }, { 17, "TruePeakHP" }, { 18, "AutoPeak" } })
        targetTypes.set (number, name);
}

LevelEngineState::~LevelEngineState() = default;

void LevelEngineState::registerFormats (juce::AudioFormatManager& manager)
{
    // Only WAV is registered with true, which makes it the manager's default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new BoundedAiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mp3AudioFormat(), false);
}
