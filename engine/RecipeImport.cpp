/*
 * Implements RecipeImport. read reduces RecipeReader's result to a Reading whose operator[] gives
 * header keys as text. importFile reads the file and may store a new trusted key for its chef and
 * then read the file again. It then chooses a destination in the recipes folder, asks before
 * replacing an installed file, checks the system and the core version, and copies the file.
 */
#include "engine/RecipeImport.h"
#include "engine/RecipeReader.h"

using Icon = RecipePrompts::Icon;

RecipeImport::RecipeImport (AppListener& a, RecipeImportListener& l)
    : app (a), listener (l)
{
}

RecipeImport::Reading RecipeImport::read (const juce::File& file) const
{
    // The AppListener is the reader's only listener. A missing recipe ID becomes an empty text, so
    // two recipes without an ID count as equal IDs below.
    const auto reading = RecipeReader::read ({ &app }, file, false, false);
    return { reading.error, reading.recipeId.value_or (juce::String()), reading.spiceUnknown, reading.header };
}

juce::String RecipeImport::trustQuestion (const Reading& recipe) const
{
    const auto chef = recipe["chef"];

    juce::String question = chef + " is a unknown chef, do you want to trust it?\n\n"
                            "USING RECIPES FROM 3RD PARTY SOURCES IS AT YOUR OWN RISK!\n"
                            "Solvrane does not hold any responibility";

    // Someone else may be using a trusted chef's name: say so before the key
    // that belongs to that name is replaced.
    juce::String trusted;
    // The store "spices" holds a chef's trusted key under the name "<chef>-pub".
    app.getStoreValue ("spices", chef + "-pub", trusted);

    // The warning is added only when a key is already stored and it differs from this recipe's
    // spice.
    if (trusted.isNotEmpty() && trusted != recipe["spice"])
        question = "WARNING: a different key is already trusted for the chef " + chef
                 + ". This recipe is signed with another key. Trusting it replaces the trusted key of "
                 + chef + ", and recipes signed with the old key will no longer be accepted.\n\n" + question;

    return question;
}

bool RecipeImport::importFile (const juce::String& path)
{
    bool handled = false;

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return handled;

    const juce::File file (path);

    // The name first: most paths are no recipe, and their files need not be asked about.
    if (file.getFileExtension() != ".recipe" || ! file.existsAsFile())
        return handled;

    auto recipe = read (file);

    // The invalid-recipe box appears only when the header carries a spice. An error in any other
    // recipe ends the import quietly at the error check below.
    if (recipe.error.isNotEmpty() && recipe["spice"].isNotEmpty())
        listener.showMessageBox (Icon::warning, JUCE_APPLICATION_NAME_STRING,
                                 file.getFileName() + " is not a valid recipe:\n" + recipe.error);

    if (recipe.spiceUnknown && recipe["chef"].isNotEmpty() && recipe["spice"].isNotEmpty())
    {
        if (listener.askQuestion (Icon::warning, "Oh thats a unknown spice !", trustQuestion (recipe), "Yes, I agree"))
        {
            app.setStoreValue ("spices", recipe["chef"] + "-pub", recipe["spice"]);
            // The file is read again so that the error check below sees the result made with the
            // newly stored key. If the user declines, the first reading and its error stay.
            recipe = read (file);
        }
    }

    if (recipe.error.isNotEmpty())
        return handled;

    juce::String recipesPath;
    app.getStoreValue ("allowed_folders", "recipes", recipesPath);

    if (recipesPath.isEmpty() || ! juce::File::isAbsolutePath (recipesPath))
        return handled;

    const juce::File recipesFolder (recipesPath);
    auto destination = recipesFolder.getChildFile (file.getFileName());

    // The installed copy of the same recipe from the same signer, wherever it lives.
    bool sameRecipeInstalled = false;

    // The search is recursive. When several installed files match, the last one found becomes the
    // destination.
    for (auto& installed : recipesFolder.findChildFiles (juce::File::findFiles, true, "*.recipe"))
    {
        auto other = read (installed);

        if (other.recipeId == recipe.recipeId && other["spice"] == recipe["spice"])
        {
            destination = installed;
            sameRecipeInstalled = true;
        }
    }

    if (! sameRecipeInstalled && destination.exists())
        destination = destination.getNonexistentSibling (true);

    auto error = recipe.error;

    if (! destination.existsAsFile())
    {
        // A destination that does not exist yet needs no confirmation.
        handled = true;
    }
    else
    {
        auto installed = read (destination);
        // From here on, error only feeds the log line; whether to go on depends on handled alone.
        // An unreadable installed copy leaves handled false, so the import is cancelled.
        error = installed.error;

        if (error.isNotEmpty())
        {
            listener.showMessageBox (Icon::info, "Add recipe", "Recipe spice error!\n" + error);
        }
        else if (installed.recipeId == recipe.recipeId
                 && isTimeLower (recipe.header.getProperty ("time", {}), installed.header.getProperty ("time", {})))
        {
            error += "recipe older than the existing";
            handled = listener.askQuestion (Icon::info, "Add recipe",
                                            "Recipe is older than the existing.\n\nDo you want to replace it anyway?", {});
        }
        else
        {
            handled = listener.askQuestion (Icon::info, "Add recipe", "Add recipe?", {});
        }

        if (error.isNotEmpty())
            app.writeToLog ("Add recipe error! " + error);

        if (! handled)
        {
            app.writeToLog ("Add recipe cancelled " + destination.getFullPathName());
            return handled;
        }
    }

    // These checks come after the confirmation, so a refusal here still returns true.
    const auto fit = RecipeReader::checkCompatibility (recipe.header);

    if (! fit.osSupported)
    {
        listener.showMessageBox (Icon::info, "Add recipe",
                                 "Recipe is not compatible with this Operating System. Only " + fit.os);
        return handled;
    }

    if (! fit.coreVersionSupported)
    {
        listener.showMessageBox (Icon::info, "Add recipe",
                                 "The recipe core version " + fit.coreVersion + " is not supported.\nPlease update cuvantrel.app first.");
        return handled;
    }

    // copyFileTo overwrites an existing destination, which is how a confirmed replacement takes
    // effect.
    if (file.copyFileTo (destination))
    {
        listener.recipeInstalled (destination);
        app.writeToLog ("Add recipe ok " + destination.getFullPathName());
    }
    else
    {
        listener.showMessageBox (Icon::info, JUCE_APPLICATION_NAME_STRING,
                                 "Failed to add recipe, file could not be copied to \n" + destination.getFullPathName());
        app.writeToLog ("Add recipe failed, could not copy to " + destination.getFullPathName());
    }

    return handled;
}

bool RecipeImport::isTimeLower (const juce::var& a, const juce::var& b)
{
    // Objects, arrays and undefined make the comparison false both ways. This means neither recipe
    // counts as older.
    auto comparable = [] (const juce::var& v) { return ! (v.isObject() || v.isArray() || v.isUndefined()); };

    if (! comparable (a) || ! comparable (b))
        return false;

    if (a.isString() && b.isString())
        return a.toString().compare (b.toString()) < 0;

    return (double) a < (double) b;
}
