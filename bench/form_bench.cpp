// Huge forms on the message thread: how long the form dialog takes to build,
// update and end forms at its limits and far past them.
//  - Linearity: each case is built at full size and at half of it; printed
//    is the cost per item at full size against the cost per item at half size
//    (1.0 is linear; a cost that grows with the square of the size gives 2).
//    Half, not a tenth: both sizes then take their memory the same way.
//  - Past the limits: a form of 60,000 labels, a combo box of 120,000 entries
//    and a 100 kB word in a word-wrapped editor, against the same form at the
//    limit (what is kept is the same, so the ratio shows what the rest costs).
//  - Ending: the time to end the largest form (what quitting with it open
//    costs on the message thread), against the 12 s that quitting may take.
// Medians of the runs with the lowest and highest, ratios taken run by run;
// nothing here is asserted. The C library's allocator is
// told to keep the memory it was given (as a process that has run a while
// does), so that fresh pages from the system do not blur the ratios.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>
#include "app/JuceModules.h"
#include "ui/forms/DialogComponent.h"

#include "bench/BenchStats.h"

namespace
{
    constexpr int runs = 5;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    using BenchStats::Series;

    juce::var object()      { return juce::var (new juce::DynamicObject()); }

    juce::var item (const char* type)
    {
        auto v = object();
        v.getDynamicObject()->setProperty ("type", type);
        return v;
    }

    /** count items of the types in turn, named i0, i1, ... */
    juce::var controls (int count, std::vector<const char*> types)
    {
        auto form = object();
        for (int i = 0; i < count; ++i)
        {
            auto it = item (types[(size_t) i % types.size()]);
            it.getDynamicObject()->setProperty ("label", "item " + juce::String (i));
            form.getDynamicObject()->setProperty ("i" + juce::String (i), it);
        }
        return form;
    }

    /** The same names without their type: an update finds each control by its name. */
    juce::var typelessUpdate (int count)
    {
        auto form = object();
        for (int i = 0; i < count; ++i)
        {
            auto it = object();
            it.getDynamicObject()->setProperty ("enabled", i % 2 == 0);
            form.getDynamicObject()->setProperty ("i" + juce::String (i), it);
        }
        return form;
    }

    juce::var combo (int entries, bool asText)
    {
        auto box = item ("combobox");
        if (asText)
        {
            juce::MemoryOutputStream out;
            for (int i = 0; i < entries; ++i)
                out << (i > 0 ? "," : "") << "entry " << i;
            box.getDynamicObject()->setProperty ("items", out.toString());
        }
        else
        {
            juce::Array<juce::var> list;
            for (int i = 0; i < entries; ++i)
                list.add ("entry " + juce::String (i));
            box.getDynamicObject()->setProperty ("items", list);
        }
        box.getDynamicObject()->setProperty ("default", "entry " + juce::String (entries / 2));
        auto form = object();
        form.getDynamicObject()->setProperty ("c", box);
        return form;
    }

    juce::var editor (int chars)
    {
        auto e = item ("textedit");
        e.getDynamicObject()->setProperty ("multiline", true);
        e.getDynamicObject()->setProperty ("wordwrap", true);
        e.getDynamicObject()->setProperty ("text", juce::String::repeatedString ("w", chars));
        auto form = object();
        form.getDynamicObject()->setProperty ("e", e);
        return form;
    }

    struct Times
    {
        double build = 0, update = 0, end = 0;
    };

    /** Builds the form (and applies the update when there is one), then ends it. */
    Times once (const juce::var& form, const juce::var& update = {})
    {
        DialogComponent dialog;
        dialog.stopTimer();
        Times t;

        if (! dialog.requestDialog ({}, {}, {}, form, {}))
            return t;

        auto start = now();
        dialog.timerCallback();
        t.build = now() - start;

        if (! update.isVoid())
        {
            dialog.requestDialog ({}, {}, {}, update, {});
            start = now();
            dialog.timerCallback();
            t.update = now() - start;
        }

        start = now();
        dialog.poll (true);
        t.end = now() - start;
        return t;
    }

    struct Runs
    {
        Series build, update, end;
    };

    Runs repeated (const std::function<juce::var()>& makeForm, const std::function<juce::var()>& makeUpdate = {})
    {
        // One run first, untimed: the allocator takes its memory from the system once.
        once (makeForm(), makeUpdate ? makeUpdate() : juce::var());

        Runs runsOf;
        for (int r = 0; r < runs; ++r)
        {
            const auto t = once (makeForm(), makeUpdate ? makeUpdate() : juce::var());
            runsOf.build.values.push_back (t.build);
            runsOf.update.values.push_back (t.update);
            runsOf.end.values.push_back (t.end);
        }
        return runsOf;
    }

    /** Run by run: full's cost per item over half's, as median (lowest - highest). */
    Series perItemRatios (const Series& full, int size, const Series& half, int halfSize)
    {
        Series r;
        for (size_t i = 0; i < std::min (full.values.size(), half.values.size()); ++i)
            r.values.push_back ((full.values[i] / size) / juce::jmax (1.0e-6, half.values[i] / halfSize));
        return r;
    }

    /** "median (lowest - highest)" of a series of times or ratios. */
    juce::String spread (const Series& s, int decimals)
    {
        return juce::String (s.median(), decimals) + " (" + juce::String (s.lowest(), decimals)
             + " - " + juce::String (s.highest(), decimals) + ")";
    }

    void linearity (const char* what, int size, const std::function<juce::var (int)>& make,
                    const std::function<juce::var (int)>& makeUpdate = {})
    {
        const int half = size / 2;
        auto withUpdate = [&makeUpdate] (int n) -> std::function<juce::var()>
        {
            if (! makeUpdate)
                return {};
            return [&makeUpdate, n] { return makeUpdate (n); };
        };

        const auto full = repeated ([&] { return make (size); }, withUpdate (size));
        const auto small = repeated ([&] { return make (half); }, withUpdate (half));

        std::printf ("  %-38s build %s ms, per item vs half size %s", what, spread (full.build, 1).toRawUTF8(),
                     spread (perItemRatios (full.build, size, small.build, half), 2).toRawUTF8());
        if (makeUpdate)
            std::printf ("; update %s ms, per item vs half size %s", spread (full.update, 1).toRawUTF8(),
                         spread (perItemRatios (full.update, size, small.update, half), 2).toRawUTF8());
        std::printf ("; end %s ms\n", spread (full.end, 1).toRawUTF8());
    }

    void pastLimit (const char* what, const std::function<juce::var()>& huge, const std::function<juce::var()>& atLimit)
    {
        const auto h = repeated (huge), l = repeated (atLimit);
        std::printf ("  %-38s build %s ms, vs at the limit %s; end %s ms, highest vs 12 s %.4f\n",
                     what, spread (h.build, 1).toRawUTF8(), spread (BenchStats::ratios (h.build, l.build), 2).toRawUTF8(),
                     spread (h.end, 1).toRawUTF8(), h.end.highest() / 12000.0);
    }
}

int main()
{
    mallopt (M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    juce::ScopedJuceInitialiser_GUI gui;
    const auto loadAtStart = BenchStats::loadAverage();

    std::printf ("form_bench: %d runs, medians (lowest - highest); ratios run by run\n", runs);
    std::printf ("linearity (full size against half size):\n");
    linearity ("2,000 labels", FormItems::maxControls, [] (int n) { return controls (n, { "label" }); });
    linearity ("2,000 mixed controls, typeless update", FormItems::maxControls,
               [] (int n) { return controls (n, { "button", "label", "togglebox", "slider", "textedit", "combobox" }); },
               [] (int n) { return typelessUpdate (n); });
    linearity ("combo box, 10,000 entries as text", FormItems::maxComboEntries, [] (int n) { return combo (n, true); });
    linearity ("combo box, 10,000 entries as array", FormItems::maxComboEntries, [] (int n) { return combo (n, false); });
    linearity ("editor, one 10,000-character word", FormItems::maxWrappedChars, [] (int n) { return editor (n); });

    std::printf ("past the limits (against the form at the limit):\n");
    pastLimit ("60,000 labels", [] { return controls (60000, { "label" }); },
               [] { return controls (FormItems::maxControls, { "label" }); });
    pastLimit ("combo box, 120,000 entries as text", [] { return combo (120000, true); },
               [] { return combo (FormItems::maxComboEntries, true); });
    pastLimit ("combo box, 1,000,000 entries as array", [] { return combo (1000000, false); },
               [] { return combo (FormItems::maxComboEntries, false); });
    pastLimit ("editor, one 100 kB word", [] { return editor (100000); },
               [] { return editor (FormItems::maxWrappedChars); });

    // Pasted by the user into a word-wrapped editor that holds a short text.
    Series pasted;
    for (int r = 0; r < runs; ++r)
    {
        DialogComponent dialog;
        dialog.stopTimer();
        dialog.requestDialog ({}, {}, {}, editor (10), {});
        dialog.timerCallback();
        auto* e = dialog.textEditors.getFirst();
        const auto word = juce::String::repeatedString ("w", 100000);
        const auto start = now();
        e->insertTextAtCaret (word);
        pasted.values.push_back (now() - start);
        dialog.poll (true);
    }
    std::printf ("  %-38s paste %s ms, highest vs 12 s %.4f\n", "editor, a 100 kB word pasted",
                 spread (pasted, 1).toRawUTF8(), pasted.highest() / 12000.0);
    BenchStats::printLoad (loadAtStart);
    return 0;
}
