/*
 * Keeps the main window's file list as a ValueTree that is changed only by queued FileOperation
 * records. Producer methods turn each request into records, and queueFileOperation pushes them
 * onto a ring, or, on a full ring on the message thread, onto a held deque behind it.
 * applyPendingOperations on the message thread pops them in order and applies each through
 * applyFileOperation under treeLock. pushedCount and appliedCount let readers on other threads
 * wait, through appliedEvent, until earlier records are applied, while roomEvent wakes producers
 * waiting for space. Listener callbacks keep an idpath-to-node map in step with the tree for
 * findNode, and stateLock guards the separate item cache and UI state.
 */
#include "ui/main/FileListModel.h"

namespace
{
    // Each thread has its own check, installed by ScopedExitCheck; when empty,
    // callerShouldStopWaiting falls back to the job's or thread's exit request.
    thread_local std::function<bool()> currentExitCheck;

    juce::Identifier toIdentifier (const juce::String& name)
    {
        // An empty name becomes the null Identifier, which records read as "the file itself".
        return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
    }

    juce::String makeIdPath (const juce::String& normalisedPath, int index)
    {
        // "/a/b.wav" with index 2 gives "/a/b.wav:2", so one path can be listed several times
        // under different indexes.
        return normalisedPath + ":" + juce::String (index);
    }

    // A relative path would resolve against whatever folder the process runs
    // in; the list only ever holds absolute paths.
    juce::File fileFor (const juce::String& normalisedPath)
    {
        return juce::File::isAbsolutePath (normalisedPath) ? juce::File (normalisedPath) : juce::File();
    }

    // The last colon is used, so "C:\x.wav:0" gives back "C:\x.wav" and index 0.
    juce::String pathOfIdPath (const juce::String& idpath)    { return idpath.upToLastOccurrenceOf (":", false, false); }
    int indexOfIdPath (const juce::String& idpath)            { return idpath.getTrailingIntValue(); }

    bool isMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }
}

// Entries alternate extension and icon name, and the constructor reads them two at a time until
// "END", so that sentinel must stay at an even position.
const char* const fileIconTable[] = {
    "txt", "FileText",  "pdf", "FilePdfO",  "rtf", "FileWordO",  "doc", "FileWordO",
    "xls", "FileExcelO",  "csv", "FileExcelO",  "ppt", "FilePowerpointO",  "jpeg", "FilePhotoO",
    "jpg", "FilePhotoO",  "gif", "FilePictureO",  "png", "FilePictureO",  "psd", "FileImageO",
    "bmp", "FileZipO",  "zip", "FileArchiveO",
    "wav", "FileSoundO",  "aiff", "FileSoundO",  "aif", "FileSoundO",  "flac", "FileSoundO",
    "mp3", "FileAudioO",  "aac", "FileAudioO",  "avi", "FileMovieO",  "mp4", "FileMovieO",
    "m4p", "FileVideoO",  "mov", "FileVideoO",  "cpp", "FileCodeO",  "h", "FileCodeO",
    "htm", "FileCodeO",  "html", "FileCodeO",
    "END"
};

//==============================================================================
FileListModel::FileListModel()
{
    // Without the "END" sentinel this loop would read past the table.
    for (int i = 0; juce::String (fileIconTable[i]) != "END"; i += 2)
        fileIconMap.set (fileIconTable[i], fileIconTable[i + 1]);

    // Listening to the tree keeps nodesByIdPath in step with every change to it, including nodes
    // added or removed outside applyFileOperation.
    fileListTree.addListener (this);
}

FileListModel::~FileListModel()
{
    fileListTree.removeListener (this);
}

//==============================================================================
FileOperation FileListModel::makeRecord (const juce::String& path, int index, const juce::Identifier& property,
                                         const juce::var& value, bool remove, int insertIndex, int group)
{
    // Every record starts as a "file" record; removeAllFiles and clearFileProperties change
    // nodeType to "root" afterwards.
    FileOperation op;
    op.nodeType = FileListKeys::file;
    op.path = path;
    op.index = index;
    op.insertIndex = insertIndex;
    op.group = group;
    op.property = property;
    op.value = value;
    op.remove = remove;
    return op;
}

bool FileListModel::tryPushRecord (const FileOperation& operation)
{
    // Records the message thread holds behind the ring are older: they go first.
    if (heldCount.load() > 0 || ! fileOperationQueue.tryPush (operation))
        return false;

    // Counted only once accepted, so a reader's target never includes a record that was not
    // queued.
    ++pushedCount;
    return true;
}

bool FileListModel::popRecord (FileOperation& operation)
{
    // Ring records always predate held ones: while any are held, other threads cannot push, and
    // the message thread adds only to the deque. Popping the ring first therefore keeps queue
    // order.
    if (fileOperationQueue.pop (operation))
        return true;

    if (heldRecords.empty())
        return false;

    operation = std::move (heldRecords.front());
    heldRecords.pop_front();
    // heldCount drops only after the record leaves the deque, so producers stay blocked until the
    // whole deque is drained.
    --heldCount;
    return true;
}

void FileListModel::signalBacklog()
{
    if (onBacklog != nullptr)
        onBacklog();
}

bool FileListModel::queueFileOperation (const FileOperation& operation)
{
    // The message thread is the ring's only reader: waiting here would never
    // end, and applying the whole backlog here would hold it for as long as
    // the backlog is. It keeps what does not fit, in order, for the reader.
    if (isMessageThread())
    {
        // Once anything is held, a new record must go behind it, even if the ring now has room.
        if (heldRecords.empty() && tryPushRecord (operation))
            return true;

        heldRecords.push_back (operation);
        ++heldCount;
        // Held records count as pushed, so readers elsewhere also wait for them.
        ++pushedCount;
        signalBacklog();
        return true;
    }

    // Each failed attempt wakes the reader and waits at most 5 ms, so the exit check is polled
    // even if roomEvent is never signalled; on exit the record is not queued and false is
    // returned.
    while (! tryPushRecord (operation))
    {
        if (callerShouldStopWaiting())
            return false;

        signalBacklog();
        roomEvent.wait (5);
    }
    return true;
}

void FileListModel::setFiles (const juce::var& files)
{
    // A remove record with empty path and no property clears every child and the root's own
    // properties when applied.
    queueFileOperation (makeRecord ({}, 0, {}, juce::String(), true));

    if (auto* elements = files.getArray())
    {
        for (auto& element : *elements)
        {
            auto* object = element.getDynamicObject();
            // An element that is not an object still yields a path record with an empty path,
            // which applyFileOperation ignores because the path is not absolute.
            const auto path = object != nullptr ? object->getProperty (FileListKeys::path).toString() : juce::String();
            const int index = object != nullptr ? (int) object->getProperty (FileListKeys::index) : 0;

            // The path record goes first so that the property records after it find the file's
            // node.
            queueFileOperation (makeRecord (path, index, FileListKeys::path, path, false));

            // "path" and "index" are skipped because makeFileEntry sets them; other values are
            // stored as text.
            if (object != nullptr)
                for (auto& property : object->getProperties())
                    if (property.name != FileListKeys::path && property.name != FileListKeys::index)
                        queueFileOperation (makeRecord (path, index, property.name, property.value.toString(), false));
        }
    }
}

void FileListModel::addFile (const juce::String& path, int insertIndex, int group)
{
    // Index -1 makes applyFileOperation pick the first index not yet used for this path.
    queueFileOperation (makeRecord (path, -1, FileListKeys::path, path, false, insertIndex, group));
}

void FileListModel::removeFile (const juce::String& path, int index)
{
    // A remove record with no property removes the whole node.
    queueFileOperation (makeRecord (path, index, {}, {}, true));
}

void FileListModel::setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value)
{
    // An empty key would name the file itself.
    if (key.isNotEmpty())
        queueFileOperation (makeRecord (path, index, toIdentifier (key), value, false));
}

void FileListModel::removeFileProperty (const juce::String& path, int index, const juce::String& key)
{
    // An empty key would remove the whole file, not a property of it.
    if (key.isNotEmpty())
        queueFileOperation (makeRecord (path, index, toIdentifier (key), {}, true));
}

// "Every file" is every file listed when the record is applied, so files
// still queued before it are part of it, and nothing is read ahead of time.
void FileListModel::removeAllFiles()
{
    auto record = makeRecord ({}, 0, {}, {}, true);
    record.nodeType = FileListKeys::root;
    queueFileOperation (record);
}

void FileListModel::clearFileProperties()
{
    // The property field carries the reset marker, which applyFileOperation checks on root
    // records.
    auto record = makeRecord ({}, 0, FileListKeys::removeFileProperties, {}, true);
    record.nodeType = FileListKeys::root;
    queueFileOperation (record);
}

void FileListModel::removeFiles (const juce::StringArray& idpaths)
{
    for (auto& idpath : idpaths)
        queueFileOperation (makeRecord (pathOfIdPath (idpath), indexOfIdPath (idpath), {}, {}, true));
}

void FileListModel::clearGroups (const juce::StringArray& idpaths)
{
    for (auto& idpath : idpaths)
        queueFileOperation (makeRecord (pathOfIdPath (idpath), indexOfIdPath (idpath), FileListKeys::group, {}, true));
}

//==============================================================================
void FileListModel::applyQueuedBeforeReading()
{
    if (isMessageThread())
    {
        // The message thread applies the whole backlog itself, with no time budget, since waiting
        // for its own timer would never end.
        applyPendingOperations();
        return;
    }

    // Only records pushed before this point are waited for; later ones may still be pending on
    // return.
    const auto target = pushedCount.load();

    while (appliedCount.load() < target)
    {
        // Returns with records still unapplied if the window's timer is not draining or the caller
        // must exit; with no isDraining set, it keeps waiting.
        if ((isDraining != nullptr && ! isDraining()) || callerShouldStopWaiting())
            break;

        // The 100 ms limit makes the loop recheck the stop conditions even without a signal.
        appliedEvent.wait (100);
    }
}

void FileListModel::getFiles (juce::var& out)
{
    applyQueuedBeforeReading();

    juce::Array<juce::var> files;
    {
        const juce::ScopedLock sl (treeLock);
        files.ensureStorageAllocated (fileListTree.getNumChildren());

        for (const auto& child : fileListTree)
        {
            // Cloning the DynamicObject copies its properties, so changes the caller makes to the
            // result do not reach the tree.
            auto props = child[FileListKeys::props].clone();
            if (props.getDynamicObject() == nullptr)
                props = juce::var (new juce::DynamicObject());

            // "index" comes from the idpath, overriding any stored value.
            props.getDynamicObject()->setProperty (FileListKeys::index, indexOfIdPath (child[FileListKeys::idpath].toString()));
            files.add (props);
        }
    }
    out = files;
}

void FileListModel::getFilePaths (juce::StringArray& out)
{
    // Off the message thread this reads the tree as it stands, without waiting.
    if (isMessageThread())
        applyPendingOperations();

    const juce::ScopedLock sl (treeLock);

    for (const auto& child : fileListTree)
        if (child.getType().toString().equalsIgnoreCase (FileListKeys::file.toString()))
            out.add (fileFor (pathOfIdPath (child[FileListKeys::idpath].toString())).getFullPathName());
}

juce::String FileListModel::getFileProperty (const juce::String& path, int index, const juce::String& key)
{
    // An empty key returns at once, without waiting for the queue.
    if (key.isEmpty())
        return {};

    // A script that sets a property and reads it back must see its own change.
    applyQueuedBeforeReading();

    const juce::ScopedLock sl (treeLock);
    // The path is normalised the same way it was when the idpath was stored, so equal files match.
    const auto node = findNode (makeIdPath (normalisePath (path), index));

    if (auto* props = node[FileListKeys::props].getDynamicObject())
        return props->getProperty (juce::Identifier (key)).toString();

    return {};
}

int FileListModel::getNumFiles() const
{
    const juce::ScopedLock sl (treeLock);
    return fileListTree.getNumChildren();
}

//==============================================================================
int FileListModel::applyPendingOperations (int maxRecords, double budgetMs)
{
    // The limit is fixed at entry; records pushed during the call wait for the next one.
    const int limit = maxRecords < 0 ? getNumPendingOperations() : maxRecords;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + budgetMs;
    int applied = 0;
    FileOperation operation;

    // At least one record per call, so that every turn makes progress.
    while (applied < limit && (budgetMs < 0 || applied == 0 || juce::Time::getMillisecondCounterHiRes() < deadline)
           && popRecord (operation))
    {
        applyFileOperation (operation);
        // Incremented after the record is applied, so a reader that sees its target reached sees
        // the changed tree.
        ++appliedCount;
        ++applied;

        // Waking a waiting producer for every slot would make the two threads
        // take turns record by record; a batch of room at a time is enough.
        if (applied % 128 == 0)
            roomEvent.signal();

        if (onApplied != nullptr)
            onApplied();
    }

    if (applied > 0)
    {
        // A final signal wakes producers for the remaining room and readers waiting for their
        // target.
        roomEvent.signal();
        appliedEvent.signal();
    }

    return applied;
}

void FileListModel::applyFileOperation (const FileOperation& operation)
{
    using namespace FileListKeys;
    // The lock covers the whole record, and the listener callbacks that update nodesByIdPath run
    // inside it.
    const juce::ScopedLock sl (treeLock);

    // Only the two root kinds do anything; any other root record is ignored.
    if (operation.nodeType == root)
    {
        if (operation.remove && operation.property.isNull())
            fileListTree.removeAllChildren (nullptr);
        else if (operation.remove && operation.property == removeFileProperties)
            for (auto child : fileListTree)
                resetProperties (child);
        return;
    }

    // The text "undefined" counts as no path.
    const auto filePath = operation.path == "undefined" ? juce::String() : operation.path;

    // Reached by setFiles's first record: clears the files and the root's properties.
    if (operation.remove && filePath.isEmpty() && operation.property.isNull())
    {
        fileListTree.removeAllChildren (nullptr);
        fileListTree.removeAllProperties (nullptr);
        return;
    }

    // Reached by removeFileProperty with the key "RemoveFileProperties": resets one file to its
    // default keys.
    if (operation.remove && filePath.isNotEmpty() && operation.property == removeFileProperties)
    {
        if (operation.index < 0)
            return;

        auto node = findNode (makeIdPath (normalisePath (filePath), operation.index));
        if (node.isValid())
            resetProperties (node);
        return;
    }

    const auto p = normalisePath (filePath);
    int index = operation.index;
    juce::ValueTree node;

    // With "/a.wav:0" and "/a.wav:1" listed, index -1 becomes 2, and node stays invalid so the add
    // path below runs.
    if (index >= 0)
    {
        node = findNode (makeIdPath (p, index));
    }
    else if (index == -1)
    {
        index = 0;
        while (findNode (makeIdPath (p, index)).isValid())
            ++index;
    }

    if (node.isValid())
    {
        const auto current = node[props];

        if (operation.remove)
        {
            if (operation.property.isNull())
            {
                fileListTree.removeChild (node, nullptr);
            }
            else if (current.getDynamicObject() != nullptr)
            {
                // A new object replaces the old one because ValueTree compares object vars by
                // pointer, so changing the object in place would not notify listeners such as the
                // file view.
                auto copy = current.clone();
                copy.getDynamicObject()->removeProperty (operation.property);
                node.setProperty (props, copy, nullptr);
            }
        }
        else if (operation.property.isValid())
        {
            auto copy = current.getDynamicObject() != nullptr ? current.clone() : juce::var (new juce::DynamicObject());
            copy.getDynamicObject()->setProperty (operation.property, operation.value);
            node.setProperty (props, copy, nullptr);
        }
        return;
    }

    // Only a "path" record adds a file: a property record for a file that is
    // not listed changes nothing.
    if (operation.remove || operation.property != FileListKeys::path
        || ! operation.nodeType.toString().equalsIgnoreCase (file.toString()))
        return;

    const auto f = fileFor (p);
    // Paths that are not absolute, or files that no longer exist, are silently not added.
    if (f == juce::File() || ! f.exists())
        return;

    // Only 0 to numChildren-1 counts; any other value appends the file.
    const bool validInsert = juce::isPositiveAndBelow (operation.insertIndex, fileListTree.getNumChildren());

    juce::ValueTree added (file);
    added.setProperty (idpath, makeIdPath (p, index), nullptr);

    juce::var newProps (new juce::DynamicObject());
    newProps.getDynamicObject()->setProperty (operation.property, operation.value);

    if (operation.group >= 0)
    {
        newProps.getDynamicObject()->setProperty (group, operation.group);

        // A file dropped onto another one forms a group with it.
        if (validInsert)
        {
            // Dropping with group 4 onto row 2 sets group 4 on that row's props too, and the new
            // file is inserted at position 2, before it.
            auto target = fileListTree.getChild (operation.insertIndex);
            const auto targetProps = target[props];
            auto copy = targetProps.getDynamicObject() != nullptr ? targetProps.clone() : juce::var (new juce::DynamicObject());
            copy.getDynamicObject()->setProperty (group, operation.group);
            target.setProperty (props, copy, nullptr);
        }
    }

    // makeFileEntry overwrites "path" with the full path name, keeping its place as the first key.
    makeFileEntry (newProps, f, index);
    added.setProperty (props, newProps, nullptr);
    fileListTree.addChild (added, validInsert ? operation.insertIndex : -1, nullptr);
    // Set only on insertion; consumeFileListChanged reads and clears it.
    fileListChangedPending = true;
}

void FileListModel::resetProperties (juce::ValueTree& node)
{
    const auto idpath = node[FileListKeys::idpath].toString();
    const int index = indexOfIdPath (idpath);
    // A node whose idpath gives a negative index keeps its props.
    if (index < 0)
        return;

    // The new props hold only the default keys, so group and script-set keys are dropped.
    juce::var fresh (new juce::DynamicObject());
    makeFileEntry (fresh, fileFor (normalisePath (pathOfIdPath (idpath))), index);
    node.setProperty (FileListKeys::props, fresh, nullptr);
}

//==============================================================================
void FileListModel::getItems (juce::var& out)
{
    const juce::ScopedLock sl (stateLock);
    // The new empty object is stored, and var copies share it, so changes made through the
    // returned object show in later getItems calls.
    if (itemCache.getDynamicObject() == nullptr)
        itemCache = juce::var (new juce::DynamicObject());
    out = itemCache;
}

void FileListModel::setItems (const juce::var& items)
{
    const juce::ScopedLock sl (stateLock);
    // The cache shares the caller's object instead of copying it.
    itemCache = items;
}

void FileListModel::clearItems()
{
    const juce::ScopedLock sl (stateLock);
    // The next getItems creates a fresh empty object.
    itemCache = juce::var();
}

void FileListModel::getUiState (juce::var& out) const
{
    const juce::ScopedLock sl (stateLock);
    // A missing or non-object state yields a new object each call; changes to it are lost unless
    // passed to setUiState.
    out = uiState.getDynamicObject() != nullptr ? uiState : juce::var (new juce::DynamicObject());
}

void FileListModel::setUiState (const juce::var& state)
{
    const juce::ScopedLock sl (stateLock);
    uiState = state;
}

//==============================================================================
juce::String FileListModel::iconForExtension (const juce::String& extension) const
{
    // Lower-casing makes "WAV" and "wav" find the same icon; a missing key yields an empty string.
    return fileIconMap[extension.toLowerCase()];
}

void FileListModel::makeFileEntry (juce::var& props, const juce::File& file, int index) const
{
    if (props.getDynamicObject() == nullptr)
        props = juce::var (new juce::DynamicObject());

    auto* object = props.getDynamicObject();
    // getFileExtension includes the dot (".wav"), which is stripped before the lookup; no
    // extension gives an empty icon.
    object->setProperty (FileListKeys::fileIcon, iconForExtension (file.getFileExtension().fromFirstOccurrenceOf (".", false, false)));
    object->setProperty (FileListKeys::path, file.getFullPathName());
    object->setProperty (FileListKeys::index, index);
}

//==============================================================================
FileListModel::ScopedExitCheck::ScopedExitCheck (std::function<bool()> shouldStopWaiting)
    : previous (std::move (currentExitCheck))
{
    currentExitCheck = std::move (shouldStopWaiting);
}

FileListModel::ScopedExitCheck::~ScopedExitCheck()
{
    currentExitCheck = std::move (previous);
}

bool FileListModel::callerShouldStopWaiting()
{
    // An explicit check wins, then a thread-pool job's exit flag, then a juce::Thread's.
    if (currentExitCheck != nullptr)
        return currentExitCheck();

    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
        return job->shouldExit();

    return juce::Thread::currentThreadShouldExit();
}

//==============================================================================
juce::ValueTree FileListModel::findNode (const juce::String& idpath) const
{
    const auto it = nodesByIdPath.find (idpath);
    return it != nodesByIdPath.end() ? it->second : juce::ValueTree();
}

void FileListModel::rebuildIndex()
{
    nodesByIdPath.clear();
    // emplace does not overwrite, so for duplicate idpaths the earliest node in list order is
    // kept.
    for (const auto& child : fileListTree)
        nodesByIdPath.emplace (child[FileListKeys::idpath].toString(), child);   // the first of each wins
}

void FileListModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Only direct children of the list are indexed.
    if (parent != fileListTree)
        return;

    const auto idpath = child[FileListKeys::idpath].toString();
    const auto it = nodesByIdPath.find (idpath);

    // A duplicate idpath replaces the entry only if it sits earlier in the list, matching
    // rebuildIndex.
    if (it == nodesByIdPath.end())
        nodesByIdPath.emplace (idpath, child);
    else if (fileListTree.indexOf (child) < fileListTree.indexOf (it->second))
        it->second = child;
}

void FileListModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != fileListTree)
        return;

    const auto it = nodesByIdPath.find (child[FileListKeys::idpath].toString());
    // The entry is erased only when it points at this very node, so removing a later duplicate
    // keeps the earlier one mapped.
    if (it != nodesByIdPath.end() && it->second == child)
        nodesByIdPath.erase (it);
}

void FileListModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Any child whose idpath changes triggers a full rebuild, as its old key is unknown here.
    if (property == FileListKeys::idpath && tree.getParent() == fileListTree)
        rebuildIndex();
}
