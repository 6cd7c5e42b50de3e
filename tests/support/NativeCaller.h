#pragma once

#include <gtest/gtest.h>
#include "natives/NativeDispatcher.h"

/** Calls a native by name through the dispatcher's table, as the bridge would:
    two tokens, the name, then the script's arguments. */
inline juce::var callNative (Helpers& helpers, const juce::String& name, juce::Array<juce::var> arguments = {})
{
    juce::Array<juce::var> all { "1", "2", name };
    all.addArray (arguments);

    juce::var result;
    EXPECT_TRUE (dispatchHelperCall (helpers, juce::var::NativeFunctionArgs ({}, all.getRawDataPointer(), all.size()), result))
        << name << " is not a helper native";
    return result;
}
