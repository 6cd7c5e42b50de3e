#pragma once

#include <juce_core/juce_core.h>
#include <sys/types.h>

/**
    Runs the real application binary as a child process for end-to-end tests:
    with its own temporary HOME (or a given one), optionally from a copy of the
    binary placed in a given folder, on the display of the test run.
*/
class AppProcess
{
public:
    struct Options
    {
        juce::File home;                    // empty: a new temporary folder
        juce::File copyBinaryTo;            // empty: run the built binary where it is (else a hard link or copy)
        juce::File binary;                  // empty: the built binary; else this program (a copy made earlier)
        juce::StringArray arguments;
        juce::StringPairArray environment;  // extra variables
        juce::StringArray unsetEnvironment; // variables of the test's environment left out
        juce::File standardError;           // empty: the test's own; else written to this file
        juce::File workingFolder;           // empty: the test's own
        juce::StringArray launcher;         // a command the binary runs under (its arguments follow), e.g. strace
    };

    explicit AppProcess (Options options);
    ~AppProcess();

    bool start();

    /** The process id once started. */
    pid_t processId() const noexcept    { return pid; }

    /** Waits until the data folder's log contains the text. */
    bool waitForLog (const juce::String& text, int timeoutMs = 60000) const;

    /** Sends a signal and waits for the process to end; false on time-out. */
    bool stop (int signal, int timeoutMs = 60000);

    /** Waits for the process to end by itself (0: only asks whether it has). */
    bool waitForExit (int timeoutMs = 20000);

    int exitStatus() const noexcept     { return status; }
    juce::File home() const             { return homeFolder; }
    juce::File binary() const           { return binaryFile; }
    juce::File dataFolder() const;      // beside a binary whose path has "portable", else under HOME

    /** Writes a settings.xml holding these values into the data folder, as an
        earlier session would have left it. */
    void writeSettings (const juce::StringPairArray& values) const;

    /** Writes settings in which this public key text is the maker's built-in key. */
    void trustAsMaker (const juce::String& spice) const;
    juce::String log() const;

    static juce::File builtBinary();

    /** The X window id of a process's main window, empty when it has none. */
    static juce::String mainWindowOf (pid_t process);

    /** Whether a process's main window carries the mark the application sets once it has started. */
    static bool isMarkedReady (pid_t process);

    /** Standard output of a command, which is ended after the (stretched) time. */
    static juce::String output (const juce::StringArray& command, int timeoutMs = 20000);

private:
    Options options;
    juce::File homeFolder, binaryFile;
    bool ownsHome = false;
    pid_t pid = -1;
    int status = -1;
};
