#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Offscreen renders for pixel checks; each render is also written to
    <build>/test-renders/<name>.png for review. */
namespace RenderProbe
{
    inline void save (const juce::Image& image, const juce::String& name)
    {
        auto folder = juce::File (CUVANTREL_BINARY_DIR).getChildFile ("test-renders");
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** The component painted at scale 1 on a transparent image. */
    inline juce::Image render (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        save (image, name);
        return image;
    }

    /** The image painted by a drawing function on a transparent w x h image. */
    template <typename Draw>
    juce::Image draw (int w, int h, const juce::String& name, Draw&& paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            paint (g);
        }
        save (image, name);
        return image;
    }

    /** Pixels of an area for which the test holds. */
    template <typename PixelTest>
    int countWhere (const juce::Image& image, juce::Rectangle<int> area, PixelTest&& test)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    ++count;
        return count;
    }

    /** Pixels of an area whose alpha is at least the given value. */
    inline int countInked (const juce::Image& image, juce::Rectangle<int> area, int minAlpha = 128)
    {
        return countWhere (image, area, [minAlpha] (juce::Colour c) { return c.getAlpha() >= minAlpha; });
    }

    /** Whether two colours differ by at most tolerance in every channel. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** Pixels of an area whose colour is within tolerance of the colour in every channel. */
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2)
    {
        return countWhere (image, area, [&] (juce::Colour c) { return near (c, colour, tolerance); });
    }
}
