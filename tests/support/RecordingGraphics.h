#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <vector>

// A software renderer that also records what is drawn through it, so tests can check text by its
// font, colour and position (never by its pixels, which depend on the installed fonts) and can tell
// whether anything was drawn at all. Positions and bounds are in the image's pixel space, after any
// origin or transform the drawing code set.
namespace zvvell::test
{
// One run of glyphs drawn on one baseline with one font and one colour (typically one line of a
// drawText or drawFittedText call). Whitespace is not drawn as glyphs; a gap wider than a quarter
// of the font height between two glyphs is given back as one space, and a gap wider than one and a
// half font heights starts a new run.
struct DrawnText
{
    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::Point<float> baselineStart;   // left end of the baseline under the first glyph
    juce::Rectangle<float> bounds;      // first glyph's left to last glyph's advance, ascent to descent
};

struct DrawOperation
{
    enum class Kind { fillRect, fillPath, drawLine, drawImage, glyph };

    Kind kind;
    juce::FillType fill;                // the fill in force (a colour's alpha includes any opacity)
    juce::Rectangle<float> bounds;      // for a glyph only a rough box: half the font height wide
};

class RecordingGraphics : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingGraphics (const juce::Image& target);

    // Every drawing operation, in order.
    const std::vector<DrawOperation>& operations() const noexcept { return recorded; }

    // The text drawn so far, grouped into runs in drawing order.
    std::vector<DrawnText> texts() const;

    // The first run whose text equals the given text.
    std::optional<DrawnText> findText (const juce::String& text) const;

    void clear() { recorded.clear(); glyphs.clear(); }

    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    struct Glyph
    {
        int number;
        juce::Font font;
        juce::Colour colour;
        juce::Point<float> position;
    };

    void record (DrawOperation::Kind, juce::Rectangle<float> bounds);
    juce::juce_wchar characterOf (const Glyph&) const;

    std::vector<DrawOperation> recorded;
    std::vector<Glyph> glyphs;
    mutable std::map<juce::String, std::map<int, juce::juce_wchar>> glyphMaps;
};

// An ARGB image cleared to transparent, with a recording context and a Graphics drawing into it.
struct RecordingCanvas
{
    RecordingCanvas (int width, int height);

    juce::Image image;
    RecordingGraphics context;
    juce::Graphics g;
};
} // namespace zvvell::test
