#include <gtest/gtest.h>
#include <csignal>
#include <juce_graphics/juce_graphics.h>

#include "engine/RecipePaletteTable.h"
#include "tests/support/AppProcess.h"
#include "tests/support/TestTime.h"

namespace
{
    // The application's main window as the X server shows it, or an invalid image.
    juce::Image grabWindow (const AppProcess& app)
    {
        const auto window = AppProcess::mainWindowOf (app.processId());
        if (window.isEmpty())
            return {};

        const auto file = app.home().getChildFile ("window.png");
        file.deleteFile();
        AppProcess::output ({ "import", "-window", window, file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    // Pixels of the window (from column fromX on) in exactly one of the colours.
    int countColours (const juce::Image& image, const juce::Array<juce::uint32>& colours, int fromX)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = fromX; x < image.getWidth(); ++x)
                count += colours.contains (image.getPixelAt (x, y).withAlpha ((juce::uint8) 0xff).getARGB()) ? 1 : 0;
        return count;
    }

    // Grabs the window until the count reaches the wanted value or time runs out; the last count.
    int waitForColours (const AppProcess& app, const juce::Array<juce::uint32>& colours, int wanted, int timeoutMs,
                        int fromX = 0)
    {
        int count = -1;
        TestTime::waitFor ([&]
        {
            const auto image = grabWindow (app);
            count = image.isValid() ? countColours (image, colours, fromX) : -1;
            return count >= wanted;
        }, timeoutMs, 200);
        return count;
    }
}

// The window draws in the default theme from the start, and a recipe selected
// from the command line recolours it in the recipe's palette.
TEST (ThemeEndToEnd, TheWindowShowsTheSelectedRecipesPalette)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "run under Xvfb";

    // The colours of the recipe's palette that the default palette does not have.
    auto recipeColours = RecipePaletteTable::parseColours (RecipePaletteTable::getRow (RecipePaletteTable::findNamedRow ("Blueberry Slate")));
    recipeColours.removeValuesIn (RecipePaletteTable::parseColours (RecipePaletteTable::getRow (0)));
    ASSERT_EQ (recipeColours.size(), 5);

    {
        AppProcess app ({});
        ASSERT_TRUE (app.start());
        ASSERT_TRUE (app.waitForLog ("ready")) << app.log();
        ASSERT_TRUE (TestTime::waitFor ([&] { return AppProcess::isMarkedReady (app.processId()); }, 60000, 100));
        // The cookbook, open at the first start, paints its rows in their recipes'
        // palettes; the window right of its 420 pixels keeps the default theme.
        // A grab can miss a window the server is still mapping or laying out: look again.
        juce::Image image;
        ASSERT_TRUE (TestTime::waitFor ([&] { image = grabWindow (app); return image.isValid(); }, 20000, 200));
        EXPECT_EQ (countColours (image, recipeColours, 430), 0);
        ASSERT_TRUE (app.stop (SIGINT));
    }

    {
        const auto recipe = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes/Loudness report.recipe");
        AppProcess::Options options;
        options.arguments.add (recipe.getFullPathName());
        AppProcess app (options);
        ASSERT_TRUE (app.start());
        ASSERT_TRUE (app.waitForLog ("ready")) << app.log();
        EXPECT_GE (waitForColours (app, recipeColours, 500, 20000), 500);
        EXPECT_FALSE (app.log().contains ("set recipe error")) << app.log();
        ASSERT_TRUE (app.stop (SIGINT));
    }
}
