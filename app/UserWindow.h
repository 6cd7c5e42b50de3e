#pragma once

#include "app/JuceModules.h"
#include "core/AppListener.h"
#include "app/MainMenuBar.h"

/**
    The main document window. It keeps its position and size in the setting
    "userWindowPos", quits the application through its close button, shows
    the File menu in its menu bar, and imports a recipe whose web address is
    dropped on it: as text, or (how browsers drag links on Linux) as a
    text/uri-list file drop. Message thread only; the download of a dropped
    address runs on a thread of its own and its result comes back to the
    message thread.
*/
class UserWindow : public juce::DocumentWindow,
                   public juce::TextDragAndDropTarget,
                   public juce::FileDragAndDropTarget
{
public:
    UserWindow (const juce::String& title, juce::Colour background);
    ~UserWindow() override;

    void closeButtonPressed() override;

    // The position and size go to the setting as they change, so that a quit
    // that never reaches the destructor (the watchdog's) keeps them too.
    void moved() override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    /** Called once, on the message thread, after the window's first paint has gone out. */
    std::function<void()> onFirstPaint;

    /** Adds the listener (no duplicates) here and, once it exists, to the menu bar. */
    void addAppListener (AppListener* listener);
    void removeAppListener (AppListener* listener);

    /** Creates the menu bar for the command manager and shows it above the content. */
    void createMenuBar (juce::ApplicationCommandManager& manager);

    // juce::TextDragAndDropTarget
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // juce::FileDragAndDropTarget: browsers' links arrive as text/uri-list "files"
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether a text is the address of a recipe on the maker's web site: the maker's
        address and "/" at its start and ".recipe" at its end, both ignoring case. */
    static bool isRecipeAddress (const juce::String& text);

    /** Starts the download of a recipe address into the temporary folder; once it is
        complete, the file goes to the application's file list, which imports it.
        False when the address is refused before anything is fetched. */
    bool downloadDroppedRecipe (const juce::String& address);

    /** Called on the message thread when a started download ended: with the file
        handed to the file list, or with a default File when nothing was handed over. */
    std::function<void (const juce::File& handedOver)> onDownloadFinished;

    /** Largest answer taken for a dropped address; recipes are small text files. */
    static constexpr juce::int64 maxDownloadBytes = 16 * 1024 * 1024;

    juce::Array<AppListener*> appListeners;
    AppListener* app = nullptr;           // the application: stores, offline test, file list, settings
    juce::MainMenuBar* menuBar = nullptr;     // owned by the document window as its menu bar component
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;

private:
    void downloadFinished (const juce::File& target, bool complete);
    void keepWindowState();

    std::unique_ptr<juce::ThreadPool> downloads;
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserWindow)
};
