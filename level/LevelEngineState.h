#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <juce_audio_formats/juce_audio_formats.h>

class LevelProcessor;

/**
    The level natives' state for one script job: the processor with its meter,
    the audio formats, the target-type table and where progress goes.
    Used only on the thread that runs the job's script.
*/
struct LevelEngineState
{
    LevelEngineState();
    ~LevelEngineState();

    /** Registers the formats the engine reads and writes: WAV (the default),
        AIFF (its marker, comment and instrument chunks left unread), FLAC,
        Ogg Vorbis and MP3 (read only, exact length). */
    static void registerFormats (juce::AudioFormatManager& manager);

    std::unique_ptr<LevelProcessor> processor;

    /** Meters the copies levelFileProcess writes (made on first use). */
    std::unique_ptr<LevelProcessor> copyMeter;

    /** The file the job's last analysis measured as it was then, with its peaks. */
    struct AnalysedFile
    {
        juce::File file;
        juce::int64 bytes = 0;
        juce::Time modified;
        juce::int64 frames = 0;
        int channels = 0, rate = 0;
        float samplePeak = 0.0f, truePeak = 0.0f;   // linear; the true peak at eight times the rate
    };

    /** Set by an analysis that measured its whole file; a copy of the same,
        unchanged file can take the input's peaks from it. */
    std::optional<AnalysedFile> lastAnalysed;
    juce::AudioFormatManager formatManager;
    juce::HashMap<int, juce::String> targetTypes { 101 };

    /** Runs a progress call text (such as LevelFileAnalyse_Progress("path",0.5);)
        in the job's script; empty when no script hears the progress. */
    std::function<void (const juce::String& call)> reportProgress;

    /** Whether the job's script declares a progress function (by name), asked
        before its call text is built; empty: every call is made. */
    std::function<bool (const juce::String& function)> hearsProgress;

    /** Asked between blocks: true once the job wants the work to end (cancel,
        shutdown); empty: never. */
    std::function<bool()> shouldStop;

    /** True when shouldStop says so. */
    bool stopRequested() const    { return shouldStop != nullptr && shouldStop(); }
};
