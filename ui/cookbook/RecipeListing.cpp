/*
 * Builds the cookbook's rows. rebuild reads every .recipe file below the configured recipes folder
 * once through RecipeReader, collects tags for suggestions and sorts by title, then drops broken,
 * installer, incompatible and superseded files. Unless show_more_recipes is positive, it then
 * merges the catalogue through mergeCatalogue. Installer recipes never become rows: noteInstaller
 * records the tools they install, and addMissingTools uses that record (installers noted earlier
 * in this or a previous rebuild) to put an installer's own needs ahead of a row's install list.
 * The catalogue text is fetched through the Network pair while none is kept and reused by later
 * rebuilds.
 */
#include "ui/cookbook/RecipeListing.h"
#include "core/ListenerArray.h"
#include "core/TextRules.h"
#include "core/platform/NetworkStatus.h"
#include "engine/CoreVersion.h"
#include "engine/RecipePaletteTable.h"
#include "engine/RecipeReader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace
{
    /** One listener's settings and stores as the recipe reader asks for them,
        each read once per rebuild: a thousand recipes ask for the same key
        lists a thousand times, and the answers cannot change in between
        (the rebuild runs on the message thread, which also writes them). */
    class KeyLookupCache : public AppListener
    {
    public:
        // Holds only a reference; the real listener must outlive the cache, and rebuild keeps both
        // within one call.
        explicit KeyLookupCache (AppListener& realListener) : real (realListener) {}

        void getSetting (const juce::String& key, juce::String& result) override
        {
            auto it = settings.find (key);
            if (it == settings.end())
            {
                juce::String value;
                real.getSetting (key, value);
                // A key the real listener does not answer is cached as well, as whatever it left
                // in an empty value.
                it = settings.emplace (key, value).first;
            }
            result = it->second;
        }

        void getStore (const juce::String& section, juce::NamedValueSet& result) override
        {
            auto it = stores.find (section);
            if (it == stores.end())
            {
                juce::NamedValueSet value;
                real.getStore (section, value);
                it = stores.emplace (section, value).first;
            }
            // Entries are merged into result with set, so keys the caller already put there stay
            // unless the store has the same name.
            for (auto& entry : it->second)
                result.set (entry.name, entry.value);
        }

    private:
        AppListener& real;
        std::map<juce::String, juce::String> settings;
        std::map<juce::String, juce::NamedValueSet> stores;
    };

    juce::String textOf (const juce::var& object, const char* key)
    {
        return object.getProperty (key, {}).toString();
    }

    // void, numbers, booleans and texts compare; objects and arrays do not
    bool isComparable (const juce::var& v)
    {
        return v.isVoid() || v.isUndefined() || v.isInt() || v.isInt64() || v.isBool() || v.isDouble() || v.isString();
    }

    // A tool counts as configured when allowedApps is an object whose property of that name has
    // non-empty text; an empty tool name is never configured.
    bool isConfigured (const juce::var& allowedApps, const juce::String& tool)
    {
        auto* apps = allowedApps.getDynamicObject();
        return apps != nullptr && tool.isNotEmpty()
            && apps->getProperty (juce::Identifier (tool)).toString().isNotEmpty();
    }

    juce::StringArray trimmedPieces (const juce::String& text)
    {
        auto pieces = RecipeListing::splitAtCommas (text);
        for (auto& p : pieces)
            p = p.trim();
        return pieces;
    }

    juce::StringArray withoutIgnored (juce::StringArray pieces, const juce::StringArray& ignored)
    {
        // Walks backwards so that removing an entry does not skip the next one; the comparison is
        // exact and case-sensitive.
        for (int i = pieces.size(); --i >= 0;)
            if (ignored.contains (pieces[i]))
                pieces.remove (i);
        return pieces;
    }

    struct Found
    {
        juce::File file;
        juce::String title;
        bool matches = false;
        RecipeReader::Reading reading;
    };
}

//==============================================================================
RecipeListing::Network RecipeListing::makerServer()
{
    // The default network: an online check, and a text read of the catalogue path on the maker's
    // server.
    return { [] { return NetworkStatus::isOnline(); },
             [] { return NetworkStatus::readUrlAsText (NetworkStatus::makerUrl (cataloguePath), false); } };
}

RecipeListing::RecipeListing (Network n) : network (std::move (n)) {}

juce::StringArray RecipeListing::splitAtCommas (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");
    return pieces;
}

juce::StringArray RecipeListing::suggestTags (const juce::StringArray& allTags)
{
    std::vector<juce::String> tags;
    for (auto& t : allTags)
        tags.push_back (t.trim());

    // A stable, case-ignoring sort puts equal tags side by side, so a repeated tag shows up as two
    // neighbours. Example: Soup, vegan, soup, Vegan sort to Soup, soup, vegan, Vegan, and Soup and
    // vegan are suggested.
    std::stable_sort (tags.begin(), tags.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });

    juce::StringArray suggestions;
    for (size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].equalsIgnoreCase (tags[i + 1]) && ! suggestions.contains (tags[i]))
            suggestions.add (tags[i]);

    // "installer" is removed only after collecting, in any casing.
    for (int i = suggestions.size(); --i >= 0;)
        if (suggestions[i].equalsIgnoreCase ("installer"))
            suggestions.remove (i);

    return suggestions;
}

bool RecipeListing::matchesFilter (const juce::var& header, const juce::String& filterText)
{
    // An empty filter matches nothing; rebuild consults the result only when a filter is set.
    return filterText.isNotEmpty()
        && (textOf (header, "title").containsIgnoreCase (filterText)
            || textOf (header, "tags").containsIgnoreCase (filterText)
            || textOf (header, "description").containsIgnoreCase (filterText));
}

juce::Array<juce::var> RecipeListing::parseCatalogue (const juce::String& text)
{
    // Only text read as a top-level array yields entries; a top-level object or unreadable text
    // gives an empty list.
    const auto parsed = TextRules::readJson (text, { TextRules::maxJsonNesting, TextRules::SurrogatePairs::join,
                                                     TextRules::JsonTop::objectOrArray }).value;

    if (auto* array = parsed.getArray())
        return *array;

    return {};
}

juce::String RecipeListing::forLog (const juce::String& text)
{
    // CRLF pairs become one space first, and then each remaining CR or LF becomes a space.
    // Example: "a\r\nb\nc" gives "a b c".
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ");
}

bool RecipeListing::isWebAddress (const juce::String& url)
{
    // Any leading or trailing whitespace, or any line break, rejects the text outright; text with
    // nothing between "://" and the next "/", "?" or "#" has no host and is rejected too.
    if (url.trim() != url || url.containsAnyOf ("\r\n"))
        return false;

    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false);
    if (! (scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return false;

    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    const auto host = rest.upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false);
    return host.isNotEmpty();
}

int RecipeListing::paletteRowOf (const juce::var& item)
{
    const auto named = RecipePaletteTable::findNamedRow (textOf (item, "palette"));
    if (named > 0)
        return named;

    // The minimum int is handled separately because std::abs of it overflows. Example: a uuid read
    // as -13 gives (13 & 7) + 1 = 6, so unnamed rows land in 1 to 8.
    const auto v = textOf (item, "uuid").getHexValue32();
    if (v == std::numeric_limits<int>::min())
        return 1;

    return (std::abs (v) & 7) + 1;
}

juce::Array<juce::Colour> RecipeListing::rowPaletteColours (const juce::String& coloursText)
{
    juce::Array<juce::Colour> colours;
    for (auto piece : splitAtCommas (coloursText))
    {
        if (piece.isEmpty())
            continue;
        // Six digits get an opaque alpha prefix, while any other length is read as it stands, so
        // eight digits keep their own alpha. Example: "ff8800" becomes 0xffff8800.
        if (piece.length() == 6)
            piece = "ff" + piece;
        colours.add (juce::Colour ((juce::uint32) piece.getHexValue32()));
    }
    return colours;
}

//==============================================================================
RecipeListing::Rows RecipeListing::rebuild (const juce::Array<AppListener*>& listeners, const juce::String& filterText,
                                            bool askServer)
{
    auto log = [&listeners] (const juce::String& text)
    {
        ListenerArray::call (listeners, [&] (AppListener& l) { l.writeToLog (text); });
    };

    Rows rows;

    // The reader asks every listener for the key lists once per file; these answer from one reading.
    juce::OwnedArray<KeyLookupCache> caches;
    // readerListeners points into caches, which owns the wrappers until rebuild returns; null
    // listeners are left out.
    juce::Array<AppListener*> readerListeners;
    for (auto* l : listeners)
        if (l != nullptr)
            readerListeners.add (caches.add (new KeyLookupCache (*l)));

    // Every recipe file below the recipes folder, read once, header-only.
    juce::String folderPath;
    // An empty or relative folder path means no files are read and no local rows are built.
    ListenerArray::call (listeners, [&] (AppListener& l) { l.getStoreValue ("allowed_folders", "recipes", folderPath); });

    juce::Array<juce::File> files;
    if (juce::File::isAbsolutePath (folderPath))
        files = juce::File (folderPath).findChildFiles (juce::File::findFiles, true, "*.recipe");

    std::vector<Found> found;
    found.reserve ((size_t) files.size());
    juce::StringArray allTags;

    for (auto& file : files)
    {
        Found f;
        f.file = file;
        f.reading = RecipeReader::read (readerListeners, file, true, false);
        f.title = textOf (f.reading.header, "title");
        // Tags from every file, including broken, incompatible and installer files, feed
        // suggestTags.
        allTags.addArray (splitAtCommas (textOf (f.reading.header, "tags")));
        f.matches = matchesFilter (f.reading.header, filterText);
        found.push_back (std::move (f));
    }

    // Suggestions come from every file, whatever the filter and the checks say.
    rows.suggestions = suggestTags (allTags);

    // The title order is stable and case-sensitive; files with equal titles keep findChildFiles'
    // order, and this order also decides which file of a shared ID is seen first.
    std::stable_sort (found.begin(), found.end(),
                      [] (const Found& a, const Found& b) { return a.title.compare (b.title) < 0; });

    juce::var allowedApps;
    ListenerArray::call (listeners, [&] (AppListener& l) { l.getAllowedApps (allowedApps); });

    auto& items = rows.items;
    std::map<juce::String, int> keptRowOfId;   // recipe ID -> the row that holds it now
    std::set<int> replacedRows;

    for (auto& f : found)
    {
        // A file removed since findChildFiles ran is skipped.
        if (! f.file.existsAsFile())
            continue;

        const auto path = f.file.getFullPathName();
        const auto& r = f.reading;

        if (r.error.isNotEmpty() || r.spiceUnknown)
        {
            log ("Recipe spice error!\n" + path + "\n" + r.error);
            continue;
        }

        const auto& header = r.header;

        // Installers are recorded before the compatibility checks, so even an incompatible
        // installer is noted.
        if (textOf (header, "type").equalsIgnoreCase ("installer"))
        {
            noteInstaller (path, header);
            continue;
        }

        const auto fit = RecipeReader::checkCompatibility (header);
        if (! fit.osSupported)
        {
            log ("recipe \n" + path + "\nis not compatible with this Operating System. Only " + fit.os);
            continue;
        }

        if (! fit.coreVersionSupported)
        {
            log ("this recipe version is not supported. \n" + path + "\nplease update this app. needed: "
                 + fit.coreVersion + ", current: " + coreVersion);
            continue;
        }

        // Each file of an ID is compared with the row that holds that ID now, so
        // of three or more versions the newest stays and the others go.
        const auto id = r.recipeId.value_or (juce::String());
        int replaces = -1;

        // Example: files A (time 1), B (time 3) and C (time 2) with one ID, in that order: A is
        // listed, B replaces A's row, and C is older than B and is skipped. When either time is an
        // object or array, the later file is skipped. Files without an ID all share the empty ID
        // and compete with each other.
        if (auto kept = keptRowOfId.find (id); kept != keptRowOfId.end())
        {
            const auto keptTime = items[kept->second].getProperty ("time", {});
            const auto thisTime = header.getProperty ("time", {});

            if (isComparable (keptTime) && isComparable (thisTime) && ! (keptTime > thisTime))
            {
                log ("recipe file \n" + path + "\nwith same ID exists already in cache with older or equal version");
                replaces = kept->second;
            }
            else
            {
                log ("trying to add to cache " + path
                     + "\nbut recipe file with same ID exists already in cache and this one is an older version");
                continue;
            }
        }

        // The filter applies only after the compatibility checks, so incompatible files are still
        // logged while a filter is set.
        if (filterText.isNotEmpty() && ! f.matches)
            continue;

        // The header's own object becomes the row and is changed in place by the property sets
        // below.
        auto* item = header.getDynamicObject();
        if (item == nullptr)
            continue;

        if (textOf (header, "dependencies").isNotEmpty())
            addMissingTools (*item, allowedApps);

        // The replaced row is removed only at the end, so the indexes held in keptRowOfId stay
        // valid while rows are added.
        if (replaces >= 0)
            replacedRows.insert (replaces);

        item->setProperty ("filepath", path);
        items.add (header);
        keptRowOfId[id] = items.size() - 1;
    }

    // Removing from the highest index down keeps the smaller indexes valid.
    for (auto it = replacedRows.rbegin(); it != replacedRows.rend(); ++it)
        items.remove (*it);

    juce::String showMore;
    ListenerArray::call (listeners, [&] (AppListener& l) { l.getSetting ("show_more_recipes", showMore); });

    // atoi reads a missing or non-numeric setting as 0, so the catalogue is merged unless the
    // setting is a positive number.
    if (std::atoi (showMore.toRawUTF8()) <= 0)
        mergeCatalogue (listeners, filterText, askServer, items);

    return rows;
}

void RecipeListing::noteInstaller (const juce::String& path, const juce::var& header)
{
    // The installer's dependencies, minus its ignore list, are stored per tool and joined back
    // with commas.
    const auto ignored = trimmedPieces (textOf (header, "ignore_dependencies"));
    const auto dependencies = withoutIgnored (splitAtCommas (textOf (header, "dependencies")), ignored)
                                  .joinIntoString (",");

    // Each tool in cmds_install maps to this file, and a later installer overrides an earlier one
    // for the same tool; the three parallel arrays get one entry per file, carrying the first tool
    // seen.
    for (auto& tool : splitAtCommas (textOf (header, "cmds_install")))
    {
        installerByTool.set (tool, path);
        installerDependenciesByTool.set (tool, dependencies);

        if (! installerRecipePaths.contains (path, true))
        {
            installerRecipePaths.add (path);
            installerRecipeTools.add (tool);
            installerRecipeTitles.add (textOf (header, "title"));
        }
    }
}

void RecipeListing::addMissingTools (juce::DynamicObject& item, const juce::var& allowedApps)
{
    const auto ignored = trimmedPieces (item.getProperty ("ignore_dependencies").toString());

    for (auto& dependency : splitAtCommas (item.getProperty ("dependencies").toString()))
    {
        if (isConfigured (allowedApps, dependency))
            continue;

        // The list is read back from the item for each dependency, so it grows across the loop.
        // Example: dependencies "a,b", neither configured, give "a" and then "a,b"; if b's
        // installer needs an unconfigured c, c goes to the front, giving "c,a,b".
        auto list = splitAtCommas (item.getProperty ("install_dependencies").toString());
        list.add (dependency);

        // What the tool's installer itself needs goes first, so it is installed first.
        for (auto& tool : splitAtCommas (installerDependenciesByTool[dependency]))
            if (! isConfigured (allowedApps, tool) && ! list.contains (tool))
                list.insert (0, tool);

        list = withoutIgnored (list, ignored);
        item.setProperty ("install_dependencies", list.joinIntoString (","));

        // A non-empty list marks the row with the install icon; the ignore list can empty it
        // again.
        if (! list.isEmpty())
            item.setProperty ("icon", "install");
    }
}

void RecipeListing::mergeCatalogue (const juce::Array<AppListener*>& listeners, const juce::String& filterText,
                                    bool askServer, juce::Array<juce::var>& items)
{
    auto log = [&listeners] (const juce::String& text)
    {
        ListenerArray::call (listeners, [&] (AppListener& l) { l.writeToLog (text); });
    };

    // The server is asked only while no catalogue is kept, and never for a
    // filter keystroke: a slow or unreachable server must not hold every key.
    if (askServer && catalogueText.isEmpty())
    {
        bool offline = false;
        ListenerArray::call (listeners, [&] (AppListener& l) { l.isOffline (offline); });

        // Both network functions must be set; an empty answer leaves catalogueText empty, so the
        // next rebuild that may ask the server tries again.
        if (! offline && network.isOnline != nullptr && network.isOnline() && network.fetchCatalogue != nullptr)
            catalogueText = network.fetchCatalogue();
    }

    // The kept text is parsed again on every rebuild.
    for (auto& entry : parseCatalogue (catalogueText))
    {
        const auto uuid = textOf (entry, "uuid");
        const auto title = textOf (entry, "title");

        // Entries that do not match a set filter are dropped before any check, so they are never
        // logged.
        if (filterText.isNotEmpty() && ! matchesFilter (entry, filterText))
            continue;

        const auto fit = RecipeReader::checkCompatibility (entry);
        if (! fit.osSupported)
        {
            log (forLog ("recipe " + title + " in json is not compatible with this Operating System. Only " + fit.os));
            continue;
        }

        // The type is compared case-sensitively here, unlike the local check.
        if (textOf (entry, "type") == "installer")
        {
            log (forLog (title + " is an installer"));
            continue;
        }

        if (! fit.coreVersionSupported)
        {
            log (forLog (title + " " + uuid + " core version in json is older than app " + fit.coreVersion + " vs " + coreVersion));
            continue;
        }

        auto* entryObject = entry.getDynamicObject();
        if (entryObject == nullptr)
            continue;

        bool known = false;
        const auto entryTime = textOf (entry, "time");

        // Every local row with the same non-empty uuid is checked; an entry without a uuid never
        // matches and is always added as a download row.
        for (auto& item : items)
        {
            if (uuid.isEmpty() || uuid != textOf (item, "uuid"))
                continue;

            known = true;

            // Times compare as texts, as the catalogue has always written them.
            if (entryTime.compare (textOf (item, "time")) > 0)
                if (auto* object = item.getDynamicObject())
                {
                    // Example: a catalogue time "2" against a local "10" compares greater as text,
                    // so the row is marked update and takes the entry's url.
                    object->setProperty ("icon", "update");
                    object->setProperty ("url", entry.getProperty ("url", {}));
                }
        }

        if (! known)
        {
            // The parsed entry's own object is marked and added, so the row and the entry are the
            // same object.
            entryObject->setProperty ("icon", "download");
            items.add (entry);
        }
    }
}
