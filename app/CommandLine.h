#pragma once

#include <deque>
#include <functional>
#include <juce_events/juce_events.h>

/**
    Reading the program's arguments. They come from argv, one argument per
    element, so a path with spaces or quotes stays one path and "-run" is
    always its own argument.

    An argument beginning with "-" is an option ("-run", compared ignoring
    case; others are ignored). Any other argument is a path, relative ones
    taken against the working folder. Existing recipe files (".recipe",
    ignoring case) select a recipe, the last one winning; every other
    existing path is added to the file list in argument order; a folder whose
    name ends in ".recipe" is neither. Pure logic; any thread.
*/
namespace CommandLine
{
    struct Parsed
    {
        juce::StringArray pathsToAdd;
        juce::String recipe;        // empty: none named
        bool run = false;
    };

    Parsed parse (const juce::StringArray& arguments, const juce::File& workingFolder);

    /** Who checks that a path to add exists: the parse itself, or the file list,
        which checks every path as it lists it (one look at each file, not two). */
    enum class PathCheck { here, byTheList };

    /** Reads one argument into parsed, as parse does for each in turn. With
        PathCheck::byTheList every path that names no recipe is kept, existing or not. */
    void parseArgument (const juce::String& argument, const juce::File& workingFolder, Parsed& parsed,
                        PathCheck check = PathCheck::here);

    /** The arguments with every path made absolute against the working folder,
        as they are handed to the running instance. */
    juce::StringArray makePathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder);

    /** One text for the arguments: each one holding a space in double quotes, joined by spaces. */
    juce::String join (const juce::StringArray& arguments);

    /** Splits a command-line text at spaces, keeping text between double or single quotes
        together and removing one enclosing pair of quotes from each argument. */
    juce::StringArray split (const juce::String& text);

    /**
        Carries out command lines on the message thread: each path is added
        in order, then the last recipe named is selected and "-run" runs it
        (or, with no recipe named, the one selected before); a named recipe
        that was not taken (a job runs) is not replaced by the one before it.
        addFile receives every path that names no recipe: the file list it
        feeds lists only the ones that exist.

        A long command line is worked through a slice at a time: at least
        minimumPerTurn arguments and then as many as fit in budgetMs per turn
        of the message loop, so ten thousand paths never hold the window
        still. A command line that arrives while one is under way waits for
        it. Message thread only.
    */
    class Handler : private juce::AsyncUpdater
    {
    public:
        /** selectRecipe answers whether the recipe is the selected one afterwards:
            "-run" after a recipe that was not taken runs nothing. */
        struct Actions
        {
            std::function<void (const juce::String&)> addFile;
            std::function<bool (const juce::String&)> selectRecipe;
            std::function<void()> run;
        };

        explicit Handler (Actions actions);
        ~Handler() override;

        void handle (const juce::StringArray& arguments, const juce::File& workingFolder);

        /** True when every command line handed over is carried out. */
        bool isIdle() const noexcept        { return pending.empty(); }

        static constexpr int minimumPerTurn = 64;
        static constexpr double budgetMs = 10.0;

    private:
        struct Pending
        {
            juce::StringArray arguments;
            juce::File workingFolder;
            int next = 0;
            Parsed parsed;
        };

        void work();
        void handleAsyncUpdate() override   { work(); }

        Actions actions;
        std::deque<Pending> pending;
        bool working = false;
    };
}
