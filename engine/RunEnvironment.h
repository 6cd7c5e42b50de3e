#pragma once

#include <juce_core/juce_core.h>

/**
    The values every run of a recipe function starts from: the allowed folders
    with per-recipe output, content and temp folders, the allowed tools, and the
    global variables with the 34 run keys added. They leave here only as three
    JSON texts; nothing is kept or written back to the stores.

    Message thread (the application builds them once per run); no GUI.
*/
namespace RunEnvironment
{
    /** The facts about this system that the run keys carry. */
    struct SystemFacts
    {
        juce::String userHomeDirectory, userApplicationDataDirectory, commonApplicationDataDirectory,
                     userDocumentsDirectory, commonDocumentsDirectory, globalApplicationsDirectory;
        juce::String juceVersion;
        bool isMacOS = false;
        juce::String macOSCode = "-";       // "10_15", "11" ...; "-" for any other system
        bool sandboxed = false;
        juce::String osName;
        bool is64bit = true;
        juce::String userName, computerName, userLanguage, userRegion, displayLanguage;
        juce::String deviceDescription, deviceManufacturer;
        juce::StringArray deviceIdentifiers;
        int numCpus = 0, numPhysicalCpus = 0, cpuMegahertz = 0;
        juce::String cpuVendor, cpuModel;
        int memorySizeMB = 0;
        juce::String pathSeparator = "/";
    };

    /** This machine's facts, read honestly (cpuMegahertz as the application read it at start). */
    SystemFacts readSystemFacts (int cpuMegahertz);

    /** What belongs to one run. */
    struct Run
    {
        juce::String recipeName;    // the recipe file's name without its extension
        juce::String recipePath;    // the recipe file's full path
        bool debugMode = false;
        bool flavour = false;       // the recipe passed its check
        juce::int64 startEpoch = 0; // whole seconds since 1970
    };

    /** The 34 keys in their order: a key the object has keeps its place and takes the run's value. */
    void setKeys (juce::DynamicObject& gvar, const Run& run, const SystemFacts& facts);

    struct Texts
    {
        juce::String folders, apps, gvar;
    };

    /** Reads the three store files of the data folder and builds the run's texts. A missing,
        empty or unparsable store, or one that holds no object, counts as an empty object. */
    Texts build (const juce::File& dataFolder, const Run& run, const SystemFacts& facts);

    /** The ".local" ending cut from a host name, compared ignoring case. */
    juce::String computerNameFromHost (const juce::String& host);
}
