/*
 * Tests for the main window's controls and for the About text. A `Window` subclass stops the
 * window's timer, so a test runs each tick itself with `timerCallback`, and it records About boxes
 * instead of showing them. `namedChildren` and `states` turn the thirteen named children into a
 * fixed order and a one-letter-per-child string, which the tables compare row by row. Asynchronous
 * clicks and panel moves are waited for with `MessagePump::until`. Application calls go to
 * `RecordingAppListener` subclasses added to the window's listener lists. `ScopedTimeZone` pins
 * `TZ` so the local dates in the About text can be checked.
 */
#include <cstdlib>
#include <ctime>
#include <thread>
#include <gtest/gtest.h>

#include "ui/main/AboutText.h"
#include "ui/main/InterfaceUser.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestPeer.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/RecordingAppListener.h"

// The main window's controls: construction, layout, painting, modes, the
// recipe controls, the buttons and the About box.
namespace
{
    // A window whose timer is driven by hand. On the desktop it holds the
    // keyboard focus and takes only the events a test gives its peer.
    struct Window : public WithTestPeer<InterfaceUser>
    {
        // With the timer stopped, progress and the start/cancel swap change only when a test calls
        // `timerCallback`, so results don't depend on how long a test takes.
        Window()    { stopTimer(); }

        // Keeps the title and message and counts the calls instead of opening a box, so the About
        // tests can read what would have been shown.
        void showAboutBox (const juce::String& t, const juce::String& m) override { aboutTitle = t; aboutMessage = m; ++aboutBoxes; }

        // Both strings stay empty and `aboutBoxes` stays 0 until `showAboutBox` is first called.
        juce::String aboutTitle, aboutMessage;
        int aboutBoxes = 0;
    };

    // The named children in one fixed order, as the tables below list them.
    std::vector<juce::Component*> namedChildren (InterfaceUser& ui)
    {
        // This order is shared by three places: the names table in the first test, each `expected`
        // vector in the layout table, and the letter columns of the modes table. Reordering it
        // here means reordering all of them.
        return { ui.startButton.get(), ui.cancelButton.get(), ui.menuButton.get(), ui.progressBar.get(),
                 ui.filesTreeView.get(), ui.nucleusFlavourTron.get(), ui.dialogComponent.get(),
                 ui.aboutButton.get(), ui.configButton.get(), ui.cookbookButton.get(),
                 ui.recipeNameLabel.get(), ui.statusTextLabel.get(), ui.settingsComponent.get() };
    }

    // One letter per named child: E shown and enabled, v shown but disabled,
    // h hidden but enabled, - hidden and disabled.
    juce::String states (InterfaceUser& ui)
    {
        // Builds one letter per child in `namedChildren` order. For example, "E-…" means the start
        // button is shown and enabled, and the cancel button is hidden and disabled.
        juce::String s;
        for (auto* c : namedChildren (ui))
            s << (c->isVisible() ? (c->isEnabled() ? "E" : "v") : (c->isEnabled() ? "h" : "-"));
        return s;
    }

    // `juce::Colour` equality compares the whole ARGB value, so a pixel matches a palette entry
    // only if its alpha matches too.
    juce::Colour pixel (const juce::Image& image, int x, int y)    { return image.getPixelAt (x, y); }

    // Pins the local time zone for one test and puts the old one back.
    struct ScopedTimeZone
    {
        // `tzset` makes the C library reread `TZ`, so local-time conversions after this use the
        // pinned zone.
        explicit ScopedTimeZone (const char* zone)
        {
            // A null result means `TZ` was unset. The flag keeps that apart from a set value, so
            // the destructor can restore either state exactly.
            if (const char* old = std::getenv ("TZ"))
                previous = old, hadPrevious = true;
            ::setenv ("TZ", zone, 1);
            ::tzset();
        }

        // Restores the earlier `TZ`, or unsets it, and calls `tzset` again so later tests see the
        // process's original zone.
        ~ScopedTimeZone()
        {
            if (hadPrevious)
                ::setenv ("TZ", previous.c_str(), 1);
            else
                ::unsetenv ("TZ");
            ::tzset();
        }

        // A copy is kept because the string `getenv` returned may not stay valid once `setenv`
        // changes the variable.
        std::string previous;
        bool hadPrevious = false;
    };
}

// Checks the freshly built window: child names and parent, the single component ID, button texts,
// tooltips and colours, label styling, the side panel's setup and listener wiring, file-view
// flags, the starting mode and size, and that an unmodified window's timer runs.
TEST (InterfaceUserControls, ChildrenCarryTheirNamesTextsTooltipsColoursAndWiring)
{
    Window ui;

    // Listed in `namedChildren`'s order, so `names[i]` is the expected name of `children[i]`.
    const juce::StringArray names { "startButton", "cancelButton", "menuButton", "progressBar", "filesTreeView",
                                    "nucleusFlavourTron", "dialogComponent", "aboutButton", "configButton",
                                    "cookbookButton", "recipeNameLabel", "statusTextLabel", "settingsComponent" };
    const auto children = namedChildren (ui);
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ (children[i]->getName(), names[(int) i]);
        // Each named child hangs directly under the window, not under some inner container.
        EXPECT_EQ (children[i]->getParentComponent(), &ui) << names[(int) i];
        // Only the cookbook button has an ID: a click elsewhere closes the side panel.
        EXPECT_EQ (children[i]->getComponentID(), names[(int) i] == "cookbookButton" ? "cookbookButton" : "") << names[(int) i];
    }
    EXPECT_EQ (ui.sidePanel->getName(), "sidepanel");
    EXPECT_EQ (ui.sidePanel->getParentComponent(), &ui);

    // A `textColour` of 0 means the text colours aren't checked for that row; only the cancel
    // button uses it. Several fill colours have alpha 00, so they differ only in their RGB bytes.
    struct ButtonRow { juce::TextButton* button; const char* text; const char* tooltip; juce::uint32 colour, textColour; };
    const ButtonRow buttons[] = {
        { ui.cancelButton.get(),   "cancel",        "",                0xFFB95A5A, 0 },
        { ui.menuButton.get(),     "menu",          "Main menu",       0x00161616, 0xFF888EA8 },
        { ui.startButton.get(),    "start",         "",                0xFF009688, 0xFFFFFFFF },
        { ui.aboutButton.get(),    "about",         "Recipe help",     0x00000000, 0xFF888EA8 },
        { ui.configButton.get(),   "config",        "Recipe settings", 0x00363636, 0xFF888EA8 },
        { ui.cookbookButton.get(), "Open cookbook", "Open cookbook",   0x00000000, 0xFF888EA8 },
    };
    for (auto& row : buttons)
    {
        SCOPED_TRACE (row.button->getName());
        EXPECT_EQ (row.button->getButtonText(), row.text);
        EXPECT_EQ (row.button->getTooltip(), row.tooltip);
        EXPECT_EQ (row.button->findColour (juce::TextButton::buttonColourId).getARGB(), row.colour);
        // All six buttons share the same "on" colour, 0x33888EA8.
        EXPECT_EQ (row.button->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0x33888EA8u);
        if (row.textColour != 0)
        {
            EXPECT_EQ (row.button->findColour (juce::TextButton::textColourOffId).getARGB(), row.textColour);
            EXPECT_EQ (row.button->findColour (juce::TextButton::textColourOnId).getARGB(), row.textColour);
        }
    }

    // Both footer labels are styled alike: a 22-pixel regular font, centred, not editable,
    // starting empty, with near-white text and a transparent editor background.
    for (auto* label : { ui.recipeNameLabel.get(), ui.statusTextLabel.get() })
    {
        SCOPED_TRACE (label->getName());
        EXPECT_EQ (label->getFont().getHeight(), 22.0f);
        EXPECT_EQ (label->getFont().getTypefaceStyle(), "Regular");
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_FALSE (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
        EXPECT_EQ (label->getText(), "");
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xFFF8F9FAu);
        EXPECT_EQ (label->findColour (juce::TextEditor::textColourId).getARGB(), 0xFFF8F9FAu);
        EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);
    }

    // The side panel: 420 wide on the left, a 3-pixel shadow, the header as title bar, the recipe list as content.
    ui.showCookbook();
    // The width is read while the panel shows. `hideCookbook` then puts it back to hidden, which
    // the checks below expect.
    EXPECT_EQ (ui.sidePanel->getWidth(), 420);
    ui.hideCookbook();
    EXPECT_TRUE (ui.sidePanel->isPanelOnLeft());
    EXPECT_EQ (ui.sidePanel->getShadowWidth(), 3);
    EXPECT_EQ (ui.sidePanel->getTitleBarComponent(), ui.sidePanelHeader);
    EXPECT_EQ (ui.sidePanel->getContent(), ui.recipeList.get());
    EXPECT_FALSE (ui.sidePanel->isPanelShowing());
    EXPECT_EQ (ui.getLookAndFeel().findColour (juce::SidePanel::backgroundColour), juce::Colours::white);
    EXPECT_EQ (ui.getLookAndFeel().findColour (juce::SidePanel::dismissButtonDownColour), juce::Colours::black.withLightness (0.5f));
    // Casting to the listener interfaces lets the arrays below be compared by pointer. Each list
    // must hold exactly one entry, so a duplicate registration fails these checks.
    SidePanelListListener* list = ui.recipeList.get();
    SidePanelHeaderListener* header = ui.sidePanelHeader;
    EXPECT_EQ (ui.recipeListListeners, juce::Array<SidePanelListListener*> ({ list }));
    EXPECT_EQ (ui.sidePanelHeader->listListeners, juce::Array<SidePanelListListener*> ({ list }));
    EXPECT_EQ (ui.recipeList->headerListeners, juce::Array<SidePanelHeaderListener*> ({ header }));

    // The file view, the settings panel and the size.
    EXPECT_FALSE (ui.filesTreeView->isRootItemVisible());
    // Multi-select is what lets `selectAllFiles` and `removeSelectedFiles` act on several rows at
    // once.
    EXPECT_TRUE (ui.filesTreeView->isMultiSelectEnabled());
    EXPECT_FALSE (ui.filesTreeView->areItemsOpenByDefault());
    EXPECT_EQ (ui.filesTreeView->getTitle(), "FilesTreeView");
    EXPECT_FALSE (ui.settingsComponent->isVisible());
    // No mode has been applied yet, so the mode is `none`, not `main`.
    EXPECT_EQ (ui.getCurrentMode(), WindowMode::none);
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    // A plain `InterfaceUser`, unlike `Window`, keeps the timer its constructor started, ticking
    // every 100 ms.
    InterfaceUser running;
    EXPECT_TRUE (running.isTimerRunning());
    EXPECT_EQ (running.getTimerInterval(), 100);
}

// Sets three window sizes on one window and compares every child's bounds with the table, so the
// layout must depend only on the current size.
TEST (InterfaceUserControls, LayoutFollowsTheWindowSize)
{
    using R = juce::Rectangle<int>;
    // Expected bounds follow `namedChildren` order, with the settings panel last. The dialog's
    // entry is left empty and is skipped below.
    struct Row { int w, h; std::vector<R> expected; };   // in the order of namedChildren, then the settings panel

    // The rows follow simple rules. The start and cancel buttons sit at x = w−115, y = h−115, size
    // 97×75: 600−115 = 485. The labels span from x 18 to the start button, so width = w−133:
    // 600−133 = 467. At w = 132 that would be −1, and the labels get 0. The progress bar sits at y
    // = h−24 with width w−40. The file view is w−20 wide and h−178 high: 400−178 = 222.
    const Row rows[] = {
        { 600, 400, { R (485, 285, 97, 75), R (485, 285, 97, 75), R (542, 11, 30, 30), R (20, 376, 560, 8),
                      R (10, 53, 580, 222), R (0, 53, 600, 222), {}, R (510, 11, 30, 30), R (478, 11, 30, 30),
                      R (0, 0, 53, 53), R (18, 285, 467, 38), R (18, 322, 467, 38), R (0, 0, 600, 400) } },
        // Narrower than 133: the labels get no width; the start button keeps its 97 pixels.
        { 132, 400, { R (17, 285, 97, 75), R (17, 285, 97, 75), R (74, 11, 30, 30), R (20, 376, 92, 8),
                      R (10, 53, 112, 222), R (0, 53, 132, 222), {}, R (42, 11, 30, 30), R (10, 11, 30, 30),
                      R (0, 0, 53, 53), R (18, 285, 0, 38), R (18, 322, 0, 38), R (0, 0, 132, 400) } },
        { 1000, 700, { R (885, 585, 97, 75), R (885, 585, 97, 75), R (942, 11, 30, 30), R (20, 676, 960, 8),
                       R (10, 53, 980, 522), R (0, 53, 1000, 522), {}, R (910, 11, 30, 30), R (878, 11, 30, 30),
                       R (0, 0, 53, 53), R (18, 585, 867, 38), R (18, 622, 867, 38), R (0, 0, 1000, 700) } },
    };

    // One window is reused across the rows, so each `setSize` must redo the whole layout.
    Window ui;
    for (auto& row : rows)
    {
        ui.setSize (row.w, row.h);
        const auto children = namedChildren (ui);
        for (size_t i = 0; i < children.size(); ++i)
        {
            // The dialog's bounds come from `showDialog`'s own rule, which the next test covers,
            // not from the window size alone.
            if (children[i] != ui.dialogComponent.get())
            {
                EXPECT_EQ (children[i]->getBounds(), row.expected[i]) << row.w << "x" << row.h << " " << children[i]->getName();
            }
        }
    }
}

// With a 600×400 window (area 240000), content covering at least 0.57 of that area fills the
// window: 456×300 = 136800 = 0.57, which covers it. Smaller content is centred, sitting 5 pixels
// above the exact middle: (400−100)/2 = 150 becomes 145. Content wider than 560 is held at 560
// from x 20, and 18 is added to the height for a scroll bar: 100+18 = 118. Taller content gets
// width 100+18 = 118, centred at x 241, and is capped at 350 high from y 20.
TEST (InterfaceUserControls, TheFormDialogCoversTheWindowOrIsCentredWithRoomToScroll)
{
    using R = juce::Rectangle<int>;
    struct Row { const char* what; int cw, ch; R expected; };
    const Row rows[] = {
        { "0.6 of the area covers the window",   480, 300, R (0, 0, 600, 400) },
        { "0.57 exactly covers it",              456, 300, R (0, 0, 600, 400) },
        { "fits both ways: centred",             200, 100, R (200, 145, 200, 100) },
        { "wider than the room: 18 for a bar",   580, 100, R (20, 136, 560, 118) },
        { "taller than the room: 18 for a bar",  100, 380, R (241, 20, 118, 350) },
    };

    Window ui;
    for (auto& row : rows)
    {
        ui.dialogComponent->componentsView.setSize (row.cw, row.ch);
        // Each call recomputes the bounds from `componentsView`'s current size and switches the
        // window to dialog mode.
        ui.showDialog();
        EXPECT_EQ (ui.dialogComponent->getBounds(), row.expected) << row.what;
        EXPECT_EQ (ui.getCurrentMode(), WindowMode::dialog);
    }

    // Hiding the form returns the window to main mode, not `none`, and hides the dialog component.
    ui.hideDialog();
    EXPECT_EQ (ui.getCurrentMode(), WindowMode::main);
    EXPECT_FALSE (ui.dialogComponent->isVisible());
}

// Modes 0, 1 and 2 are main, settings and dialog, as the settings column (E only in mode 1) and
// the dialog column (E only in mode 2) show. In main mode while idle, start stays shown but
// disabled ("v") without `main`, while about and config are hidden ("h") when the recipe doesn't
// offer them. While running, start is hidden, cancel is shown, and the file view is shown but
// disabled.
TEST (InterfaceUserControls, ModesShowAndEnableTheControlsForTheRecipeAndTheRunningState)
{
    // Columns: start, cancel, menu, progress, files, preview, dialog, about, config,
    // cookbook, title label, status label, settings. While a form shows, cancel is the
    // way out of it for any running job, whatever functions the recipe offers.
    struct Row { int mode; bool running; const char* functions; const char* expected; };
    // Listed together so one row covers every entry function.
    const char* all = "main,onAbout,onConfig";
    const Row rows[] = {
        { 0, false, all,              "E-EEEEhEEEEE-" },
        { 0, false, "",               "v-EEEEhhhEEE-" },
        { 0, true,  all,              "-EEEvEhvvvEE-" },
        { 0, true,  "",               "-vEEvEhhhvEE-" },
        { 0, false, "onAbout",        "v-EEEEhEhEEE-" },
        { 0, true,  "main,onConfig",  "-EEEvEhhvvEE-" },
        { 1, false, all,              "v----hh---hhE" },
        { 1, false, "",               "v----hh---hhE" },
        { 1, true,  all,              "-v---hh---hhE" },
        { 1, true,  "",               "-v---hh---hhE" },
        { 2, false, all,              "v-vv-hEvvvEE-" },
        { 2, false, "",               "v-vv-hE--vEE-" },
        { 2, true,  all,              "-Evv-hEvvvEE-" },
        { 2, true,  "",               "-Evv-hE--vEE-" },
    };

    for (auto& row : rows)
    {
        // A fresh window for each row keeps state from an earlier row out. `setMode` from `none`
        // to any mode applies even with force off, and it reads the running state and functions
        // set just before.
        Window ui;
        ui.setRunning (row.running);
        ui.setRecipeFunctions (row.functions);
        ui.setMode (row.mode, false);
        EXPECT_EQ (states (ui), row.expected) << "mode " << row.mode << (row.running ? " running " : " idle ") << row.functions;
    }
}

// An unforced `setMode` to the current mode is a no-op. `setRunning` alone doesn't touch the
// controls, so only the forced call swaps start for cancel.
TEST (InterfaceUserControls, TheSameModeWithoutForceChangesNothingEvenWhenTheJobStateChanged)
{
    Window ui;
    ui.setRecipeFunctions ("main");
    ui.setMode (WindowMode::main, true);
    ui.setRunning (true);

    ui.setMode (WindowMode::main, false);
    EXPECT_TRUE (ui.startButton->isVisible());
    EXPECT_FALSE (ui.cancelButton->isVisible());

    ui.setMode (WindowMode::main, true);
    EXPECT_FALSE (ui.startButton->isVisible());
    EXPECT_TRUE (ui.cancelButton->isVisible() && ui.cancelButton->isEnabled());
}

// Each entry name is found as a case-sensitive substring, so "domain" offers `main`, while "Main"
// and "onconfig" offer nothing.
TEST (InterfaceUserControls, EntryFunctionsAreFoundByACaseSensitiveSubstringTest)
{
    struct Row { const char* functions; bool main, onConfig, onAbout; };
    const Row rows[] = {
        { "main,onConfig,onAbout", true,  true,  true },
        { "domain",                true,  false, false },
        { "Main",                  false, false, false },
        { "onconfig,onabout",      false, false, false },
        { "onAbout",               false, false, true },
    };

    for (auto& row : rows)
    {
        Window ui;
        // The mode is applied before the functions, yet the button states follow each row. This
        // shows `setRecipeFunctions` re-applies the controls by itself while in main mode.
        ui.setMode (WindowMode::main, true);
        ui.setRecipeFunctions (row.functions);
        SCOPED_TRACE (row.functions);
        EXPECT_EQ (ui.offersMain(), row.main);
        EXPECT_EQ (ui.offersOnConfig(), row.onConfig);
        EXPECT_EQ (ui.offersOnAbout(), row.onAbout);
        EXPECT_EQ (ui.startButton->isEnabled(), row.main);
        EXPECT_EQ (ui.configButton->isVisible() && ui.configButton->isEnabled(), row.onConfig);
        EXPECT_EQ (ui.aboutButton->isVisible() && ui.aboutButton->isEnabled(), row.onAbout);
    }
}

// `setProgress` takes a percentage and stores it divided by 100, without clamping: 150 → 1.5 and
// −1 → −0.01. It can be called from another thread; the join makes the store visible before it is
// read. The shown value changes only on a timer tick.
TEST (InterfaceUserControls, ProgressIsStoredUnclampedFromAnyThreadAndShownAfterATick)
{
    Window ui;
    std::thread worker ([&] { ui.setProgress (150.0); });
    worker.join();
    EXPECT_DOUBLE_EQ (ui.getProgressValue(), 1.5);
    EXPECT_DOUBLE_EQ (ui.getShownProgress(), 0.0);
    ui.timerCallback();
    EXPECT_DOUBLE_EQ (ui.getShownProgress(), 1.5);

    // Two values arrive before one tick, and the tick shows only the last: 42 → 0.42, while −0.01
    // is never shown.
    ui.setProgress (-1.0);
    EXPECT_DOUBLE_EQ (ui.getProgressValue(), -0.01);
    ui.setProgress (42.0);
    ui.timerCallback();
    EXPECT_DOUBLE_EQ (ui.getShownProgress(), 0.42);
}

// Checks that each action button makes exactly one named application call. Start, about and config
// disable themselves; cancel keeps whatever enabled state it had.
TEST (InterfaceUserControls, ButtonsCallTheApplicationAndDisableThemselves)
{
    Window ui;
    RecordingAppListener app;
    ui.appListeners.add (&app);
    int menusBuilt = 0;
    // Counts how often the menu is built, so one click can be shown to build it exactly once.
    ui.fileMenuSource = [&] { ++menusBuilt; return juce::PopupMenu(); };
    ui.setRecipeFunctions ("main,onAbout,onConfig");
    ui.setMode (WindowMode::main, true);

    struct Row { juce::Button* button; const char* call; bool disables; };
    const Row rows[] = {
        { ui.startButton.get(),  "runMainFunction",   true },
        { ui.aboutButton.get(),  "runAboutFunction",  true },
        { ui.configButton.get(), "runConfigFunction", true },
        { ui.cancelButton.get(), "stopRecipe",        false },
    };
    for (auto& row : rows)
    {
        // The op count before the click locates the single new op at index `before`.
        const auto before = app.ops().size();
        const bool enabledBefore = row.button->isEnabled();
        ui.buttonClicked (row.button);
        const auto ops = app.ops();
        ASSERT_EQ (ops.size(), before + 1) << row.call;
        EXPECT_EQ (ops[before], row.call);
        EXPECT_EQ (row.button->isEnabled(), row.disables ? false : enabledBefore) << row.call;
    }

    // A triggered click arrives as a message.
    ui.menuButton->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return menusBuilt > 0; }));
    EXPECT_EQ (menusBuilt, 1);

    // The cookbook button toggles the side panel.
    ui.cookbookButton->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return ui.sidePanel->isPanelShowing(); }));
    ui.cookbookButton->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return ! ui.sidePanel->isPanelShowing(); }));
}

// In settings mode the panel fills the window. Both the header area and a point over the start
// button show palette entry 3. Its close button is centred: (600−100)/2 = 250. Clicking it makes
// exactly one `setMode` call with argument "0", the main mode.
TEST (InterfaceUserControls, TheSettingsPanelCoversTheWindowAndItsCloseButtonAsksForTheMainView)
{
    Window ui;
    RecordingAppListener app;
    ui.settingsComponent->appListeners.add (&app);
    ui.setMode (WindowMode::settings, true);

    const auto image = ui.createComponentSnapshot (ui.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (300, 25), InterfaceUser::defaultPalette()[3]);
    EXPECT_EQ (image.getPixelAt (550, 340), InterfaceUser::defaultPalette()[3]) << "over the start button";

    EXPECT_EQ (ui.settingsComponent->closeButton.getBounds(), juce::Rectangle<int> (250, 350, 100, 30));
    ui.settingsComponent->closeButton.triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return ! app.calls().empty(); }));
    ASSERT_EQ (app.calls().size(), 1u);
    EXPECT_EQ (app.calls()[0].op, "setMode");
    EXPECT_EQ (app.calls()[0].args, juce::StringArray ("0"));
}

// The form dialog and the settings panel reach the window through the application,
// here a stand-in that forwards what the application would.
TEST (InterfaceUserControls, WhileAFormWaitsClosingTheSettingsReturnsToItAndCancelEndsIt)
{
    // Forwards the application calls that change the window, so the dialog and settings components
    // reach the window as in the running program. `stopRecipe` also records the op, then aborts
    // the waiting form.
    struct App : public RecordingAppListener
    {
        explicit App (InterfaceUser& w) : shown (w) {}
        void showDialogView() override               { shown.showDialog(); }
        void hideDialogView() override               { shown.hideDialog(); }
        void setMode (int mode, bool force) override { shown.setMode (mode, force); }
        void stopRecipe() override                   { RecordingAppListener::stopRecipe(); shown.dialogComponent->abortDialog(); }
        InterfaceUser& shown;
    };

    Window ui;
    App app (ui);
    // The same listener serves the window, the dialog component and the settings panel, so each of
    // their requests reaches this app.
    for (auto* listeners : { &ui.appListeners, &ui.dialogComponent->appListeners, &ui.settingsComponent->appListeners })
        listeners->add (&app);
    // Without `main` only the config function could start a job, so a form here comes from it.
    ui.setRecipeFunctions ("onConfig");          // no main: a form from onConfig
    ui.setMode (WindowMode::main, true);
    ui.setRunning (true);

    // A requested form appears only on the dialog component's next tick, hence the manual
    // `timerCallback`.
    ASSERT_TRUE (ui.dialogComponent->requestDialog ("Settle", {}, {}, juce::JSON::parse (R"({"stay":{"type":"button","label":"stay"}})"), {}));
    ui.dialogComponent->timerCallback();
    ASSERT_TRUE (ui.dialogComponent->isDialogShown());
    EXPECT_EQ (ui.getCurrentMode(), WindowMode::dialog);
    EXPECT_TRUE (ui.cancelButton->isVisible() && ui.cancelButton->isEnabled());

    // Preferences, then the panel's close button: the form is shown again.
    ui.setMode (WindowMode::settings, true);
    EXPECT_FALSE (ui.dialogComponent->isVisible());
    ui.settingsComponent->closeButton.triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return ui.getCurrentMode() == WindowMode::dialog; })) << ui.getCurrentMode();
    EXPECT_TRUE (ui.dialogComponent->isVisible());
    EXPECT_TRUE (ui.cancelButton->isEnabled());

    // Cancel asks the job to stop and ends the form with no return value.
    ui.cancelButton->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return app.ops().contains ("stopRecipe"); }));
    ui.dialogComponent->timerCallback();
    EXPECT_FALSE (ui.dialogComponent->isDialogShown());
    EXPECT_TRUE (ui.dialogComponent->getDialogResult()["returns"].isVoid());
    EXPECT_EQ (ui.getCurrentMode(), WindowMode::main);

    // With no form, closing the settings brings back the main view.
    ui.setMode (WindowMode::settings, true);
    ui.settingsComponent->closeButton.triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return ui.getCurrentMode() == WindowMode::main; })) << ui.getCurrentMode();
}

// Start disables itself when clicked. If the next tick finds no running job, start is enabled
// again and cancel stays hidden.
TEST (InterfaceUserControls, AStartThatStartsNoJobIsEnabledAgainByTheNextTick)
{
    Window ui;
    RecordingAppListener app;   // answers no job
    ui.appListeners.add (&app);
    ui.setRecipeFunctions ("main");
    ui.setMode (WindowMode::main, true);

    ASSERT_TRUE (ui.startButton->isEnabled());
    ui.startButton->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return ! ui.startButton->isEnabled(); }));
    ui.timerCallback();
    EXPECT_TRUE (ui.startButton->isVisible() && ui.startButton->isEnabled());
    EXPECT_FALSE (ui.cancelButton->isVisible());
}

namespace
{
    // A listener whose job runs while the test says so.
    struct JobApp : public RecordingAppListener
    {
        // The window's timer asks this to decide whether a job runs; the test flips `job` between
        // ticks.
        void isJobRunning (bool& result) override    { result = job; }
        bool job = false;
    };
}

// While running, the state string is "-EEEvEhvhvEE-": cancel replaces start, the file view, the
// offered about button and the cookbook button are disabled, and config stays hidden because it
// isn't offered. When idle again, all of these come back.
TEST (InterfaceUserControls, AJobSeenByTheTimerSwapsStartForCancelAndBack)
{
    Window ui;
    JobApp app;
    ui.appListeners.add (&app);
    ui.setRecipeFunctions ("main,onAbout");
    ui.setMode (WindowMode::main, true);

    ui.buttonClicked (ui.startButton.get());
    app.job = true;
    ui.timerCallback();
    EXPECT_EQ (states (ui), "-EEEvEhvhvEE-");

    app.job = false;
    ui.timerCallback();
    EXPECT_EQ (states (ui), "E-EEEEhEhEEE-");
}

// A form shown before any tick saw the job gets no cancel button. The next tick that sees the job
// adds cancel and keeps start hidden.
TEST (InterfaceUserControls, AFormShownBeforeTheTimerSawItsJobGetsTheCancelButton)
{
    Window ui;
    JobApp app;
    ui.appListeners.add (&app);
    ui.setRecipeFunctions ("onConfig");
    ui.setMode (WindowMode::main, true);

    // The job starts and shows its form within one tick of the window's timer.
    ui.setMode (WindowMode::dialog, true);
    EXPECT_FALSE (ui.cancelButton->isVisible());
    app.job = true;
    ui.timerCallback();
    EXPECT_TRUE (ui.cancelButton->isVisible() && ui.cancelButton->isEnabled());
    EXPECT_FALSE (ui.startButton->isVisible());
}

// Paints with a five-colour palette. Entry 4 is the background and entry 3 the line under the
// header and the footer band. The divider blends entry 1 at alpha 0x26 over entry 3: red
// 255·38/255 ≈ 38 and blue 255−38 = 217, hence the ±2 tolerance.
TEST (InterfaceUserControls, PaintsHeaderFooterAndLinesInThePaletteAndNothingInSettingsMode)
{
    Window ui;
    const juce::Array<juce::Colour> palette { juce::Colour (0xFF101010), juce::Colour (0xFFFF0000), juce::Colour (0xFF00FF00),
                                              juce::Colour (0xFF0000FF), juce::Colour (0xFFFFFF00) };
    ui.paletteSource = [&] { return palette; };
    ui.setMode (WindowMode::main, true);
    ui.setSize (600, 400);

    const auto image = ui.createComponentSnapshot (ui.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (pixel (image, 300, 25), palette[4]) << "header background";
    EXPECT_EQ (pixel (image, 300, 51), palette[4]);
    EXPECT_EQ (pixel (image, 300, 52), palette[3]) << "the line under the header";
    EXPECT_EQ (pixel (image, 300, 280), palette[4]) << "between the file view and the footer";
    EXPECT_EQ (pixel (image, 300, 300), palette[3]) << "footer band behind the labels";
    EXPECT_EQ (pixel (image, 19, 286), palette[3]) << "its top-left corner is square";
    EXPECT_EQ (pixel (image, 300, 365), palette[4]) << "below the footer band";

    // The divider: palette entry 1 at alpha 0x26 over entry 3.
    const auto divider = pixel (image, 300, 322);
    EXPECT_NEAR (divider.getRed(), 38, 2);
    EXPECT_EQ (divider.getGreen(), 0);
    EXPECT_NEAR (divider.getBlue(), 217, 2);
    // The pixel just above is plain entry 3, so the divider starts at y 322, the status label's
    // top.
    EXPECT_EQ (pixel (image, 300, 321), palette[3]);

    ui.setMode (WindowMode::settings, true);
    // Painting into a cleared transparent image with `paint` alone leaves the children out. Alpha
    // 0 then shows the window draws nothing itself in settings mode.
    juce::Image settings (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (settings);
        ui.paint (g);   // its own painting; the settings panel covers it
    }
    EXPECT_EQ (pixel (settings, 300, 25).getAlpha(), 0) << "nothing of its own in settings mode";
}

TEST (InterfaceUserControls, AClickOnALabelOrTheFileViewClosesTheSidePanel)
{
    Window ui;
    ui.setMode (WindowMode::main, true);
    ui.addToDesktop (0);
    ui.setVisible (true);
    auto* peer = ui.getPeer();
    ASSERT_NE (peer, nullptr);

    // Sends a button-down and then, 10 ms later, a button-up through the peer, so the click is
    // hit-tested like a real mouse click.
    auto click = [&] (juce::Component& target)
    {
        const auto at = ui.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time + 10);
    };

    // Each of these targets, when clicked, must close an open cookbook.
    for (auto* target : std::initializer_list<juce::Component*> { ui.statusTextLabel.get(), ui.recipeNameLabel.get(), ui.filesTreeView.get() })
    {
        ui.showCookbook();
        ASSERT_TRUE (ui.sidePanel->isPanelShowing());
        // The panel slides over the left edge: click where it is not.
        ui.setSize (1000, 700);
        // The panel is 420 wide on the left. Moving the target to x 500, at least 40 wide, keeps
        // the click off the panel. For the status label at width 1000 that gives 867−500 = 367.
        target->setBounds (target->getBounds().withX (500).withWidth (juce::jmax (target->getWidth() - 500, 40)));
        click (*target);
        EXPECT_TRUE (MessagePump::until ([&] { return ! ui.sidePanel->isPanelShowing(); })) << target->getName();
    }

    // A real click on the cookbook button opens the panel (which then lies over it, always on top).
    ASSERT_FALSE (ui.sidePanel->isPanelShowing());
    click (*ui.cookbookButton);
    EXPECT_TRUE (MessagePump::until ([&] { return ui.sidePanel->isPanelShowing(); }));
    // Taken off the desktop before the window is destroyed at the end of the test.
    ui.removeFromDesktop();
}

TEST (InterfaceUserControls, ACommandKeyInTheCookbookFilterIsNoTextAndTheSettingsCloseTheCookbook)
{
    // The window's key mappings stand behind the panel as this listener.
    struct Mappings : public juce::KeyListener
    {
        juce::Array<juce::KeyPress> keys;
        // Returning true consumes the key; the array records which keys got past the filter field.
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override   { keys.add (key); return true; }
    } mappings;

    Window ui;
    ui.setSize (1000, 700);
    ui.addKeyListener (&mappings);
    ui.addToDesktop (0);
    ui.setVisible (true);
    auto* peer = ui.getPeer();
    ASSERT_NE (peer, nullptr);

    ui.showCookbook();
    // Lets the panel's showing finish before the filter asks for focus.
    ASSERT_TRUE (MessagePump::drain());
    auto& filter = *ui.sidePanelHeader->filterTextEditor;
    filter.grabKeyboardFocus();
    ASSERT_TRUE (filter.hasKeyboardFocus (false));

    const juce::KeyPress ctrlDot ('.', juce::ModifierKeys::ctrlModifier, '.');
    const juce::KeyPress plainA ('a', 0, 'a');
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::ctrlModifier, 'a');

    // A plain letter is text for the filter. Ctrl+. isn't text, so it passes on to the window's
    // key listener, and only that one key is recorded.
    peer->handleKeyPress (plainA);
    peer->handleKeyPress (ctrlDot);
    EXPECT_EQ (filter.getText(), "a");
    EXPECT_EQ (mappings.keys, juce::Array<juce::KeyPress> ({ ctrlDot }));

    // The field's own editing keys stay with it.
    peer->handleKeyPress (ctrlA);
    EXPECT_EQ (filter.getHighlightedText(), "a");
    EXPECT_EQ (mappings.keys.size(), 1);

    // What Ctrl+. asks for: the settings, which close the cookbook instead of lying under it.
    ASSERT_TRUE (ui.sidePanel->isPanelShowing());
    // Switching to settings closes the cookbook instead of leaving it over the settings panel.
    ui.setMode (WindowMode::settings, true);
    EXPECT_FALSE (ui.sidePanel->isPanelShowing());

    ui.removeKeyListener (&mappings);
    ui.removeFromDesktop();
}

// Checks that each forwarding call lands on the child that serves it: recipe info, asset requests,
// the empty-list hint, settings refreshes, the permission state and the palette colours.
TEST (InterfaceUserControls, CallsReachTheChildrenThatServeThem)
{
    Window ui;
    ui.setRecipeInfo ("chef", "A title", "What it does", "How to use it");
    EXPECT_EQ (ui.recipeNameLabel->getText(), "A title");
    EXPECT_EQ (ui.statusTextLabel->getText(), "");
    EXPECT_EQ (ui.getRecipeTitle(), "A title");
    EXPECT_EQ (ui.getRecipeDescription(), "What it does");
    EXPECT_EQ (ui.nucleusFlavourTron->recipeInstructions, "How to use it");

    // With the child's timer stopped, the queued request stays pending and can be counted.
    ui.nucleusFlavourTron->stopTimer();
    ui.queueAssetRequest ("asset.png");
    EXPECT_EQ (ui.nucleusFlavourTron->getNumPendingRequests(), 1);
    ui.setFileListEmpty (false);
    EXPECT_FALSE (ui.nucleusFlavourTron->showHint);

    // Two calls from another thread add two pending refreshes, so the calls are counted one by
    // one, not merged.
    const auto pending = ui.settingsComponent->getPendingRefreshes();
    std::thread worker ([&] { ui.refreshSettings(); ui.refreshSettings(); });
    worker.join();
    EXPECT_EQ (ui.settingsComponent->getPendingRefreshes(), pending + 2);
    // The permission row must exist before `setPermissionState` can set it, so the panel is
    // rebuilt first.
    ui.settingsComponent->refreshPanel (false);   // the permission row exists from the first rebuild on
    ui.setPermissionState (true);
    EXPECT_TRUE (ui.settingsComponent->isAskingForPermission());

    // Labels and header buttons take palette entry 0; start and cancel keep theirs.
    ui.paletteSource = [] { return juce::Array<juce::Colour> { juce::Colour (0xFF123456) }; };
    ui.updateColours();
    for (auto* b : { ui.menuButton.get(), ui.aboutButton.get(), ui.configButton.get(), ui.cookbookButton.get() })
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId).getARGB(), 0xFF123456u) << b->getName();
    EXPECT_EQ (ui.recipeNameLabel->findColour (juce::Label::textColourId).getARGB(), 0xFF123456u);
    EXPECT_EQ (ui.startButton->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    // With an empty palette the labels get 0x00000000, fully transparent black.
    ui.paletteSource = [] { return juce::Array<juce::Colour>(); };
    ui.updateColours();
    EXPECT_EQ (ui.statusTextLabel->findColour (juce::Label::textColourId).getARGB(), 0x00000000u);
}

// Checks `AboutText`: the version line holds the build date in local time and the fixed "r319"
// suffix, and offline mode adds a marked line before the change log.
TEST (AboutText, VersionOfflineMarkerAndTheLastFiveChangesOfEachLog)
{
    // Takes the compiler's date and time strings and reads them as UTC, as the comparison with a
    // non-local `juce::Time` below shows.
    const auto build = AboutText::parseBuildTime ("Aug 20 2024", "23:30:05");
    const juce::String changes =
        "\nlatest changes:\n"
        "\t300:fix for server connection blocking interface on local network\n"
        "\t304:fix for files properties updating w/o setFiles\n"
        "\t307:fix extended patch for lan w/o online connection on macOS\n"
        "\t310:updated recipes, changed URL calls lower timeout and redirects\n"
        "\t315:added missing gvars, resolved build warnings"
        "\n\nlatest core changes:\n"
        "\t0.6.1: added ignore_dependencies to header\n"
        "\t0.6.2: updated getFormDialog (grabfcous, size)\n"
        "\t0.6.3: added optional custom dialog callback (backward compatible, default: dialog_callback)\n"
        "\t0.6.4: added getFileSHA256, simplified system/debug permissions questions\n"
        "\t0.6.5: changed dialog callback. omit dialog_callback on dialog init"
        "\n\nCuvantrel comes with no warranty. Recipes run with your rights on your files: "
        "run only recipes whose chef you trust.";

    {
        // In UTC, 23:30:05 on the 20th stays the 20th. Offline, "\n\n[working offline]\n\n" is
        // inserted between the version line and the change text, which itself starts with a
        // newline.
        ScopedTimeZone utc ("UTC0");
        EXPECT_EQ (AboutText::message (build, false), "version 2024-08-20-r319\n\n" + changes);
        EXPECT_EQ (AboutText::message (build, true), "version 2024-08-20-r319\n\n\n\n[working offline]\n\n" + changes);
    }
    {
        // Far east of UTC the local date is a day later.
        ScopedTimeZone east ("XYZ-14");
        EXPECT_TRUE (AboutText::message (build, false).startsWith ("version 2024-08-21-r319\n\n\nlatest changes:\n"));
    }

    // A one-digit day as the compiler pads it; nonsense gives no time.
    EXPECT_EQ (AboutText::parseBuildTime ("Aug  5 2024", "09:05:01").toMilliseconds(),
               juce::Time (2024, 7, 5, 9, 5, 1, 0, false).toMilliseconds());
    // An unknown month name makes the parse give time 0.
    EXPECT_EQ (AboutText::parseBuildTime ("Foo 5 2024", "09:05:01").toMilliseconds(), 0);
    EXPECT_NE (AboutText::buildTime().toMilliseconds(), 0);
    EXPECT_TRUE (AboutText::title().isNotEmpty());
}

// The About box reports offline only when a listener says so; with no listener it reports online.
TEST (AboutText, TheWindowAsksTheApplicationWhetherItIsOffline)
{
    struct OfflineApp : public AppListener
    {
        void isOffline (bool& result) override { result = offline; }
        bool offline = true;
    };

    Window ui;
    ui.showAbout();   // no application: online
    EXPECT_EQ (ui.aboutBoxes, 1);
    EXPECT_FALSE (ui.aboutMessage.contains ("[working offline]"));
    EXPECT_EQ (ui.aboutTitle, AboutText::title());

    OfflineApp app;
    ui.appListeners.add (&app);
    ui.showAbout();
    // With an offline listener, the box shows exactly `AboutText::message` with offline set, built
    // from the same build time.
    EXPECT_EQ (ui.aboutMessage, AboutText::message (AboutText::buildTime(), true));
}

// At start-up the cookbook opens before the window is on screen, when JUCE can give
// no component the keyboard focus: the filter asks for it then, and gets it as soon
// as the window has the focus, so typing filters at once. A component given the focus
// before that (a click) keeps it.
TEST (InterfaceUserControls, TheCookbookOpenedBeforeTheWindowHasTheFocusGivesItsFilterTheFocusOnceItHasIt)
{
    // Case 0: the display focuses the window. Case 1: the user clicks the file view first. Case 2:
    // the window's timer asks for focus before any focus event, and the late focus event must not
    // take it back from the field.
    for (int how : { 0, 1, 2 })
    {
        const bool clickedFirst = how == 1, mappedLater = how == 2;
        SCOPED_TRACE (how);
        // The window is a child of `window`, the top-level desktop component, so the peer is
        // `window`'s.
        PeerWindow window;
        Window ui;
        window.setSize (1000, 700);
        ui.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (ui);
        window.addToDesktop (0);
        window.setVisible (true);
        auto* peer = window.peer();
        ASSERT_NE (peer, nullptr);

        ui.showCookbook();
        auto& filter = *ui.sidePanelHeader->filterTextEditor;
        ASSERT_TRUE (filter.isShowing());
        // The window isn't focused yet, so the field can't take focus; it only marks the request
        // as pending.
        EXPECT_FALSE (filter.hasKeyboardFocus (false));
        EXPECT_TRUE (ui.sidePanelHeader->isFilterFocusPending());

        // The window comes on screen and the display focuses it, or the user clicks a control first.
        // Or the window comes on screen without anyone focusing it (no window manager): the
        // window's timer asks again, which focuses the window on the display, and the display's
        // focus event comes in after the field took the focus (JUCE then gives the focus to the
        // window itself).
        peer->focusable = true;
        if (clickedFirst)
            ui.filesTreeView->grabKeyboardFocus();
        else if (mappedLater)
        {
            // The tick alone gives the field the focus. The focus event that follows must leave it
            // there, which the check after the pending flag clears confirms.
            ui.timerCallback();
            EXPECT_TRUE (filter.hasKeyboardFocus (false));
            peer->gainFocus();
        }
        else
            peer->gainFocus();

        EXPECT_TRUE (MessagePump::until ([&] { return ! ui.sidePanelHeader->isFilterFocusPending(); }));
        // The pending request ends in every case. A control that took the focus earlier keeps it;
        // otherwise the field has it.
        EXPECT_EQ (filter.hasKeyboardFocus (false), ! clickedFirst);
        if (clickedFirst)
        {
            EXPECT_TRUE (ui.filesTreeView->hasKeyboardFocus (true));
        }

        // Typing reaches the field through the window.
        if (! clickedFirst)
        {
            peer->handleKeyPress (juce::KeyPress ('m', 0, 'm'));
            EXPECT_EQ (filter.getText(), "m");
        }

        // Takes `ui` out of `window` before both are destroyed at the end of the loop body.
        window.removeFromDesktop();
        window.removeChildComponent (&ui);
    }
}

// A message of the application itself shows in front of every panel (the cookbook, the
// settings) and leaves the footer free; a click puts it away. Run, the recipe's help
// and its settings close the cookbook, which would lie over what they say in the footer.
TEST (InterfaceUserControls, NoticesShowInFrontOfEveryPanelAndRunClosesTheCookbook)
{
    // Checks that a notice stays in front of the cookbook, settings and dialog panels, keeps clear
    // of the status label, and is cleared by a click. Run, about and config close the cookbook,
    // and the cookbook's list follows the running state.
    Window ui;
    RecordingAppListener app;
    ui.appListeners.add (&app);
    ui.setSize (650, 526);
    ui.setMode (WindowMode::main, true);
    auto& notice = *ui.noticeLabel;
    const juce::String text ("No maker server is configured, so there is no online page to open.\nThe setting makerWebAddress names one.");

    for (int mode : { (int) WindowMode::main, (int) WindowMode::settings })
    {
        SCOPED_TRACE (mode);
        ui.setMode (mode, true);
        if (mode == WindowMode::main)
            ui.showCookbook();

        ui.showNotice (text);
        EXPECT_EQ (ui.getShownNotice(), text);
        // JUCE paints children in index order, so the notice is in front when no panel has a
        // higher child index.
        auto inFront = [&]
        {
            const auto at = ui.getIndexOfChildComponent (&notice);
            for (juce::Component* panel : { (juce::Component*) ui.sidePanel.get(), (juce::Component*) ui.settingsComponent.get(),
                                            (juce::Component*) ui.dialogComponent.get() })
                if (ui.getIndexOfChildComponent (panel) > at)
                    return false;
            return true;
        };
        EXPECT_TRUE (inFront()) << "the notice is behind a panel";
        EXPECT_TRUE (notice.isVisible());
        EXPECT_TRUE (ui.getLocalBounds().contains (notice.getBounds()));
        EXPECT_FALSE (notice.getBounds().intersects (ui.statusTextLabel->getBounds()));

        // A panel that comes to the front later still stays behind it.
        ui.settingsComponent->toFront (false);
        ui.setMode (WindowMode::dialog, true);
        EXPECT_TRUE (inFront());
        ui.setMode (mode, true);

        const auto now = juce::Time::getCurrentTime();
        // A button-down whose originator is the notice, passed straight to the window's
        // `mouseDown`.
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &notice, &notice, now, { 10.0f, 10.0f }, now, 1, false);
        ui.mouseDown (click);
        EXPECT_EQ (ui.getShownNotice(), "");
        // The click clears the notice but leaves the cookbook as it was: open in main mode, never
        // opened in settings.
        EXPECT_EQ (ui.sidePanel->isPanelShowing(), mode == WindowMode::main) << "the click closed the cookbook";
        ui.hideCookbook();
    }

    ui.setMode (WindowMode::main, true);
    ui.setRecipeFunctions ("main,onAbout,onConfig");
    for (auto* button : { ui.startButton.get(), ui.aboutButton.get(), ui.configButton.get() })
    {
        SCOPED_TRACE (button->getName());
        ui.showCookbook();
        ASSERT_TRUE (ui.sidePanel->isPanelShowing());
        ui.buttonClicked (button);
        EXPECT_FALSE (ui.sidePanel->isPanelShowing());
        // Re-applies the offered functions so the next button starts from the same control states
        // as the first.
        ui.setRecipeFunctions ("main,onAbout,onConfig");
    }
    EXPECT_TRUE (app.ops().contains ("runMainFunction"));

    // The cookbook's list learns with the window that a job runs, and that it ended.
    ui.setRunning (true);
    ui.setMode (WindowMode::main, true);
    EXPECT_EQ (ui.recipeList->getRunningNote(), SidePanelList::jobRunningNote);
    ui.setRunning (false);
    ui.setMode (WindowMode::main, true);
    EXPECT_EQ (ui.recipeList->getRunningNote(), "");
    // `app` is destroyed before `ui`, so the window's listener list is emptied first.
    ui.appListeners.clear();
}
