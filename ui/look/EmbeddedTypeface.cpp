/*
 * Builds JUCE typefaces from font data held in memory. FreeTypeFace opens the data with FreeType
 * and, when JUCE first asks for a character, turns that glyph's unscaled outline into a path in
 * units of the font's height. It adds kerning only for neighbouring pairs that a measured or
 * placed text contains. makeTypefaceFromFontData wraps that class, and EmbeddedTypeface calls it
 * only when a metric, width, glyph or edge table is first requested, then forwards every such call
 * to the typeface it made. If opening the library or the face fails, both stay null, and the
 * typeface then loads no glyphs and adds no kerning.
 */
#include "ui/look/EmbeddedTypeface.h"

#include <unordered_set>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace
{
    /** Glyphs read from font data with FreeType, as JUCE's own Linux typeface
        reads them (unscaled, unhinted outlines in units of the font's height),
        except for kerning. JUCE's typeface asks FreeType for the kerning of a
        new glyph against every character of the font, about 900 lookups per
        glyph for Open Sans, which made the first paint of the window slow.
        Here a pair is looked up once, when a text first places it. */
    class FreeTypeFace : public juce::CustomTypeface
    {
    public:
        FreeTypeFace (const void* data, size_t size)
        {
            // On failure the library is reset to null and the constructor returns, so the
            // destructor skips FT_Done_FreeType and face stays null, which makes
            // loadGlyphIfPossible and addKerningFor return at once.
            if (FT_Init_FreeType (&library) != 0)
            {
                library = nullptr;
                return;
            }

            // FreeType reads the bytes in place, taking face 0 of the data, so the data must stay
            // valid for the whole life of this object. Size is narrowed to FT_Long for the call.
            if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
            {
                face = nullptr;
                return;
            }

            // Every outline, advance and kerning value is divided by this height. FreeType's
            // descender is negative, so an ascender of 800 and a descender of -200 give 1000 units
            // per height, and an advance of 500 units becomes 0.5.
            unitsPerHeight = (float) (face->ascender - face->descender);
            // A font whose vertical metrics give no positive height falls back to its em size, at
            // least 1, so the divisions below never divide by zero.
            if (unitsPerHeight <= 0.0f)
                unitsPerHeight = (float) juce::jmax ((FT_UShort) 1, face->units_per_EM);

            // Caching the flag lets addKerningFor skip all per-text work for a font without
            // kerning data.
            hasKerning = FT_HAS_KERNING (face);
            // The ascent is stored as a fraction of the height (800 / 1000 = 0.8 in the example
            // above), and the space is given as the default character.
            setCharacteristics (face->family_name, face->style_name, (float) face->ascender / unitsPerHeight, L' ');
        }

        ~FreeTypeFace() override
        {
            // CustomTypeface keeps only paths; the face and its library can go first.
            if (face != nullptr)
                FT_Done_Face (face);
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        float getStringWidth (const juce::String& text) override
        {
            // Pairs have to be registered before the base class measures, because CustomTypeface
            // can only apply kerning pairs it already holds.
            addKerningFor (text);
            return CustomTypeface::getStringWidth (text);
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets) override
        {
            // Same order as getStringWidth: register the text's pairs first, then let the base
            // class place the glyphs.
            addKerningFor (text);
            CustomTypeface::getGlyphPositions (text, glyphNumbers, xOffsets);
        }

        bool loadGlyphIfPossible (juce::juce_wchar character) override
        {
            if (face == nullptr)
                return false;

            // A character the font lacks maps to index 0, the font's missing-glyph, which is then
            // loaded like any other glyph.
            const auto index = FT_Get_Char_Index (face, (FT_ULong) character);
            // The flags ask for the outline in raw font units, with no bitmap, face transform or
            // hinting, so the path scales freely. A glyph that loads only as a bitmap is rejected.
            if (FT_Load_Glyph (face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
                || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                return false;

            juce::Path shape;
            if (! outlineToPath (face->glyph->outline, shape))
                return false;

            // The advance uses the same scale as the outline: a horizontal advance of 600 units at
            // 1000 units per height is stored as 0.6.
            addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance / unitsPerHeight);
            return true;
        }

    private:
        /** Adds the font's kerning for every neighbouring pair of the text not looked up before. */
        void addKerningFor (const juce::String& text)
        {
            if (! hasKerning || face == nullptr)
                return;

            auto t = text.getCharPointer();
            if (t.isEmpty())
                return;

            // Each character is the right side of one pair and the left side of the next, so "AVA"
            // yields the pairs AV and VA, and a one-character text yields none.
            for (auto left = t.getAndAdvance(); ! t.isEmpty();)
            {
                const auto right = t.getAndAdvance();
                // The left character fills the upper 32 bits and the right one the lower 32, so AV
                // and VA get different keys.
                const auto pair = ((juce::uint64) (juce::uint32) left << 32) | (juce::uint32) right;

                // insert tells whether the key is new. A pair seen before, kerned or not, is never
                // looked up again, so measuring the same text again costs only set lookups.
                if (knownPairs.insert (pair).second)
                {
                    const auto leftIndex = FT_Get_Char_Index (face, (FT_ULong) left);
                    const auto rightIndex = FT_Get_Char_Index (face, (FT_ULong) right);
                    FT_Vector kerning {};

                    // Pairs involving a character missing from the font, and pairs with zero
                    // kerning, add nothing. Unscaled kerning is divided like the advances, so -80
                    // units at 1000 units per height becomes -0.08.
                    if (leftIndex != 0 && rightIndex != 0
                        && FT_Get_Kerning (face, leftIndex, rightIndex, FT_KERNING_UNSCALED, &kerning) == 0
                        && kerning.x != 0)
                        addKerningPair (left, right, (float) kerning.x / unitsPerHeight);
                }

                left = right;
            }
        }

        /** The outline in units of the font's height, y pointing down as JUCE draws. */
        bool outlineToPath (FT_Outline& outline, juce::Path& path) const
        {
            // Walk carries the target path, the scale and whether a subpath is open to FreeType's
            // callbacks through the user pointer. The lambdas capture nothing, so they convert to
            // the plain function pointers that FT_Outline_Funcs holds.
            struct Walk
            {
                juce::Path& path;
                float scale;
                bool open = false;

                // y is negated because FreeType's y axis points up and JUCE's points down.
                juce::Point<float> point (const FT_Vector* v) const   { return { (float) v->x * scale, (float) -v->y * scale }; }
            };

            // Zero-initialising leaves shift and delta at 0, so FreeType passes the points through
            // unchanged.
            FT_Outline_Funcs funcs {};
            funcs.move_to = [] (const FT_Vector* to, void* user)
            {
                auto& walk = *static_cast<Walk*> (user);
                // FreeType sends no close callback, so each new contour first closes the one
                // before it.
                if (walk.open)
                    walk.path.closeSubPath();
                walk.path.startNewSubPath (walk.point (to));
                walk.open = true;
                return 0;
            };
            funcs.line_to = [] (const FT_Vector* to, void* user)
            {
                auto& walk = *static_cast<Walk*> (user);
                walk.path.lineTo (walk.point (to));
                return 0;
            };
            // FreeType's conic segment is a quadratic Bézier with one control point, which maps
            // directly onto quadraticTo.
            funcs.conic_to = [] (const FT_Vector* control, const FT_Vector* to, void* user)
            {
                auto& walk = *static_cast<Walk*> (user);
                walk.path.quadraticTo (walk.point (control), walk.point (to));
                return 0;
            };
            funcs.cubic_to = [] (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
            {
                auto& walk = *static_cast<Walk*> (user);
                walk.path.cubicTo (walk.point (control1), walk.point (control2), walk.point (to));
                return 0;
            };

            Walk walk { path, 1.0f / unitsPerHeight };
            // An error from the decomposition or from any callback drops the whole glyph rather
            // than keeping a partial outline.
            if (FT_Outline_Decompose (&outline, &funcs, &walk) != 0)
                return false;

            // The last contour has no following move_to to close it, so it is closed here.
            if (walk.open)
                path.closeSubPath();
            return true;
        }

        FT_Library library = nullptr;
        FT_Face face = nullptr;
        float unitsPerHeight = 1.0f;
        bool hasKerning = false;
        // Packed character pairs already looked up, whether or not they had kerning. The set only
        // grows.
        std::unordered_set<juce::uint64> knownPairs;

        JUCE_DECLARE_NON_COPYABLE (FreeTypeFace)
    };
}

juce::Typeface::Ptr makeTypefaceFromFontData (const void* data, size_t size)
{
    return new FreeTypeFace (data, size);
}

EmbeddedTypeface::EmbeddedTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, const void* d, size_t s)
    : juce::Typeface (typefaceName, typefaceStyle), data (d), size (s)
{
}

juce::Typeface& EmbeddedTypeface::face() const
{
    // call_once makes the typeface at most once, even when several threads ask at the same moment.
    // made is set inside the call, after typeface is assigned, so isMade only reports true once
    // the typeface exists.
    std::call_once (once, [this]
    {
        typeface = makeTypefaceFromFontData (data, size);
        made = true;
    });
    return *typeface;
}

// Each of these forwarders makes the typeface on its first use, so whichever metric is asked for
// first pays for reading the font data.
float EmbeddedTypeface::getAscent() const                { return face().getAscent(); }
float EmbeddedTypeface::getDescent() const               { return face().getDescent(); }
float EmbeddedTypeface::getHeightToPointsFactor() const  { return face().getHeightToPointsFactor(); }
float EmbeddedTypeface::getStringWidth (const juce::String& text)   { return face().getStringWidth (text); }
bool EmbeddedTypeface::getOutlineForGlyph (int glyph, juce::Path& path) { return face().getOutlineForGlyph (glyph, path); }
bool EmbeddedTypeface::isHinted() const                  { return face().isHinted(); }

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    face().getGlyphPositions (text, glyphs, xOffsets);
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight)
{
    return face().getEdgeTableForGlyph (glyph, transform, fontHeight);
}
