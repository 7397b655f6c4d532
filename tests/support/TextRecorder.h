#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zvvell::testing
{
    /** A graphics context that draws nothing and records what is drawn: every glyph with its font,
        fill and position, and every filled area (rectangles, paths, strokes, lines) with its bounds
        and fill, all in the coordinates of the Graphics it was handed to. */
    class TextRecorder : public juce::LowLevelGraphicsContext
    {
    public:
        struct Glyph
        {
            int glyphCode = 0;
            juce::Font font;
            juce::FillType fill;
            juce::Point<float> baseline;   // the glyph's origin on its baseline

            float top() const       { return baseline.y - font.getAscent(); }
            float bottom() const    { return baseline.y + font.getDescent(); }
        };

        struct Fill
        {
            juce::Rectangle<float> bounds;
            juce::FillType fill;
            bool wholeArea = false;        // a fillAll / replace-contents fill
        };

        explicit TextRecorder (juce::Rectangle<int> clip = { -10000, -10000, 20000, 20000 });

        std::vector<Glyph> glyphs;
        std::vector<Fill> fills;

        /** The pixel density reported to what draws. Any value but 1 makes the panels' cached
            plates draw straight into the context, so their texts are recorded too. */
        float physicalPixelScale = 1.0f;

        /** Lowest glyph bottom and highest glyph top, or 0 when no glyph was drawn. */
        float lowestGlyphBottom() const;
        float highestGlyphTop() const;

        // LowLevelGraphicsContext
        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int>) override;
        void addTransform (const juce::AffineTransform&) override;
        float getPhysicalPixelScaleFactor() override { return physicalPixelScale; }
        bool clipToRectangle (const juce::Rectangle<int>&) override;
        bool clipToRectangleList (const juce::RectangleList<int>&) override;
        void excludeClipRectangle (const juce::Rectangle<int>&) override {}
        void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
        void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
        bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
        juce::Rectangle<int> getClipBounds() const override;
        bool isClipEmpty() const override { return false; }
        void saveState() override;
        void restoreState() override;
        void beginTransparencyLayer (float) override {}
        void endTransparencyLayer() override {}
        void setFill (const juce::FillType&) override;
        void setOpacity (float) override;
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
        void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
        void fillRect (const juce::Rectangle<float>&) override;
        void fillRectList (const juce::RectangleList<float>&) override;
        void fillPath (const juce::Path&, const juce::AffineTransform&) override;
        void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
        void drawLine (const juce::Line<float>&) override;
        void setFont (const juce::Font&) override;
        const juce::Font& getFont() override;
        void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    private:
        struct State
        {
            juce::AffineTransform transform;
            juce::Rectangle<int> clip;
            juce::FillType fill;
            juce::Font font;
        };

        State state;
        std::vector<State> stack;
    };
}
