#pragma once

#include "core/AppListener.h"
#include "engine/RecipePrompts.h"

/** What a recipe import shows, and the news that a recipe was copied into the
    recipes folder. Message thread. */
class RecipeImportListener : public RecipePrompts
{
public:
    /** The recipe was copied to destination (before "Add recipe ok" is logged). */
    virtual void recipeInstalled (const juce::File& destination) = 0;
};

/**
    Takes a `.recipe` file from outside into the recipes folder: checks it in
    full mode, lets the user trust an unknown signer, asks before replacing an
    installed copy, refuses recipes for other systems or a newer core, and
    copies it.

    An installed recipe is replaced only by a recipe with the same sealed ID
    and the same `spice`; anything else that would land on an existing name is
    copied beside it under a new name, so one signer's recipe never overwrites
    another's.

    Reads the stores and writes the log through the AppListener, which is also
    the recipe reader's only listener. Message thread.
*/
class RecipeImport
{
public:
    RecipeImport (AppListener& app, RecipeImportListener& listener);

    /** Imports the file at path; returns `handled`: true once the import was
        confirmed or needed no confirmation, even when a later check or the
        copy then failed. False for a path that is no recipe file, an invalid
        recipe, no recipes folder, or a declined replacement. */
    bool importFile (const juce::String& path);

    /** Whether header time a counts as lower than header time b: texts
        compare as texts, numbers, booleans and void (as 0) as numbers, a text
        against a number by its numeric value; objects, arrays and undefined
        are neither lower nor higher. */
    static bool isTimeLower (const juce::var& a, const juce::var& b);

private:
    struct Reading
    {
        juce::String error, recipeId;
        bool spiceUnknown = false;
        juce::var header;

        juce::String operator[] (const char* key) const { return header.getProperty (key, {}).toString(); }
    };

    Reading read (const juce::File& file) const;
    juce::String trustQuestion (const Reading& recipe) const;

    AppListener& app;
    RecipeImportListener& listener;
};
