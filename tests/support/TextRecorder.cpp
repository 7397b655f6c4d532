/*
 * Records glyphs and filled areas into two lists where a renderer would paint, so a test can ask
 * afterwards where text and shapes landed. Drawing calls arrive in local coordinates; setOrigin
 * and addTransform build up the transform that maps them back to the recorder's own coordinates
 * before they are stored. Clip, fill, font and transform live together in one state, which
 * saveState and restoreState push and pop as a unit.
 */
#include "TextRecorder.h"

#include <algorithm>

namespace zvvell::testing
{
    TextRecorder::TextRecorder (juce::Rectangle<int> clip)
    {
        state.clip = clip;
    }

    float TextRecorder::lowestGlyphBottom() const
    {
        float bottom = 0.0f;

        for (const auto& g : glyphs)
            bottom = std::max (bottom, g.bottom());

        return bottom;
    }

    float TextRecorder::highestGlyphTop() const
    {
        if (glyphs.empty())
            return 0.0f;

        // Starts from a real glyph, since a start of 0 would win over tops that are all positive.
        float top = glyphs.front().top();

        for (const auto& g : glyphs)
            top = std::min (top, g.top());

        return top;
    }

    void TextRecorder::setOrigin (juce::Point<int> o)
    {
        addTransform (juce::AffineTransform::translation ((float) o.x, (float) o.y));
    }

    void TextRecorder::addTransform (const juce::AffineTransform& t)
    {
        // The clip is kept in the current (local) coordinates.
        const auto inverse = t.inverted();
        // Shifting the origin by 10 turns a clip spanning 0 to 100 into -10 to 90; rounding
        // outwards keeps a fractional clip from losing its edge.
        state.clip = state.clip.toFloat().transformedBy (inverse).getSmallestIntegerContainer();
        // The new transform applies first, then the older ones, so nested offsets add up.
        state.transform = t.followedBy (state.transform);
    }

    bool TextRecorder::clipToRectangle (const juce::Rectangle<int>& r)
    {
        state.clip = state.clip.getIntersection (r);
        return ! state.clip.isEmpty();
    }

    bool TextRecorder::clipToRectangleList (const juce::RectangleList<int>& list)
    {
        // The list is reduced to its bounding box, so gaps between its rectangles stay inside the
        // clip.
        state.clip = state.clip.getIntersection (list.getBounds());
        return ! state.clip.isEmpty();
    }

    juce::Rectangle<int> TextRecorder::getClipBounds() const
    {
        return state.clip;
    }

    void TextRecorder::saveState()
    {
        stack.push_back (state);
    }

    void TextRecorder::restoreState()
    {
        if (! stack.empty())
        {
            state = stack.back();
            stack.pop_back();
        }
    }

    void TextRecorder::setFill (const juce::FillType& f)
    {
        state.fill = f;
    }

    void TextRecorder::setOpacity (float opacity)
    {
        state.fill.setOpacity (opacity);
    }

    void TextRecorder::fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents)
    {
        // Both rectangles are local here, so the test for a whole-clip fill has to use r before it
        // is transformed.
        fills.push_back ({ r.toFloat().transformedBy (state.transform), state.fill, replaceExistingContents || r == state.clip });
    }

    void TextRecorder::fillRect (const juce::Rectangle<float>& r)
    {
        fills.push_back ({ r.transformedBy (state.transform), state.fill, false });
    }

    void TextRecorder::fillRectList (const juce::RectangleList<float>& list)
    {
        for (const auto& r : list)
            fillRect (r);
    }

    void TextRecorder::fillPath (const juce::Path& path, const juce::AffineTransform& t)
    {
        fills.push_back ({ path.getBoundsTransformed (t.followedBy (state.transform)), state.fill, false });
    }

    void TextRecorder::drawLine (const juce::Line<float>& line)
    {
        // The bounds span the two end points, so a horizontal line has zero height.
        fills.push_back ({ juce::Rectangle<float> (line.getStart(), line.getEnd()).transformedBy (state.transform),
                           state.fill, false });
    }

    void TextRecorder::setFont (const juce::Font& f)
    {
        state.font = f;
    }

    const juce::Font& TextRecorder::getFont()
    {
        return state.font;
    }

    void TextRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
    {
        juce::Point<float> origin;
        origin.applyTransform (t.followedBy (state.transform));
        glyphs.push_back ({ glyphNumber, state.font, state.fill, origin });
    }
}
