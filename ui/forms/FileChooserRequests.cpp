/*
 * Serves the script's file and folder choosers. A call from a worker thread stores its title,
 * start and patterns, raises one request flag and waits until the message thread's serve() answers
 * it or the timer stops. A call already on the message thread opens the panel at once. Answers
 * pass through chosenFile, chosenFolder and chosenFiles, which the waiting caller takes and
 * empties. The panel comes from the backend given to setBackend, or from the built-in JUCE one
 * when none is set.
 */
#include "ui/forms/FileChooserRequests.h"

#include <utility>

FileChooserRequests::FileChooserRequests (std::atomic<bool>& done, std::function<bool()> running)
    : requestDone (done), timerRunning (std::move (running))
{
}

juce::File FileChooserRequests::startFor (const juce::String& startFolder)
{
    // An empty text or the script's "undefined" starts the panel at the user's home folder.
    if (startFolder.isEmpty() || startFolder.equalsIgnoreCase ("undefined"))
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // A relative text names a place below the working folder, as juce::File
    // would make of it, without its debug assertion.
    if (! juce::File::isAbsolutePath (startFolder))
        return juce::File::getCurrentWorkingDirectory().getChildFile (startFolder);

    return juce::File (startFolder);
}

juce::String FileChooserRequests::patternsFor (const juce::String& patterns, int flags, const juce::File& start)
{
    // Choosing a folder ignores any patterns and lists everything.
    if (flags == openFolderFlags)
        return "*";

    // Saving with the catch-all pattern narrows it to the start file's extension: a start of
    // "take.wav" gives "*.wav", and a start without an extension keeps "*.*".
    if ((flags & juce::FileBrowserComponent::saveMode) != 0 && patterns == "*.*")
        return start.getFileExtension().isNotEmpty() ? "*" + start.getFileExtension() : juce::String ("*.*");

    // Blank or whitespace-only patterns fall back to listing every file.
    return patterns.containsNonWhitespaceChars() ? patterns : juce::String ("*");
}

juce::var FileChooserRequests::pathArray (const juce::Array<juce::File>& files)
{
    juce::Array<juce::var> paths;

    for (auto& f : files)
        paths.add (f.getFullPathName());

    return paths;
}

bool FileChooserRequests::onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void FileChooserRequests::setBackend (FileChooserBackend* b)
{
    backend = b;
}

bool FileChooserRequests::isPending() const
{
    return openFileRequested.load() || saveFileRequested.load() || openFolderRequested.load()
        || openFilesFoldersRequested.load();
}

juce::Array<juce::File> FileChooserRequests::show (int flags, const juce::String& chooserTitle,
                                                   const juce::File& start, const juce::String& patterns)
{
    // The backend pointer is read once per panel; with none set, the built-in JUCE backend
    // answers.
    auto* b = backend.load();
    return (b != nullptr ? *b : static_cast<FileChooserBackend&> (juceBackend))
               .choose (chooserTitle, start, patternsFor (patterns, flags, start), flags);
}

//==============================================================================
void FileChooserRequests::request (std::atomic<bool>& flag, const juce::String& t, const juce::String& startFolder,
                                   const juce::String& patterns)
{
    title = t;
    chooserStart = startFor (startFolder);
    chooserPatterns = patterns;

    // requestDone is cleared before the flag is raised, so serve() cannot mark the request done
    // before this caller starts waiting on it.
    requestDone = false;
    flag = true;

    // Checks every 100 ms until serve() marks the request done or the timer reports that it has
    // stopped.
    while (! requestDone.load() && timerRunning())
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 100);

    // The timer stopped before the request was served (shutdown): take it
    // back, so no panel opens later and the dialog is not left pending.
    if (flag.exchange (false))
        requestDone = true;
}

juce::String FileChooserRequests::chooseOne (int flags, std::atomic<bool>& flag, juce::String& answer, const juce::String& t,
                                             const juce::String& startFolder, const juce::String& patterns)
{
    // On the message thread no timer can serve the request while this call waits, so the panel is
    // shown directly. A cancel gives an empty array, whose [0] is an empty File, so the path is
    // empty.
    if (onMessageThread())
        return show (flags, t, startFor (startFolder), patterns)[0].getFullPathName();

    request (flag, t, startFolder, patterns);
    // Takes the answer and leaves it empty, so a request that is taken back at shutdown returns an
    // empty path rather than an earlier choice.
    return std::exchange (answer, {});
}

void FileChooserRequests::openFile (const juce::String& t, const juce::String& startFolder,
                                    const juce::String& patterns, juce::String& result)
{
    result = chooseOne (openFileFlags, openFileRequested, chosenFile, t, startFolder, patterns);
}

void FileChooserRequests::saveFile (const juce::String& t, const juce::String& startFolder,
                                    const juce::String& patterns, juce::String& result)
{
    result = chooseOne (saveFileFlags, saveFileRequested, chosenFile, t, startFolder, patterns);
}

void FileChooserRequests::openFolder (const juce::String& t, const juce::String& startFolder, juce::String& result)
{
    result = chooseOne (openFolderFlags, openFolderRequested, chosenFolder, t, startFolder, {});
}

void FileChooserRequests::openFilesFolders (const juce::String& t, const juce::String& startFolder,
                                            const juce::String& patterns, juce::var& result)
{
    if (onMessageThread())
    {
        result = pathArray (show (openFilesFoldersFlags, t, startFor (startFolder), patterns));
        return;
    }

    request (openFilesFoldersRequested, t, startFolder, patterns);
    result = pathArray (chosenFiles);
    // Emptied for the same reason as the single answers, so a later call that is taken back
    // returns no stale paths.
    chosenFiles.clear();
}

//==============================================================================
void FileChooserRequests::serve()
{
    jassert (onMessageThread());

    // Each flag is cleared before its panel opens, so a request is served only once. requestDone
    // is set only after the answer is stored, which signals the waiter to read it.
    if (openFileRequested.exchange (false))
    {
        chosenFile = show (openFileFlags, title, chooserStart, chooserPatterns)[0].getFullPathName();
        requestDone = true;
    }

    if (saveFileRequested.exchange (false))
    {
        chosenFile = show (saveFileFlags, title, chooserStart, chooserPatterns)[0].getFullPathName();
        requestDone = true;
    }

    if (openFolderRequested.exchange (false))
    {
        chosenFolder = show (openFolderFlags, title, chooserStart, {})[0].getFullPathName();
        requestDone = true;
    }

    if (openFilesFoldersRequested.exchange (false))
    {
        chosenFiles = show (openFilesFoldersFlags, title, chooserStart, chooserPatterns);
        requestDone = true;
    }
}
