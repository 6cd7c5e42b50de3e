#pragma once

#include <vector>
#include "core/AppListener.h"

/**
    The built-in recipe package: a zip of signed recipes carried in the
    program, installed into the recipes folder when its bytes changed or the
    recipes folder holds no recipe at its top.

    The SHA-256 of the package bytes is stored as "recipe_package_hash" only
    once every entry was extracted and handled, so an install cut short (an
    entry that could not be extracted, a recipe that could not be moved into
    place, no recipes folder) is tried again at the next start.

    Reads settings and stores and writes the log through the AppListener;
    recipes are read with built-in keys only through the parser listeners.
    Message thread (the application timer); blocks while it runs.
*/
namespace RecipePackage
{
    /** The package compiled into the program (empty when the build carries none). */
    juce::MemoryBlock builtIn();

    /** The SHA-256 of builtIn() in lower-case hex, computed while building (empty with no package). */
    juce::String builtInHash();

    /** Installs the package when needed, with the log lines of each outcome. packageHash is
        the package's SHA-256 when already known; empty, it is computed from the bytes. */
    void install (AppListener& app, const juce::Array<AppListener*>& parserListeners, const juce::MemoryBlock& package,
                  const juce::String& packageHash = {});

    /** One recipe in the recipes folder as it was read. */
    struct InstalledRecipe
    {
        juce::File file;
        juce::String recipeId, error;
        juce::var header;
    };

    /** The recipes in the recipes folder and its subfolders, read once per install
        when first needed and kept up to date with the recipes the install moves in. */
    class InstalledRecipes
    {
    public:
        const std::vector<InstalledRecipe>& get (const juce::Array<AppListener*>& parserListeners,
                                                 const juce::File& recipesFolder);
        /** Reads the file again (a recipe was moved there). */
        void update (const juce::Array<AppListener*>& parserListeners, const juce::File& file);

    private:
        juce::File recipesFolder;
        std::vector<InstalledRecipe> recipes;
        bool read = false;
    };

    /** Installs one extracted recipe file; true when it was moved into the recipes folder. */
    bool installRecipe (AppListener& app, const juce::Array<AppListener*>& parserListeners, const juce::File& extracted,
                        InstalledRecipes& installed, bool& moveFailed);

    /** Header time comparison: texts as texts, numbers, booleans and void (as 0) as
        numbers; objects, arrays and undefined are neither lower nor higher.
        Returns -1, 0 or 1, or 0 when the values do not compare. */
    int compareTimes (const juce::var& a, const juce::var& b);
}
