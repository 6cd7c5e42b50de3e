#pragma once

#include <functional>
#include <vector>
#include <juce_graphics/juce_graphics.h>
#include "core/AppListener.h"

/**
    What the cookbook lists, without a window: the local recipes of the
    recipes folder (read header-only, checked, without older duplicates,
    filtered and sorted by title) followed by the maker's online catalogue,
    whose entries mark local rows "update" or join as "download" rows; the
    tags offered as filter suggestions; and what the installer recipes
    install.

    A row is a juce::var holding a DynamicObject: a local recipe's header
    with "filepath" (and "install_dependencies", "icon", "url" where they
    apply), or a catalogue entry itself with "icon" "download".

    The listing never touches the network: the catalogue text is handed in
    (setCatalogueText) by whoever fetched it. It is read and checked once per
    text into an index (entries that cannot be listed are logged then), and
    every rebuild filters and merges from that index, so typing a filter
    costs the same whatever the catalogue's size.

    Threads: one thread at a time (the message thread in the application).
    rebuild blocks while it reads the recipes folder.
*/
class RecipeListing
{
public:
    RecipeListing() = default;

    struct Rows
    {
        juce::Array<juce::var> items;       // local rows first, in title order, then catalogue rows
        juce::StringArray suggestions;      // tags for the filter menu
    };

    /** Reads the recipes folder again, and merges the kept catalogue when the
        setting "show_more_recipes" shows it. */
    Rows rebuild (const juce::Array<AppListener*>& listeners, const juce::String& filterText);

    /** Keeps a fetched catalogue text and indexes its entries; the entries that
        cannot be listed (other system, installer, newer core) are logged here,
        once per text. An empty text keeps nothing. */
    void setCatalogueText (const juce::String& text, const juce::Array<AppListener*>& listeners);

    /** Whether the setting "show_more_recipes" shows the catalogue (read as an integer, 0 or less). */
    static bool isCatalogueShown (const juce::Array<AppListener*>& listeners);

    /** Whether a fetch would be of use: the catalogue is shown, the application
        is not offline and no catalogue is kept yet. */
    bool wantsCatalogue (const juce::Array<AppListener*>& listeners) const;

    bool hasCatalogue() const noexcept                                  { return catalogueText.isNotEmpty(); }

    /** The installer recipes seen so far: one entry per file, with its first tool and its title. */
    const juce::StringArray& getInstallerRecipePaths() const noexcept   { return installerRecipePaths; }
    const juce::StringArray& getInstallerRecipeTools() const noexcept   { return installerRecipeTools; }
    const juce::StringArray& getInstallerRecipeTitles() const noexcept  { return installerRecipeTitles; }

    /** The installer recipe that installs a tool; empty when none was seen. */
    juce::String installerForTool (const juce::String& tool) const      { return installerByTool[tool]; }

    const juce::String& getCatalogueText() const noexcept               { return catalogueText; }

    //==============================================================================
    /** The catalogue's path on the maker's server. */
    static constexpr const char* cataloguePath = "/recipes/";

    /** Tags that occur at least twice (ignoring case), trimmed, sorted ignoring
        case, each text once, "installer" left out. */
    static juce::StringArray suggestTags (const juce::StringArray& allTags);

    /** Whether a non-empty filter is part of the title, the tags or the description, ignoring case. */
    static bool matchesFilter (const juce::var& header, const juce::String& filterText);

    /** The entries of a catalogue text: a JSON array's elements; nothing for
        any other text (also one nested too deeply to be read safely). */
    static juce::Array<juce::var> parseCatalogue (const juce::String& text);

    /** Network text made fit for one log line: line breaks become spaces. */
    static juce::String forLog (const juce::String& text);

    /** Whether a text is an http or https address with a host (what the row's web page may be). */
    static bool isWebAddress (const juce::String& url);

    /** The palette table row of a list row: its "palette" name when it names
        one exactly, else (|v| & 7) + 1 with v the "uuid" read as 32-bit hex. */
    static int paletteRowOf (const juce::var& item);

    /** The colours of a palette text as the rows paint them: pieces of six
        digits made opaque, others taken as they are, empty pieces left out. */
    static juce::Array<juce::Colour> rowPaletteColours (const juce::String& coloursText);

    /** A text split at commas, pieces kept as they are; an empty text has none. */
    static juce::StringArray splitAtCommas (const juce::String& text);

private:
    void noteInstaller (const juce::String& path, const juce::var& header);
    void addMissingTools (juce::DynamicObject& item, const juce::var& allowedApps);
    void mergeCatalogue (const juce::String& filterText, juce::Array<juce::var>& items);

    /** A listable catalogue entry with the texts every rebuild reads; the
        filter's texts upper-cased once, as a case-ignoring compare folds them. */
    struct IndexedEntry
    {
        juce::var entry;
        juce::String uuid, time;
        juce::String titleKey, tagsKey, descriptionKey;
        juce::var url;
    };

    juce::String catalogueText;
    std::vector<IndexedEntry> catalogueIndex;
    juce::HashMap<juce::String, juce::String> installerByTool { 101 }, installerDependenciesByTool { 101 };
    juce::StringArray installerRecipePaths, installerRecipeTools, installerRecipeTitles;

    JUCE_DECLARE_NON_COPYABLE (RecipeListing)
};
