// The cookbook with many recipes, and the network while a filter is typed.
//  - Listing: 1000 local recipes (each with a 20 kB script behind its header)
//    are listed as the cookbook lists them (header-only reading and checks,
//    duplicates, sort, rows), then the rows in view are painted. Printed as
//    the median of the runs against the aim of 200 ms, and against the
//    reference measured in the same runs: reading every file whole, which is
//    what any list that did not stop at the header would cost at least.
//  - Typing: a ten-letter filter is typed into the cookbook's filter field,
//    one rebuild per letter, with the maker's server on a loopback port.
//    Printed: the requests to the time endpoint against the number of
//    keystroke rebuilds (asking at every rebuild, the reference), once with
//    a catalogue served and once with the server answering nothing. The
//    switch's first rebuild, before typing, asks once in both.
//  - A large catalogue: 20,000 catalogue entries beside a few local recipes;
//    a filter typed letter by letter (and erased again), each key timed as
//    the list's rebuild for the text the field then holds. Printed as the median per key against
//    the aim of 50 ms, and against the reference measured in the same run:
//    parsing the catalogue text once, which a list that re-read the catalogue
//    at every key would cost at least.
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>
#include "app/JuceModules.h"
#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"
#include "ui/cookbook/RecipeListing.h"
#include "ui/cookbook/SidePanelHeader.h"
#include "ui/cookbook/SidePanelList.h"

#include "bench/BenchStats.h"

namespace
{
    constexpr int numRecipes = 1000;
    constexpr int runs = 9;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    struct App : public AppListener
    {
        juce::String recipes, showMore = "1";
        void getStoreValue (const juce::String& s, const juce::String& k, juce::String& result) override
        {
            if (s == "allowed_folders" && k == "recipes")
                result = recipes;
        }
        void getStore (const juce::String& s, juce::NamedValueSet& result) override
        {
            if (s == "spices")
                result.set ("bench-pub", "BENCHKEY");
        }
        void getSetting (const juce::String& k, juce::String& result) override
        {
            if (k == "show_more_recipes")
                result = showMore;
        }
        void setSetting (const juce::String& k, const juce::String& v) override
        {
            if (k == "show_more_recipes")
                showMore = v;
        }
    };

    void writeRecipes (const juce::File& folder)
    {
        const auto script = juce::String::repeatedString ("function step() { var x = 1; return x + 1; }\n", 440);
        const char* tags[] = { "audio", "video", "loudness", "convert", "report" };
        for (int i = 0; i < numRecipes; ++i)
        {
            const auto n = juce::String (i);
            const auto header = "header={\"flavour\":\"x\",\"chef\":\"bench\",\"spice\":\"BENCHKEY\",\"title\":\"Recipe "
                              + juce::String ((i * 7919) % numRecipes).paddedLeft ('0', 4) + "\",\"uuid\":\"" + n
                              + "\",\"time\":1,\"os\":\"macos,linux\",\"tags\":\"" + tags[i % 5] + "," + tags[(i / 5) % 5]
                              + "\",\"description\":\"Recipe number " + n + "\",\"dependencies\":\"sox\"}\n};\n";
            const auto sub = folder.getChildFile ("sub" + juce::String (i % 10));
            sub.createDirectory();
            sub.getChildFile ("r" + n + ".recipe").replaceWithText (header + script);
        }
    }

    using BenchStats::median;

    bool listing (const juce::File& folder)
    {
        App app;
        app.recipes = folder.getFullPathName();

        SidePanelList list (CatalogueLoader::Source::none());
        list.appListeners.add (&app);
        list.setSize (420, 900);
        juce::Image rows (juce::Image::ARGB, 420, 900, true);

        std::vector<double> listed, whole;
        int numRows = 0;
        for (int run = 0; run < runs; ++run)
        {
            auto t = now();
            list.rebuildList();
            {
                juce::Graphics g (rows);
                for (int row = 0; row < 7; ++row)
                {
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (0, row * SidePanelList::rowHeight);
                    list.paintListBoxItem (row, g, 420, SidePanelList::rowHeight, row == 0);
                }
            }
            listed.push_back (now() - t);
            numRows = list.getNumRows();

            t = now();
            size_t bytes = 0;
            for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.recipe"))
                bytes += (size_t) f.loadFileAsString().length();
            whole.push_back (now() - t);
            if (bytes == 0 || list.getNumRows() != numRecipes)
            {
                std::printf ("the recipes were not listed (%d rows)\n", list.getNumRows());
                return false;
            }
        }

        std::printf ("cookbook_bench: %d local recipes (%d rows listed), %d runs, medians (lowest - highest)\n",
                     numRecipes, numRows, runs);
        std::printf ("  listed and rows in view painted  %7.1f ms (%.1f - %.1f); aim 200 ms; ratio %.2f\n",
                     median (listed), *std::min_element (listed.begin(), listed.end()),
                     *std::max_element (listed.begin(), listed.end()), median (listed) / 200.0);
        std::printf ("  every file read whole            %7.1f ms (%.1f - %.1f); listing / reading whole %.2f\n",
                     median (whole), *std::min_element (whole.begin(), whole.end()),
                     *std::max_element (whole.begin(), whole.end()), median (listed) / median (whole));
        return true;
    }

    int timeRequestsWhileTyping (const juce::File& folder, const juce::String& catalogue, int& rebuilds)
    {
        LoopbackHttpServer server;
        server.setResponse ("/time/", LoopbackHttpServer::Response::text ("1700000000"));
        server.setResponse ("/recipes/", LoopbackHttpServer::Response::text (catalogue));
        NetworkStatus::setMakerAddress (server.baseUrl());
        NetworkStatus::setReachabilityProbe ([] { return true; });

        App app;
        app.recipes = folder.getFullPathName();
        app.showMore = "0";

        struct CountingList : public SidePanelList
        {
            using SidePanelList::SidePanelList;
            int rebuilds = 0;
            void setFilterText (juce::String text) override { ++rebuilds; SidePanelList::setFilterText (text); }
        };

        CountingList list;
        SidePanelHeader header;
        list.appListeners.add (&app);
        header.appListeners.add (&app);
        header.listListeners.add (&list);
        list.headerListeners.add (&header);

        // As at the window's first tick: the switch's state, and with it the first rebuild.
        header.setOfflineMode (false);

        for (auto c : juce::String ("loudness12"))
        {
            header.filterTextEditor->insertTextAtCaret (juce::String::charToString (c));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        // The switch's fetch runs on the loader's thread: its answer is awaited before counting.
        for (int i = 0; i < 500 && list.isCatalogueLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        rebuilds = list.rebuilds;
        int n = 0;
        for (auto& r : server.requests())
            n += r.path == "/time/" ? 1 : 0;

        list.headerListeners.clear();
        NetworkStatus::setMakerAddress ({});
        NetworkStatus::setReachabilityProbe ({});
        return n;
    }
}

namespace
{
    constexpr int numCatalogueEntries = 20000;

    juce::String largeCatalogue()
    {
        const char* tags[] = { "audio", "video", "loudness", "convert", "report" };
        juce::MemoryOutputStream out;
        out << "[";
        for (int i = 0; i < numCatalogueEntries; ++i)
        {
            out << (i > 0 ? "," : "") << "{\"uuid\":\"remote-" << i << "\",\"title\":\"Remote recipe " << ((i * 7919) % numCatalogueEntries)
                << "\",\"time\":\"1700000000\",\"os\":\"macos,linux\",\"core_version\":\"0.6.5\",\"tags\":\"" << tags[i % 5] << ","
                << tags[(i / 5) % 5] << "\",\"description\":\"Catalogue entry number " << i << " for the bench\",\"url\":\"https://maker.example/r"
                << i << "\",\"palette\":\"Mint Cream\",\"recipe_version\":\"1.0\"}";
        }
        out << "]";
        return out.toString();
    }

    bool largeCatalogueTyping (const juce::File& folder)
    {
        const auto catalogue = largeCatalogue();

        App app;
        app.recipes = folder.getFullPathName();
        app.showMore = "0";

        CatalogueLoader::Source source;
        source.isConfigured = [] { return true; };
        source.fetch = [catalogue] (const CatalogueLoader::ShouldStop&) { return std::optional<juce::String> (catalogue); };

        SidePanelList list (source);
        SidePanelHeader header;
        list.appListeners.add (&app);
        header.appListeners.add (&app);
        header.listListeners.add (&list);
        list.headerListeners.add (&header);
        list.setSize (420, 900);

        header.setOfflineMode (false);
        for (int i = 0; i < 1000 && list.isCatalogueLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        const int allRows = list.getNumRows();
        if (allRows < numCatalogueEntries)
        {
            std::printf ("the catalogue was not listed (%d rows)\n", allRows);
            list.headerListeners.clear();
            return false;
        }

        std::vector<double> perKey, parse;
        const juce::String typed ("number 123");
        for (int run = 0; run < 3; ++run)
        {
            // Each key hands the field's whole text to the list, which rebuilds (what the
            // field's change message does); typed letter by letter, then erased.
            for (int i = 1; i <= 2 * typed.length(); ++i)
            {
                const auto text = typed.substring (0, i <= typed.length() ? i : 2 * typed.length() - i);
                const auto t = now();
                list.setFilterText (text);
                perKey.push_back (now() - t);
            }

            const auto t = now();
            const auto entries = RecipeListing::parseCatalogue (catalogue);
            parse.push_back (now() - t);
            if (entries.size() != numCatalogueEntries)
                return false;
        }

        std::printf ("a catalogue of %d entries (%d rows unfiltered): %d keys typed and erased\n",
                     numCatalogueEntries, allRows, (int) perKey.size());
        std::printf ("  per key, medians (lowest - highest)  %7.1f ms (%.1f - %.1f); aim 50 ms; ratio %.2f\n",
                     median (perKey), *std::min_element (perKey.begin(), perKey.end()),
                     *std::max_element (perKey.begin(), perKey.end()), median (perKey) / 50.0);
        std::printf ("  parsing the catalogue once           %7.1f ms; per key / parsing once %.2f\n",
                     median (parse), median (perKey) / median (parse));

        list.headerListeners.clear();
        return true;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;

    auto folder = juce::File::createTempFile ("cookbook-bench");
    folder.createDirectory();
    writeRecipes (folder);

    if (! listing (folder))
    {
        folder.deleteRecursively();
        return 1;
    }

    // Typing, with few recipes so the network dominates.
    auto small = juce::File::createTempFile ("cookbook-bench-typing");
    small.createDirectory();
    small.getChildFile ("a.recipe").replaceWithText ("header={\"flavour\":\"x\",\"chef\":\"bench\",\"spice\":\"BENCHKEY\","
                                                     "\"title\":\"Loudness 12\",\"os\":\"macos\"}\n};\n");
    int rebuilds = 0;
    const int served = timeRequestsWhileTyping (small, R"([{"uuid":"x","title":"loudness12 remote","os":"macos"}])", rebuilds);
    std::printf ("typing a ten-letter filter: %d rebuilds (asking at every rebuild: %d requests)\n", rebuilds, rebuilds);
    std::printf ("  time-endpoint requests, catalogue served     %d; aim at most 1; ratio to every rebuild %.2f\n",
                 served, (double) served / juce::jmax (1, rebuilds));
    const int empty = timeRequestsWhileTyping (small, "", rebuilds);
    std::printf ("  time-endpoint requests, server answers empty %d; aim at most 1; ratio to every rebuild %.2f\n",
                 empty, (double) empty / juce::jmax (1, rebuilds));

    const bool large = largeCatalogueTyping (small);

    folder.deleteRecursively();
    small.deleteRecursively();
    return large ? 0 : 1;
}
