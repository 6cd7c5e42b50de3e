#include <gtest/gtest.h>

#include "core/JsonStore.h"
#include "engine/BuiltInKeys.h"
#include "tests/support/GuiRig.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSigner.h"

// The cookbook driven as a user drives it: opened from its button, with the
// recipes of the recipes folder (signed by a chef the user trusts) and the
// maker's catalogue (served on a loopback port, which needs no network
// route, the program started from a folder that does not say "offline"), narrowed by typing a
// filter, a row clicked to select its recipe, and the recipe's picture
// downloaded into the preview. Rows are read from the UI map, where each row
// is named after its title and its mark.
namespace
{
    juce::String recipeText (const juce::String& members)
    {
        return "header={" + members + ",\"os\":\"macos,linux\",\"core_version\":\"0.6.5\",\"functions\":\"main\"}\n};\n\n"
               "function main()\n{\n    echo(\"main\");\n}\n";
    }

    juce::String id (char digit)    { return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) digit), 32); }

    juce::StringArray mapTexts (const GuiRig& rig)
    {
        juce::StringArray texts;
        const auto map = rig.map();
        if (auto* entries = map.getArray())
            for (auto& e : *entries)
                texts.add (e["text"].toString());
        return texts;
    }

    LoopbackHttpServer::Response picture()
    {
        juce::Image image (juce::Image::RGB, 1600, 1200, true);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff427667), 0, 0, juce::Colour (0xfffde2e4), 1600, 1200, false));
            g.fillAll();
            g.setColour (juce::Colours::white);
            g.fillEllipse (500, 300, 600, 600);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);

        LoopbackHttpServer::Response r;
        r.body = out.getMemoryBlock();
        r.contentType = "image/png";
        return r;
    }
}

TEST (CookbookAcceptance, LocalDownloadUpdateAndInstallRowsTheFilterASelectedRecipeAndItsPicture)
{
    LoopbackHttpServer server;
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("1700000000"));
    server.setResponse ("/assets/beta.png", picture());
    server.setResponse ("/recipes/", LoopbackHttpServer::Response::text (
        "[{\"uuid\":\"" + id ('a') + "\",\"title\":\"Alpha update\",\"time\":\"1800000000\",\"os\":\"macos\","
        "\"url\":\"https://maker.example/alpha\"},"
        "{\"uuid\":\"" + id ('e') + "\",\"title\":\"Echo remote\",\"description\":\"From the maker\",\"time\":\"1\","
        "\"os\":\"macos,linux\",\"recipe_version\":\"1.2\",\"url\":\"https://maker.example/echo\"}]"));

    GuiRig::Options o;
    o.offline = false;
    o.settings.set ("makerWebAddress", server.baseUrl());
    o.settings.set ("show_more_recipes", "0");
    GuiRig rig (o);

    // The recipes folder as an earlier session left it, its chef trusted.
    const auto data = rig.programFolder().getChildFile ("cuvantrel.app_data");
    const auto recipes = data.getChildFile ("recipes");
    ASSERT_TRUE (recipes.createDirectory());
    TestSigner chef;
    JsonStore::setValue (data, "spices", "tester-pub", chef.spice);

    const struct { const char* file; char id; juce::String members; } installed[] = {
        { "beta.recipe", 'b', "\"title\":\"Beta plain\",\"palette\":\"Mint Cream\",\"description\":\"Shows its picture\","
                              "\"asset\":\"" + server.baseUrl() + "/assets/beta.png\"" },
        { "alpha.recipe", 'a', "\"title\":\"Alpha update\",\"palette\":\"Rose Water\",\"description\":\"A newer one is online\","
                               "\"recipe_version\":\"1.0\"" },
        { "cello.recipe", 'c', "\"title\":\"Cello needs sox\",\"description\":\"Needs a tool\",\"dependencies\":\"sox\"" },
        { "install sox.recipe", 'd', "\"title\":\"Install sox\",\"type\":\"installer\",\"cmds_install\":\"sox\"" },
    };
    for (auto& r : installed)
    {
        const auto signedText = chef.sign (recipeText (r.members), "tester", id (r.id), 1700000000);
        ASSERT_TRUE (signedText.contains ("\"flavour\"")) << r.file;
        recipes.getChildFile (r.file).replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());
    }

    ASSERT_TRUE (rig.start());
    EXPECT_TRUE (rig.log().contains ("working online")) << rig.log();

    // The panel has slid in fully when its left edge meets the window's.
    auto panelIn = [&rig]
    {
        return GuiRig::waitFor ([&rig] { return rig.lookUp ("sidepanel").bounds().getX() == rig.lookUp ("cookbookButton").bounds().getX(); });
    };

    // Closed, it lies left of the window (or is hidden).
    auto panelOut = [&rig]
    {
        return GuiRig::waitFor ([&rig] { return rig.lookUp ("sidepanel").bounds().getRight() <= rig.lookUp ("cookbookButton").bounds().getX(); });
    };

    // The first start opens the cookbook; a click beside it, on the file view, closes it.
    ASSERT_TRUE (rig.findText ("Beta plain").found());
    ASSERT_TRUE (panelIn());
    const auto files = rig.find ("filesTreeView").bounds();
    const juce::Point<int> beside (files.getRight() - 20, files.getCentreY());
    EXPECT_TRUE (rig.hoverAt (beside, "filesTreeView"));
    rig.click (beside);
    EXPECT_TRUE (panelOut());
    EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "");

    // Opened from its button: local rows in title order (the built-in package's among them), the catalogue's after them.
    ASSERT_TRUE (rig.click ("cookbookButton"));
    const juce::StringArray rows { "Alpha update (update)", "Beta plain", "Cello needs sox (install)" };
    for (auto& row : rows)
        EXPECT_TRUE (rig.findText (row).found()) << row;
    EXPECT_LT (rig.findText ("Alpha update (update)").centre().y, rig.findText ("Beta plain").centre().y);
    EXPECT_FALSE (mapTexts (rig).contains ("Install sox")) << "installer recipes are not listed";
    EXPECT_TRUE (rig.find ("filterTextEditor").found());
    EXPECT_TRUE (panelIn());
    rig.screenshot ("cookbook-open", rig.mainWindow());

    // The wheel brings the package's later rows, then the catalogue's rows after the
    // last local one, into view.
    const auto anchor = rig.findText ("Beta plain").centre();
    auto scrollTo = [&] (const juce::String& text)
    {
        // Rows are only in the map while on screen.
        auto shown = [&]
        {
            const auto map = rig.map();
            if (auto* entries = map.getArray())
                for (auto& e : *entries)
                    if (e["text"].toString() == text && (int) e["y"] + (int) e["h"] <= rig.lookUp ("sidepanel").bounds().getBottom())
                        return true;
            return false;
        };
        // A turn of the wheel, then the list comes to rest before the next look.
        return GuiRig::waitFor ([&]
        {
            if (shown())
                return true;
            rig.wheel (anchor, 2);
            rig.waitForStillMap (200, 5000);
            return shown();
        }, 60000, 0);
    };
    EXPECT_TRUE (scrollTo ("Loudness report"));
    EXPECT_TRUE (scrollTo ("Echo remote (download)"));
    EXPECT_LT (rig.findText ("Streaming music: -14 LUFS, -1 dBTP").centre().y, rig.findText ("Echo remote (download)").centre().y);
    rig.screenshot ("cookbook-catalogue-rows", rig.mainWindow());

    // The filter field has the focus: typing narrows the rows. Each letter is typed
    // once the field shows the one before, as someone watching the screen types:
    // every letter rebuilds the list, which takes a while in the sanitizer builds.
    const juce::String typed ("plain");
    for (int i = 1; i <= typed.length(); ++i)
    {
        rig.type (typed.substring (i - 1, i));
        EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("filterTextEditor").text() == typed.substring (0, i); }))
            << "the filter shows \"" << rig.lookUp ("filterTextEditor").text() << "\" (focus: " << rig.focusedControl() << ")";
    }
    EXPECT_TRUE (GuiRig::waitFor ([&]
    {
        const auto texts = mapTexts (rig);
        return rig.lookUp ("filterTextEditor").text() == "plain"
            && texts.contains ("Beta plain") && ! texts.contains ("Alpha update (update)")
            && ! texts.contains ("Cello needs sox (install)") && ! texts.contains ("Echo remote (download)");
    })) << mapTexts (rig).joinIntoString (" | ");
    EXPECT_EQ (rig.lookUp ("filterTextEditor").text(), "plain");
    rig.screenshot ("cookbook-filtered", rig.mainWindow());

    // A click on the row selects its recipe into the main window and closes the cookbook.
    rig.click (rig.findText ("Beta plain"));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("recipeNameLabel").text() == "Beta plain"; }))
        << rig.lookUp ("recipeNameLabel").text();

    // Its picture is downloaded, stored scaled and shown in the preview.
    const auto asset = rig.dataFolder().getChildFile ("content").getChildFile ("beta").getChildFile ("asset.png");
    EXPECT_TRUE (GuiRig::waitFor ([&] { return asset.existsAsFile() && asset.getSize() > 0; }, 30000)) << asset.getFullPathName();
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (asset).getBounds(), juce::Rectangle<int> (1333, 1000));
    EXPECT_TRUE (panelOut()) << "the cookbook closes";
    // One catalogue for the whole session, typing included; the picture fetched once.
    auto requestsTo = [&server] (const juce::String& path)
    {
        int n = 0;
        for (auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    };
    EXPECT_EQ (requestsTo ("/recipes/"), 1);
    EXPECT_EQ (requestsTo ("/assets/beta.png"), 1);

    // The picture's white disc shows in the preview (nothing else in the window is that white).
    int white = 0;
    GuiRig::waitFor ([&]
    {
        const auto shot = rig.screenshot ("cookbook-selected-preview", rig.mainWindow());
        white = 0;
        for (int y = 0; y < shot.getHeight(); y += 2)
            for (int x = 0; x < shot.getWidth(); x += 2)
            {
                const auto c = shot.getPixelAt (x, y);
                white += (c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250) ? 1 : 0;
            }
        return white > 500;
    }, 20000, 200);
    EXPECT_GT (white, 500);

    EXPECT_TRUE (rig.quit());
}

// The first start opens the cookbook with its filter ready for typing; a filter that
// matches nothing says so. With no maker server, Help says why nothing opens in a
// notice in front of the cookbook (not in the footer under it), which a click puts away.
TEST (CookbookAcceptance, AtFirstStartTypingFiltersAndHelpsNoticeShowsInFrontOfTheCookbook)
{
    GuiRig rig (GuiRig::Options {});
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookOpen(); }));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.focusedControl() == "filterTextEditor"; })) << rig.focusedControl();

    rig.type ("zz");
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("filterTextEditor").text() == "zz"; }))
        << rig.lookUp ("filterTextEditor").text();
    EXPECT_TRUE (rig.findText ("no recipe matches").found());
    rig.screenshot ("cookbook-no-match", rig.mainWindow());
    rig.key ("Escape");
    EXPECT_TRUE (rig.waitForGone ("emptyListNote"));

    ASSERT_TRUE (rig.click ("menuButton"));
    ASSERT_TRUE (rig.clickText ("Help"));
    const auto notice = rig.find ("noticeLabel");
    ASSERT_TRUE (notice.found());
    EXPECT_TRUE (notice.text().startsWith ("No maker server is configured")) << notice.text();
    EXPECT_TRUE (rig.isCookbookOpen());
    EXPECT_FALSE (rig.lookUp ("statusTextLabel").text().contains ("maker server"));
    rig.screenshot ("notice-over-cookbook", rig.mainWindow());

    // The click lands on the notice, in front of the panel: it goes, the cookbook stays.
    rig.click (notice.centre());
    EXPECT_TRUE (rig.waitForGone ("noticeLabel"));
    EXPECT_TRUE (rig.isCookbookOpen());

    EXPECT_TRUE (rig.quit());
}

// While a recipe runs, the cookbook opens to browse, but a click on a row chooses no
// recipe and asks no install question: the footer keeps naming the running recipe.
TEST (CookbookAcceptance, WhileARecipeRunsTheCookbookChoosesNoRecipe)
{
    GuiRig::Options o;
    o.settings.set (BuiltInKeys::settingKey, BuiltInKeys::defaultSpices);   // the package's rows stay trusted
    o.recipes.push_back ({ "wait for cancel.recipe", GuiRig::waitForCancelRecipe() });
    GuiRig rig (o);
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("recipeNameLabel").text() == "Wait for cancel"; }));

    const int from = rig.log().length();
    ASSERT_TRUE (rig.startRunUntil());

    rig.key ("ctrl+f");
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookOpen(); }));
    EXPECT_TRUE (rig.find ("runningNote").found());

    for (auto* filter : { "FLAC", "report" })
    {
        SCOPED_TRACE (filter);
        // The filter has the focus, and narrows the list while the job runs.
        rig.key ("ctrl+a");
        rig.type (filter);
        ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("filterTextEditor").text() == filter; }));
        juce::String row;
        ASSERT_TRUE (GuiRig::waitFor ([&]
        {
            for (auto& text : mapTexts (rig))
                if (text.startsWith (juce::String (filter) == "FLAC" ? "Convert to FLAC" : "Loudness report"))
                    row = text;
            return row.isNotEmpty();
        })) << mapTexts (rig).joinIntoString (" | ");
        const int before = rig.log().length();
        ASSERT_TRUE (rig.clickText (row));
        EXPECT_TRUE (rig.waitForLog ("cookbook: a job is running, no recipe chosen", 30000, before)) << rig.log().substring (before);
        EXPECT_EQ (rig.modalCount(), 0) << "an install question over the running job";
        EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "Wait for cancel");
        EXPECT_TRUE (rig.isCookbookOpen());
        rig.click (rig.find ("filterTextEditor").centre());
    }
    rig.screenshot ("cookbook-while-running", rig.mainWindow());

    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 30000, from)) << rig.log().substring (from);
    ASSERT_TRUE (GuiRig::waitFor ([&] { auto start = rig.lookUp ("startButton"); return start.found() && start.enabled(); }));
    EXPECT_EQ (rig.lookUp ("recipeNameLabel").text(), "Wait for cancel");

    // Idle again, the cookbook chooses.
    ASSERT_TRUE (rig.isCookbookOpen());
    EXPECT_TRUE (rig.waitForGone ("runningNote"));
    ASSERT_TRUE (rig.clickText ("Loudness report"));
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("recipeNameLabel").text() == "Loudness report"; }))
        << rig.lookUp ("recipeNameLabel").text();

    EXPECT_TRUE (rig.quit());
}
