/*
 * Each drawing call is logged first and then handed on to JUCE's software renderer, so the target
 * image is painted as usual while two lists grow: operations and glyphs. Bounds pass through the
 * current transform before they are stored, and clipping is not applied to them. Text is rebuilt
 * only on request: texts() turns glyph numbers back into characters through characterOf and joins
 * neighbours into runs, which findText then searches.
 */
#include "support/RecordingGraphics.h"

#include <algorithm>
#include <cmath>

namespace zvvell::test
{
RecordingGraphics::RecordingGraphics (const juce::Image& target)
    : juce::LowLevelGraphicsSoftwareRenderer (target)
{
}

void RecordingGraphics::record (DrawOperation::Kind kind, juce::Rectangle<float> bounds)
{
    // The fill is copied at the time of the call, so a later colour change leaves earlier entries
    // as they were.
    recorded.push_back ({ kind, stack->fillType, bounds });
}

void RecordingGraphics::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    record (DrawOperation::Kind::fillRect, r.toFloat().transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
}

void RecordingGraphics::fillRect (const juce::Rectangle<float>& r)
{
    record (DrawOperation::Kind::fillRect, r.transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void RecordingGraphics::fillRectList (const juce::RectangleList<float>& list)
{
    // The whole list becomes one entry with its enclosing box, gaps included: rectangles spanning
    // x 0 to 10 and 90 to 100 are logged as 0 to 100.
    record (DrawOperation::Kind::fillRect, list.getBounds().transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::fillRectList (list);
}

void RecordingGraphics::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    record (DrawOperation::Kind::fillPath, path.getBoundsTransformed (stack->transform.getTransformWith (t)));
    LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void RecordingGraphics::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    record (DrawOperation::Kind::drawImage, image.getBounds().toFloat().transformedBy (stack->transform.getTransformWith (t)));
    LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
}

void RecordingGraphics::drawLine (const juce::Line<float>& line)
{
    // Line thickness is not counted, so a horizontal line has bounds of zero height, which
    // isEmpty() reports as empty.
    record (DrawOperation::Kind::drawLine,
            juce::Rectangle<float> (line.getStart(), line.getEnd()).transformedBy (stack->transform.getTransform()));
    LowLevelGraphicsSoftwareRenderer::drawLine (line);
}

void RecordingGraphics::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    const auto& font = stack->font;
    auto position = juce::Point<float>().transformedBy (stack->transform.getTransformWith (t));
    // A gradient or image fill has no single colour; the default one stands in, so glyphs drawn
    // with such fills can still join into a run.
    const auto colour = stack->fillType.isColour() ? stack->fillType.colour : juce::Colour();

    record (DrawOperation::Kind::glyph,
            { position.x, position.y - font.getAscent(), font.getHeight() * 0.5f, font.getHeight() });
    glyphs.push_back ({ glyphNumber, font, colour, position });

    LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

juce::juce_wchar RecordingGraphics::characterOf (const Glyph& glyph) const
{
    // Glyph numbers are the typeface's own; map them back through the characters a UI text can use
    // (ASCII and Latin-1, which covers the Portuguese accents).
    const auto key = glyph.font.getTypefaceName() + "/" + glyph.font.getTypefaceStyle();
    // Filled on the first lookup for a typeface and style, then reused. Font height is left out of
    // the key because glyph numbers do not depend on it.
    auto& map = glyphMaps[key];

    if (map.empty())
    {
        juce::String candidates;
        for (juce::juce_wchar c = 33; c < 256; ++c)
            if (c < 127 || c > 160)
                candidates += juce::String::charToString (c);

        juce::Array<int> numbers;
        juce::Array<float> offsets;
        juce::Font plain (glyph.font);
        plain.setHorizontalScale (1.0f);
        plain.getGlyphPositions (candidates, numbers, offsets);

        auto text = candidates.getCharPointer();
        // Numbers and characters advance in step, one glyph per candidate. emplace keeps the first
        // entry, so when characters share a glyph the lowest code wins.
        for (int i = 0; i < numbers.size() && ! text.isEmpty(); ++i)
            map.emplace (numbers[i], text.getAndAdvance());
    }

    const auto found = map.find (glyph.number);
    return found != map.end() ? found->second : juce::juce_wchar ('?');
}

std::vector<DrawnText> RecordingGraphics::texts() const
{
    std::vector<DrawnText> runs;
    float runEnd = 0.0f;

    for (const auto& glyph : glyphs)
    {
        const auto character = characterOf (glyph);
        const auto advance = glyph.font.getStringWidthFloat (juce::String::charToString (character));

        auto* run = runs.empty() ? nullptr : &runs.back();
        // With a font height of 20 and the last run ending at x = 100, a glyph continues it from
        // 94 up to just below 130, and beyond 105 a space goes in first.
        const auto continues = run != nullptr && run->font == glyph.font && run->colour == glyph.colour
                            && std::abs (run->baselineStart.y - glyph.position.y) < 0.01f
                            && glyph.position.x >= runEnd - 0.3f * glyph.font.getHeight()   // kerning
                            && glyph.position.x - runEnd < 1.5f * glyph.font.getHeight();

        if (! continues)
        {
            runs.push_back ({ {}, glyph.font, glyph.colour, glyph.position, {} });
            // push_back may move the elements, so the pointer has to be fetched again.
            run = &runs.back();
        }
        else if (glyph.position.x - runEnd > 0.25f * glyph.font.getHeight())
        {
            run->text << ' ';
        }

        run->text << juce::String::charToString (character);
        runEnd = glyph.position.x + advance;
        run->bounds = juce::Rectangle<float>::leftTopRightBottom (run->baselineStart.x, run->baselineStart.y - glyph.font.getAscent(),
                                                                  runEnd, run->baselineStart.y + glyph.font.getDescent());
    }

    return runs;
}

std::optional<DrawnText> RecordingGraphics::findText (const juce::String& text) const
{
    // The match is exact, including case and spaces, and the runs are rebuilt on each call.
    for (auto& run : texts())
        if (run.text == text)
            return run;

    return std::nullopt;
}

// Members are initialised in declaration order, which must stay image, context, g, as each is
// built on the one before. Sizes below 1 are raised to 1 so that the image is valid.
RecordingCanvas::RecordingCanvas (int width, int height)
    : image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true),
      context (image),
      g (context)
{
}
} // namespace zvvell::test
