/*
 * Three test doubles that turn calls into plain strings. CallRecorder appends each string to a
 * list under its own lock. RecordingUi and RecordingDialog inherit it, spell every override as a
 * string such as "setMode(2,1)", and answer from fields the test sets. Tests compare get() against
 * expected sequences and call clear() to start a new one; RecordingUi can prefix its strings with
 * a name, so records from different windows can be told apart.
 */
#pragma once

#include "app/JuceModules.h"
#include "core/AppListener.h"
#include "ui/main/InterfaceUserListener.h"
#include "ui/forms/DialogComponentListener.h"

/** Records each call as "name(arg,arg)" so tests can compare sequences. Thread-safe. */
struct CallRecorder
{
    void record (const juce::String& call)
    {
        /* Each call appends under the lock, so strings from several threads keep the order in
           which they took it. */
        const juce::ScopedLock sl (lock);
        calls.add (call);
    }

    juce::StringArray get() const
    {
        /* Returns a copy, so the caller can compare it while other threads keep recording. */
        const juce::ScopedLock sl (lock);
        return calls;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        calls.clear();
    }

    /* Guards calls; get, record and clear all take it. */
    juce::CriticalSection lock;
    juce::StringArray calls;
};

/** A main window that only records what the application asks of it. */
struct RecordingUi : public InterfaceUserListener, public CallRecorder
{
    /* The tag only changes how calls are spelled, through p. */
    explicit RecordingUi (juce::String tag = {}) : name (std::move (tag)) {}

    juce::String name;
    /* With name "left", a call "refreshSettings" is recorded as "left:refreshSettings"; an empty
       name leaves it bare. */
    juce::String p (const juce::String& call) const { return name.isEmpty() ? call : name + ":" + call; }

    void refreshSettings() override                            { record (p ("refreshSettings")); }
    void logMessage (const juce::String& line) override        { record (p ("logMessage(" + line + ")")); }
    void setProgress (double v) override                       { record (p ("setProgress(" + juce::String (v) + ")")); }
    /* The paths are joined with bars and followed by the two numbers, so files a and b with 3 and
       0 give "addDroppedFiles(a|b,3,0)". */
    void addDroppedFiles (juce::StringArray f, int i, int g) override { record (p ("addDroppedFiles(" + f.joinIntoString ("|") + "," + juce::String (i) + "," + juce::String (g) + ")")); }
    void selectRecipeByFile (juce::String r) override          { record (p ("selectRecipeByFile(" + r + ")")); }
    void reselectCurrentRecipe() override                      { record (p ("reselectCurrentRecipe")); }
    /* Answers whatever the test put in items, which is a void var if nothing was set. */
    void getItems (juce::var& out) override                    { record (p ("getItems")); out = items; }
    /* Writes the JSON on one line, so the recorded string has no line breaks to compare. */
    void setItems (const juce::var& v) override                { record (p ("setItems(" + juce::JSON::toString (v, true) + ")")); }
    void clearItemCache() override                             { record (p ("clearItemCache")); }
    void setFiles (const juce::var& v) override                { record (p ("setFiles(" + juce::JSON::toString (v, true) + ")")); }
    void getFiles (juce::var& out) override                    { record (p ("getFiles")); out = files; }
    /* Records only; out is left as the caller passed it, as isRunning below also does. */
    void getFilePaths (juce::StringArray& /*out*/) override        { record (p ("getFilePaths")); }
    void isRunning (bool& /*out*/) override                        { record (p ("isRunning")); }
    /* Bools are written as 0 or 1 through an int cast, here and in the other flag methods. */
    void setRunning (const bool& v) override                   { record (p ("setRunning(" + juce::String ((int) v) + ")")); }
    void setPermissionState (bool a) override                  { record (p ("setPermissionState(" + juce::String ((int) a) + ")")); }
    void showAbout() override                                  { record (p ("showAbout")); }
    void setMode (int m, bool f) override                      { record (p ("setMode(" + juce::String (m) + "," + juce::String ((int) f) + ")")); }
    void showCookbook() override                               { record (p ("showCookbook")); }
    void hideCookbook() override                               { record (p ("hideCookbook")); }
    void addFiles (const juce::StringArray& f, int i, int g) override { record (p ("addFiles(" + f.joinIntoString ("|") + "," + juce::String (i) + "," + juce::String (g) + ")")); }
    void addFile (juce::String f, int i, int g) override       { record (p ("addFile(" + f + "," + juce::String (i) + "," + juce::String (g) + ")")); }
    void removeFile (juce::String f, const int& i) override    { record (p ("removeFile(" + f + "," + juce::String (i) + ")")); }
    void removeSelectedFiles() override                        { record (p ("removeSelectedFiles")); }
    void selectAllFiles() override                             { record (p ("selectAllFiles")); }
    void clearGroupOfSelectedFiles() override                  { record (p ("clearGroupOfSelectedFiles")); }
    void removeAllFiles() override                             { record (p ("removeAllFiles")); }
    void rebuildRecipeList (bool) override                     { record (p ("rebuildRecipeList")); }
    void setRecipeInfo (juce::String c, juce::String t, juce::String d, juce::String i) override { record (p ("setRecipeInfo(" + c + "," + t + "," + d + "," + i + ")")); }
    void setRecipeFunctions (juce::String f) override          { record (p ("setRecipeFunctions(" + f + ")")); }
    void setMainMessage (juce::String t) override              { record (p ("setMainMessage(" + t + ")")); }
    void showNotice (juce::String t) override                  { record (p ("showNotice(" + t + ")")); }
    void clearFileProperties() override                        { record (p ("clearFileProperties")); }
    /* Every path, index and key gets the same propertyAnswer. */
    void getFileProperty (juce::String f, int i, juce::String k, juce::String& out) override { record (p ("getFileProperty(" + f + "," + juce::String (i) + "," + k + ")")); out = propertyAnswer; }
    void setFileProperty (juce::String f, const int& i, juce::String k, juce::String v) override { record (p ("setFileProperty(" + f + "," + juce::String (i) + "," + k + "," + v + ")")); }
    void removeFileProperty (juce::String f, const int& i, juce::String k) override { record (p ("removeFileProperty(" + f + "," + juce::String (i) + "," + k + ")")); }
    void showTooltip (int x, int y, juce::String t) override   { record (p ("showTooltip(" + juce::String (x) + "," + juce::String (y) + "," + t + ")")); }
    void updateColours() override                              { record (p ("updateColours")); }
    void queueAssetRequest (juce::String a) override           { record (p ("queueAssetRequest(" + a + ")")); }
    void setFileListEmpty (bool e) override                    { record (p ("setFileListEmpty(" + juce::String ((int) e) + ")")); }
    void startDrag (const juce::var&, juce::Component*, const juce::Image&) override { record (p ("startDrag")); }
    void scrollFiles (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { record (p ("scrollFiles")); }
    void getUiState (juce::var&) override                      { record (p ("getUiState")); }
    void setUiState (const juce::var&) override                { record (p ("setUiState")); }
    void showDialog() override                                 { record (p ("showDialog")); }
    void hideDialog() override                                 { record (p ("hideDialog")); }
    /* Adds this window's name to the first list only, so a test can see which window was asked;
       the other two lists stay untouched. */
    void getInstallerRecipes (juce::StringArray& a, juce::StringArray& /*b*/, juce::StringArray& /*c*/) override { record (p ("getInstallerRecipes")); a.add (name); }

    /* Answered by getItems and getFiles; a test fills them before the call. */
    juce::var items, files;
    juce::String propertyAnswer;
};

/** A form dialog that records requests and answers with preset results. */
struct RecordingDialog : public DialogComponentListener, public CallRecorder
{
    void dialog (const juce::String& t, const juce::String& m, const juce::String& i, const juce::var& f,
                 const juce::String& cb, juce::var& result) override
    {
        /* The form is written as one-line JSON between the icon and the callback name. */
        record ("dialog(" + t + "," + m + "," + i + "," + juce::JSON::toString (f, true) + "," + cb + ")");
        /* dialogResult stays void until the test sets it, so an unprepared dialog answers void. */
        result = dialogResult;
    }
    void openFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String& c) override
    { record ("openFileDialog(" + t + "," + s + "," + e + ")"); c = chosen; }
    void saveFileDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::String& c) override
    { record ("saveFileDialog(" + t + "," + s + "," + e + ")"); c = chosen; }
    void openFolderDialog (const juce::String& t, const juce::String& s, juce::String& c) override
    { record ("openFolderDialog(" + t + "," + s + ")"); c = chosen; }
    void openFilesFoldersDialog (const juce::String& t, const juce::String& s, const juce::String& e, juce::var& r) override
    { record ("openFilesFoldersDialog(" + t + "," + s + "," + e + ")"); r = chosenList; }
    void abortDialog() override { record ("abortDialog"); }

    juce::var dialogResult, chosenList;
    juce::String chosen;
};
