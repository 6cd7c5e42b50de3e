#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <unordered_map>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/PathUtils.h"
#include "ui/main/Ring.h"

/**
    One change of the file list, queued by a producer and applied on the
    message thread. nodeType is "file" for a record about one file (the only
    kind a script can make) and "root" for one about every listed file;
    property names a key of the file's "props", or "RemoveFileProperties"
    (reset the file), or is empty (the file itself); remove selects
    remove/clear over add/set.
*/
struct FileOperation
{
    juce::Identifier nodeType;
    juce::String path;
    int index = 0;
    int insertIndex = -1;
    int group = -1;
    juce::Identifier property;
    juce::var value;
    bool remove = false;
};

namespace FileListKeys
{
    const juce::Identifier root { "root" }, file { "file" }, idpath { "idpath" }, props { "props" };
    const juce::Identifier path { "path" }, index { "index" }, fileIcon { "file_icon" }, group { "group" };
    const juce::Identifier removeFileProperties { "RemoveFileProperties" };
}


/** Extension (lower case, no dot) and icon name pairs, ended by "END". */
extern const char* const fileIconTable[];

/**
    The main window's list of files and the state scripts keep beside it.

    The list is a ValueTree of type "root" with one "file" child per listed file
    ("idpath" = normalised path + ":" + index, "props" = the file's properties).
    Every change is a FileOperation pushed onto a 1000-slot ring and applied in
    order on the message thread (the window calls applyPendingOperations with
    a time budget per turn, so a long backlog never holds the thread long).

    Threads: the producers, the readers, the item cache and the UI state may be
    used from any thread. Only the message thread changes the tree, and it does
    so under getTreeLock(); readers on other threads read under the same lock.
    A record is never dropped: a producer on another thread waits for room
    (until its job is asked to exit), calling onBacklog first so the reader
    wakes at once. The message thread, which is the ring's reader, never
    waits: when the ring is full it keeps its records, in order, in a list of
    its own behind the ring, and producers on other threads wait until that
    list has been applied too.
*/
class FileListModel : private juce::ValueTree::Listener
{
public:
    FileListModel();
    ~FileListModel() override;

    //==============================================================================
    // Producers (any thread). Each turns into records on the ring.

    /** Empties the list, then adds each element's "path" under its "index" with its other keys. */
    void setFiles (const juce::var& files);
    /** Adds one file (no recipe check here: the window does that first). */
    void addFile (const juce::String& path, int insertIndex, int group);
    void removeFile (const juce::String& path, int index);
    void removeAllFiles();
    /** Resets every listed file to its default properties (a recipe was selected). */
    void clearFileProperties();
    /** Removes the files with these "idpath" texts (the selected rows). */
    void removeFiles (const juce::StringArray& idpaths);
    /** Removes "group" from the files with these "idpath" texts. */
    void clearGroups (const juce::StringArray& idpaths);
    void setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value);
    void removeFileProperty (const juce::String& path, int index, const juce::String& key);

    /** Queues one record. False only when a waiting producer gave up because its job must exit. */
    bool queueFileOperation (const FileOperation& operation);

    //==============================================================================
    // Readers (any thread).

    /**
        Copies of every file's "props" in list order, "index" set from "idpath".
        Returns only after every record queued before the call is applied: on
        the message thread by applying them at once, elsewhere by waiting for
        the timer (unless the timer is stopped or the calling job must exit).
    */
    void getFiles (juce::var& out);
    /**
        Appends the full path of every listed file. On the message thread the
        records queued so far are applied first (a run started right after
        files were added sees them); elsewhere it does not wait.
    */
    void getFilePaths (juce::StringArray& out);
    /** The text of key on the file normalisePath(path):index, empty when none; after
        the records queued before the call are applied, as getFiles. */
    juce::String getFileProperty (const juce::String& path, int index, const juce::String& key);
    int getNumFiles() const;

    //==============================================================================
    // The reader of the ring (message thread).

    /**
        Pops and applies up to maxRecords records (all that are queued when
        negative), calling onApplied after each, and stops early once
        budgetMs milliseconds have passed (no limit when negative; at least
        one record is applied). Returns how many it applied.
    */
    int applyPendingOperations (int maxRecords = -1, double budgetMs = -1.0);
    int getNumPendingOperations() const noexcept
    {
        return fileOperationQueue.getNumReady() + heldCount.load();
    }

    /** Returns once every record queued before the call is applied: on the message
        thread by applying them, elsewhere by waiting for the timer (unless it is
        stopped or the calling job must exit). */
    void applyQueuedBeforeReading();

    /** Applies one record to the tree (message thread, caller holds no lock). */
    void applyFileOperation (const FileOperation& operation);

    /** True once after a file node was inserted; clears the notice. */
    bool consumeFileListChanged() noexcept              { return fileListChangedPending.exchange (false); }

    /** Called on the message thread after each applied record. */
    std::function<void()> onApplied;
    /** Whether the ring is being drained (the window's timer runs); read by waiting readers. */
    std::function<bool()> isDraining;
    /** Called, from the producer's thread, when records wait for the reader: the ring
        is full or the message thread holds records behind it. */
    std::function<void()> onBacklog;

    //==============================================================================
    // Item cache and UI state (any thread).

    /** The item-cache object itself (created empty when the cache holds none). */
    void getItems (juce::var& out);
    void setItems (const juce::var& items);
    void clearItems();
    /** The UI-state object, or a new empty object that is not stored. */
    void getUiState (juce::var& out) const;
    void setUiState (const juce::var& state);

    //==============================================================================
    /** The icon name for an extension (any case, no dot); empty when not in the table. */
    juce::String iconForExtension (const juce::String& extension) const;
    /** Sets "file_icon", "path" and "index" in props (existing keys keep their place). */
    void makeFileEntry (juce::var& props, const juce::File& file, int index) const;

    /** The tree itself, for the file view. Change it only on the message thread under getTreeLock(). */
    juce::ValueTree getTree() const                     { return fileListTree; }
    const juce::CriticalSection& getTreeLock() const noexcept { return treeLock; }

    //==============================================================================
    /**
        While one lives on a thread, a producer or getFiles on that thread stops
        waiting once the check answers true. Without one, a thread-pool job's
        exit request (or a juce::Thread's) ends the wait.
    */
    class ScopedExitCheck
    {
    public:
        explicit ScopedExitCheck (std::function<bool()> shouldStopWaiting);
        ~ScopedExitCheck();

    private:
        std::function<bool()> previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedExitCheck)
    };

    static bool callerShouldStopWaiting();

private:
    static FileOperation makeRecord (const juce::String& path, int index, const juce::Identifier& property,
                                     const juce::var& value, bool remove, int insertIndex = -1, int group = -1);
    bool tryPushRecord (const FileOperation& operation);
    bool popRecord (FileOperation& operation);
    void signalBacklog();
    juce::ValueTree findNode (const juce::String& idpath) const;
    /** Gives the node a new "props" holding only its default keys (caller holds the tree lock). */
    void resetProperties (juce::ValueTree& node);

    void rebuildIndex();
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override  { rebuildIndex(); }

    juce::ValueTree fileListTree { FileListKeys::root };
    std::unordered_map<juce::String, juce::ValueTree> nodesByIdPath;   // first node of each "idpath"
    juce::CriticalSection treeLock;

    Ring<FileOperation> fileOperationQueue;
    std::deque<FileOperation> heldRecords;          // message thread only: its records behind a full ring
    std::atomic<int> heldCount { 0 };
    std::atomic<juce::uint64> pushedCount { 0 }, appliedCount { 0 };
    juce::WaitableEvent roomEvent, appliedEvent;
    std::atomic<bool> fileListChangedPending { false };

    juce::HashMap<juce::String, juce::String> fileIconMap { 101 };

    juce::CriticalSection stateLock;
    juce::var itemCache, uiState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListModel)
};
