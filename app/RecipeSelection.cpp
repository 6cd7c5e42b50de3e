/*
 * Handles recipe selection and import for CuvantrelApplication. setRecipe records the path for the
 * menu bar and, for a readable recipe, sends its palette and header texts to every UI listener. An
 * empty path clears the views, and a read error leaves the previous recipe's info in place.
 * importRecipeFile runs a RecipeImport whose listener sends prompts to AlertWindowPrompts, made on
 * first use. After an install, that listener rebuilds the recipe list and selects the new file.
 */
#include "app/CuvantrelApplication.h"

#include "core/ListenerArray.h"
#include "engine/RecipeImport.h"
#include "engine/RecipePaletteTable.h"
#include "engine/RecipeReader.h"

// Recipe selection and import. Message thread.

namespace
{
    juce::MessageBoxIconType toIconType (RecipePrompts::Icon icon)
    {
        // Any icon other than warning is shown as info.
        return icon == RecipePrompts::Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                    : juce::MessageBoxIconType::InfoIcon;
    }

    // Boxes that do not wait, and modal questions (a nested message loop).
    struct AlertWindowPrompts : public RecipePrompts
    {
        void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) override
        {
            juce::AlertWindow::showMessageBoxAsync (toIconType (icon), title, text);
        }

        bool askQuestion (Icon icon, const juce::String& title, const juce::String& text,
                          const juce::String& confirmButton) override
        {
            // Blocks in a nested message loop. Returns true only when the confirm button was
            // pressed.
            return juce::AlertWindow::showOkCancelBox (toIconType (icon), title, text, confirmButton, {});
        }
    };

    // The import's prompts go to the application's; an installed recipe is
    // listed and selected in the recipe list.
    struct ImportListener : public RecipeImportListener
    {
        ImportListener (RecipePrompts& p, const juce::Array<InterfaceUserListener*>& ui)
            : prompts (p), uiListeners (ui) {}

        void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) override
        {
            prompts.showMessageBox (icon, title, text);
        }

        bool askQuestion (Icon icon, const juce::String& title, const juce::String& text,
                          const juce::String& confirmButton) override
        {
            return prompts.askQuestion (icon, title, text, confirmButton);
        }

        void recipeInstalled (const juce::File& destination) override
        {
            // The list is rebuilt first so the new file is in it before it is selected.
            ListenerArray::call (uiListeners, [] (InterfaceUserListener& l) { l.rebuildRecipeList (false); });
            ListenerArray::call (uiListeners, [&] (InterfaceUserListener& l) { l.selectRecipeByFile (destination.getFullPathName()); });
        }

        RecipePrompts& prompts;
        // A reference to the application's listener array. The listener lives only for the
        // duration of importRecipeFile.
        const juce::Array<InterfaceUserListener*>& uiListeners;
    };
}

// The path is stored first, so the menu bar and later runs use it even when the read below fails.
// The flag is ignored.
void CuvantrelApplication::setRecipe (const juce::String& recipePath, bool)
{
    currentRecipePath = recipePath;

    // The menu bar enables the command that deletes the current recipe from this path.
    if (auto* bar = getMenuBar())
    {
        bar->recipePath = recipePath;
        bar->menuItemsChanged();
    }

    // A generic lambda, so each call below can pass its own listener lambda.
    auto forEachUi = [this] (auto&& call) { ListenerArray::call (uiListeners, call); };

    if (recipePath.isEmpty())
    {
        // An empty path resets the info to "no recipe selected" and clears the functions, the
        // asset request and the file properties.
        forEachUi ([] (InterfaceUserListener& l) { l.setRecipeInfo ({}, "no recipe selected", {}, {}); });
        forEachUi ([] (InterfaceUserListener& l) { l.setRecipeFunctions ({}); });
        forEachUi ([] (InterfaceUserListener& l) { l.queueAssetRequest ({}); });
        forEachUi ([] (InterfaceUserListener& l) { l.hideCookbook(); });
        forEachUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
        return;
    }

    // A relative path is not resolved: the reader gets a default File instead.
    const auto file = juce::File::isAbsolutePath (recipePath) ? juce::File (recipePath) : juce::File();
    const auto reading = RecipeReader::read (recipeParserListeners, file, false, false);
    const auto& error = reading.error;
    const auto& header = reading.header;

    if (error.isNotEmpty())
    {
        // The prompts object is made only when first needed.
        if (recipePrompts == nullptr)
            recipePrompts = std::make_unique<AlertWindowPrompts>();

        // The previous recipe's info and palette stay.
        recipePrompts->showMessageBox (RecipePrompts::Icon::warning, JUCE_APPLICATION_NAME_STRING, error);
        writeToLog ("set recipe error: " + error);
        forEachUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
        return;
    }

    auto text = [&header] (const char* key) { return header.getProperty (key, {}).toString(); };

    // A palette name goes to a table row and then to colours. recipePalette is set before
    // updateColours so listeners read the new colours.
    recipePalette = RecipePaletteTable::parseColours (RecipePaletteTable::getRow (RecipePaletteTable::rowForName (text ("palette"))));
    forEachUi ([] (InterfaceUserListener& l) { l.updateColours(); });

    // Each header key missing from the recipe arrives as an empty string.
    forEachUi ([&] (InterfaceUserListener& l) { l.setRecipeInfo (text ("chef"), text ("title"), text ("description"), text ("instructions")); });
    forEachUi ([&] (InterfaceUserListener& l) { l.setRecipeFunctions (text ("functions")); });
    forEachUi ([&] (InterfaceUserListener& l) { l.queueAssetRequest (text ("asset")); });
    forEachUi ([] (InterfaceUserListener& l) { l.hideCookbook(); });
    forEachUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
}

void CuvantrelApplication::getRecipePath (juce::String& result)
{
    result = currentRecipePath;
}

void CuvantrelApplication::importRecipeFile (const juce::String& path, bool& handled)
{
    if (recipePrompts == nullptr)
        recipePrompts = std::make_unique<AlertWindowPrompts>();

    ImportListener listener (*recipePrompts, uiListeners);
    // handled is whatever importFile returns for this path.
    handled = RecipeImport (*this, listener).importFile (path);
}
