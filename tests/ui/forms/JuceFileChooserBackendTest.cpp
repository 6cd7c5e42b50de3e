/*
 * Drives JUCE's own file browser through JuceFileChooserBackend::choose, acting the way a user
 * would. choose blocks in a modal loop, so a User timer is made before each call. The timer polls
 * the top-level windows for the chooser's dialog box and acts on it once it is ready. Folder makes
 * a temporary tree whose names hold colons, quotes and spaces, and removes it when the test ends.
 */
#include <gtest/gtest.h>

#include "ui/forms/FileChooserBackend.h"
#include "ui/forms/FileChooserRequests.h"

// JUCE's own browser, driven as a user would inside its modal loop: paths with
// ":", quotes and spaces come back whole, files and folders are chosen
// together, and cancel answers nothing.
namespace
{
    // Searches depth first and returns the first child of Type that passes matches, or any child
    // of Type when matches is empty.
    template <typename Type>
    Type* findChild (juce::Component& parent, std::function<bool (Type&)> matches = {})
    {
        for (auto* c : parent.getChildren())
        {
            if (auto* t = dynamic_cast<Type*> (c))
                if (! matches || matches (*t))
                    return t;

            if (auto* found = findChild<Type> (*c, matches))
                return found;
        }
        return nullptr;
    }

    // Acts on the chooser's dialog box once it is shown and ready.
    struct User : private juce::Timer
    {
        // The 30 ms polling starts at once, so it is already running when choose enters its modal
        // loop.
        explicit User (std::function<bool (juce::FileChooserDialogBox&)> a) : act (std::move (a))   { startTimer (30); }
        ~User() override   { stopTimer(); }

        // act returns false while the box is not ready yet. The timer keeps polling until act
        // returns true, and only then stops.
        void timerCallback() override
        {
            if (++ticks > 1000)     // 30 s: give up, so a broken chooser fails the test instead of hanging it
            {
                stopTimer();
                if (auto* box = findBox())
                    box->exitModalState (0);
                return;
            }

            if (auto* box = findBox())
                if (act (*box))
                    stopTimer();
        }

        // Returns the first FileChooserDialogBox among the top-level windows that is showing, or
        // nullptr.
        static juce::FileChooserDialogBox* findBox()
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (box->isShowing())
                        return box;
            return nullptr;
        }

        std::function<bool (juce::FileChooserDialogBox&)> act;
        int ticks = 0;
    };

    // Returns false while the button is missing or disabled, so the caller tries again on the next
    // tick.
    bool press (juce::FileChooserDialogBox& box, const juce::String& text)
    {
        auto* b = findChild<juce::TextButton> (box, [&] (juce::TextButton& t) { return t.getButtonText() == text; });
        if (b == nullptr || ! b->isEnabled())
            return false;
        b->triggerClick();
        return true;
    }

    struct Folder
    {
        Folder()    { root.createDirectory(); file.replaceWithText ("x"); sub.createDirectory(); }
        ~Folder()   { root.deleteRecursively(); }

        // getNonexistentChildFile gives each test its own folder. The file and the sub-folder make
        // two rows in the listing, which the tests wait for.
        juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pick: \"q\" ", "") };
        juce::File file { root.getChildFile ("a: \"b\" c.wav") };
        juce::File sub { root.getChildFile ("sub: dir") };
    };
}

TEST (JuceFileChooserBackend, OpenFileTakesANameWithColonQuotesAndSpaces)
{
    Folder f;
    User user ([&] (juce::FileChooserDialogBox& box)
    {
        // The name is typed once the folder has been read: a listing that arrives
        // later may otherwise select its first entry in place of the typed name.
        auto* browser = findChild<juce::FileBrowserComponent> (box);
        auto* list = findChild<juce::ListBox> (box);
        // Fewer than two rows means the folder has not been read yet.
        if (browser == nullptr || list == nullptr || list->getModel() == nullptr || list->getModel()->getNumRows() < 2)
            return false;
        browser->setFileName (f.file.getFileName());
        return press (box, "Open");
    });

    JuceFileChooserBackend backend;
    const auto chosen = backend.choose ("Open it", f.root, "*.wav", FileChooserRequests::openFileFlags);
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen[0].getFullPathName(), f.file.getFullPathName());
}

TEST (JuceFileChooserBackend, FilesAndFoldersAreChosenTogether)
{
    Folder f;
    User user ([&] (juce::FileChooserDialogBox& box)
    {
        auto* list = findChild<juce::ListBox> (box);
        if (list == nullptr || list->getModel() == nullptr || list->getModel()->getNumRows() < 2)
            return false;
        list->selectRow (0);
        // The false arguments keep row 0 selected, so the file and the folder are chosen together.
        list->selectRow (1, false, false);
        return press (box, "Open");
    });

    JuceFileChooserBackend backend;
    const auto chosen = backend.choose ("Many", f.root, "*", FileChooserRequests::openFilesFoldersFlags);

    juce::StringArray paths;
    for (auto& c : chosen)
        paths.add (c.getFullPathName());
    // The order of the chosen files is not fixed, so the paths are sorted, case-sensitively,
    // before comparing. "a: ..." sorts before "sub: dir".
    paths.sort (false);
    EXPECT_EQ (paths.joinIntoString ("|"), f.file.getFullPathName() + "|" + f.sub.getFullPathName());
}

TEST (JuceFileChooserBackend, CancelAnswersNothing)
{
    Folder f;
    User user ([] (juce::FileChooserDialogBox& box) { return press (box, "Cancel"); });

    JuceFileChooserBackend backend;
    // Pressing Cancel makes choose return an empty array.
    EXPECT_TRUE (backend.choose ("Save it", f.file, "*.wav", FileChooserRequests::saveFileFlags).isEmpty());
}
