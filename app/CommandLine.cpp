#include "app/CommandLine.h"

namespace CommandLine
{
    namespace
    {
        bool isOption (const juce::String& argument)   { return argument.startsWithChar ('-'); }

        juce::File resolve (const juce::String& argument, const juce::File& workingFolder)
        {
            return juce::File::isAbsolutePath (argument) ? juce::File (argument)
                                                         : workingFolder.getChildFile (argument);
        }
    }

    Parsed parse (const juce::StringArray& arguments, const juce::File& workingFolder)
    {
        Parsed parsed;

        // Linux names are bytes: arguments are taken exactly as given.
        for (auto& argument : arguments)
        {
            if (argument.isEmpty())
                continue;

            if (isOption (argument))
            {
                if (argument.equalsIgnoreCase ("-run"))
                    parsed.run = true;
                continue;
            }

            const auto file = resolve (argument, workingFolder);
            if (! file.exists())
                continue;

            if (file.getFileExtension().equalsIgnoreCase (".recipe"))
            {
                if (file.existsAsFile())
                    parsed.recipe = file.getFullPathName();
                continue;
            }

            parsed.pathsToAdd.add (file.getFullPathName());
        }

        return parsed;
    }

    juce::StringArray makePathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder)
    {
        juce::StringArray result;
        for (auto& argument : arguments)
            result.add (argument.isEmpty() || isOption (argument) ? argument
                                                                  : resolve (argument, workingFolder).getFullPathName());
        return result;
    }

    juce::String join (const juce::StringArray& arguments)
    {
        juce::StringArray parts;
        for (auto& a : arguments)
            parts.add (a.containsChar (' ') ? a.quoted ('"') : a);
        return parts.joinIntoString (" ");
    }

    juce::StringArray split (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " ", "\"'");

        juce::StringArray arguments;
        for (auto& t : tokens)
        {
            const auto trimmed = t.trim();
            if (trimmed.isNotEmpty())
                arguments.add (trimmed.unquoted());
        }
        return arguments;
    }
}
