/*
 * Splits, joins and parses command-line arguments, and works through them in time-limited turns.
 * parseArgument sorts each argument into an option (only "-run" has an effect), a file named like
 * a recipe, or a path to add. Handler queues each handle call and parses arguments, adding paths
 * as it goes, until its budget is spent after a minimum count; it then asks for another turn
 * through its async update. When an entry's arguments are all read, the recipe is selected and run
 * if "-run" was given.
 */
#include "app/CommandLine.h"

namespace CommandLine
{
    namespace
    {
        // Any leading '-' marks an option, so a relative name starting with '-' is never added as
        // a path.
        bool isOption (const juce::String& argument)   { return argument.startsWithChar ('-'); }

        juce::File resolve (const juce::String& argument, const juce::File& workingFolder)
        {
            // Example: "a.wav" with working folder "/home/u" becomes "/home/u/a.wav".
            return juce::File::isAbsolutePath (argument) ? juce::File (argument)
                                                         : workingFolder.getChildFile (argument);
        }
    }

    void parseArgument (const juce::String& argument, const juce::File& workingFolder, Parsed& parsed, PathCheck check)
    {
        // Linux names are bytes: arguments are taken exactly as given.
        if (argument.isEmpty())
            return;

        if (isOption (argument))
        {
            // The comparison ignores case, so "-RUN" also counts; every other option is dropped
            // silently.
            if (argument.equalsIgnoreCase ("-run"))
                parsed.run = true;
            return;
        }

        const auto file = resolve (argument, workingFolder);

        // Anything named like a recipe is never added, whether it is a recipe file or not.
        if (file.getFileExtension().equalsIgnoreCase (".recipe"))
        {
            // Each existing recipe file overwrites the previous one, so the last one wins.
            if (file.existsAsFile())
                parsed.recipe = file.getFullPathName();
            return;
        }

        // PathCheck::here drops paths that do not exist. The Handler uses byTheList, which adds
        // them as they are.
        if (check == PathCheck::here && ! file.exists())
            return;

        parsed.pathsToAdd.add (file.getFullPathName());
    }

    Parsed parse (const juce::StringArray& arguments, const juce::File& workingFolder)
    {
        Parsed parsed;

        for (auto& argument : arguments)
            parseArgument (argument, workingFolder, parsed);

        return parsed;
    }

    juce::StringArray makePathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder)
    {
        juce::StringArray result;
        for (auto& argument : arguments)
            result.add (argument.isEmpty() || isOption (argument) ? argument
                                                                  : resolve (argument, workingFolder).getFullPathName());
        return result;
    }

    juce::String join (const juce::StringArray& arguments)
    {
        juce::StringArray parts;
        for (auto& a : arguments)
            parts.add (a.containsChar (' ') ? a.quoted ('"') : a);
        return parts.joinIntoString (" ");
    }

    juce::StringArray split (const juce::String& text)
    {
        juce::StringArray tokens;
        // The quote characters keep a quoted span as one token; trim and unquoted then strip the
        // spaces and quotes.
        tokens.addTokens (text, " ", "\"'");

        juce::StringArray arguments;
        for (auto& t : tokens)
        {
            const auto trimmed = t.trim();
            if (trimmed.isNotEmpty())
                arguments.add (trimmed.unquoted());
        }
        return arguments;
    }

    //==============================================================================
    Handler::Handler (Actions a) : actions (std::move (a)) {}

    Handler::~Handler()
    {
        // The pending async update is cancelled, so a queued turn never runs on a destroyed
        // handler.
        cancelPendingUpdate();
    }

    void Handler::handle (const juce::StringArray& arguments, const juce::File& workingFolder)
    {
        // Each call queues its arguments starting at index 0 with an empty result.
        pending.push_back ({ arguments, workingFolder, 0, {} });
        work();
    }

    void Handler::work()
    {
        // An action that hands over another command line (a nested call) only queues it.
        if (working)
            return;

        // The setter restores working on every return, including the early return when the budget
        // runs out.
        const juce::ScopedValueSetter<bool> busy (working, true);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + budgetMs;
        int done = 0;

        while (! pending.empty())
        {
            auto& p = pending.front();

            while (p.next < p.arguments.size())
            {
                // At least minimumPerTurn arguments are read each turn before the deadline can end
                // it. The entry's position is kept, so the next turn resumes there.
                if (done >= minimumPerTurn && juce::Time::getMillisecondCounterHiRes() >= deadline)
                {
                    triggerAsyncUpdate();
                    return;
                }

                // Paths are added as they are read, so the list fills while the rest is read.
                p.parsed.pathsToAdd.clearQuick();
                // The index is advanced before parsing, so a resumed turn starts with the next
                // argument.
                parseArgument (p.arguments[p.next++], p.workingFolder, p.parsed, PathCheck::byTheList);
                ++done;

                for (auto& path : p.parsed.pathsToAdd)
                    if (actions.addFile != nullptr)
                        actions.addFile (path);
            }

            // The result is copied before pop_front, because p refers to the entry being removed.
            const auto parsed = p.parsed;
            pending.pop_front();

            bool selected = true;
            // If no recipe was named, selected stays true, so "-run" alone runs the current
            // selection.
            if (parsed.recipe.isNotEmpty() && juce::File (parsed.recipe).existsAsFile() && actions.selectRecipe != nullptr)
                selected = actions.selectRecipe (parsed.recipe);

            // The run happens only when "-run" was seen and any named recipe was actually
            // selected.
            if (parsed.run && selected && actions.run != nullptr)
                actions.run();
        }
    }
}
