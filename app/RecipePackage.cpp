/*
 * Installs the recipe zip carried in the program into the recipes folder. install checks the
 * stored hash and whether the folder still holds any top-level recipe. It then extracts each entry
 * into the "recipes" subfolder of the temp folder and hands it to installRecipe. installRecipe
 * reads the file, finds any installed copy with the same recipe id or file name, and either moves
 * the file into place or deletes it. An InstalledRecipes cache is read on first need and updated
 * after each move, so later entries of the same package see earlier ones.
 */
#include "app/RecipePackage.h"
#include <juce_cryptography/juce_cryptography.h>
#include "engine/CoreVersion.h"
#include "engine/RecipeReader.h"

#if __has_include("BinaryData.h")
 #include "BinaryData.h"
#endif
#if __has_include("RecipePackageHash.h")
 #include "RecipePackageHash.h"
#endif

namespace RecipePackage
{
    namespace
    {
        // Returns an empty string when the file cannot be opened.
        juce::String sha256Of (const juce::File& f)
        {
            juce::FileInputStream in (f);
            return in.openedOk() ? juce::SHA256 (in).toHexString() : juce::String();
        }

        // Lists the var kinds compareTimes turns into numbers. Objects, arrays, methods and binary
        // data are left out, so they compare as neither lower nor higher.
        bool comparesAsNumber (const juce::var& v)
        {
            return v.isVoid() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString();
        }

        // The read error is kept in the entry rather than dropped, so an unreadable installed file
        // still gets an entry and can be found by its path. The recipe id is empty when the
        // reading has none.
        InstalledRecipe readInstalled (const juce::Array<AppListener*>& parserListeners, const juce::File& file)
        {
            const auto reading = RecipeReader::read (parserListeners, file, true, false);

            InstalledRecipe r;
            r.file = file;
            r.error = reading.error;
            r.recipeId = reading.recipeId.value_or (juce::String());
            r.header = reading.header;
            return r;
        }
    }

    // Reads again only on first use or when a different folder is asked for. The search is
    // recursive, so recipes in subfolders are listed too. The returned reference, and pointers
    // into it, stay valid only until update appends an entry, because a push_back may reallocate
    // the vector.
    const std::vector<InstalledRecipe>& InstalledRecipes::get (const juce::Array<AppListener*>& parserListeners,
                                                              const juce::File& folder)
    {
        if (! read || folder != recipesFolder)
        {
            recipesFolder = folder;
            recipes.clear();
            for (auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.recipe"))
                recipes.push_back (readInstalled (parserListeners, file));
            read = true;
        }
        return recipes;
    }

    // Before the first get there is nothing to keep up to date, and a later full read will find
    // the file anyway. Otherwise it replaces the entry with the same path or appends a new one.
    void InstalledRecipes::update (const juce::Array<AppListener*>& parserListeners, const juce::File& file)
    {
        if (! read)
            return;

        auto reading = readInstalled (parserListeners, file);
        for (auto& r : recipes)
            if (r.file == file)
            {
                r = reading;
                return;
            }
        recipes.push_back (reading);
    }

    // Empty unless the build defines CUVANTREL_HAS_RECIPE_PACKAGE. install treats an empty block
    // as nothing to extract.
    juce::MemoryBlock builtIn()
    {
       #if defined (CUVANTREL_HAS_RECIPE_PACKAGE)
        return { BinaryData::recipes_zip, (size_t) BinaryData::recipes_zipSize };
       #else
        return {};
       #endif
    }

    // Lower-cased so it matches the hex that install computes and lower-cases itself.
    juce::String builtInHash()
    {
       #if defined (CUVANTREL_HAS_RECIPE_PACKAGE) && defined (CUVANTREL_RECIPE_PACKAGE_SHA256)
        return juce::String (CUVANTREL_RECIPE_PACKAGE_SHA256).toLowerCase();
       #else
        return {};
       #endif
    }

    // Two strings compare as text, so "10" against "9" gives -1. A string paired with a number is
    // converted and compared as a number, so "12" against 5 gives 12.0 against 5.0, which returns
    // 1.
    int compareTimes (const juce::var& a, const juce::var& b)
    {
        if (a.isString() && b.isString())
        {
            const auto c = a.toString().compare (b.toString());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }

        if (! comparesAsNumber (a) || ! comparesAsNumber (b) || a.isUndefined() || b.isUndefined())
            return 0;

        // Void counts as 0. A missing "time" header (getProperty's default is void) against a time
        // of 5 therefore gives -1.
        const double x = a.isVoid() ? 0.0 : (double) a;
        const double y = b.isVoid() ? 0.0 : (double) b;
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    bool installRecipe (AppListener& app, const juce::Array<AppListener*>& parserListeners, const juce::File& extracted,
                        InstalledRecipes& installedRecipes, bool& moveFailed)
    {
        const auto fileName = extracted.getFileName();
        juce::String message;
        bool installed = false;

        // Runs as a lambda so each early return still reaches the shared ending below. There,
        // anything not installed has its message logged, if it has one, and its extracted file
        // deleted.
        [&]
        {
            // Directory paths and files that are not .recipe files are dropped with no message.
            if (! extracted.existsAsFile() || extracted.getFileExtension() != ".recipe")
                return;

            const auto reading = RecipeReader::read (parserListeners, extracted, false, true);
            const auto& error = reading.error;
            const auto& header = reading.header;
            const auto recipeId = reading.recipeId.value_or (juce::String());

            if (error.isNotEmpty())
            {
                // A rejected recipe gets a log message only when it carries a spice header. One
                // without a spice header is dropped quietly.
                if (header.getProperty ("spice", {}).toString().isNotEmpty())
                    message = fileName + " is not a valid package recipe: " + error;
                return;
            }

            juce::String recipesPath;
            // When the store has no absolute recipes path, the file is dropped with no message.
            app.getStoreValue ("allowed_folders", "recipes", recipesPath);
            if (recipesPath.isEmpty() || ! juce::File::isAbsolutePath (recipesPath))
                return;

            const juce::File recipesFolder (recipesPath);
            auto destination = recipesFolder.getChildFile (fileName);
            const auto& present = installedRecipes.get (parserListeners, recipesFolder);

            // An installed copy of the same recipe may live under another name or in a subfolder.
            const InstalledRecipe* destinationReading = nullptr;
            // A match by recipe id overrides the default same-name destination. When several
            // installed files share the id, the last one listed wins. An empty id never matches,
            // so a recipe with no id can only replace a file of the same name.
            for (auto& candidate : present)
                if (candidate.recipeId.isNotEmpty() && candidate.recipeId == recipeId)
                    destination = candidate.file;

            // This runs after the id pass so the entry describes the final destination. It stays
            // null when that file is not in the cache.
            for (auto& candidate : present)
                if (candidate.file == destination)
                    destinationReading = &candidate;

            if (destination.existsAsFile())
            {
                // Identical bytes mean nothing to do. The extracted copy is then deleted by the
                // shared ending.
                if (sha256Of (extracted) == sha256Of (destination))
                {
                    message = "no copy needed, hash match " + fileName;
                    return;
                }

                // A copy rather than a reference, because update below may reallocate the cache. A
                // destination missing from the cache is read directly.
                const auto destReading = destinationReading != nullptr ? *destinationReading
                                                                       : readInstalled (parserListeners, destination);
                const auto& destError = destReading.error;
                const auto& destId = destReading.recipeId;
                const auto& destHeader = destReading.header;

                // An unreadable installed file is only logged. The new recipe then goes on to
                // replace it.
                if (destError.isNotEmpty())
                {
                    app.writeToLog ("Add package recipe error, " + destination.getFullPathName() + " " + destError);
                }
                else if (destId == recipeId
                         && compareTimes (header.getProperty ("time", {}), destHeader.getProperty ("time", {})) < 0)
                {
                    app.writeToLog ("Add recipe cancelled " + destination.getFileName());
                    message = "new recipe timestamp older than the existing " + fileName;
                    return;
                }
            }

            // Compatibility is checked only after the replacement rules have accepted the file.
            const auto fit = RecipeReader::checkCompatibility (header);
            if (! fit.osSupported)
            {
                message = "new recipe is not compatible with this Operating System. Only " + fit.os;
                return;
            }

            if (! fit.coreVersionSupported)
            {
                message = "new recipe version is not supported. please get an updated version of this app.\n\nRecipe core version: "
                          + fit.coreVersion + ", current core: " + coreVersion;
                return;
            }

            if (extracted.moveFileTo (destination))
            {
                // Updating the cache lets a later entry of the same package with the same id or
                // name find this copy.
                installedRecipes.update (parserListeners, destination);
                installed = true;
                app.writeToLog ("Add recipe ok " + destination.getFullPathName());
            }
            else
            {
                // Only a failed move marks the package incomplete. Recipes rejected for content do
                // not, so they are not retried at the next start.
                moveFailed = true;
                message = "Add recipe failed, could not copy to " + destination.getFullPathName();
            }
        }();

        // The extracted file is removed on every outcome except a successful move, so the
        // extraction folder keeps nothing.
        if (! installed)
        {
            if (message.isNotEmpty())
                app.writeToLog (message);
            extracted.deleteFile();
        }
        return installed;
    }

    void install (AppListener& app, const juce::Array<AppListener*>& parserListeners, const juce::MemoryBlock& package,
                  const juce::String& packageHash)
    {
        juce::NamedValueSet folders;
        app.getStore ("allowed_folders", folders);
        const auto recipesPath = folders["recipes"].toString();
        // A relative or empty path becomes the default File. The directory is then not created,
        // and isDirectory below is false.
        const juce::File recipesFolder (juce::File::isAbsolutePath (recipesPath) ? recipesPath : juce::String());
        if (recipesFolder != juce::File())
            recipesFolder.createDirectory();

        // A hash passed in, such as builtInHash, saves hashing the bytes. Both forms are
        // lower-cased so they compare with what was stored.
        const auto hash = packageHash.isNotEmpty() ? packageHash.toLowerCase()
                                                   : juce::SHA256 (package.getData(), package.getSize()).toHexString().toLowerCase();

        juce::String stored;
        app.getSetting ("recipe_package_hash", stored);
        // The install is skipped only when the hash matches and the folder still has at least one
        // recipe at its top level (a non-recursive search). An emptied folder is refilled even
        // with the same package.
        if (stored.equalsIgnoreCase (hash) && recipesFolder.isDirectory()
            && ! recipesFolder.findChildFiles (juce::File::findFiles, false, "*.recipe").isEmpty())
            return;

        // The stored hash is left as it was, so the install is tried again at the next start.
        if (package.isEmpty() || ! recipesFolder.isDirectory())
            return;

        // The stream keeps its own copy of the package bytes.
        juce::MemoryInputStream packageStream (package, true);
        juce::ZipFile zip (packageStream);

        juce::String tempPath;
        app.getStoreValue ("allowed_folders", "temp", tempPath);
        if (! juce::File::isAbsolutePath (tempPath))
        {
            app.writeToLog ("Recipe package not installed: no temp folder");
            return;
        }

        const auto extractionFolder = juce::File (tempPath).getChildFile ("recipes");
        extractionFolder.createDirectory();

        // A zip with no entries never counts as complete, so its hash is never stored.
        bool complete = zip.getNumEntries() > 0;
        InstalledRecipes installedRecipes;

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            // Names ending in '/' are folder entries and are skipped.
            if (entry == nullptr || entry->filename.endsWithChar ('/'))
                continue;

            const auto extracted = extractionFolder.getChildFile (entry->filename);
            // uncompressEntry is called with overwriting off, so a file left from an earlier run
            // would make it fail. Deleting that file first avoids the failure.
            extracted.deleteFile();

            const auto result = zip.uncompressEntry (i, extractionFolder, false);
            if (result.failed())
            {
                app.writeToLog ("Recipe package entry not extracted, " + entry->filename + " " + result.getErrorMessage());
                extracted.deleteFile();
                complete = false;
                continue;
            }

            bool moveFailed = false;
            // The return value is not needed: only a failed move affects whether the package
            // counts as complete.
            installRecipe (app, parserListeners, extracted, installedRecipes, moveFailed);
            if (moveFailed)
                complete = false;
        }

        // Stored only after every entry was extracted and none failed to move, so the install
        // skips at the next start.
        if (complete)
            app.setSetting ("recipe_package_hash", hash);
    }
}
