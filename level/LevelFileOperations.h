#pragma once

#include <juce_core/juce_core.h>

namespace juce { class AudioFormatReader; }

struct LevelEngineState;

/**
    The file-level operations of the level engine: measuring an audio file and
    writing a level-adjusted copy of it, with progress reported to the running
    script. They run synchronously on the calling thread (the script job's
    worker thread) and use the job's LevelEngineState.
*/
namespace LevelEngine
{
    /**
        Measures a file and answers a new object with the settings used and the
        results: false for an empty or missing path, a folder or more than 6
        channels; an object whose "error" is "cannot read this format" when no
        registered format reads the file, or "cancelled" when the job asked to stop.
    */
    juce::var levelFileAnalyse (LevelEngineState& state, const juce::File& infile, const juce::var& props);

    /**
        Writes a copy of infile to outfile with the gain, limiter and dither
        settings of the job (changed by props), exactly as long as the input,
        with its tags, and measures the copy on the way out (a copy that is
        only a gain of the file the job last analysed takes its true peak
        from that analysis, where that is as exact as oversampling it). Without the
        limiter the copy is written once, with the gain and dither alone
        (clipped at full scale). With it, LimitThresholddB is a true-peak
        ceiling the copy never passes, and a copy that limiting left more than
        0.5 LU short of the input's loudness plus the gain is written once more
        with the shortfall added (while the limiter takes off at most 6 dB).
        Answers props with the Output_ keys of the copy, or with an
        "error" entry ("cancelled" when the job asked to stop; the output is
        then left as it was); false for an empty or missing input path, a
        folder or more than 6 channels.
    */
    juce::var levelFileProcess (LevelEngineState& state, const juce::File& infile, const juce::File& outfile,
                                const juce::var& props);

    /** Calls LevelFileAnalyse_Progress(path, fraction) in the running script. */
    void reportLevelFileAnalyseProgress (LevelEngineState& state, const juce::File& file, float fraction);

    /** Calls LevelFileProcess_Progress(path, fraction) in the running script. */
    void reportLevelFileProcessProgress (LevelEngineState& state, const juce::File& file, float fraction);

    /**
        The number of frames the engine reads from the file: what the header
        claims, but never more than the file's bytes can hold in its format.
    */
    juce::int64 plausibleLength (const juce::AudioFormatReader& reader);

    /** Backslashes become slashes, then runs of slashes become one. */
    juce::String normalisePath (const juce::String& path);

    /** The text as a double-quoted script string literal that evaluates to exactly that text. */
    juce::String toScriptStringLiteral (const juce::String& text);

    /** The target-type number for a name (ignoring case; the highest number wins), 0 when none matches. */
    int findTargetType (const LevelEngineState& state, const juce::String& name);
}
