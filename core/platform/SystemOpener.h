#pragma once

#include <juce_core/juce_core.h>

/**
    Hands paths and addresses to the desktop: xdg-open opens documents,
    folders and web addresses, the file manager shows a file selected
    (org.freedesktop.FileManager1.ShowItems over D-Bus), and executables are
    started directly. Every program gets an argument list: no text ever passes
    through a shell, so a name holding "$(...)", quotes or line breaks is only
    a name.

    The programs run in their own session with default signal actions and
    without this program's descriptors; nobody waits for them (a background
    thread reaps each one).

    Tests replace the instance with setInstance, or put stub programs first
    on PATH. Threads: any.
*/
class SystemOpener
{
public:
    virtual ~SystemOpener() = default;

    /** Starts a program (searched on PATH when the name holds no "/") with its arguments;
        false when it could not be started. Does not wait for it. */
    virtual bool start (const juce::String& program, const juce::StringArray& arguments);

    /** Runs a program and waits for its end for at most timeoutMs; true when it ended with 0. */
    virtual bool run (const juce::String& program, const juce::StringArray& arguments, int timeoutMs);

    /** Opens an existing path or an address with the desktop's handler (xdg-open). */
    bool openDocument (const juce::String& pathOrAddress);

    /** Shows the file selected in the file manager; opens its folder when that cannot be done. */
    bool revealFile (const juce::File& file);

    /** How revealFile went: a file manager showed the file, the folder was handed to
        xdg-open (which may find no program for it), or nothing could be started. */
    enum class Reveal { shown, handedOver, failed };
    Reveal revealFileReporting (const juce::File& file);

    /** The file's address for the file manager: "file://" and the path with every byte
        other than letters, digits, "-", ".", "_", "~" and "/" percent-encoded. */
    static juce::String fileUri (const juce::File& file);

    /** The instance in force: the real one unless a test set another. */
    static SystemOpener& getInstance();

    /** Replaces the instance (not owned); null restores the real one. */
    static void setInstance (SystemOpener* replacement);
};
