#pragma once

#include <atomic>
#include <functional>
#include "ui/forms/FileChooserBackend.h"

/**
    The four file choosers a running script asks for, between the script's
    thread and the message thread of the form dialog that owns this.

    A script thread leaves its request (title, start, patterns, one request
    flag), clears the dialog's requestDone and sleeps in steps of 100 ms until
    the message thread has served it (serve, from the dialog's timer) or the
    dialog's timer stops (shutdown); it then takes its answer and empties the
    result member, so each call starts from an empty result.

    Called on the message thread itself (a script function that a form event
    runs while the script's thread waits in a dialog), a chooser is shown at
    once: that thread cannot wait for its own timer. The direct path touches
    neither requestDone nor the request members, so the waiting dialog stays
    as it is.

    Chooser flags and answers: open file 5 and save file 134 give a path (""
    on cancel), open folder 9 a path, files and folders 29 an array of paths
    (empty on cancel). A start folder that is empty or "undefined" (any case)
    opens the user's home folder; save patterns of exactly "*.*" become "*"
    plus the start file's extension when it has one; blank patterns mean "*".
*/
class FileChooserRequests
{
public:
    /** requestDone: the dialog's flag (true when nothing is pending);
        timerRunning: whether the dialog's timer runs (false at shutdown). */
    FileChooserRequests (std::atomic<bool>& requestDone, std::function<bool()> timerRunning);

    static constexpr int openFileFlags = juce::FileBrowserComponent::openMode
                                       | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int saveFileFlags = juce::FileBrowserComponent::saveMode
                                       | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting;
    static constexpr int openFolderFlags = juce::FileBrowserComponent::openMode
                                         | juce::FileBrowserComponent::canSelectDirectories;
    static constexpr int openFilesFoldersFlags = juce::FileBrowserComponent::openMode
                                               | juce::FileBrowserComponent::canSelectFiles
                                               | juce::FileBrowserComponent::canSelectDirectories
                                               | juce::FileBrowserComponent::canSelectMultipleItems;

    // Script thread (or the message thread: see above). Each blocks until answered.
    void openFile (const juce::String& title, const juce::String& startFolder, const juce::String& patterns,
                   juce::String& result);
    void saveFile (const juce::String& title, const juce::String& startFolder, const juce::String& patterns,
                   juce::String& result);
    void openFolder (const juce::String& title, const juce::String& startFolder, juce::String& result);
    void openFilesFolders (const juce::String& title, const juce::String& startFolder, const juce::String& patterns,
                           juce::var& result);

    /** Message thread, from the dialog's timer after its dialog work: shows every
        requested chooser in the order open file, save file, open folder, files
        and folders, stores its answer and sets requestDone. */
    void serve();

    /** The backend that shows the panels (not owned; null: JUCE's own browser). Message thread. */
    void setBackend (FileChooserBackend* backend);

    /** True while a request waits for serve. */
    bool isPending() const;

    /** The start of a chooser for a script's start folder text. */
    static juce::File startFor (const juce::String& startFolder);

    /** The patterns a chooser shows for the script's patterns. */
    static juce::String patternsFor (const juce::String& patterns, int flags, const juce::File& start);

    /** The files-and-folders answer: the full paths in order (an empty array for none). */
    static juce::var pathArray (const juce::Array<juce::File>& files);

    // The request and its answer. The script thread writes the request before
    // it sets a flag and reads the answer after requestDone; the message thread
    // reads the request after it takes a flag and writes the answer before it
    // sets requestDone.
    juce::String title;
    juce::File chooserStart;
    juce::String chooserPatterns;
    juce::String chosenFile;
    juce::Array<juce::File> chosenFiles;
    juce::String chosenFolder;

    std::atomic<bool> openFileRequested { false }, saveFileRequested { false },
                      openFolderRequested { false }, openFilesFoldersRequested { false };

private:
    juce::Array<juce::File> show (int flags, const juce::String& chooserTitle, const juce::File& start,
                                  const juce::String& patterns);
    void request (std::atomic<bool>& flag, const juce::String& title, const juce::String& startFolder,
                  const juce::String& patterns);
    // One path: shown at once on the message thread, else asked of the timer and taken from answer.
    juce::String chooseOne (int flags, std::atomic<bool>& flag, juce::String& answer, const juce::String& title,
                            const juce::String& startFolder, const juce::String& patterns);
    static bool onMessageThread();

    std::atomic<bool>& requestDone;
    std::function<bool()> timerRunning;
    std::atomic<FileChooserBackend*> backend { nullptr };
    JuceFileChooserBackend juceBackend;

    JUCE_DECLARE_NON_COPYABLE (FileChooserRequests)
};
