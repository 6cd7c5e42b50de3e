#pragma once

#include <juce_core/juce_core.h>

/**
    Reading the program's arguments. They come from argv, one argument per
    element, so a path with spaces or quotes stays one path and "-run" is
    always its own argument.

    An argument beginning with "-" is an option ("-run", compared ignoring
    case; others are ignored). Any other argument is a path, relative ones
    taken against the working folder. Existing recipe files (".recipe",
    ignoring case) select a recipe, the last one winning; every other
    existing path is added to the file list in argument order; a folder whose
    name ends in ".recipe" is neither. Pure logic; any thread.
*/
namespace CommandLine
{
    struct Parsed
    {
        juce::StringArray pathsToAdd;
        juce::String recipe;        // empty: none named
        bool run = false;
    };

    Parsed parse (const juce::StringArray& arguments, const juce::File& workingFolder);

    /** The arguments with every path made absolute against the working folder,
        as they are handed to the running instance. */
    juce::StringArray makePathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder);

    /** One text for the arguments: each one holding a space in double quotes, joined by spaces. */
    juce::String join (const juce::StringArray& arguments);

    /** Splits a command-line text at spaces, keeping text between double or single quotes
        together and removing one enclosing pair of quotes from each argument. */
    juce::StringArray split (const juce::String& text);
}
