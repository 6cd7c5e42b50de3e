#pragma once

#include <functional>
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

    The catalogue is fetched once per listing object (again only while the
    kept text is empty), and only then is the maker's time endpoint asked
    whether the server can be reached. Rebuilds for a changed filter never
    ask the server, so typing never waits for the network.

    Threads: one thread at a time (the message thread in the application).
    rebuild blocks while it reads the recipes and, the first time, while it
    waits for the network.
*/
class RecipeListing
{
public:
    /** The two network calls, replaceable for tests. */
    struct Network
    {
        std::function<bool()> isOnline;                 // the maker's time endpoint answers
        std::function<juce::String()> fetchCatalogue;   // the catalogue text, empty on failure
    };

    /** The maker's server, at the address setting in force. */
    static Network makerServer();

    explicit RecipeListing (Network network = makerServer());

    struct Rows
    {
        juce::Array<juce::var> items;       // local rows first, in title order, then catalogue rows
        juce::StringArray suggestions;      // tags for the filter menu
    };

    /** Reads the recipes folder again, and merges the catalogue. The server is
        asked for it only when askServer is true and no catalogue is kept yet. */
    Rows rebuild (const juce::Array<AppListener*>& listeners, const juce::String& filterText, bool askServer = true);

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
    void mergeCatalogue (const juce::Array<AppListener*>& listeners, const juce::String& filterText,
                         bool askServer, juce::Array<juce::var>& items);

    Network network;
    juce::String catalogueText;
    juce::HashMap<juce::String, juce::String> installerByTool { 101 }, installerDependenciesByTool { 101 };
    juce::StringArray installerRecipePaths, installerRecipeTools, installerRecipeTitles;

    JUCE_DECLARE_NON_COPYABLE (RecipeListing)
};
