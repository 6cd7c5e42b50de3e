/*
 * Tests the menu bar's command table, menus and key mappings, and the application commands behind
 * them. MenuBarTest builds a menu bar on a command manager, joins a recording application
 * listener, and sends key presses through the manager's key mappings on a bare component, so each
 * test reads back which command ids the listener was asked to perform. The busy flag, settings and
 * recipe path are set on the listener before each query, because the bar reads them only when
 * asked. CommandsTest connects AppCommands to a recording listener with an on-disk store, a recipe
 * session with scripted prompts and a recording window. It also installs a SystemOpener that
 * records programs instead of starting them. That opener is process-wide, so every test that
 * installs one sets it back before its recorder goes away.
 */
#include <gtest/gtest.h>

#include "core/platform/NetworkStatus.h"

#include "app/AppCommands.h"
#include "app/CuvantrelApplication.h"
#include "core/platform/SystemOpener.h"
#include "app/MainMenuBar.h"
#include "app/MenuCommand.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/RecordingListeners.h"
#include "tests/support/ScriptedPrompts.h"

namespace
{
    // Each test gets a fresh manager, bar and listener, so a busy flag, setting or recipe path set
    // in one test never reaches another.
    struct MenuBarTest : public ::testing::Test
    {
        juce::ApplicationCommandManager manager;
        // Members are initialised in declaration order, so the manager passed to the bar already
        // exists.
        std::unique_ptr<juce::MainMenuBar> bar { std::make_unique<juce::MainMenuBar> (manager) };
        RecordingAppListener app;
        // A bare component stands in for the window. It exists only to receive key presses through
        // the manager's key mappings.
        juce::Component window;

        void SetUp() override
        {
            // Once joined, the listener answers the bar's questions about busy state, settings and
            // the recipe path, and it receives every performed command.
            bar->addAppListener (&app);
            // Key presses reach commands only through this listener. TearDown removes it again
            // before the component and the manager are destroyed.
            window.addKeyListener (manager.getKeyMappings());
        }

        void TearDown() override { window.removeKeyListener (manager.getKeyMappings()); }

        // Asks the bar to fill in one id's info. For an id the bar does not know, the fields stay
        // empty, as the id 21 check below shows.
        juce::ApplicationCommandInfo info (int id)
        {
            juce::ApplicationCommandInfo i (id);
            bar->getCommandInfo (id, i);
            return i;
        }

        // The listener's record is cleared first, so the returned ids are only those this one key
        // press triggered. An unmapped key, or one whose commands are all disabled, returns an
        // empty array.
        juce::Array<int> press (const juce::KeyPress& key)
        {
            app.clear();
            manager.getKeyMappings()->keyPressed (key, &window);
            return app.performed();
        }
    };

    using juce::KeyPress;
    using juce::ModifierKeys;
    // commandModifier is JUCE's platform shortcut modifier, which is Ctrl on Linux.
    constexpr int ctrl = ModifierKeys::commandModifier, shift = ModifierKeys::shiftModifier, alt = ModifierKeys::altModifier;

    // Turns a key list into one string, so the expected and actual default keys compare in order
    // and show a readable difference.
    juce::String describe (const juce::Array<KeyPress>& keys)
    {
        juce::StringArray parts;
        for (auto& k : keys)
            parts.add (k.getTextDescription());
        return parts.joinIntoString ("; ");
    }
}

TEST_F (MenuBarTest, CommandTableNamesKeysAndEnablingWhileIdleAndBusy)
{
    // One row per command id: its menu text, its description, its default keys in order, and
    // whether being busy disables it.
    struct Row { int id; const char* name; const char* description; juce::Array<KeyPress> keys; bool disabledWhenBusy; };
    // Ids 6 and 14 list the same default key. Which of the two it actually runs is checked in
    // KeysRunTheFirstEnabledCommandThatHasThem.
    const std::vector<Row> rows {
        { 1,  "Quit",                            "Closes the app",                                    { KeyPress ('q', ctrl, 0) }, true },
        { 2,  "Select all files",                "Select all files",                                  { KeyPress ('a', ctrl, 0) }, true },
        { 3,  "Add file/folders",                "Add file/folders",                                  { KeyPress ('a', ctrl | shift, 0) }, true },
        { 4,  "Remove selected files",           "Remove files",                                      { KeyPress (KeyPress::deleteKey), KeyPress (KeyPress::backspaceKey) }, true },
        { 5,  "Remove all files",                "Clear the files",                                   { KeyPress (KeyPress::deleteKey, ctrl, 0), KeyPress (KeyPress::backspaceKey, ctrl, 0) }, true },
        { 6,  "Clear Items Cache",               "Clear the items cache",                             { KeyPress ('i', ctrl | shift, 0) }, true },
        { 7,  "Delete recipe",                   "Deletes the current recipe",                        { KeyPress ('r', ctrl | shift, 0) }, true },
        { 8,  "Monitor",                         "get a dialog for system operations",                { KeyPress ('d', ctrl | alt, 0) }, true },
        { 9,  "Preferences",                     "App settings",                                      { KeyPress ('.', ctrl, 0) }, false },
        { 10, "About recipe",                    "Recipe About",                                      {}, true },
        { 11, "Config recipe",                   "Recipe Config",                                     { KeyPress (KeyPress::F2Key) }, true },
        { 12, "Help",                            "Open online help",                                  { KeyPress (KeyPress::F1Key) }, false },
        { 13, "About",                           "Show app info",                                     {}, true },
        { 14, "Tools",                           "Show tools install menu",                           { KeyPress ('i', ctrl | shift, 0) }, true },
        { 15, "Show output folder",              "Reveal the output folder in the OS file explorer",  { KeyPress ('e', ctrl, 0) }, false },
        { 16, "Open cookbook",                   "Opens the cookbook and ready to filter the list",   { KeyPress ('f', ctrl, 0) }, false },
        { 17, "About",                           "About app",                                         { KeyPress ('a', ctrl | alt, 0) }, true },
        { 18, "Clear group from selected files", "Clear group number from selected files",            { KeyPress (KeyPress::deleteKey, shift, 0), KeyPress (KeyPress::backspaceKey, shift, 0) }, true },
        { 19, "Get new recipes",                 "Browse the official online recipes",                { KeyPress ('o', ctrl, 0) }, false },
        { 20, "Show log file",                   "Show the log file",                                 { KeyPress ('l', ctrl, 0) }, false },
    };

    // An existing recipe file is needed because Delete recipe is disabled without one. With the
    // file present, row 7 can be disabled only by being busy, like the other rows.
    const auto recipe = juce::File::createTempFile (".recipe");
    recipe.replaceWithText ("x");
    app.recipePath = recipe.getFullPathName();

    // Every row is checked once idle and once busy. When idle, nothing is disabled; when busy,
    // exactly the rows marked disabledWhenBusy are.
    for (bool busy : { false, true })
    {
        app.busy = busy;
        for (auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.id) + (busy ? " busy" : " idle"));
            const auto i = info (row.id);
            EXPECT_EQ (i.shortName, row.name);
            EXPECT_EQ (i.description, row.description);
            EXPECT_EQ (i.categoryName, "File");
            EXPECT_EQ (describe (i.defaultKeypresses), describe (row.keys));
            EXPECT_EQ ((i.flags & juce::ApplicationCommandInfo::isDisabled) != 0, busy && row.disabledWhenBusy);
            // Only Monitor (id 8) can carry a tick, and it follows the bar's debugMode switch in
            // both passes.
            EXPECT_EQ ((i.flags & juce::ApplicationCommandInfo::isTicked) != 0, row.id == 8 && bar->debugMode);
        }
    }

    juce::Array<juce::CommandID> order;
    // getAllCommands reports ids in the order the bar lists them, not in numeric order, and this
    // expected list pins that order.
    bar->getAllCommands (order);
    EXPECT_EQ (order, juce::Array<juce::CommandID> ({ 2, 3, 4, 5, 6, 1, 12, 14, 13, 10, 17, 20, 9, 18, 15, 19, 16, 8, 11, 7 }));

    // Id 21 lies beyond the table. Asking for it must leave the info untouched rather than fill in
    // another command's text.
    juce::ApplicationCommandInfo untouched (21);
    bar->getCommandInfo (21, untouched);
    EXPECT_TRUE (untouched.shortName.isEmpty());
    recipe.deleteFile();
}

TEST_F (MenuBarTest, DeleteRecipeNeedsAnExistingRecipeFileAndMonitorIsTickedFromTheSetting)
{
    const auto disabled = [this] (int id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) != 0; };

    // An empty path, a folder whose name ends in .recipe, and a file deleted after being selected
    // all disable Delete recipe. Only an existing file enables it, and the check is repeated on
    // every query.
    app.recipePath = "";
    EXPECT_TRUE (disabled (7));
    const auto folder = juce::File::createTempFile ("folder.recipe");
    folder.createDirectory();
    app.recipePath = folder.getFullPathName();
    EXPECT_TRUE (disabled (7));
    folder.deleteRecursively();
    const auto file = juce::File::createTempFile (".recipe");
    file.replaceWithText ("x");
    app.recipePath = file.getFullPathName();
    EXPECT_FALSE (disabled (7));
    file.deleteFile();      // removed outside the application
    EXPECT_TRUE (disabled (7));

    // Following the cases, text starting with a positive number ticks Monitor, while zero, empty,
    // negative and non-numeric text leave it off. For example, "7abc" ticks and "-1" does not.
    for (auto [setting, ticked] : std::vector<std::pair<const char*, bool>> { { "1", true }, { "0", false }, { "", false },
                                                                               { "7abc", true }, { "-1", false }, { "x", false } })
    {
        app.setSetting ("debugModeOn", setting);
        EXPECT_EQ ((info (8).flags & juce::ApplicationCommandInfo::isTicked) != 0, ticked) << setting;
        // After each change, the bar's own switch matches the reported tick, not just the flag.
        EXPECT_EQ (bar->debugMode, ticked);
    }
}

TEST (MenuBar, DebugSwitchIsReadFromTheSettingAsSoonAsTheApplicationJoins)
{
    // Registration asks for command information before any listener exists; the switch
    // must not stay at its initial value until the first menu is opened.
    juce::ApplicationCommandManager manager;
    // Two bars share one manager. The second joins after the setting changed to "1" and starts
    // ticked, so each bar reads the setting when its listener joins.
    juce::MainMenuBar bar (manager);
    RecordingAppListener app;
    app.setSetting ("debugModeOn", "0");
    bar.addAppListener (&app);
    EXPECT_FALSE (bar.debugMode);

    juce::MainMenuBar other (manager);
    app.setSetting ("debugModeOn", "1");
    other.addAppListener (&app);
    EXPECT_TRUE (other.debugMode);
}

TEST_F (MenuBarTest, KeysRunTheFirstEnabledCommandThatHasThem)
{
    using A = juce::Array<int>;
    EXPECT_EQ (press (KeyPress (KeyPress::F1Key)), A ({ 12 }));                 // Help, never About recipe
    EXPECT_EQ (press (KeyPress ('i', ctrl | shift, 0)), A ({ 6 }));             // Clear Items Cache, never Tools
    EXPECT_EQ (press (KeyPress ('q', ctrl, 0)), A ({ 1 }));
    EXPECT_EQ (press (KeyPress (KeyPress::backspaceKey)), A ({ 4 }));
    EXPECT_EQ (press (KeyPress (KeyPress::deleteKey, shift, 0)), A ({ 18 }));
    EXPECT_EQ (press (KeyPress (KeyPress::F2Key)), A ({ 11 }));
    EXPECT_EQ (press (KeyPress ('x', ctrl, 0)), A());

    // While busy, keys of commands marked disabledWhenBusy do nothing. Help and the five other
    // commands that stay enabled still run.
    app.busy = true;
    EXPECT_EQ (press (KeyPress (KeyPress::F1Key)), A ({ 12 }));
    // Clear Items Cache is disabled, and the shared key runs nothing, because Tools, the other
    // command holding it, is disabled too.
    EXPECT_EQ (press (KeyPress ('i', ctrl | shift, 0)), A());
    EXPECT_EQ (press (KeyPress ('q', ctrl, 0)), A());
    EXPECT_EQ (press (KeyPress ('a', ctrl, 0)), A());
    EXPECT_EQ (press (KeyPress (KeyPress::deleteKey)), A());
    for (auto [key, id] : std::vector<std::pair<KeyPress, int>> { { KeyPress ('.', ctrl, 0), 9 }, { KeyPress ('e', ctrl, 0), 15 },
                                                                  { KeyPress ('f', ctrl, 0), 16 }, { KeyPress ('o', ctrl, 0), 19 },
                                                                  { KeyPress ('l', ctrl, 0), 20 } })
        EXPECT_EQ (press (key), A ({ id })) << id;
}

// Linux has no application menu, so About, Help and Quit close the File menu.
TEST_F (MenuBarTest, FileMenuHasFourItemsTheRecipeOptionsPreferencesAndAboutHelpQuit)
{
    // Collects the id of every plain item, including items inside submenus, for the key check at
    // the end.
    juce::Array<int> commandItems;
    // Renders a menu as text, joined with "|": "-" for a separator, "name[...]" for a submenu
    // rendered recursively, and "id text" for a command item. The std::function lets the lambda
    // call itself.
    std::function<juce::String (const juce::PopupMenu&)> shapeOf = [&] (const juce::PopupMenu& menu)
    {
        juce::StringArray shape;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            if (item.isSeparator)
                shape.add ("-");
            else if (item.subMenu != nullptr)
                shape.add (item.text + "[" + shapeOf (*item.subMenu) + "]");
            else
            {
                shape.add (juce::String (item.itemID) + " " + item.text);
                commandItems.add (item.itemID);
            }
        }
        return shape.joinIntoString ("|");
    };

    // buildFileMenu needs only the manager, so the menu is built without the bar. Ids 2, 6, 8, 13,
    // 14 and 20 are registered but do not appear in it.
    EXPECT_EQ (shapeOf (juce::MainMenuBar::buildFileMenu (manager)),
               "3 Add file/folders|4 Remove selected files|5 Remove all files|18 Clear group from selected files|-|"
               "Recipe options[11 Config recipe|10 About recipe|7 Delete recipe|15 Show output folder|19 Get new recipes|16 Open cookbook]|-|"
               "9 Preferences|-|17 About|12 Help|-|1 Quit");
    // The bar offers a single top-level menu.
    EXPECT_EQ (bar->getMenuBarNames(), juce::StringArray ("File"));

    // The menu shows beside each item the keys mapped to its command: each of them runs
    // that very command (F1 runs Help, so About recipe shows no key).
    const auto recipe = juce::File::createTempFile (".recipe");
    recipe.replaceWithText ("x");
    // An existing recipe enables Delete recipe, so its keys can run it in the loop below.
    app.recipePath = recipe.getFullPathName();
    // About, Help and Quit sit in the File menu, and each must carry at least one key.
    for (int id : { MenuCommand::aboutApp, MenuCommand::help, MenuCommand::quit })
        EXPECT_FALSE (manager.getKeyMappings()->getKeyPressesAssignedToCommand (id).isEmpty()) << id;

    // Every key mapped to a shown item must run exactly that item's command. A key that runs some
    // other command, or nothing, fails here.
    for (int id : commandItems)
        for (auto& key : manager.getKeyMappings()->getKeyPressesAssignedToCommand (id))
            EXPECT_EQ (press (key), juce::Array<int> ({ id })) << id << " shows " << key.getTextDescription();
    recipe.deleteFile();
}

TEST_F (MenuBarTest, PerformHandsTheCommandToTheApplication)
{
    // Performing id 16 directly, without any key press, must reach the listener.
    juce::ApplicationCommandTarget::InvocationInfo invocation (16);
    EXPECT_TRUE (bar->perform (invocation));
    EXPECT_EQ (app.performed(), juce::Array<int> ({ 16 }));

    // With no listener left, perform still reports the command as handled.
    bar->removeAppListener (&app);
    EXPECT_TRUE (bar->perform (invocation));
}

//==============================================================================
namespace
{
    // Records the programs the commands start instead of starting them.
    struct RecordingOpener : public SystemOpener
    {
        // One entry per program started: the program, followed by its arguments joined with
        // spaces.
        juce::StringArray calls;
        bool start (const juce::String& program, const juce::StringArray& args) override
        {
            calls.add (program + " " + args.joinIntoString (" "));
            return true;
        }
        // Runs are recorded exactly like starts and always report success. The timeout argument is
        // ignored.
        bool run (const juce::String& program, const juce::StringArray& args, int) override
        {
            return start (program, args);
        }
    };

    // The expected session-bus call that asks the desktop file manager to show one item. The file
    // is given as a URI, followed by an empty second string argument.
    juce::String reveal (const juce::File& f)
    {
        return "dbus-send --session --print-reply --reply-timeout=3000 --dest=org.freedesktop.FileManager1 "
               "--type=method_call /org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems array:string:"
               + SystemOpener::fileUri (f) + " string:";
    }

    // The commands with the services they work with: the application as a recording
    // listener on a temporary data folder, a recipe session and a recording window.
    struct CommandsTest : public ::testing::Test
    {
        // onDisk gives the listener a real temporary folder, which dataFolder returns for the log
        // and output paths.
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        RecordingUi ui;
        AppViews views;
        // Members are built in order, so the session and the commands receive a listener and views
        // that already exist.
        RecipeSession session { app, views, 0 };
        AppCommands commands { app, session, views };
        RecordingOpener recorder;
        RecordingOpener* opener = &recorder;

        void SetUp() override
        {
            // The recorder replaces the process-wide opener for this test. TearDown sets the
            // opener back to null so no later test reaches a destroyed recorder.
            SystemOpener::setInstance (&recorder);
            views.uiListeners.add (&ui);
            // Scripted prompts answer in place of the dialogs the session would otherwise show.
            session.setPrompts (std::make_unique<ScriptedPrompts>());
        }

        void TearDown() override
        {
            SystemOpener::setInstance (nullptr);
        }

        juce::File dataFolder() { return app.folder; }
    };
}

TEST_F (CommandsTest, CommandsReachTheApplicationTheWindowAndTheSystem)
{
    // The ids are sent in order. Id 99 matches no command, so it adds nothing to either record.
    for (int id : { 2, 4, 5, 6, 9, 10, 11, 13, 14, 16, 17, 18, 99 })
        commands.performCommand (id);

    // The commands that act on the application appear in the listener's record, in the order they
    // were sent.
    EXPECT_EQ (app.ops(), juce::StringArray ({ "selectAllFiles", "removeSelectedFiles", "removeAllFiles", "clearItemCache",
                                               "runAboutFunction", "runConfigFunction", "showAbout" }));
    // The other commands appear in the window's own record instead, also in order.
    EXPECT_EQ (ui.get(), juce::StringArray ({ "setMode(1,1)", "showAbout", "showCookbook", "clearGroupOfSelectedFiles" }));

    // Help and Get new recipes open pages under the maker address with xdg-open, each adding its
    // own path. The address is cleared before Show log file, which needs none and reveals log.txt
    // in the data folder.
    NetworkStatus::setMakerAddress ("https://maker.example");
    commands.performCommand (12);
    commands.performCommand (19);
    NetworkStatus::setMakerAddress ({});
    commands.performCommand (20);
    ASSERT_EQ (opener->calls.size(), 3);
    EXPECT_EQ (opener->calls[0], "xdg-open https://maker.example/support/");
    EXPECT_EQ (opener->calls[1], "xdg-open https://maker.example/recipes/");
    EXPECT_EQ (opener->calls[2], reveal (dataFolder().getChildFile ("log.txt")));
}

TEST_F (CommandsTest, WithoutAMakerServerHelpAndNewRecipesSayWhyNothingOpens)
{
    // With no maker address, both commands give the same notice naming the setting and start
    // nothing.
    NetworkStatus::setMakerAddress ({});
    for (auto command : { MenuCommand::help, MenuCommand::getNewRecipes })
    {
        ui.clear();
        commands.performCommand (command);
        EXPECT_EQ (ui.get(), juce::StringArray ("showNotice(No maker server is configured, so there is no online page to open.\n"
                                                "The setting makerWebAddress names one.)")) << command;
    }
    EXPECT_TRUE (opener->calls.isEmpty());
}

TEST_F (CommandsTest, AddFilesAsksForFilesAndFoldersTogetherAndRemembersWhereItWas)
{
    // A chooser that records each request as one line of text and returns a preset answer. An
    // empty answer acts as a cancel.
    struct Chooser : public FileChooserBackend
    {
        juce::Array<juce::File> choose (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags) override
        {
            asked.add (title + " | " + start.getFullPathName() + " | " + patterns + " | " + juce::String (flags));
            return answer;
        }
        juce::StringArray asked;
        juce::Array<juce::File> answer;
    } chooser;
    commands.chooserBackend = &chooser;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    const auto folder = dataFolder().getChildFile ("picked");
    folder.getChildFile ("inner").createDirectory();
    chooser.answer = { folder.getChildFile ("a.wav"), folder.getChildFile ("inner") };

    // The stored folder does not exist, so the first request starts in the documents folder
    // instead.
    app.setSetting ("lastOpenFolder", dataFolder().getChildFile ("gone").getFullPathName());
    commands.loadLastOpenFolder();
    commands.performCommand (MenuCommand::addFiles);         // the last folder is gone: the documents
    chooser.answer.clear();
    commands.performCommand (MenuCommand::addFiles);         // the first pick's folder; cancelled

    const juce::String title ("Select file/folders... | ");
    // Each request line holds the title, the start folder, the patterns and the flags. Only the
    // start folder changes between the two requests.
    EXPECT_EQ (chooser.asked, juce::StringArray (title + documents + " |  | 29", title + folder.getFullPathName() + " |  | 29"));
    // The pick's folder is stored as it changes, so a quit by the watchdog keeps it too.
    EXPECT_EQ (app.ops(), juce::StringArray ({ "setSetting", "getSetting", "addFiles", "setSetting" }));
    // The file and the folder from one pick go to the application in a single addFiles call, in
    // pick order.
    EXPECT_EQ (app.calls()[2].args, juce::StringArray (folder.getChildFile ("a.wav").getFullPathName(),
                                                       folder.getChildFile ("inner").getFullPathName()));

    // Saving writes the folder of the last real pick, because the cancelled second request did not
    // change it.
    commands.saveLastOpenFolder();
    juce::String saved;
    app.getSetting ("lastOpenFolder", saved);
    EXPECT_EQ (saved, folder.getFullPathName());
}

TEST_F (CommandsTest, MonitorToggleStoresTheSettingAndTellsTheWindow)
{
    // Removing the setting first makes the first toggle start from off.
    app.removeSetting ("debugModeOn");
    commands.performCommand (8);
    juce::String v;
    app.getSetting ("debugModeOn", v);
    EXPECT_EQ (v, "1");
    EXPECT_TRUE (commands.isDebugMode());
    commands.performCommand (8);
    app.getSetting ("debugModeOn", v);
    EXPECT_EQ (v, "0");
    EXPECT_FALSE (commands.isDebugMode());
    // Each toggle tells the window through setPermissionState: 1 when on, 0 when off.
    EXPECT_EQ (ui.get().joinIntoString ("|"), "setPermissionState(1)|setPermissionState(0)");
}

TEST_F (CommandsTest, ShowOutputFolderRevealsTheRecipesOutputOrItsFirstEntry)
{
    const auto out = dataFolder().getChildFile ("output");
    // The output root is read from the allowed_folders store under the output key.
    app.setStoreValue ("allowed_folders", "output", out.getFullPathName());

    // With no recipe selected, the output root itself is revealed.
    commands.performCommand (15);

    // Only the name matters here: the recipe file is never created. Its name without the extension
    // names the folder under the output root.
    const auto recipe = juce::File::createTempFile (".recipe").getSiblingFile ("Loudness report.recipe");
    session.setRecipe (recipe.getFullPathName());
    const auto folder = out.getChildFile ("Loudness report");
    commands.performCommand (15);                            // made, empty: the folder itself
    EXPECT_TRUE (folder.isDirectory());
    folder.getChildFile ("b.txt").replaceWithText ("b");
    folder.getChildFile ("a.txt").replaceWithText ("a");
    // The revealed entry is a.txt even though b.txt was written first.
    commands.performCommand (15);                            // an entry, so it opens with something selected

    EXPECT_EQ (opener->calls.joinIntoString ("|"), reveal (out) + "|" + reveal (folder) + "|" + reveal (folder.getChildFile ("a.txt")));
}

// Without a file manager that answers, the window says where the output folder is.
TEST_F (CommandsTest, ShowOutputFolderNamesTheFolderWhenNoFileManagerShowsIt)
{
    // Runs always fail, and starts succeed or fail as set, so no file manager ever answers.
    struct QuietOpener : public SystemOpener
    {
        bool starts = false;
        bool start (const juce::String&, const juce::StringArray&) override   { return starts; }
        bool run (const juce::String&, const juce::StringArray&, int) override { return false; }
    };

    const auto out = dataFolder().getChildFile ("output");
    app.setStoreValue ("allowed_folders", "output", out.getFullPathName());

    // Both kinds of failure give a notice naming the output folder. The wording depends on whether
    // xdg-open could be started.
    for (const bool xdgOpenStarts : { true, false })
    {
        QuietOpener quiet;
        quiet.starts = xdgOpenStarts;
        SystemOpener::setInstance (&quiet);
        ui.clear();
        commands.performCommand (15);
        // The recorder is put back before quiet goes out of scope at the end of each pass.
        SystemOpener::setInstance (&recorder);

        EXPECT_EQ (ui.get(), juce::StringArray ("showNotice(" + juce::String (xdgOpenStarts ? "If no file manager opens, the output folder is:\n"
                                                                                       : "No file manager could be started. The output folder is:\n")
                                                + out.getFullPathName() + ")"));
    }
}

TEST_F (CommandsTest, DeleteRecipeLogsDeletedOnlyWhenTheFileWentAway)
{
    juce::StringArray questions;
    bool answer = false;
    // The confirmation is replaced by a function that records the question and returns answer, so
    // no dialog opens.
    commands.confirmRecipeDeletion = [&] (const juce::String& q) { questions.add (q); return answer; };

    const auto folder = juce::File::createTempFile ("recipes");
    const auto recipe = folder.getChildFile ("x.recipe");
    recipe.create();
    session.setRecipe (recipe.getFullPathName());

    commands.performCommand (7);                             // Cancel
    EXPECT_TRUE (recipe.existsAsFile());
    // The question names the recipe by its file name only.
    EXPECT_EQ (questions, juce::StringArray ("Delete the current recipe?\nx.recipe"));

    // A file that cannot be deleted: its folder is not writable (as root, a folder in its place).
    answer = true;
    recipe.deleteFile();
    recipe.getChildFile ("inside").create();
    app.clear();
    commands.performCommand (7);
    // A failed delete logs the failure and leaves the selection alone.
    EXPECT_EQ (app.logLines(), juce::StringArray ("recipe delete failed " + recipe.getFullPathName()));
    EXPECT_FALSE (app.ops().contains ("setRecipe"));     // it stays selected

    recipe.deleteRecursively();
    recipe.create();
    ui.clear();
    app.clear();
    // A successful delete logs first, then clears the selection with an empty path, then rebuilds
    // the window's recipe list.
    commands.performCommand (7);
    EXPECT_FALSE (recipe.exists());
    EXPECT_EQ (app.logLines(), juce::StringArray ("recipe deleted " + recipe.getFullPathName()));
    ASSERT_EQ (app.ops(), juce::StringArray ({ "writeToLog", "setRecipe" }));
    EXPECT_EQ (app.calls()[1].args, juce::StringArray (juce::String()));   // the selection is cleared
    EXPECT_TRUE (ui.get().contains ("rebuildRecipeList"));
    folder.deleteRecursively();
}

TEST (ApplicationCommands, OpenHelpIsTheHelpCommandByItsName)
{
    // The application object handles commands by id itself, through the same process-wide opener.
    CuvantrelApplication app;
    RecordingOpener recorder;
    SystemOpener::setInstance (&recorder);

    // Without a maker server there is no page: nothing is opened, not even the bare path.
    NetworkStatus::setMakerAddress ({});
    // Without a maker address, neither command starts anything.
    app.performCommand (MenuCommand::help, false);
    app.performCommand (MenuCommand::getNewRecipes, false);
    EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString (" ");

    NetworkStatus::setMakerAddress ("https://maker.example");
    // openHelp and the help command must produce the same call, ending in the support page.
    app.openHelp();
    app.performCommand (MenuCommand::help, false);
    NetworkStatus::setMakerAddress ({});
    // The opener is reset before the checks, so a failing ASSERT, which returns early, cannot
    // leave the local recorder installed after it is destroyed.
    SystemOpener::setInstance (nullptr);

    ASSERT_EQ (recorder.calls.size(), 2);
    EXPECT_EQ (recorder.calls[0], recorder.calls[1]);
    EXPECT_TRUE (recorder.calls[0].endsWith (" https://maker.example/support/")) << recorder.calls[0];
}
