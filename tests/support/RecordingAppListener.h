#pragma once

#include <deque>
#include <functional>
#include "core/AppListener.h"

/**
    An AppListener that records every call it gets, in order, as "operation"
    entries with their text arguments, from any thread. Dialogs answer from a
    script of answers: okay, cancel, or no answer (the result is left as it was).
*/
class RecordingAppListener : public AppListener
{
public:
    enum class Answer { okay, cancel, none };

    struct Call
    {
        juce::String op;
        juce::StringArray args;
        juce::var value;        // a dialog's form, a progress value, ...
    };

    struct Dialog
    {
        juce::String title, message, icon;
        juce::var form;
    };

    /** Every call so far. */
    std::vector<Call> calls() const                 { const juce::ScopedLock sl (lock); return recorded; }

    /** The operations so far, in order. */
    juce::StringArray ops() const
    {
        juce::StringArray result;
        for (auto& c : calls())
            result.add (c.op);
        return result;
    }

    /** The log lines so far. */
    juce::StringArray logLines() const
    {
        juce::StringArray result;
        for (auto& c : calls())
            if (c.op == "writeToLog")
                result.add (c.args[0]);
        return result;
    }

    /** The dialogs shown so far. */
    std::vector<Dialog> dialogs() const
    {
        std::vector<Dialog> result;
        for (auto& c : calls())
            if (c.op == "showDialog")
                result.push_back ({ c.args[0], c.args[1], c.args[2], c.value });
        return result;
    }

    /** Dialogs answer in this order; when the list runs out they answer `otherwise`. */
    void setAnswers (std::deque<Answer> list, Answer otherwise)
    {
        const juce::ScopedLock sl (lock);
        answers = std::move (list);
        fallback = otherwise;
    }

    juce::String dataFolder;
    std::function<void (const juce::String&)> onLog;    // called after a log line is recorded
    std::function<void()> onDialog;                     // called while a dialog is open, before it answers

    //==============================================================================
    void writeToLog (const juce::String& text) override
    {
        record ("writeToLog", { text });
        if (onLog)
            onLog (text);
    }

    void setProgress (double percent) override      { record ("setProgress", { juce::String (percent, 15) }, percent); }
    void getDataFolder (juce::String& result) override
    {
        record ("getDataFolder", {});
        if (dataFolder.isNotEmpty())
            result = dataFolder;
    }

    void showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                     const juce::var& form, const juce::String& callbackName, juce::var& result) override
    {
        record ("showDialog", { title, message, icon, callbackName }, form);
        if (onDialog)
            onDialog();

        Answer a;
        {
            const juce::ScopedLock sl (lock);
            a = answers.empty() ? fallback : answers.front();
            if (! answers.empty())
                answers.pop_front();
        }

        if (a == Answer::okay)
            result = juce::JSON::parse (R"({"okay_button":1})");
        else if (a == Answer::cancel)
            result = juce::JSON::parse (R"({"cancel_button":0})");
    }

    void toggleMainWindow() override                                    { record ("toggleMainWindow", {}); }
    void showDialogView() override                                      { record ("showDialogView", {}); }
    void hideDialogView() override                                      { record ("hideDialogView", {}); }
    void runRecipeFunction (const juce::String& f) override             { record ("runRecipeFunction", { f }); }
    void setRecipe (const juce::String& p, bool) override               { record ("setRecipe", { p }); }
    void spareCallbackA() override                                      { record ("spareCallbackA", {}); }
    void spareCallbackB() override                                      { record ("spareCallbackB", {}); }
    void getRecipePath (juce::String&) override                         { record ("getRecipePath", {}); }
    void spareCallbackC() override                                      { record ("spareCallbackC", {}); }
    void getSetting (const juce::String& k, juce::String&) override     { record ("getSetting", { k }); }
    void setSetting (const juce::String& k, const juce::String& v) override { record ("setSetting", { k, v }); }
    void removeSetting (const juce::String& k) override                 { record ("removeSetting", { k }); }
    void setStoreValue (const juce::String& s, const juce::String& k, const juce::String& v) override
                                                                        { record ("setStoreValue", { s, k, v }); }
    void getStoreValue (const juce::String& s, const juce::String& k, juce::String&) override
                                                                        { record ("getStoreValue", { s, k }); }
    void getStore (const juce::String& s, juce::NamedValueSet&) override { record ("getStore", { s }); }
    void removeStoreValue (const juce::String& s, const juce::String& k) override { record ("removeStoreValue", { s, k }); }
    void getAllowedApps (juce::var&) override                           { record ("getAllowedApps", {}); }
    void getCommandLine (juce::String&) override                        { record ("getCommandLine", {}); }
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
    void getItems (juce::var&) override                                 { record ("getItems", {}); }
    void setItems (const juce::var& v) override                         { record ("setItems", {}, v); }
    void getFiles (juce::var&) override                                 { record ("getFiles", {}); }
    void setFiles (const juce::var& v) override                         { record ("setFiles", {}, v); }
    void isJobRunning (bool&) override                                  { record ("isJobRunning", {}); }
    void scriptFinished() override                                      { record ("scriptFinished", {}); }
    void stopRecipe() override                                          { record ("stopRecipe", {}); }
    void performCommand (int c, bool) override                          { record ("performCommand", { juce::String (c) }); }
    void openFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String&) override
                                                                        { record ("openFileDialog", { t, s, e }); }
    void saveFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String&) override
                                                                        { record ("saveFileDialog", { t, s, e }); }
    void openFolderDialog (const juce::String& t, const juce::String& s, juce::String&) override
                                                                        { record ("openFolderDialog", { t, s }); }
    void openFilesFoldersDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::var&) override
                                                                        { record ("openFilesFoldersDialog", { t, s, e }); }
    void spareCallbackE() override                                      { record ("spareCallbackE", {}); }
    void openHelp() override                                            { record ("openHelp", {}); }
    void toggleDebugMode() override                                     { record ("toggleDebugMode", {}); }
    void showAbout() override                                           { record ("showAbout", {}); }
    void showToolsMenu() override                                       { record ("showToolsMenu", {}); }
    void setMainMessage (const juce::String& t) override                { record ("setMainMessage", { t }); }
    void getFileProperty (const juce::String& p, int i, const juce::String& k, juce::String&) override
                                                                        { record ("getFileProperty", { p, juce::String (i), k }); }
    void setFileProperty (const juce::String& p, int i, const juce::String& k, const juce::String& v) override
                                                                        { record ("setFileProperty", { p, juce::String (i), k, v }); }
    void removeFileProperty (const juce::String& p, int i, const juce::String& k) override
                                                                        { record ("removeFileProperty", { p, juce::String (i), k }); }
    void showTooltip (int, int, const juce::String& t) override         { record ("showTooltip", { t }); }
    void setSpareFlag (bool) override                                   { record ("setSpareFlag", {}); }
    void isBusy (bool&) override                                        { record ("isBusy", {}); }
    void getToolInstallers (juce::StringArray&, juce::StringArray&, juce::StringArray&) override
                                                                        { record ("getToolInstallers", {}); }
    void isOffline (bool&) override                                     { record ("isOffline", {}); }

private:
    void record (const juce::String& op, const juce::StringArray& args, const juce::var& value = {})
    {
        const juce::ScopedLock sl (lock);
        recorded.push_back ({ op, args, value });
    }

    juce::CriticalSection lock;
    std::vector<Call> recorded;
    std::deque<Answer> answers;
    Answer fallback = Answer::cancel;
};
