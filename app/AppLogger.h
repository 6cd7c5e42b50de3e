#pragma once

#include <juce_core/juce_core.h>

/**
    The log file writer: a JUCE file logger on log.txt in the data folder.
    Created by the application's constructor before any other thread exists;
    it is also JUCE's current logger until the application's destructor.
    The file is readable by its owner alone, since run lines carry command
    lines and recipe output.
*/
class AppLogger : public juce::FileLogger
{
public:
    AppLogger (const juce::File& file, const juce::String& welcomeMessage);
    ~AppLogger() override;

    /** Appends the text and CR LF as one whole line; callable from any thread. */
    void logMessage (const juce::String& message) override;

    /** Appends the text and CR LF to the file in one write at its end, so
        lines of several writers, in this or other processes, never mix. */
    static bool appendLine (const juce::File& logFile, const juce::String& text);

    /** The live logger, or null before the application made one and after it went. */
    static AppLogger* getInstance() noexcept;

    /** The build date and time as "Aug 20 2024 18:23:04". */
    static juce::String buildDateTime();

    /** The welcome message that opens every session's block. */
    static juce::String welcomeMessage()  { return "initialized - build date " + buildDateTime(); }

private:
    juce::CriticalSection appendLock;
};

/** Writes the text as it stands (no date and time) when a logger exists and the text is not blank. */
void writeToAppLog (const juce::String& text);
