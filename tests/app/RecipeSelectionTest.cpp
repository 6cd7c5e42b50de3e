/*
 * Checks what selecting and importing a recipe does to a RecipeSession: the window calls it makes,
 * the palette it picks, the prompts it shows and the log lines it writes. The RecipeSelection
 * fixture registers one tester key, keeps a raw pointer to the scripted prompts the session owns,
 * and writes signed recipes into a fresh temporary folder that is removed after each test. A valid
 * recipe's header is expected to reach the window, and its palette name picks a colour row. A
 * recipe whose content no longer matches its spice is shown in a box and leaves the earlier
 * palette and theme in place. Importing copies the file into the recipes folder and asks before
 * replacing an existing copy.
 */
#include <gtest/gtest.h>

#include "app/AppStores.h"
#include "app/RecipeSession.h"
#include "engine/RecipePaletteTable.h"
#include "ui/look/SVLookAndFeel.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/RecordingListeners.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSigner.h"

namespace
{
    const TestSigner& signer()
    {
        static TestSigner s;
        return s;
    }

    // A recipe session with the application as a recording listener on a temporary
    // data folder, a recording main window and scripted prompts.
    struct RecipeSelection : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        RecordingUi ui;
        AppViews views;
        RecipeSession session { app, views, 0 };
        // The session takes ownership in SetUp; this pointer stays so tests can set answers and
        // read the prompts shown.
        ScriptedPrompts* prompts = new ScriptedPrompts();
        // A Uuid in the name gives each test its own folder, which TearDown deletes.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cuvantrel-selection-" + juce::Uuid().toString());

        void SetUp() override
        {
            AppStores (juce::File ("/opt/cuvantrel/cuvantrel"), app.folder).setUpAllowedFolders();
            session.setPrompts (std::unique_ptr<RecipePrompts> (prompts));
            views.uiListeners.add (&ui);
            // Registers the signer's key under tester-pub. The clear below drops window calls made
            // during setup, so tests see only their own.
            app.setStoreValue ("spices", "tester-pub", signer().spice);
            folder.createDirectory();
            ui.clear();
        }

        void TearDown() override
        {
            folder.deleteRecursively();
        }

        juce::File writeRecipe (const juce::String& name, const juce::String& palette)
        {
            // Every recipe shares this header, with title, description, instructions, functions,
            // asset and os fixed. Only the palette name varies, so the expected window calls can
            // be written out in full.
            auto text = signer().sign ("header={\n  \"title\": \"Selected\",\n  \"description\": \"what it does\",\n"
                                       "  \"instructions\": \"drop files\",\n  \"functions\": \"main,onAbout\",\n"
                                       "  \"asset\": \"https://example.invalid/a.png\",\n  \"os\": \"linux\",\n"
                                       "  \"palette\": \"" + palette + "\"\n};\nfunction main() {}\n", "tester");
            auto file = folder.getChildFile (name);
            file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return file;
        }

        // Leaves out log and settings-refresh calls, so comparisons hold only the calls that
        // selection makes, in order.
        juce::StringArray uiCallsWithoutLog() const
        {
            juce::StringArray calls;
            for (auto& c : ui.get())
                if (! c.startsWith ("logMessage") && ! c.startsWith ("refreshSettings"))
                    calls.add (c);
            return calls;
        }
    };
}

TEST_F (RecipeSelection, EmptyPathShowsNoRecipe)
{
    session.setRecipe ({});

    // An empty path still resets the recipe info, function list and asset, with "no recipe
    // selected" as the title.
    EXPECT_EQ (uiCallsWithoutLog(), (juce::StringArray { "setRecipeInfo(,no recipe selected,,)", "setRecipeFunctions()",
                                                         "queueAssetRequest()", "hideCookbook", "clearFileProperties" }));
    EXPECT_EQ (session.getRecipePath(), "");
}

TEST_F (RecipeSelection, ValidRecipeShowsItsHeaderAndPalette)
{
    auto olive = writeRecipe ("olive.recipe", "Olive Bronze");
    session.setRecipe (olive.getFullPathName());

    // A valid selection updates colours first, then shows the header fields, with the signing name
    // tester in the first slot.
    EXPECT_EQ (uiCallsWithoutLog(), (juce::StringArray { "updateColours", "setRecipeInfo(tester,Selected,what it does,drop files)",
                                                         "setRecipeFunctions(main,onAbout)",
                                                         "queueAssetRequest(https://example.invalid/a.png)",
                                                         "hideCookbook", "clearFileProperties" }));
    EXPECT_EQ (session.getPalette(), (juce::Array<juce::uint32> { 0xff1e1b0f, 0xff3e371a, 0xff6e643c, 0xff9b957b, 0xfff0efeb }));
    EXPECT_TRUE (prompts->shown.isEmpty());

    EXPECT_EQ (session.getRecipePath(), olive.getFullPathName());

    // The name is compared exactly: in lower case it is the default palette.
    session.setRecipe (writeRecipe ("lower.recipe", "olive bronze").getFullPathName());
    // Row 0 of the palette table is the fallback row.
    EXPECT_EQ (session.getPalette(), RecipePaletteTable::parseColours (RecipePaletteTable::getRow (0)));
}

TEST_F (RecipeSelection, InvalidRecipeKeepsThePreviousInfoAndPalette)
{
    session.setRecipe (writeRecipe ("olive.recipe", "Olive Bronze").getFullPathName());
    const auto palette = session.getPalette();
    ui.clear();

    auto broken = folder.getChildFile ("broken.recipe");
    // Adding a space inside main after signing breaks the match with the spice but leaves the
    // header intact.
    auto changed = writeRecipe ("b.recipe", "Mint Cream").loadFileAsString().replace ("main() {}", "main() { }");
    broken.replaceWithData (changed.toRawUTF8(), changed.getNumBytesAsUTF8());
    session.setRecipe (broken.getFullPathName());

    // The error appears in a box from the scripted prompts and in the log; the window only has its
    // file properties cleared.
    EXPECT_EQ (prompts->shown, juce::StringArray { "box [cuvantrel.app] recipe spice does not match content !" });
    EXPECT_EQ (uiCallsWithoutLog(), juce::StringArray { "clearFileProperties" });
    EXPECT_TRUE (app.logLines().contains ("set recipe error: recipe spice does not match content !"));
    EXPECT_EQ (session.getPalette(), palette);

    // The path still switches to the broken file even though the info and palette stay as they
    // were.
    EXPECT_EQ (session.getRecipePath(), broken.getFullPathName());
}

TEST_F (RecipeSelection, SelectingARecipeRethemesTheLookAndFeel)
{
    // Made the default so the session's colour update reaches it. It is reset to null at the end
    // so the default does not outlive this local object.
    SVLookAndFeel lookAndFeel (nullptr);
    lookAndFeel.setupTheme();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    auto argb = [&] (const juce::Array<juce::Colour>& colours)
    {
        juce::Array<juce::uint32> values;
        for (auto c : colours)
            values.add (c.getARGB());
        return values;
    };

    session.setRecipe (writeRecipe ("olive.recipe", "Olive Bronze").getFullPathName());
    EXPECT_EQ (argb (lookAndFeel.paletteColours), (juce::Array<juce::uint32> { 0xff1e1b0f, 0xff3e371a, 0xff6e643c, 0xff9b957b, 0xfff0efeb }));
    // Buttons take the third entry of the chosen palette and rotary outlines the second.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff6e643cu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff3e371au);

    // A recipe that does not verify leaves the theme as it was.
    auto broken = folder.getChildFile ("broken.recipe");
    const auto changed = writeRecipe ("b.recipe", "Mint Cream").loadFileAsString().replace ("main() {}", "main() { }");
    broken.replaceWithData (changed.toRawUTF8(), changed.getNumBytesAsUTF8());
    session.setRecipe (broken.getFullPathName());
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff6e643cu);

    // An unknown palette name selects the default row.
    session.setRecipe (writeRecipe ("plain.recipe", "no such palette").getFullPathName());
    // The default row differs from the Olive Bronze row, and its third entry again colours
    // buttons.
    EXPECT_EQ (argb (lookAndFeel.paletteColours), (juce::Array<juce::uint32> { 0xff5e5e5e, 0xff777777, 0xff5e71e8, 0xffeeeeee, 0xffffffff }));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff5e71e8u);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (RecipeSelection, ImportCopiesIntoTheRecipesFolderAndSelectsIt)
{
    const auto recipes = app.storeValue ("allowed_folders", "recipes");
    auto source = writeRecipe ("new.recipe", "Mint Cream");

    // The copy keeps the file name, and the window is asked to rebuild its list and select the
    // copy.
    bool handled = session.importRecipeFile (source.getFullPathName());

    const auto destination = juce::File (recipes).getChildFile ("new.recipe");
    EXPECT_TRUE (handled);
    EXPECT_EQ (destination.loadFileAsString(), source.loadFileAsString());
    EXPECT_EQ (uiCallsWithoutLog(), (juce::StringArray { "rebuildRecipeList", "selectRecipeByFile(" + destination.getFullPathName() + ")" }));
    EXPECT_TRUE (app.logLines().contains ("Add recipe ok " + destination.getFullPathName()));

    // Importing it again asks first; declining leaves it alone.
    prompts->answers = { "no" };
    ui.clear();
    handled = session.importRecipeFile (source.getFullPathName());
    EXPECT_FALSE (handled);
    EXPECT_EQ (prompts->shown, juce::StringArray { "ask [Add recipe] Add recipe?" });
    EXPECT_EQ (uiCallsWithoutLog(), juce::StringArray());

    // A file that is not a recipe is left to the file list.
    handled = session.importRecipeFile (folder.getChildFile ("b.txt").getFullPathName());
    EXPECT_FALSE (handled);
}
