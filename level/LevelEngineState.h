#pragma once

#include <memory>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/CoreJSListener.h"

class LevelProcessor;

/**
    The level natives' state for one script job: the processor with its meter,
    the audio formats, the target-type table and the job as progress listener.
    Used only on the thread that runs the job's script.
*/
struct LevelEngineState
{
    LevelEngineState();
    ~LevelEngineState();

    std::unique_ptr<LevelProcessor> processor;
    juce::AudioFormatManager formatManager;
    juce::HashMap<int, juce::String> targetTypes { 101 };
    juce::Array<CoreJSListener*> progressListeners;
};
