#pragma once

#include <initializer_list>
#include <utility>

#include <juce_core/juce_core.h>

namespace VarBuilders
{
    /** An object value with the given properties, in order. */
    inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [name, value] : properties)
            o->setProperty (name, value);

        return juce::var (o);
    }
}
