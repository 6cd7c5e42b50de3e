/*
 * Tests the install of a zipped recipe package into the user's recipes folder. Each fixture test
 * builds a zip of signed recipe texts, runs RecipePackage::install through a recording listener,
 * and checks three things: the logged lines, the files left on disk and the stored package hash.
 * SetUp gives every test a fresh temp root with "recipes" and "temp" registered as allowed
 * folders. It also stores the shared signer's spice under BuiltInKeys::settingKey, so recipes
 * signed by that signer verify during the install. The last tests check the header time rule and
 * that the built-in package and its hash match the committed recipe files.
 */
#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include "app/RecipePackage.h"
#include "engine/BuiltInKeys.h"
#include "engine/RecipeReader.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/TestSigner.h"

namespace
{
    // A single function-local signer, built on first use, so every recipe made by signedRecipe
    // matches the spice that SetUp stores.
    const TestSigner& packageSigner()
    {
        static TestSigner s;
        return s;
    }

    // With the defaults the recipe runs on macOS and Linux and asks for core 0.6.5, the core the
    // expected log texts name as current, so it passes both checks.
    juce::String recipeText (const juce::String& title, const juce::String& os = "macos,linux",
                             const juce::String& core = "0.6.5")
    {
        return "header={\n"
               "  \"title\": \"" + title + "\",\n"
               "  \"functions\": \"main\",\n"
               "  \"os\": \"" + os + "\",\n"
               "  \"core_version\": \"" + core + "\"\n"
               "};\n"
               "function main() { echo(\"" + title + "\"); }\n";
    }

    // The time is what the install compares against an installed copy with the same ID: in the
    // outcome test an installed 1800000000 beats a packaged 1700000000, and an installed
    // 1600000000 loses.
    juce::String signedRecipe (const juce::String& title, const juce::String& uuid, juce::int64 time = 1700000000,
                               const juce::String& os = "macos,linux", const juce::String& core = "0.6.5")
    {
        return packageSigner().sign (recipeText (title, os, core), "maker", uuid, time);
    }

    struct Entry { juce::String name, text; };

    // The builder owns each stream, and the true flag copies the text so it outlives e. Level 0
    // stores entries uncompressed, and the fixed date keeps the bytes independent of when the test
    // runs.
    juce::MemoryBlock makeZip (const std::vector<Entry>& entries)
    {
        juce::ZipFile::Builder builder;
        for (auto& e : entries)
            builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true),
                              0, e.name, juce::Time (2020, 0, 1, 0, 0));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // Hex SHA-256 of the whole package; the tests expect the install to store exactly this under
    // "recipe_package_hash".
    juce::String hashOf (const juce::MemoryBlock& b)
    {
        return juce::SHA256 (b.getData(), b.getSize()).toHexString();
    }

    juce::StringArray lines (std::initializer_list<juce::String> items)
    {
        juce::StringArray a;
        for (auto& i : items)
            a.add (i);
        return a;
    }

    // Creates the parent folder first, so nested paths such as "mine/old-c.recipe" can be written
    // directly.
    void write (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    const juce::String uuidA ("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), uuidB ("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

    struct RecipePackageTest : public ::testing::Test
    {
        RecordingAppListener app;
        juce::Array<AppListener*> listeners { &app };
        // createTempFile only picks a unique name; recipes is never created here, so the first
        // test shows the install creating it, and TearDown removes the whole tree.
        juce::File root = juce::File::createTempFile ("package");   // unique across parallel test processes
        juce::File recipes = root.getChildFile ("recipes"), temp = root.getChildFile ("temp");

        void SetUp() override
        {
            temp.createDirectory();
            // The foreign TestSigner() in the outcome test has a different spice, which is why its
            // g.recipe fails to verify.
            app.setSetting (BuiltInKeys::settingKey, packageSigner().spice);
            // The install finds its target and its extraction folder through this store; an empty
            // recipes path makes the install do nothing.
            app.setStoreValue ("allowed_folders", "recipes", recipes.getFullPathName());
            app.setStoreValue ("allowed_folders", "temp", temp.getFullPathName());
        }

        void TearDown() override { root.deleteRecursively(); }

        // Clearing first means the returned lines come only from this install.
        juce::StringArray install (const juce::MemoryBlock& package)
        {
            app.clear();
            RecipePackage::install (app, listeners, package);
            return app.logLines();
        }

        juce::String storedHash() { juce::String h; app.getSetting ("recipe_package_hash", h); return h; }
    };
}

// The stored hash is 64 lowercase hex digits of the exact package bytes. Extraction under
// temp/recipes is removed afterwards, and an unchanged package logs nothing on the second start.
TEST_F (RecipePackageTest, FirstStartInstallsEveryRecipeAndStoresTheHashSecondStartDoesNothing)
{
    const auto package = makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) }, { "b.recipe", signedRecipe ("B", uuidB) } });

    EXPECT_EQ (install (package), lines ({ "Add recipe ok " + recipes.getChildFile ("a.recipe").getFullPathName(),
                                                        "Add recipe ok " + recipes.getChildFile ("b.recipe").getFullPathName() }));
    EXPECT_EQ (storedHash(), hashOf (package));
    EXPECT_EQ (storedHash(), storedHash().toLowerCase());
    EXPECT_EQ (storedHash().length(), 64);
    EXPECT_FALSE (temp.getChildFile ("recipes/a.recipe").exists());

    EXPECT_TRUE (install (package).isEmpty());
}

TEST_F (RecipePackageTest, DeletedRecipesAreInstalledAgainAndSubfoldersDoNotCount)
{
    const auto package = makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) } });
    install (package);

    // Kept only in a subfolder: the top of the recipes folder is empty, so the package goes in again,
    // and the copy with the same ID in the subfolder is the one replaced... when it differs.
    recipes.getChildFile ("sub").createDirectory();
    // The top of the recipes folder is now empty, so the install runs despite the matching hash.
    ASSERT_TRUE (recipes.getChildFile ("a.recipe").moveFileTo (recipes.getChildFile ("sub/a.recipe")));
    const auto logged = install (package);
    // The copy in sub is found by its ID and is identical, so nothing is copied.
    EXPECT_EQ (logged, lines ({ "no copy needed, hash match a.recipe" }));

    recipes.getChildFile ("sub").deleteRecursively();
    // With no copy anywhere, a.recipe goes back in at the top level.
    EXPECT_EQ (install (package), lines ({ "Add recipe ok " + recipes.getChildFile ("a.recipe").getFullPathName() }));
}

TEST_F (RecipePackageTest, OutcomesOfEachRecipeWithTheirLogTexts)
{
    recipes.createDirectory();

    // Installed copies: a newer one of A, an identical one of B, an older one of C under another name.
    const auto newerA = signedRecipe ("A", uuidA, 1800000000);
    write (recipes.getChildFile ("a.recipe"), newerA);
    const auto sameB = signedRecipe ("B", uuidB);
    write (recipes.getChildFile ("b.recipe"), sameB);
    const juce::String uuidC ("cccccccccccccccccccccccccccccccc");
    write (recipes.getChildFile ("mine/old-c.recipe"), signedRecipe ("C old", uuidC, 1600000000));

    const auto package = makeZip ({
        { "a.recipe", signedRecipe ("A", uuidA, 1700000000) },
        { "b.recipe", sameB },
        { "c.recipe", signedRecipe ("C", uuidC, 1700000000) },
        { "d.recipe", signedRecipe ("D", "dddddddddddddddddddddddddddddddd", 1700000000, "windows") },
        { "e.recipe", signedRecipe ("E", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", 1700000000, "macos,linux", "0.6.10") },
        { "f.recipe", recipeText ("unsigned") },
        { "g.recipe", TestSigner().sign (recipeText ("G"), "stranger", "99999999999999999999999999999999") },
        { "notes.txt", "not a recipe" },
    });

    // Outcomes in entry order. A newer installed copy cancels and logs two lines, and an identical
    // one is skipped. An older copy is overwritten at its own path. Windows-only and core 0.6.10
    // are refused. The unsigned f.recipe and notes.txt log nothing, and a foreign signature logs
    // the reader's error.
    const auto logged = install (package);
    EXPECT_EQ (logged, lines ({
        "Add recipe cancelled a.recipe",
        "new recipe timestamp older than the existing a.recipe",
        "no copy needed, hash match b.recipe",
        "Add recipe ok " + recipes.getChildFile ("mine/old-c.recipe").getFullPathName(),
        "new recipe is not compatible with this Operating System. Only windows",
        "new recipe version is not supported. please get an updated version of this app.\n\nRecipe core version: 0.6.10, current core: 0.6.5",
        "g.recipe is not a valid package recipe: " + logged[6].fromFirstOccurrenceOf ("valid package recipe: ", false, false),
    })) << logged.joinIntoString ("\n");
    // The reader's error detail is taken from the log itself, so only its presence is checked.
    EXPECT_TRUE (logged[6].length() > juce::String ("g.recipe is not a valid package recipe: ").length());

    EXPECT_EQ (recipes.getChildFile ("a.recipe").loadFileAsString(), newerA);       // newer copy kept
    EXPECT_FALSE (recipes.getChildFile ("c.recipe").exists());                      // replaced where it was
    EXPECT_FALSE (recipes.getChildFile ("d.recipe").exists());
    EXPECT_FALSE (recipes.getChildFile ("f.recipe").exists());
    // Extracted files are removed whatever each recipe's outcome, and the hash is still stored.
    EXPECT_EQ (temp.getChildFile ("recipes").findChildFiles (juce::File::findFiles, true).size(), 0);
    EXPECT_EQ (storedHash(), hashOf (package));
}

// An install reads each installed recipe once, and each recipe it moves in once
// more, however many recipes the package holds (installed copies are read
// with the user's keys, so each read asks for the "spices" store once).
TEST_F (RecipePackageTest, EachInstalledRecipeIsReadOncePerInstall)
{
    // Counts reads of the "spices" store, one per recipe read, as the comment above the test
    // states.
    struct SpiceReads : public AppListener
    {
        void getStore (const juce::String& store, juce::NamedValueSet&) override    { reads += store == "spices" ? 1 : 0; }
        int reads = 0;
    };
    SpiceReads counter;
    listeners.add (&counter);

    const juce::String uuidC ("cccccccccccccccccccccccccccccccc");
    install (makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) }, { "b.recipe", signedRecipe ("B", uuidB) } }));
    // First install: no installed copies, and the two moved-in recipes are read once each, giving
    // 2.
    EXPECT_EQ (counter.reads, 2);

    counter.reads = 0;
    const auto logged = install (makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) }, { "b.recipe", signedRecipe ("B", uuidB) },
                                            { "c.recipe", signedRecipe ("C", uuidC) } }));
    EXPECT_EQ (logged, lines ({ "no copy needed, hash match a.recipe", "no copy needed, hash match b.recipe",
                                "Add recipe ok " + recipes.getChildFile ("c.recipe").getFullPathName() }));
    // Second install: the two installed copies are read once each, plus c.recipe once as it moves
    // in, giving 2 + 1 = 3.
    EXPECT_EQ (counter.reads, 3);
}

TEST_F (RecipePackageTest, AnUnreadableInstalledCopyIsReplaced)
{
    recipes.createDirectory();
    // A header with no signature cannot be read; the error is logged first and the copy is then
    // replaced.
    write (recipes.getChildFile ("a.recipe"), "header={ \"title\": \"broken\" };\n");

    const auto package = makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) } });
    const auto logged = install (package);
    ASSERT_EQ (logged.size(), 2) << logged.joinIntoString ("\n");
    EXPECT_TRUE (logged[0].startsWith ("Add package recipe error, " + recipes.getChildFile ("a.recipe").getFullPathName() + " "));
    EXPECT_EQ (logged[1], "Add recipe ok " + recipes.getChildFile ("a.recipe").getFullPathName());
}

TEST_F (RecipePackageTest, AnExtractionFailureIsLoggedAndTheInstallIsTriedAgainAtTheNextStart)
{
    const auto package = makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) }, { "sub/b.recipe", signedRecipe ("B", uuidB) } });

    // A file where the entry's folder must go makes its extraction fail.
    temp.getChildFile ("recipes").createDirectory();
    // A plain file named "sub" sits where the entry's folder must be created, so only sub/b.recipe
    // fails.
    temp.getChildFile ("recipes/sub").replaceWithText ("in the way");

    const auto logged = install (package);
    ASSERT_EQ (logged.size(), 2) << logged.joinIntoString ("\n");
    EXPECT_EQ (logged[0], "Add recipe ok " + recipes.getChildFile ("a.recipe").getFullPathName());
    EXPECT_TRUE (logged[1].startsWith ("Recipe package entry not extracted, sub/b.recipe ")) << logged[1];
    // One failed entry holds back the hash, so the next start tries the whole package again.
    EXPECT_EQ (storedHash(), "");

    // Next start: the obstacle is gone; the rest goes in and only now is the hash stored.
    temp.getChildFile ("recipes/sub").deleteFile();
    // a.recipe is now identical and is skipped; only b.recipe goes in.
    EXPECT_EQ (install (package), lines ({ "no copy needed, hash match a.recipe",
                                                        "Add recipe ok " + recipes.getChildFile ("b.recipe").getFullPathName() }));
    EXPECT_EQ (storedHash(), hashOf (package));
}

TEST_F (RecipePackageTest, NoRecipesFolderStoresNoHash)
{
    // An empty recipes path means no target: nothing is logged and the hash is left unset so a
    // later start can still install.
    app.setStoreValue ("allowed_folders", "recipes", "");
    const auto package = makeZip ({ { "a.recipe", signedRecipe ("A", uuidA) } });
    EXPECT_TRUE (install (package).isEmpty());
    EXPECT_EQ (storedHash(), "");
}

TEST (RecipePackage, HeaderTimesCompareAsTheHeaderRuleSays)
{
    // Two numbers compare numerically to -1, 0 or 1; two texts compare as text, so "10" sorts
    // before "9". The mixed "5" against 4 gives 1, and a void or array value against a number
    // gives 0.
    EXPECT_EQ (RecipePackage::compareTimes (1700000000, 1800000000), -1);
    EXPECT_EQ (RecipePackage::compareTimes ("b", "a"), 1);
    EXPECT_EQ (RecipePackage::compareTimes ("10", "9"), -1);          // texts compare as texts
    EXPECT_EQ (RecipePackage::compareTimes (juce::var(), 0), 0);
    EXPECT_EQ (RecipePackage::compareTimes ("5", 4), 1);
    EXPECT_EQ (RecipePackage::compareTimes (juce::var (juce::Array<juce::var> { 1 }), 0), 0);
}

// A start compares the hash computed while building with the stored one: a
// stale or differently written hash would reinstall at every start, or never.
TEST (RecipePackage, TheBuiltInHashIsTheSha256OfTheBuiltInBytes)
{
    const auto package = RecipePackage::builtIn();
    ASSERT_FALSE (package.isEmpty());
    // Lowercase hex, so the result compares equal to the hash the install stores.
    EXPECT_EQ (RecipePackage::builtInHash(), juce::SHA256 (package.getData(), package.getSize()).toHexString().toLowerCase());
}

TEST (RecipePackage, TheBuiltInPackageHoldsTheCommittedRecipesSortedWithFixedTimes)
{
    const auto package = RecipePackage::builtIn();
    ASSERT_FALSE (package.isEmpty());

    // The reference is the committed .recipe files at the top of resources/recipes, sorted by file
    // name to match the expected zip order.
    auto committed = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes")
                         .findChildFiles (juce::File::findFiles, false, "*.recipe");
    std::sort (committed.begin(), committed.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    juce::MemoryInputStream stream (package, false);
    juce::ZipFile zip (stream);
    ASSERT_EQ (zip.getNumEntries(), committed.size());

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        EXPECT_EQ (entry->filename, committed[i].getFileName());
        // Every entry shares the first entry's time, and that time lies in 1980, the earliest date
        // a zip entry can hold.
        EXPECT_EQ (entry->fileTime, zip.getEntry (0)->fileTime);
        EXPECT_EQ (entry->fileTime.getYear(), 1980);

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        juce::MemoryBlock bytes, expected;
        in->readIntoMemoryBlock (bytes);
        committed[i].loadFileAsData (expected);
        // Entries must hold the committed bytes unchanged, in the same order.
        EXPECT_EQ (bytes, expected) << entry->filename;
    }

    // Every recipe in it verifies with the built-in keys, as the install requires.
    RecordingAppListener app;
    for (auto& f : committed)
    {
        juce::String error, id;
        bool unknown = false;
        juce::var header;
        // An empty error means the reader accepted the committed file with this plain listener's
        // settings.
        readRecipe (error, { &app }, f, unknown, id, header, false, true);
        EXPECT_EQ (error, "") << f.getFileName();
    }
}
