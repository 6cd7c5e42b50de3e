/*
 * Tests RecipeListing, which turns the recipe files of the allowed recipes folder and an optional
 * catalogue text into sorted rows. rebuild reads each file's header and checks its spice,
 * operating system and core version, logging through the listeners what it skips. It also keeps
 * one recipe per ID and filters by text. setCatalogueText parses and checks a catalogue once;
 * later rebuilds merge it as download or update rows unless show_more_recipes is 1. The static
 * helpers for tags, palette rows, colours, web addresses and log text are tested on their own.
 */
#include "tests/ui/cookbook/CookbookFixture.h"
#include "ui/cookbook/RecipeListing.h"

namespace
{
    using RecipeListingTest = CookbookFixture;
}

TEST_F (RecipeListingTest, ListsCheckedRecipesOfEveryFolderSortedByTitleAndLogsWhatItSkips)
{
    listed ("b", "Beta", "1", "1");
    listed ("a", "alpha", "2", "1");                      // lower case sorts after every capital
    // Two folders deep and at core_version 0.6.5, the current version named in the log below, so
    // it is listed.
    recipe ("sub/deeper/g.recipe", R"("title":"Gamma","uuid":"3","os":"linux","core_version":"0.6.5")");
    // Delta's os is spelt MacOS and its core_version 0.6 is older than the current one; it is
    // still listed.
    recipe ("d.recipe", R"("title":"Delta","uuid":"4","os":"MacOS","core_version":"0.6")");
    // No spice field at all: logged as a spice error and not listed.
    const auto noSpice = recipe ("n.recipe", R"("title":"NoSpice","os":"macos")", R"("flavour":"x","chef":"tester")");
    const auto unknown = recipe ("u.recipe", R"("title":"Unknown","os":"macos")", R"("flavour":"x","chef":"tester","spice":"OTHER")");
    // Only windows: logged as not compatible and not listed.
    const auto windows = recipe ("w.recipe", R"("title":"Windows","uuid":"5","os":"windows")");
    const auto tooNew = recipe ("v.recipe", R"("title":"TooNew","uuid":"6","os":"macos","core_version":"0.6.6")");
    // An installer recipe is not a row; its title goes to getInstallerRecipeTitles instead.
    recipe ("i.recipe", R"("title":"Install sox","type":"Installer","cmds_install":"sox","os":"macos")");
    // A file without the .recipe ending is skipped without a log line, as the count of four below
    // requires.
    recipes.getChildFile ("notes.txt").replaceWithText ("not a recipe");

    RecipeListing listing;
    // 1 leaves any catalogue out, so only the files give rows.
    app.setSetting ("show_more_recipes", "1");
    const auto rows = listing.rebuild (listeners, {});

    EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ({ "Beta", "Delta", "Gamma", "alpha" }));
    EXPECT_EQ (rows.items[2].getProperty ("filepath", {}).toString(),
               recipes.getChildFile ("sub/deeper/g.recipe").getFullPathName());
    // Local rows with nothing to install or update carry no icon property at all.
    EXPECT_FALSE (rows.items[0].hasProperty ("icon"));
    EXPECT_EQ (listing.getInstallerRecipeTitles(), juce::StringArray ("Install sox"));

    const auto log = app.logLines();
    EXPECT_TRUE (log.contains ("Recipe spice error!\n" + noSpice.getFullPathName() + "\nrecipe has no spice ! :("));
    EXPECT_TRUE (log.contains ("Recipe spice error!\n" + unknown.getFullPathName() + "\nrecipe spice is not known !"));
    EXPECT_TRUE (log.contains ("recipe \n" + windows.getFullPathName()
                               + "\nis not compatible with this Operating System. Only windows"));
    EXPECT_TRUE (log.contains ("this recipe version is not supported. \n" + tooNew.getFullPathName()
                               + "\nplease update this app. needed: 0.6.6, current: 0.6.5"));
    // Only the four refused files are logged; the installer, the notes file and the listed recipes
    // add no line.
    EXPECT_EQ (log.size(), 4) << log.joinIntoString ("|");
}

TEST_F (RecipeListingTest, AnEmptyOrMissingFolderListsNothing)
{
    RecipeListing listing;
    app.setSetting ("show_more_recipes", "1");
    // An existing empty folder and, below, a deleted one both give no rows.
    EXPECT_TRUE (listing.rebuild (listeners, {}).items.isEmpty());

    recipes.deleteRecursively();
    EXPECT_TRUE (listing.rebuild (listeners, {}).items.isEmpty());
}

TEST_F (RecipeListingTest, TheFilterMatchesTitleTagsOrDescriptionAndSuggestionsComeFromEveryFile)
{
    // a matches mix only through its description, b through its title and c through a tag, while d
    // does not match; matching ignores case.
    listed ("a", "Song cleaner", "1", "1", R"("description":"A Remix helper","tags":"audio, Loud")");
    listed ("b", "Mixdown", "2", "1", R"("tags":"audio,loud")");
    listed ("c", "Loudness", "3", "1", R"("tags":"mixing,Installer")");
    listed ("d", "Other", "4", "1", R"("tags":"video")");
    // e is an installer and so never a row, yet its tags still count for suggestions, which is how
    // video occurs twice.
    recipe ("e.recipe", R"("title":"Installer","type":"installer","tags":"video,installer")");

    RecipeListing listing;
    const auto rows = listing.rebuild (listeners, "mix");

    EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ({ "Loudness", "Mixdown", "Song cleaner" }));
    // audio and Loud occur in both a and b, and Loud keeps the first spelling, trimmed. installer
    // occurs twice but is never suggested, and mixing only once. The order ignores case, so audio
    // comes before Loud.
    EXPECT_EQ (rows.suggestions, juce::StringArray ({ "audio", "Loud", "video" }));

    EXPECT_EQ (listing.rebuild (listeners, "nothing at all").items.size(), 0);
}

TEST (RecipeListingTags, SuggestedWhenTheyOccurTwiceIgnoringCaseWithoutInstaller)
{
    // For b, a, B, a, a: ignoring case, a occurs three times and b twice, giving a then b sorted,
    // with b as first spelled. Two empty tags also count as one repeated tag.
    const struct { juce::StringArray tags; juce::StringArray expected; } cases[] = {
        { {}, {} },
        { { "a" }, {} },
        { { " loud", "Loud " }, { "loud" } },
        { { "b", "a", "B", "a", "a" }, { "a", "b" } },
        { { "installer", "Installer", "x", "x" }, { "x" } },
        { { "", "" }, { "" } },
    };

    for (auto& c : cases)
        EXPECT_EQ (RecipeListing::suggestTags (c.tags), c.expected) << c.tags.joinIntoString (",");
}

TEST_F (RecipeListingTest, OfRecipesWithOneIdTheNewestStays)
{
    // Files in title order A, B, C (and D); times as the file gives them.
    const struct { const char* name; const char* times[4]; const char* kept; int logs; } cases[] = {
        { "two, same time: the later in title order replaces",      { "5", "5" },           "B",  1 },
        { "two, the later older: the first stays",                  { "5", "4" },           "A",  1 },
        { "three, middle newest (the first-compared way lost it)",  { "1", "3", "2" },      "B",  2 },
        { "three, rising",                                          { "1", "2", "3" },      "C",  2 },
        { "three, falling",                                         { "3", "2", "1" },      "A",  2 },
        { "four, texts compare as text",                            { "\"1\"", "\"3\"", "\"20\"", "\"4\"" }, "D", 3 },
    };

    // Each case gives the times of A to D in title order. logs is one line for each same-id file
    // after the first. In the text case "4" compares greatest, since "4" > "3" > "20" > "1"
    // character by character, so D stays.
    for (auto& c : cases)
    {
        // A fresh folder for each case, so files of earlier cases do not mix in.
        recipes.deleteRecursively();
        recipes.createDirectory();
        app.clear();

        const char* names[] = { "A", "B", "C", "D" };
        // Shorter cases stop at the first null entry, since the unset times in the array are
        // zero-initialised.
        for (int i = 0; i < 4 && c.times[i] != nullptr; ++i)
            listed (names[i], names[i], "same-id", c.times[i]);
        // A second ID that must always survive, so each case expects exactly two rows.
        listed ("Z", "Z", "other", "1");

        RecipeListing listing;
        app.setSetting ("show_more_recipes", "1");
        const auto rows = listing.rebuild (listeners, {});

        EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ({ c.kept, "Z" })) << c.name;
        EXPECT_EQ (app.logLines().size(), c.logs) << c.name;
    }
}

TEST_F (RecipeListingTest, DuplicateLogLinesAndRecipesWithoutIdCountAsOne)
{
    // None of the three has a uuid, so all share the empty ID and only one of them can stay.
    const auto first = recipe ("a.recipe", R"("title":"A","os":"macos","time":2)");
    const auto second = recipe ("b.recipe", R"("title":"B","os":"macos","time":1)");
    const auto third = recipe ("c.recipe", R"("title":"C","os":"macos","time":2)");

    RecipeListing listing;
    app.setSetting ("show_more_recipes", "1");
    const auto rows = listing.rebuild (listeners, {});

    // B is older than A and is logged; C is as new as A and replaces it, logged under its own
    // path, which leaves C.
    EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ("C"));
    EXPECT_EQ (app.logLines(), juce::StringArray (
        "trying to add to cache " + second.getFullPathName()
            + "\nbut recipe file with same ID exists already in cache and this one is an older version",
        "recipe file \n" + third.getFullPathName() + "\nwith same ID exists already in cache with older or equal version"));
    (void) first;
}

TEST_F (RecipeListingTest, MissingToolsAreListedWithWhatTheirInstallerNeedsFirst)
{
    // ffmpeg has a path and flac an empty one, so flac counts as missing, and so does sox, which
    // is absent.
    app.allowedApps = juce::JSON::parse (R"({"ffmpeg":"/usr/bin/ffmpeg","flac":""})");

    listed ("a", "A needs sox", "1", "1", R"("dependencies":"sox,ffmpeg")");
    // ignore_dependencies is trimmed, so sox no longer counts as missing for B.
    listed ("b", "B ignores sox", "2", "1", R"("dependencies":"sox,ffmpeg","ignore_dependencies":" sox ")");
    listed ("c", "C has all", "3", "1", R"("dependencies":"ffmpeg")");
    // It installs sox and lame and itself needs flac and ffmpeg; its title sorts between C and Z.
    const auto installer = recipe ("i.recipe", R"("title":"Install sox","type":"installer","cmds_install":"sox,lame","dependencies":"flac,ffmpeg","os":"macos")");
    listed ("z", "Z needs sox", "4", "1", R"("dependencies":"sox")");

    RecipeListing listing;
    app.setSetting ("show_more_recipes", "1");
    auto rows = listing.rebuild (listeners, {});

    // A recipe sorted before the installer learns its needs from the second rebuild on.
    EXPECT_EQ (texts (rows.items, "install_dependencies"), juce::StringArray ({ "sox", "", "", "flac,sox" }));
    // Z's missing sox maps to the installer, whose own missing flac comes first, giving flac,sox;
    // only rows with install needs get the install icon.
    EXPECT_EQ (texts (rows.items, "icon"), juce::StringArray ({ "install", "", "", "install" }));

    rows = listing.rebuild (listeners, {});
    EXPECT_EQ (texts (rows.items, "install_dependencies"), juce::StringArray ({ "flac,sox", "flac", "", "flac,sox" }));
    EXPECT_EQ (texts (rows.items, "icon"), juce::StringArray ({ "install", "install", "", "install" }));

    // One entry per installer file, naming its first tool, however often it is read.
    EXPECT_EQ (listing.getInstallerRecipePaths(), juce::StringArray (installer.getFullPathName()));
    EXPECT_EQ (listing.getInstallerRecipeTools(), juce::StringArray ("sox"));
    // installerForTool finds the installer by any tool it installs, not only the first one.
    EXPECT_EQ (listing.installerForTool ("lame"), installer.getFullPathName());
}

TEST_F (RecipeListingTest, TheCatalogueAddsDownloadRowsAndMarksNewerVersionsAsUpdates)
{
    // The local times are written as JSON strings, so they compare as text with the catalogue's.
    listed ("a", "Local newer in catalogue", "id-1", "\"10\"");
    listed ("b", "Local same in catalogue", "id-2", "\"7\"");
    listed ("c", "Local older in catalogue", "id-3", "\"5\"");

    const auto catalogue = juce::String (R"([
        {"uuid":"id-1","title":"one","time":"9","url":"https://maker.example/one","os":"macos"},
        {"uuid":"id-2","title":"two","time":"7","url":"https://maker.example/two","os":"macos"},
        {"uuid":"id-3","title":"three","time":"4","url":"https://maker.example/three","os":"macos"},
        {"uuid":"id-9","title":"New one","time":"1","url":"https://maker.example/new","os":"macos,linux"},
        {"uuid":"id-8","title":"For\nwindows","os":"windows"},
        {"uuid":"id-7","title":"Tool","type":"installer","os":"macos"},
        {"uuid":"id-6","title":"Capital","type":"Installer","os":"macos"},
        {"uuid":"id-5","title":"Future","os":"macos","core_version":"0.7"},
        "not an object"
    ])");

    RecipeListing listing;
    // The catalogue is checked here and its refusals logged once; rebuild only merges the entries
    // that passed.
    listing.setCatalogueText (catalogue, listeners);
    const auto rows = listing.rebuild (listeners, {});

    // Download rows follow the local rows in catalogue order (New one before Capital), not sorted
    // by title.
    EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ({ "Local newer in catalogue", "Local older in catalogue",
                                                                 "Local same in catalogue", "New one", "Capital" }));
    // "9" is newer than "10": times compare as texts.
    EXPECT_EQ (texts (rows.items, "icon"), juce::StringArray ({ "update", "", "", "download", "download" }));
    EXPECT_EQ (texts (rows.items, "url"), juce::StringArray ({ "https://maker.example/one", "", "", "https://maker.example/new", "" }));
    // A catalogue-only row has no local file path.
    EXPECT_FALSE (rows.items[3].hasProperty ("filepath"));

    // For\nwindows is logged with its newline turned into a space, and the non-object entry has
    // neither title nor os, hence the empty places. Type installer is refused but Installer with a
    // capital is listed, so the type check keeps case.
    EXPECT_EQ (app.logLines(), juce::StringArray ({
        "recipe For windows in json is not compatible with this Operating System. Only windows",
        "Tool is an installer",
        "Future id-5 core version in json is older than app 0.7 vs 0.6.5",
        "recipe  in json is not compatible with this Operating System. Only " }));

    // The entries that cannot be listed were logged once, for the text; rebuilds and filters log nothing more.
    app.clear();
    EXPECT_EQ (texts (listing.rebuild (listeners, "capital").items, "icon"), juce::StringArray ("download"));
    EXPECT_EQ (texts (listing.rebuild (listeners, {}).items, "icon"),
               juce::StringArray ({ "update", "", "", "download", "download" }));
    EXPECT_TRUE (app.logLines().isEmpty()) << app.logLines().joinIntoString ("|");
}

TEST_F (RecipeListingTest, ACatalogueIsWantedWhileShownOnlineAndNotYetKept)
{
    listed ("a", "Alpha", "1", "1");
    RecipeListing listing;

    // Any show_more_recipes other than 1, including an empty value and -1, wants the catalogue
    // while online.
    const struct { const char* showMore; bool offline; bool wanted; } cases[] = {
        { "0", false, true }, { "", false, true }, { "-1", false, true },
        { "1", false, false }, { "0", true, false },
    };
    for (auto& c : cases)
    {
        app.setSetting ("show_more_recipes", c.showMore);
        app.offline = c.offline;
        EXPECT_EQ (listing.wantsCatalogue (listeners), c.wanted) << c.showMore << " " << c.offline;
    }

    // An empty text keeps nothing; a kept one is wanted no more, and is merged
    // or left out as the switch says.
    app.offline = false;
    app.setSetting ("show_more_recipes", "0");
    listing.setCatalogueText ({}, listeners);
    EXPECT_TRUE (listing.wantsCatalogue (listeners));

    listing.setCatalogueText (R"([{"uuid":"x","title":"Remote","os":"macos"}])", listeners);
    EXPECT_FALSE (listing.wantsCatalogue (listeners));
    // With 0 the kept catalogue adds its remote row beside Alpha, giving two rows; with 1 only
    // Alpha remains.
    EXPECT_EQ (listing.rebuild (listeners, {}).items.size(), 2);
    app.setSetting ("show_more_recipes", "1");
    EXPECT_EQ (listing.rebuild (listeners, {}).items.size(), 1);
    EXPECT_TRUE (server.requests().isEmpty()) << "the listing itself never asks the network";
}

TEST_F (RecipeListingTest, EntriesOfOneIdInTheCatalogueMarkEachOtherAndTheLocalRows)
{
    listed ("a", "Alpha", "id-1", "\"3\"");
    RecipeListing listing;
    // id-2 appears twice, and the two entries without an ID are not merged with each other.
    listing.setCatalogueText (R"([
        {"uuid":"id-1","title":"Alpha v4","time":"4","url":"https://maker.example/4","os":"macos"},
        {"uuid":"id-2","title":"Beta v1","time":"1","url":"https://maker.example/b1","os":"macos"},
        {"uuid":"id-2","title":"Beta v2","time":"2","url":"https://maker.example/b2","os":"macos"},
        {"uuid":"","title":"No id","os":"macos"},
        {"uuid":"","title":"No id either","os":"macos"}
    ])", listeners);

    const auto rows = listing.rebuild (listeners, {});
    // Beta v1, the first id-2 entry, is the row, and the newer Beta v2 marks it as an update with
    // its own url. Empty catalogue IDs give a row each, unlike local files, where a missing ID is
    // shared.
    EXPECT_EQ (texts (rows.items, "title"), juce::StringArray ({ "Alpha", "Beta v1", "No id", "No id either" }));
    EXPECT_EQ (texts (rows.items, "icon"), juce::StringArray ({ "update", "update", "download", "download" }));
    EXPECT_EQ (texts (rows.items, "url"), juce::StringArray ({ "https://maker.example/4", "https://maker.example/b2", "", "" }));
}

TEST (RecipeListingCatalogue, OnlyAJsonArrayGivesEntries)
{
    // Array elements that are not objects still count as entries; they are refused later, as the
    // catalogue test's log shows.
    EXPECT_EQ (RecipeListing::parseCatalogue ("[{\"a\":1},2]").size(), 2);
    // An empty text, an object, cut-off JSON, plain words and a JSON string all give nothing.
    for (auto text : { "", "{\"a\":1}", "[1,", "not json", "\"text\"" })
        EXPECT_TRUE (RecipeListing::parseCatalogue (text).isEmpty()) << text;

    // Nesting deeper than the parser may recurse is refused before it reads.
    EXPECT_TRUE (RecipeListing::parseCatalogue (juce::String::repeatedString ("[", 100000)).isEmpty());
}

TEST (RecipeListingPalette, TheNameElseTheLastEightHexDigitsOfTheIdChooseTheRow)
{
    auto item = [] (const char* palette, const char* uuid)
    {
        return juce::JSON::parse (juce::String ("{\"palette\":\"") + palette + "\",\"uuid\":\"" + uuid + "\"}");
    };

    // Apart from known names such as Mint Cream, which gives 5, the rows agree with (|v| & 7) + 1,
    // where v is the last eight hex digits read as a signed 32-bit value.
    const struct { juce::var item; int row; } cases[] = {
        { item ("Mint Cream", "7"), 5 },
        { item ("mint cream", "7"), 8 },            // names are compared with case: 7 & 7 -> 8
        { item ("Unknown", "a"), 3 },               // 10 & 7 = 2
        { item ("", ""), 1 },                       // no ID reads as 0
        { juce::var (new juce::DynamicObject()), 1 },
        { item ("", "ffffffff"), 2 },               // -1: |v| = 1
        { item ("", "80000000"), 1 },               // the smallest int stays negative
        { item ("", "0123456789abcdef0123456789abcdef"), 2 },   // 0x89abcdef: |v| = 0x76543211
        { item ("", "zz-0000000f"), 8 },            // other characters are skipped
    };

    for (auto& c : cases)
        EXPECT_EQ (RecipeListing::paletteRowOf (c.item), c.row) << juce::JSON::toString (c.item, true);
}

TEST (RecipeListingPalette, RowColoursMakeSixDigitPiecesOpaqueAndSkipEmptyOnes)
{
    // Pieces are split on commas: 101e1a gets alpha ff, 80204e40 keeps its first two digits as
    // alpha, and the empty piece is dropped, leaving three colours.
    const auto colours = RecipeListing::rowPaletteColours ("101e1a,,80204e40,427667");
    ASSERT_EQ (colours.size(), 3);
    EXPECT_EQ (colours[0].getARGB(), 0xff101e1au);
    EXPECT_EQ (colours[1].getARGB(), 0x80204e40u);
    EXPECT_EQ (colours[2].getARGB(), 0xff427667u);
}

TEST (RecipeListingAddresses, OnlyHttpAndHttpsWithAHostAreWebPages)
{
    // The scheme check ignores case. A leading dash or space, a newline, a missing host or another
    // scheme is refused, while a space or other characters in the path are allowed.
    const struct { const char* url; bool ok; } cases[] = {
        { "https://maker.example/r", true }, { "HTTP://maker.example", true },
        { "https://maker.example/$(touch x)", true },
        { "file:///etc/passwd", false }, { "javascript:alert(1)", false }, { "https:///path", false },
        { "-https://x", false }, { " https://x", false }, { "https://x\ny", false }, { "https://x/a b", true }, { "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (RecipeListing::isWebAddress (c.url), c.ok) << c.url;

    // Each CR LF pair, lone LF and lone CR becomes a single space.
    EXPECT_EQ (RecipeListing::forLog ("a\r\nb\nc\rd"), "a b c d");
}
