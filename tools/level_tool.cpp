// Headless front end of the level engine: the same calls the level natives make.
//
//   level_tool analyse <file> [props]            prints the 43-key result object
//   level_tool process <in> <out> [props]        prints the props after processing
//   level_tool normalise <in> <out> [props]      analyses with props, then processes with the analysis
//
// props is a JSON object given inline or as @file. Numbers that are not finite
// (silence reads minus infinity) are printed as null, as a script's JSON.stringify does.

#include <cmath>
#include <iostream>

#include <juce_core/juce_core.h>

#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"

namespace
{
    int usage()
    {
        std::cerr << "usage: level_tool analyse <file> [props]\n"
                     "       level_tool process <in> <out> [props]\n"
                     "       level_tool normalise <in> <out> [props]\n"
                     "props: a JSON object, inline or as @file\n";
        return 2;
    }

    bool parseProps (const juce::String& text, juce::var& props)
    {
        const auto json = text.startsWithChar ('@')
                              ? juce::File::getCurrentWorkingDirectory().getChildFile (text.substring (1)).loadFileAsString()
                              : text;
        if (json.trim().isEmpty())
        {
            props = juce::var (new juce::DynamicObject());
            return true;
        }

        props = juce::JSON::parse (json);
        return props.isObject();
    }

    juce::var finiteOnly (const juce::var& value)
    {
        if (auto* object = value.getDynamicObject())
        {
            auto* copy = new juce::DynamicObject();
            for (auto& p : object->getProperties())
                copy->setProperty (p.name, finiteOnly (p.value));
            return juce::var (copy);
        }

        if (value.isDouble() && ! std::isfinite ((double) value))
            return {};

        return value;
    }

    int print (const juce::var& result)
    {
        if (result.isVoid())
        {
            std::cout << "undefined" << std::endl;
            return 1;
        }

        std::cout << juce::JSON::toString (finiteOnly (result)) << std::endl;
        return result.isObject() ? 0 : 1;
    }

    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (LevelEngine::normalisePath (path));
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    const auto command = args[0];
    LevelEngineState state;
    juce::var props;

    if (command == "analyse" && (args.size() == 2 || args.size() == 3))
    {
        if (! parseProps (args[2], props))
            return usage();
        return print (LevelEngine::levelFileAnalyse (state, fileArgument (args[1]), props));
    }

    if ((command == "process" || command == "normalise") && (args.size() == 3 || args.size() == 4))
    {
        if (! parseProps (args[3], props))
            return usage();

        const auto in = fileArgument (args[1]), out = fileArgument (args[2]);

        if (command == "normalise")
        {
            props = LevelEngine::levelFileAnalyse (state, in, props);
            if (! props.isObject())
                return print (props);
        }

        const auto result = LevelEngine::levelFileProcess (state, in, out, props);
        const int code = print (result);
        return code == 0 && result.getDynamicObject()->hasProperty ("error") ? 1 : code;
    }

    return usage();
}
