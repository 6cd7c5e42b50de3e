/*
 * Tests how RunEnvironment::build turns a data folder of JSON store files, together with a Run and
 * the system facts, into three texts: gvar, folders and apps. Each test makes its own Folder and
 * fills it through write or JsonStore::setValue. It then calls build and parses the result back
 * with JsonStore::parse. Key order matters here, so keysOf reads properties in the order the
 * parsed object holds them.
 */
#include <gtest/gtest.h>
#include "core/JsonStore.h"
#include "core/platform/SystemFacts.h"
#include "engine/RunEnvironment.h"

namespace
{
    // These are the keys build writes when no global_var file exists, in the order it writes them;
    // the first test passes a count of 34, which must equal this array's length.
    const char* const runKeys[] = {
        "recipe_name", "recipe_path", "devmode", "JUCEVersion", "start_epoch", "userHomeDirectory",
        "userApplicationDataDirectory", "commonApplicationDataDirectory", "userDocumentsDirectory",
        "commonDocumentsDirectory", "globalApplicationsDirectory", "isMacOS", "MacOS", "Sandboxed", "OSname",
        "is64bit", "UserName", "ComputerName", "UserLanguage", "UserRegion", "DisplayLanguage", "DeviceDescription",
        "DeviceManufacturer", "DeviceIdentifiers", "NumCpus", "NumPhysicalCpus", "CpuMegahertz", "CpuVendor",
        "CpuModel", "MemorySizeMB", "PathSeparatorString", "pss", "flavour", "debug" };

    // Gives each test its own empty temp data folder and removes it with its contents when the
    // scope ends, also after a failed ASSERT.
    struct Folder
    {
        Folder()    { dir.createDirectory(); }
        ~Folder()   { dir.deleteRecursively(); }

        // The section names the file, so a later write of the same section replaces the whole
        // earlier text.
        void write (const char* section, const juce::String& text)
        {
            dir.getChildFile (juce::String (section) + ".json").replaceWithText (text);
        }

        juce::File dir { juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("cuvantrel-run-env-" + juce::Uuid().toString()) };
    };

    // The space in the recipe name shows that the name is appended verbatim to per-recipe folders,
    // and both flags are true so that their bool kind shows.
    RunEnvironment::Run aRun()
    {
        RunEnvironment::Run run;
        run.recipeName = "Loudness Check";
        run.recipePath = "/home/me/recipes/Loudness Check.recipe";
        run.debugMode = true;
        run.flavour = true;
        run.startEpoch = 4102444800LL;   // beyond 32 bits: an int64 in any case
        return run;
    }

    // Lists property names in the order the object holds them, which the order checks rely on; the
    // value must hold a DynamicObject.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        for (auto& p : object.getDynamicObject()->getProperties())
            keys.add (p.name.toString());
        return keys;
    }
}

TEST (RunEnvironment, WithoutAGlobalVarFileTheTextHoldsExactlyTheRunKeysInOrderAndKind)
{
    Folder data;
    // The 1234 passed here comes back as CpuMegahertz, as the check below shows.
    auto facts = RunEnvironment::readSystemFacts (1234);
    const auto texts = RunEnvironment::build (data.dir, aRun(), facts);

    const auto gvar = JsonStore::parse (texts.gvar);
    ASSERT_TRUE (gvar.isObject()) << texts.gvar;
    EXPECT_EQ (keysOf (gvar), juce::StringArray (runKeys, 34));

    // the kinds as the object holds them before it becomes text
    juce::DynamicObject g;
    // setKeys fills the object directly, so the int, int64 and bool kinds are seen as build sets
    // them, before the JSON round trip could change them.
    RunEnvironment::setKeys (g, aRun(), facts);
    auto kind = [&g] (const char* key) { return g.getProperty (key); };
    for (auto* text : { "recipe_name", "recipe_path", "JUCEVersion", "userHomeDirectory", "MacOS", "OSname", "UserName",
                        "ComputerName", "UserLanguage", "UserRegion", "DisplayLanguage", "DeviceDescription",
                        "DeviceManufacturer", "CpuVendor", "CpuModel", "PathSeparatorString", "pss" })
        EXPECT_TRUE (kind (text).isString()) << text;
    for (auto* flag : { "devmode", "isMacOS", "Sandboxed", "is64bit", "flavour", "debug" })
        EXPECT_TRUE (kind (flag).isBool()) << flag;
    for (auto* number : { "NumCpus", "NumPhysicalCpus", "CpuMegahertz", "MemorySizeMB" })
        EXPECT_TRUE (kind (number).isInt()) << number;
    EXPECT_TRUE (kind ("start_epoch").isInt64());
    EXPECT_TRUE (kind ("DeviceIdentifiers").isArray());

    EXPECT_EQ (gvar["recipe_name"].toString(), "Loudness Check");
    // 4102444800 is above the largest 32-bit int, so reading it back whole shows the epoch was not
    // cut to 32 bits.
    EXPECT_EQ ((juce::int64) gvar["start_epoch"], 4102444800LL);
    EXPECT_EQ (gvar["CpuMegahertz"].toString(), "1234");
    EXPECT_TRUE ((bool) gvar["devmode"] && (bool) gvar["debug"] && (bool) gvar["flavour"]);
}

// Holds only on a 64-bit, unsandboxed, non-mac host with "/" as the path separator and a JUCE 7
// build.
TEST (RunEnvironment, ThisSystemsFactsAreHonest)
{
    const auto f = RunEnvironment::readSystemFacts (0);
    EXPECT_FALSE (f.isMacOS);
    EXPECT_EQ (f.macOSCode, "-");
    EXPECT_EQ (f.juceVersion, juce::SystemStats::getJUCEVersion());
    EXPECT_TRUE (f.juceVersion.startsWith ("JUCE v7."));
    EXPECT_EQ (f.osName, SystemFacts::osName());
    EXPECT_EQ (f.pathSeparator, "/");
    EXPECT_TRUE (f.is64bit);
    EXPECT_FALSE (f.sandboxed);
    EXPECT_GT (f.numCpus, 0);
    EXPECT_GT (f.memorySizeMB, 0);
    EXPECT_LE (f.cpuModel.getNumBytesAsUTF8(), 64u);
    EXPECT_EQ (f.cpuVendor, juce::SystemStats::getCpuVendor());
    // A non-empty vendor is only demanded where /proc/cpuinfo has a vendor_id line.
    if (juce::File ("/proc/cpuinfo").loadFileAsString().contains ("vendor_id"))
    {
        EXPECT_TRUE (f.cpuVendor.isNotEmpty());
    }
    ASSERT_EQ (f.deviceIdentifiers.size(), 1);     // the home folder's file identifier
    // The identifier must be lowercase hex without a leading zero, e.g. "1a2f" passes and "01a2"
    // fails the next check.
    EXPECT_TRUE (f.deviceIdentifiers[0].containsOnly ("0123456789abcdef")) << f.deviceIdentifiers[0];
    EXPECT_NE (f.deviceIdentifiers[0][0], '0');
    EXPECT_EQ (f.userHomeDirectory, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

TEST (RunEnvironment, ComputerNameLosesItsLastLocalEnding)
{
    // Only the last ".local" goes, in any case, so "a.local.b.local" becomes "a.local.b", while
    // names without it, even empty ones, stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        { "Studio-Mac.local", "Studio-Mac" }, { "studio.LOCAL", "studio" }, { "plainhost", "plainhost" },
        { "a.local.b.local", "a.local.b" }, { "", "" } };
    for (auto& [host, name] : cases)
        EXPECT_EQ (RunEnvironment::computerNameFromHost (host), name) << host;
}

TEST (RunEnvironment, AGlobalVariableOfARunKeyKeepsItsPlace)
{
    Folder data;
    // build keeps the file's recipe_name and flavour in their places between first and last but
    // gives them the run's values: "old" becomes "Loudness Check" and "yes" becomes a bool.
    data.write ("global_var", R"({"first":"1","recipe_name":"old","flavour":"yes","last":"z"})");
    const auto gvar = JsonStore::parse (RunEnvironment::build (data.dir, aRun(), RunEnvironment::readSystemFacts (0)).gvar);

    auto keys = keysOf (gvar);
    EXPECT_EQ (keys[0], "first");
    EXPECT_EQ (keys[1], "recipe_name");
    EXPECT_EQ (keys[2], "flavour");
    EXPECT_EQ (keys[3], "last");
    // The 34 run keys plus first and last make 36: the two run keys already in the file are not
    // added again.
    EXPECT_EQ (keys.size(), 36);
    EXPECT_EQ (gvar["recipe_name"].toString(), "Loudness Check");
    EXPECT_TRUE (gvar["flavour"].isBool());
    EXPECT_EQ (gvar["last"].toString(), "z");
}

TEST (RunEnvironment, OutputContentAndTempBecomePerRecipeFolders)
{
    Folder data;
    // written the way the application writes its stores
    for (auto [key, value] : { std::pair<const char*, const char*> { "home", "/home/me" }, { "recipes", "/home/me/recipes" },
                               { "content", "/data/content" }, { "bin", "/data/bin" }, { "output", "/home/me/out" } })
        JsonStore::setValue (data.dir, "allowed_folders", key, value);
    JsonStore::setValue (data.dir, "allowed_folders", "temp", "");

    const auto folders = JsonStore::parse (RunEnvironment::build (data.dir, aRun(), RunEnvironment::readSystemFacts (0)).folders);

    EXPECT_EQ (keysOf (folders), juce::StringArray ({ "home", "recipes", "content", "bin", "output", "temp" }));
    // Only output and content get the recipe name appended; home, recipes and bin pass through,
    // and no folder is created on disk.
    EXPECT_EQ (folders["output"].toString(), "/home/me/out/Loudness Check");
    EXPECT_EQ (folders["content"].toString(), "/data/content/Loudness Check");
    EXPECT_EQ (folders["temp"].toString(), "");      // empty stays empty
    EXPECT_EQ (folders["home"].toString(), "/home/me");
    EXPECT_EQ (folders["recipes"].toString(), "/home/me/recipes");
    EXPECT_EQ (folders["bin"].toString(), "/data/bin");
    EXPECT_FALSE (juce::File ("/home/me/out/Loudness Check").exists());

    // a missing temp entry is not added; a name that would leave the folder changes nothing
    data.write ("allowed_folders", R"({"output":"/o"})");
    auto run = aRun();
    // With ".." as the name, appending would lead out of the output folder, so "/o" stays
    // unchanged.
    run.recipeName = "..";
    const auto other = JsonStore::parse (RunEnvironment::build (data.dir, run, RunEnvironment::readSystemFacts (0)).folders);
    EXPECT_EQ (keysOf (other), juce::StringArray ({ "output" }));
    EXPECT_EQ (other["output"].toString(), "/o");
}

TEST (RunEnvironment, StoreTextsThatAreNoObjectReadAsEmpty)
{
    struct Case { const char* text; const char* apps; };
    const Case cases[] = {
        { R"({"sox":"/usr/bin/sox"})", "/usr/bin/sox" },
        { R"({"sox": "/usr/bin/sox"}; echo("x"))", nullptr },   // nothing of the tail ever reaches the script
        { "{ not json", "" },
        { "[1, 2]", "" },
        { "42", "" },
        { "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Folder data;
        data.write ("allowed_apps", c.text);
        data.write ("allowed_folders", c.text);
        data.write ("global_var", c.text);
        const auto texts = RunEnvironment::build (data.dir, aRun(), RunEnvironment::readSystemFacts (0));

        if (c.apps == nullptr)
        {
            // either the object before the tail, or none: both are safe
        }
        else if (juce::String (c.apps).isEmpty())
        {
            // A text that is not a JSON object gives an apps object with no properties.
            EXPECT_EQ (JsonStore::parse (texts.apps).getDynamicObject()->getProperties().size(), 0);
        }
        else
        {
            EXPECT_EQ (JsonStore::parse (texts.apps)["sox"].toString(), c.apps);
        }

        // Whatever build makes of the second case, the echo tail never appears in the apps text.
        EXPECT_FALSE (texts.apps.contains ("echo"));
        EXPECT_TRUE (JsonStore::parse (texts.apps).isObject());
        EXPECT_TRUE (JsonStore::parse (texts.folders).isObject());
        EXPECT_GE (keysOf (JsonStore::parse (texts.gvar)).size(), 34);
    }
}
