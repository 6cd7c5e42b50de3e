/*
 * Stands in for the application behind an AppListener. Every override first appends a Call (the
 * method name, its arguments as text and an optional var) to one list under a single lock, then
 * answers from state the test sets. Settings and in-memory section stores live in containers
 * guarded by the same lock; with Stores::onDisk the store calls go to JsonStore on a folder the
 * constructor makes and the destructor deletes. Dialogs answer from a queue of Answer values and
 * then a fallback, and the choosers answer the paths given to setChosenPaths. File-list, item and
 * file-property calls are recorded and then passed to window when it is set, and tests read the
 * record back through copies taken under the lock.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "core/AppListener.h"
#include "core/JsonStore.h"
#include "ui/main/InterfaceUserListener.h"

/**
    The application as tests see it: an AppListener that records every call
    it gets, in order, with its text arguments, from any thread, and answers
    as configured:
    - settings are held in memory (keys compared with case);
    - the section stores are held in memory, or, when made with
      Stores::onDisk, are the real store files of a temporary data folder
      (which getDataFolder answers and which goes with the listener);
    - dialogs answer from a script of answers (okay, cancel, no answer) or
      with one preset value; the choosers answer set paths (none: cancel);
    - the file-list, item and file-property operations go to a window when
      one is given, as the application forwards them;
    - isBusy, isJobRunning, isOffline and getRecipePath answer set values.
*/
class RecordingAppListener : public AppListener
{
public:
    // Fixed at construction through the const folder: onDisk gives a real folder and sends every
    // store call to JsonStore, while inMemory leaves folder as a default File and uses
    // memoryStores.
    enum class Stores { inMemory, onDisk };
    // How showDialog fills its result: okay writes {"okay_button":1}, cancel writes
    // {"cancel_button":0}, preset copies presetAnswer, and none leaves the caller's result as it
    // was.
    enum class Answer { okay, cancel, none, preset };

    // createTempFile only picks a fresh name in the temp directory ending in "data"; the body then
    // creates it as a directory.
    explicit RecordingAppListener (Stores kind = Stores::inMemory)
        : folder (kind == Stores::onDisk ? juce::File::createTempFile ("data") : juce::File())
    {
        if (folder != juce::File())
            folder.createDirectory();
    }

    /** In-memory stores, the file-list operations going to the window. */
    explicit RecordingAppListener (InterfaceUserListener& forwardTo) : RecordingAppListener()
    {
        // The window is not owned and must outlive every forwarded call; this constructor
        // delegates to the default one, so its stores are always in memory.
        window = &forwardTo;
    }

    // Removes the temporary data folder together with whatever the store files wrote into it; an
    // in-memory listener has nothing to delete.
    ~RecordingAppListener() override
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    // One recorded call: op is the overriding method's name, args holds its text and number
    // arguments as strings in parameter order, and value holds a var argument when there is one
    // (void otherwise).
    struct Call
    {
        juce::String op;
        juce::StringArray args;
        juce::var value;        // a dialog's form, a progress value, ...
    };

    struct Dialog
    {
        juce::String title, message, icon, callbackName;
        juce::var form;

        // Joins the four texts with bars and leaves the form out. For example, title "Save",
        // message "Sure?", icon "info" and callback "cb" give "Save|Sure?|info|cb".
        juce::String describe() const   { return title + "|" + message + "|" + icon + "|" + callbackName; }
    };

    /** The temporary data folder (Stores::onDisk), else a default File. */
    const juce::File folder;

    /** Answered by getDataFolder when not empty; the temporary data folder by default. */
    juce::String dataFolder { folder != juce::File() ? folder.getFullPathName() : juce::String() };

    /** Where the file-list, item and file-property operations go; null: nowhere. */
    InterfaceUserListener* window = nullptr;

    // Atomic so that a test can flip them from its own thread while a job on another thread asks
    // isBusy, isJobRunning or isOffline.
    std::atomic<bool> busy { false }, jobRunning { false }, offline { false };
    // A test sets this directly; getRecipePath reads it under the lock.
    juce::String recipePath;

    // Runs on the thread that wrote the line and without the lock held, so it may call back into
    // the listener.
    std::function<void (const juce::String&)> onLog;    // called after a log line is recorded
    // Runs without the lock held and after the dialog is recorded. It may therefore read dialogs()
    // or change the answers, and the change applies to this very dialog.
    std::function<void()> onDialog;                     // called while a dialog is open, before it answers

    //==============================================================================
    /** Every call so far. */
    std::vector<Call> calls() const                 { const juce::ScopedLock sl (lock); return recorded; }

    /** The operations so far, in order. */
    juce::StringArray ops() const
    {
        // Built from one snapshot returned by calls(), so calls that other threads record
        // meanwhile do not appear partway through.
        juce::StringArray result;
        for (auto& c : calls())
            result.add (c.op);
        return result;
    }

    /** The log lines so far. */
    juce::StringArray logLines() const
    {
        // Each writeToLog call stored its text as args[0].
        juce::StringArray result;
        for (auto& c : calls())
            if (c.op == "writeToLog")
                result.add (c.args[0]);
        return result;
    }

    /** The dialogs shown so far. */
    std::vector<Dialog> dialogs() const
    {
        // showDialog records title, message, icon and callbackName in that order, with the form as
        // value, which is the order the Dialog fields are filled in.
        std::vector<Dialog> result;
        for (auto& c : calls())
            if (c.op == "showDialog")
                result.push_back ({ c.args[0], c.args[1], c.args[2], c.args[3], c.value });
        return result;
    }

    /** The commands performed so far. */
    juce::Array<int> performed() const
    {
        // performCommand records the command number as decimal text; getIntValue turns it back, so
        // "42" gives 42.
        juce::Array<int> result;
        for (auto& c : calls())
            if (c.op == "performCommand")
                result.add (c.args[0].getIntValue());
        return result;
    }

    /** Forgets the calls so far (not the settings or stores). */
    void clear()                                    { const juce::ScopedLock sl (lock); recorded.clear(); }

    /** Dialogs answer in this order; when the list runs out they answer `otherwise`. */
    void setAnswers (std::deque<Answer> list, Answer otherwise)
    {
        // Replaces any earlier script but keeps presetAnswer, so a later fallback of preset still
        // answers the last value given to answerDialogsWith.
        const juce::ScopedLock sl (lock);
        answers = std::move (list);
        fallback = otherwise;
    }

    /** Every dialog from now on answers this value. */
    void answerDialogsWith (const juce::var& value)
    {
        // The script is cleared because any okay or cancel answers still queued would otherwise be
        // used before the preset.
        const juce::ScopedLock sl (lock);
        presetAnswer = value;
        answers.clear();
        fallback = Answer::preset;
    }

    /** What the choosers answer: the first path for the single choosers, all of them
        for the files-and-folders chooser; none is a cancel ("" and an empty array). */
    void setChosenPaths (const juce::StringArray& paths)   { const juce::ScopedLock sl (lock); chosen = paths; }
    // Returns a copy taken under the lock, so openFilesFoldersDialog can iterate it while a test
    // changes the paths.
    juce::StringArray chosenPaths() const                   { const juce::ScopedLock sl (lock); return chosen; }

    /** One value of a section store as text (empty when missing). */
    juce::String storeValue (const juce::String& section, const juce::String& key)
    {
        // Starts empty because readStoreValue leaves the result untouched when the in-memory
        // section is missing.
        juce::String v;
        readStoreValue (section, key, v);
        return v;
    }

    /** A whole in-memory section store. */
    juce::NamedValueSet store (const juce::String& section) const
    {
        // Reads only memoryStores. With Stores::onDisk nothing is ever put there, so this answers
        // an empty set.
        const juce::ScopedLock sl (lock);
        auto it = memoryStores.find (section);
        return it != memoryStores.end() ? it->second : juce::NamedValueSet();
    }

    // Empties only the in-memory stores; files in the onDisk folder stay.
    void clearStores()                              { const juce::ScopedLock sl (lock); memoryStores.clear(); }
    void clearSettings()                            { const juce::ScopedLock sl (lock); settings.clear(); }

    //==============================================================================
    void writeToLog (const juce::String& text) override
    {
        // Recorded before onLog runs, so a handler that calls logLines already sees this line.
        record ("writeToLog", { text });
        if (onLog)
            onLog (text);
    }

    // Keeps the percentage twice: as text with 15 decimal places in args, and as the unformatted
    // double in value.
    void setProgress (double percent) override      { record ("setProgress", { juce::String (percent, 15) }, percent); }

    void getDataFolder (juce::String& result) override
    {
        // When dataFolder is empty, the caller's string keeps whatever it held.
        record ("getDataFolder", {});
        if (dataFolder.isNotEmpty())
            result = dataFolder;
    }

    void showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                     const juce::var& form, const juce::String& callbackName, juce::var& result) override
    {
        // The form goes into value rather than args because it is a var.
        record ("showDialog", { title, message, icon, callbackName }, form);
        if (onDialog)
            onDialog();

        Answer a;
        juce::var preset;
        {
            const juce::ScopedLock sl (lock);
            // Takes the next scripted answer or, when the queue is empty, the fallback, which is
            // cancel by default.
            a = answers.empty() ? fallback : answers.front();
            if (! answers.empty())
                answers.pop_front();
            // Copied under the lock so that answerDialogsWith on another thread cannot change it
            // while it is being handed out.
            preset = presetAnswer;
        }

        // Answer::none matches no branch, so the caller's result is left as it was passed in.
        if (a == Answer::okay)
            result = juce::JSON::parse (R"({"okay_button":1})");
        else if (a == Answer::cancel)
            result = juce::JSON::parse (R"({"cancel_button":0})");
        else if (a == Answer::preset)
            result = preset;
    }

    void getSetting (const juce::String& k, juce::String& result) override
    {
        record ("getSetting", { k });
        const juce::ScopedLock sl (lock);
        // Keys are compared with case because settings was built with ignoreCase false; a missing
        // key answers an empty string.
        result = settings.getValue (k, {});
    }

    void setSetting (const juce::String& k, const juce::String& v) override
    {
        record ("setSetting", { k, v });
        const juce::ScopedLock sl (lock);
        // An empty key is recorded but not stored.
        if (k.isNotEmpty())
            settings.set (k, v);
    }

    void removeSetting (const juce::String& k) override
    {
        record ("removeSetting", { k });
        const juce::ScopedLock sl (lock);
        // Removing a key that is not there changes nothing, but the call is still recorded.
        settings.remove (juce::StringRef (k));
    }

    void setStoreValue (const juce::String& s, const juce::String& k, const juce::String& v) override
    {
        record ("setStoreValue", { s, k, v });
        // On disk the write goes to JsonStore without taking the lock; in memory, operator[]
        // creates the section on its first write.
        if (folder != juce::File())
            JsonStore::setValue (folder, s, k, v);
        else
            withMemoryStore ([&] { memoryStores[s].set (juce::Identifier (k), v); });
    }

    void getStoreValue (const juce::String& s, const juce::String& k, juce::String& result) override
    {
        record ("getStoreValue", { s, k });
        readStoreValue (s, k, result);
    }

    void getStore (const juce::String& s, juce::NamedValueSet& result) override
    {
        record ("getStore", { s });
        // In memory, a missing section leaves result untouched rather than clearing it.
        if (folder != juce::File())
            JsonStore::getStore (folder, s, result);
        else
            withMemoryStore ([&] { if (auto it = memoryStores.find (s); it != memoryStores.end()) result = it->second; });
    }

    void removeStoreValue (const juce::String& s, const juce::String& k) override
    {
        record ("removeStoreValue", { s, k });
        if (folder != juce::File())
            JsonStore::removeValue (folder, s, k);
        else
            withMemoryStore ([&] { if (auto it = memoryStores.find (s); it != memoryStores.end()) it->second.remove (juce::Identifier (k)); });
    }

    // Each forwarded call is recorded first and then passed on; with no window, getFiles and
    // getItems leave result as it was.
    void getFiles (juce::var& result) override                  { record ("getFiles", {}); if (window != nullptr) window->getFiles (result); }
    void setFiles (const juce::var& v) override                 { record ("setFiles", {}, v); if (window != nullptr) window->setFiles (v); }
    void getItems (juce::var& result) override                  { record ("getItems", {}); if (window != nullptr) window->getItems (result); }
    void setItems (const juce::var& v) override                 { record ("setItems", {}, v); if (window != nullptr) window->setItems (v); }
    void setMainMessage (const juce::String& t) override        { record ("setMainMessage", { t }); if (window != nullptr) window->setMainMessage (t); }

    void getFileProperty (const juce::String& p, int i, const juce::String& k, juce::String& result) override
    {
        // The index is recorded as decimal text between the path and the key.
        record ("getFileProperty", { p, juce::String (i), k });
        if (window != nullptr)
            window->getFileProperty (p, i, k, result);
    }

    void setFileProperty (const juce::String& p, int i, const juce::String& k, const juce::String& v) override
    {
        record ("setFileProperty", { p, juce::String (i), k, v });
        if (window != nullptr)
            window->setFileProperty (p, i, k, v);
    }

    void removeFileProperty (const juce::String& p, int i, const juce::String& k) override
    {
        record ("removeFileProperty", { p, juce::String (i), k });
        if (window != nullptr)
            window->removeFileProperty (p, i, k);
    }

    // Each call reads the atomic once.
    void isBusy (bool& result) override                                 { record ("isBusy", {}); result = busy; }
    void isJobRunning (bool& result) override                           { record ("isJobRunning", {}); result = jobRunning; }
    void isOffline (bool& result) override                              { record ("isOffline", {}); result = offline; }
    void getRecipePath (juce::String& result) override
    {
        record ("getRecipePath", {});
        const juce::ScopedLock sl (lock);
        result = recipePath;
    }

    void toggleMainWindow() override                                    { record ("toggleMainWindow", {}); }
    void showDialogView() override                                      { record ("showDialogView", {}); }
    void hideDialogView() override                                      { record ("hideDialogView", {}); }
    void runRecipeFunction (const juce::String& f) override             { record ("runRecipeFunction", { f }); }
    // Only the path is recorded and the flag is dropped, as setMode and performCommand also do
    // with theirs.
    void setRecipe (const juce::String& p, bool) override               { record ("setRecipe", { p }); }
    void spareCallbackA() override                                      { record ("spareCallbackA", {}); }
    void spareCallbackB() override                                      { record ("spareCallbackB", {}); }
    void spareCallbackC() override                                      { record ("spareCallbackC", {}); }
    void getAllowedApps (juce::var&) override                           { record ("getAllowedApps", {}); }
    void getCommandLine (juce::String&) override                        { record ("getCommandLine", {}); }
    // The paths themselves become args, one entry per path.
    void addFiles (const juce::StringArray& p) override                 { record ("addFiles", p); }
    void addSingleFile (const juce::String& p) override                 { record ("addSingleFile", { p }); }
    void addFile (const juce::String& p) override                       { record ("addFile", { p }); }
    void removeFile (const juce::String& p, int i) override             { record ("removeFile", { p, juce::String (i) }); }
    void removeAllFiles() override                                      { record ("removeAllFiles", {}); }
    void removeSelectedFiles() override                                 { record ("removeSelectedFiles", {}); }
    void setMode (int m, bool) override                                 { record ("setMode", { juce::String (m) }); }
    void importRecipeFile (const juce::String& p, bool&) override       { record ("importRecipeFile", { p }); }
    void spareCallbackD() override                                      { record ("spareCallbackD", {}); }
    void fileListChanged() override                                     { record ("fileListChanged", {}); }
    void runAboutFunction() override                                    { record ("runAboutFunction", {}); }
    void runConfigFunction() override                                   { record ("runConfigFunction", {}); }
    void runMainFunction() override                                     { record ("runMainFunction", {}); }
    void selectAllFiles() override                                      { record ("selectAllFiles", {}); }
    void clearItemCache() override                                      { record ("clearItemCache", {}); }
    void scriptFinished() override                                      { record ("scriptFinished", {}); }
    void stopRecipe() override                                          { record ("stopRecipe", {}); }
    void performCommand (int c, bool) override                          { record ("performCommand", { juce::String (c) }); }
    // The three single choosers answer the first chosen path, or an empty string when none is set,
    // which stands for a cancel.
    void openFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String& result) override
                                                                        { record ("openFileDialog", { t, s, e }); result = firstChosen(); }
    void saveFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String& result) override
                                                                        { record ("saveFileDialog", { t, s, e }); result = firstChosen(); }
    void openFolderDialog (const juce::String& t, const juce::String& s, juce::String& result) override
                                                                        { record ("openFolderDialog", { t, s }); result = firstChosen(); }
    void openFilesFoldersDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::var& result) override
    {
        record ("openFilesFoldersDialog", { t, s, e });
        // An empty path list gives an empty array.
        juce::Array<juce::var> items;
        for (auto& p : chosenPaths())
            items.add (p);
        result = items;
    }
    void spareCallbackE() override                                      { record ("spareCallbackE", {}); }
    void openHelp() override                                            { record ("openHelp", {}); }
    void toggleDebugMode() override                                     { record ("toggleDebugMode", {}); }
    void showAbout() override                                           { record ("showAbout", {}); }
    void showToolsMenu() override                                       { record ("showToolsMenu", {}); }
    void showTooltip (int, int, const juce::String& t) override         { record ("showTooltip", { t }); }
    void setSpareFlag (bool) override                                   { record ("setSpareFlag", {}); }
    void getToolInstallers (juce::StringArray&, juce::StringArray&, juce::StringArray&) override
                                                                        { record ("getToolInstallers", {}); }

private:
    // The only writer of recorded; value defaults to a void var for calls that carry nothing but
    // text.
    void record (const juce::String& op, const juce::StringArray& args, const juce::var& value = {})
    {
        const juce::ScopedLock sl (lock);
        recorded.push_back ({ op, args, value });
    }

    template <typename Work>
    void withMemoryStore (Work&& work)
    {
        // Holds the lock for the whole of work, so the find-then-change in the store methods
        // happens as one step for other threads.
        const juce::ScopedLock sl (lock);
        work();
    }

    void readStoreValue (const juce::String& s, const juce::String& k, juce::String& result)
    {
        // On disk, JsonStore decides what a missing value gives, and no lock is taken.
        if (folder != juce::File())
        {
            JsonStore::getValue (folder, s, k, result);
            return;
        }

        const juce::ScopedLock sl (lock);
        // A missing section leaves result untouched; a missing key in an existing section gives an
        // empty string, because the absent value converts to empty text.
        if (auto it = memoryStores.find (s); it != memoryStores.end())
            result = it->second[juce::Identifier (k)].toString();
    }

    // StringArray's [] answers an empty string for an index out of range, so an empty chosen list
    // gives an empty answer.
    juce::String firstChosen() const                { const juce::ScopedLock sl (lock); return chosen[0]; }

    // Guards every member below and the read of recipePath. It is held only for short steps and
    // never while onLog, onDialog or the window runs.
    juce::CriticalSection lock;
    juce::StringArray chosen;
    std::vector<Call> recorded;
    std::deque<Answer> answers;
    // Dialogs with no script cancel until setAnswers or answerDialogsWith says otherwise.
    Answer fallback = Answer::cancel;
    juce::var presetAnswer;
    // false turns off case-insensitive key matching.
    juce::StringPairArray settings { false };
    // Maps a section name to its key/value set; filled only with Stores::inMemory.
    std::map<juce::String, juce::NamedValueSet> memoryStores;
};
