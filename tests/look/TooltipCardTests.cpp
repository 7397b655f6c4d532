/*
 * Follows a tooltip from its plain text to the painted card. makeTooltipText turns the tip into
 * styled runs, tooltipCardBounds measures that text and places the card beside the pointer, and
 * drawTooltipCard paints it at the size found, so measuring and drawing must agree on fonts and
 * wrapping. A recording graphics context captures glyphs and fills for exact checks, and real
 * images confirm the result. The overlay tests then paint through a look and feel and count how
 * often the overlay draws its card instead of copying it.
 */
#include "support/ScaledCacheCheck.h"
#include "support/LanguageScope.h"
#include "support/TextRecorder.h"
#include "ui/look/TooltipCard.h"
#include "ui/look/ZVVellLookAndFeel.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using zvvell::testing::LanguageScope;
using zvvell::testing::TextRecorder;
using namespace zvvell::visual;

namespace
{
    // Written out rather than read from makeTooltipCardStyle, so a colour changed there fails the
    // text tests instead of changing the expectation with it.
    const juce::Colour cyanHeader { 0xf533f5d1 };
    const juce::Colour magentaHeader { 0xf5ff4f8b };
    const juce::Colour titleColour { 0xffedf4f5 };
    const juce::Colour bodyColour { 0xffbdc9ce };

    // Needed for texts with letters such as É: a juce::String built straight from a char pointer
    // expects plain ASCII.
    juce::String u8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // The scope lasts until the tip has been built, and the string is returned by value, so it
    // stays English whatever language is set afterwards.
    juce::String englishMixTip()
    {
        LanguageScope scope (zvvell::locale::English);
        return zvvell::tooltips::macro (5);
    }

    juce::String portugueseMixTip()
    {
        LanguageScope scope (zvvell::locale::Portuguese);
        return zvvell::tooltips::macro (5);
    }

    /** The attribute covering the first occurrence of a piece of the attributed text. */
    const juce::AttributedString::Attribute* attributeOf (const juce::AttributedString& s, const juce::String& piece)
    {
        // Finds just the first occurrence, so a piece must be long enough to be unambiguous in its
        // tip.
        const auto start = s.getText().indexOf (piece);

        if (start < 0)
            return nullptr;

        for (int i = 0; i < s.getNumAttributes(); ++i)
        {
            const auto& a = s.getAttribute (i);

            // The piece must lie wholly inside one run; a piece that crosses from a header into
            // its body finds nothing. The pointer returned refers into s, so the caller has to
            // keep the attributed string alive while using it.
            if (a.range.getStart() <= start && start + piece.length() <= a.range.getEnd())
                return &a;
        }

        return nullptr;
    }

    // Compares the four edges rather than width and height, so a failure shows which side moved.
    void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 0.02f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 0.02f);
        EXPECT_NEAR (actual.getRight(), expected.getRight(), 0.02f);
        EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 0.02f);
    }

    // Lays the text out independently of tooltipCardBounds and so gives the reference for the
    // card's height. The width is that of the text column, not of the card.
    float layoutHeight (const juce::String& tip, float width)
    {
        juce::TextLayout layout;
        layout.createLayout (makeTooltipText (tip, makeTooltipCardStyle()), width);
        return layout.getHeight();
    }
}

//==============================================================================
TEST (TooltipRichText, TitleHeadersAndBodiesGetTheirFontsAndColours)
{
    const auto style = makeTooltipCardStyle();

    // The font pointer refers into the style above, which must outlive the table.
    struct Case { juce::String tip; juce::String piece; juce::Colour colour; const juce::Font* font; };
    const auto en = englishMixTip();
    const auto pt = portugueseMixTip();

    // Header pieces include the colon and the two spaces after it, so they also check that the
    // spaces belong to the header's run and not to the body's.
    const Case cases[] {
        { en, "MIX / FULL PERSONALITY", titleColour, &style.titleFont },
        { en, "WHAT IT IS:  ", cyanHeader, &style.headerFont },
        { en, "IN THE SOUND:  ", magentaHeader, &style.headerFont },
        { en, "HOW TO USE:  ", cyanHeader, &style.headerFont },
        { en, "Mixes dry conditioned bass", bodyColour, &style.bodyFont },
        { en, "At zero the Engine is dry", bodyColour, &style.bodyFont },
        { pt, u8 ("O QUE É:  "), cyanHeader, &style.headerFont },
        { pt, "NO SOM:  ", magentaHeader, &style.headerFont },
        { pt, "COMO USAR:  ", cyanHeader, &style.headerFont },
        { pt, u8 ("Mistura o baixo anterior ao Engine com toda a cadeia VELL: personalidade"), bodyColour, &style.bodyFont },
    };

    for (const auto& c : cases)
    {
        // Kept in a local because the attribute found next points into it.
        const auto rich = makeTooltipText (c.tip, style);
        const auto* attribute = attributeOf (rich, c.piece);
        // Stops the test here, since the lines below dereference the pointer.
        ASSERT_NE (attribute, nullptr) << c.piece;
        EXPECT_EQ (attribute->colour, c.colour) << c.piece;
        EXPECT_EQ (attribute->font, *c.font) << c.piece;
    }
}

TEST (TooltipRichText, LinesAreSplitAtTheirFirstColonAndJoinedWithoutTrailingBreak)
{
    struct Case { const char* name; const char* tip; const char* expectedText; int headerRuns; };
    // A header keeps its colon and is joined to its trimmed body by two spaces: "   WHAT IT IS:
    // a  " becomes "WHAT IT IS:  a". A title standing alone still ends in a line break, while the
    // last line below a title has none. A line without a colon counts no header run, and \r\n must
    // act as one break, not two.
    const Case cases[] {
        { "four lines", "T / t\nWHAT IT IS: a\nIN THE SOUND: b\nHOW TO USE: c",
          "T / t\nWHAT IT IS:  a\nIN THE SOUND:  b\nHOW TO USE:  c", 3 },
        { "one line", "SAVE USER PRESET", "SAVE USER PRESET\n", 0 },
        { "spaces trimmed", "  T  \n   WHAT IT IS:     a  ", "T\nWHAT IT IS:  a", 1 },
        { "line without colon", "T\nplain body", "T\nplain body", 0 },
        { "further colons stay", "T\nNO SOM: a: b: c", "T\nNO SOM:  a: b: c", 1 },
        { "windows and old mac breaks", "T\r\nA: x\rB: y", "T\nA:  x\nB:  y", 2 },
        { "empty", "", "", 0 },
    };

    const auto style = makeTooltipCardStyle();

    for (const auto& c : cases)
    {
        const auto rich = makeTooltipText (u8 (c.tip), style);
        EXPECT_EQ (rich.getText(), u8 (c.expectedText)) << c.name;

        int headerRuns = 0;

        // Counts non-empty runs in the header font, whatever their colour, so cyan and magenta
        // headers both count.
        for (int i = 0; i < rich.getNumAttributes(); ++i)
            if (! rich.getAttribute (i).range.isEmpty() && rich.getAttribute (i).font == style.headerFont)
                ++headerRuns;

        EXPECT_EQ (headerRuns, c.headerRuns) << c.name;

        // The layout settings must hold for each tip in the table, the empty one included.
        EXPECT_FLOAT_EQ (rich.getLineSpacing(), 2.4f) << c.name;
        EXPECT_EQ (rich.getWordWrap(), juce::AttributedString::byWord) << c.name;
        EXPECT_EQ (rich.getJustification(), juce::Justification (juce::Justification::topLeft)) << c.name;
        EXPECT_EQ (rich.getReadingDirection(), juce::AttributedString::leftToRight) << c.name;
    }
}

TEST (TooltipRichText, HeaderColourTestsOnlyTheStartOfTheHeader)
{
    const auto style = makeTooltipCardStyle();
    // The magenta headings are IN THE SOUND and NO SOM. These headers miss the first by its
    // opening words or its case and stretch the second, which tells a case-sensitive test of the
    // beginning from a search or a whole match.
    const auto rich = makeTooltipText ("T\nSOUND: x\nNO SOMBRA: y\nin the sound: z", style);

    EXPECT_EQ (attributeOf (rich, "SOUND:")->colour, cyanHeader);
    EXPECT_EQ (attributeOf (rich, "NO SOMBRA:")->colour, magentaHeader);    // starts with "NO SOM"
    EXPECT_EQ (attributeOf (rich, "in the sound:")->colour, cyanHeader);    // case matters
}

//==============================================================================
namespace
{
    // Right puts the card's left edge 24 px past the pointer, left puts its right edge 18 px
    // before it, and clamped means the parent's margin decides.
    enum class Side { right, left, clamped };
    // Below and above both keep 14 px between the pointer and the card.
    enum class Level { below, above, clamped };

    struct PlacementCase
    {
        const char* name;
        juce::Rectangle<int> parent;
        juce::Point<int> mouse;
        // The table's widths follow 0.37 times the parent width less 40, held between 270 and 392:
        // 1000 gives 355.2, 1060 gives 377.4, 768 gives 269.36 and is raised to 270, and 1380
        // gives 495.8 and is cut to 392.
        float textWidth;       // the width the text is measured at
        // Usually the text width plus 38, rounded: 392 gives 430 and 355.2 gives 393. In the 200
        // wide row it is 240, but the cap of 180 decides there.
        int cardWidth;         // before the cap by the parent
        Side side;
        int clampedX;          // expected x when the side is clamped
        Level level;
        int clampedY;          // expected y when the level is clamped
    };
}

// The parent's centre decides the side: a pointer exactly on it, 690 of 1380, still gets the card
// right and below, while one pixel further flips both. In the small parent the card would run from
// 264 to 572, past the limit of 490, so it is pushed back to 490 - 308 = 182.
TEST (TooltipPlacement, CardSitsBesideThePointerAndInsideTheParent)
{
    const auto tip = englishMixTip();
    const auto style = makeTooltipCardStyle();

    const PlacementCase cases[] {
        { "top left, default window",       { 0, 0, 1380, 900 }, { 100, 100 }, 392.0f, 430, Side::right, 0, Level::below, 0 },
        { "exactly on the centre",          { 0, 0, 1380, 900 }, { 690, 450 }, 392.0f, 430, Side::right, 0, Level::below, 0 },
        { "one pixel right and below",      { 0, 0, 1380, 900 }, { 691, 451 }, 392.0f, 430, Side::left, 0, Level::above, 0 },
        { "near the left edge",             { 0, 0, 1380, 900 }, { 2, 300 }, 392.0f, 430, Side::right, 0, Level::below, 0 },
        { "near the right edge",            { 0, 0, 1380, 900 }, { 1378, 300 }, 392.0f, 430, Side::left, 0, Level::below, 0 },
        { "near the top edge",              { 0, 0, 1380, 900 }, { 300, 1 }, 392.0f, 430, Side::right, 0, Level::below, 0 },
        { "near the bottom edge",           { 0, 0, 1380, 900 }, { 300, 899 }, 392.0f, 430, Side::right, 0, Level::above, 0 },
        { "pointer above the parent",       { 0, 0, 1380, 900 }, { 300, -200 }, 392.0f, 430, Side::right, 0, Level::clamped, 10 },
        { "pointer left of the parent",     { 0, 0, 1380, 900 }, { -300, 300 }, 392.0f, 430, Side::clamped, 10, Level::below, 0 },
        { "1000 wide",                      { 0, 0, 1000, 700 }, { 100, 100 }, 355.2f, 393, Side::right, 0, Level::below, 0 },
        { "smallest editor width",          { 0, 0, 1060, 700 }, { 900, 650 }, 377.4f, 415, Side::left, 0, Level::above, 0 },
        { "wide host frame, text capped",   { 0, 0, 3000, 1400 }, { 2990, 1390 }, 392.0f, 430, Side::left, 0, Level::above, 0 },
        { "text at its 270 px floor",       { 0, 0, 768, 900 }, { 100, 100 }, 270.0f, 308, Side::right, 0, Level::below, 0 },
        { "offset parent, top left",        { 200, 100, 1000, 700 }, { 250, 150 }, 355.2f, 393, Side::right, 0, Level::below, 0 },
        { "offset parent, bottom right",    { 200, 100, 1000, 700 }, { 1190, 790 }, 355.2f, 393, Side::left, 0, Level::above, 0 },
        { "small parent pushes card left",  { 0, 0, 500, 600 }, { 240, 20 }, 270.0f, 308, Side::clamped, 182, Level::below, 0 },
        { "200 wide parent",                { 0, 0, 200, 800 }, { 50, 20 }, 270.0f, 240, Side::clamped, 10, Level::below, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto bounds = tooltipCardBounds (tip, c.mouse, c.parent, style);
        // The 27 px are the 13 above the text and the 14 below it. The height is measured at the
        // table's text width, so a card that wrapped its text at another width could be caught
        // here.
        const auto cardHeight = juce::roundToInt (layoutHeight (tip, c.textWidth) + 27.0f);
        // Leaves 10 px on both sides. jmax holds the limit at 0 for a parent narrower than its own
        // margins.
        const auto maxW = juce::jmax (0, c.parent.getWidth() - 20);
        const auto maxH = juce::jmax (0, c.parent.getHeight() - 20);

        EXPECT_EQ (bounds.getWidth(), juce::jmin (c.cardWidth, maxW));
        EXPECT_EQ (bounds.getHeight(), juce::jmin (cardHeight, maxH));

        switch (c.side)
        {
            case Side::right:   EXPECT_EQ (bounds.getX(), c.mouse.x + 24); break;
            // Uses the width before the cap; the rows that expect the left side have parents wide
            // enough for the two to be the same.
            case Side::left:    EXPECT_EQ (bounds.getX(), c.mouse.x - c.cardWidth - 18); break;
            case Side::clamped: EXPECT_EQ (bounds.getX(), c.clampedX); break;
        }

        switch (c.level)
        {
            case Level::below:   EXPECT_EQ (bounds.getY(), c.mouse.y + 14); break;
            case Level::above:   EXPECT_EQ (bounds.getY(), c.mouse.y - cardHeight - 14); break;
            case Level::clamped: EXPECT_EQ (bounds.getY(), c.clampedY); break;
        }

        // Never closer than 10 px to the parent's edges.
        EXPECT_GE (bounds.getX(), c.parent.getX() + 10);
        EXPECT_GE (bounds.getY(), c.parent.getY() + 10);
        EXPECT_LE (bounds.getRight(), c.parent.getRight() - 10);
        EXPECT_LE (bounds.getBottom(), c.parent.getBottom() - 10);
    }
}

TEST (TooltipPlacement, TallTextInAShortParentIsCappedToTheParent)
{
    const auto style = makeTooltipCardStyle();
    const auto tip = englishMixTip();

    // The cap is the height less 20, so 60 leaves 40, and 20, 10 and 0 leave nothing. The top
    // stays at 10 and the width at 430, as the parent is still wide.
    for (int height : { 60, 20, 10, 0 })
    {
        const juce::Rectangle<int> parent (0, 0, 1380, height);
        const auto bounds = tooltipCardBounds (tip, { 690, height }, parent, style);

        EXPECT_EQ (bounds.getHeight(), juce::jmax (0, height - 20)) << height;
        EXPECT_EQ (bounds.getY(), 10) << height;
        EXPECT_EQ (bounds.getWidth(), 430) << height;
    }

    // A parent smaller than its own margins gives an empty card at the inner corner.
    const auto tiny = tooltipCardBounds (tip, { 5, 5 }, { 0, 0, 10, 10 }, style);
    EXPECT_EQ (tiny, juce::Rectangle<int> (10, 10, 0, 0));
}

TEST (TooltipPlacement, MeasuredHeightHoldsTheDrawnText)
{
    const auto style = makeTooltipCardStyle();
    // Takes the longest of 48 tips, 8 of three kinds in two languages, by number of characters, so
    // the check follows the texts when they are rewritten.
    juce::String longest;

    for (int language : { 0, 1 })
    {
        LanguageScope scope (language);

        for (size_t i = 0; i < 8; ++i)
            for (auto tip : { zvvell::tooltips::macro (i), zvvell::tooltips::raw (i), zvvell::tooltips::module (i) })
                if (tip.length() > longest.length())
                    longest = tip;
    }

    const juce::String tips[] { englishMixTip(), portugueseMixTip(), longest, "SAVE USER PRESET",
                                "T\nA line without any colon that runs long enough to wrap onto a second line of the card." };

    for (const auto& tip : tips)
    {
        // Exercises the text widths 392, 377.4 and 270, the last one twice; a parent 400 wide
        // still has room for the card of 308.
        for (int parentWidth : { 1380, 1060, 768, 400 })
        {
            SCOPED_TRACE (tip.substring (0, 30) + " @ " + juce::String (parentWidth));

            const auto bounds = tooltipCardBounds (tip, { 100, 100 }, { 0, 0, parentWidth, 2000 }, style);
            // Stands in for a drawing surface: Graphics forwards to it, and it keeps glyphs and
            // fills with their positions, fonts and colours.
            TextRecorder recorder;
            juce::Graphics g (recorder);
            // Draws at exactly the measured size. If drawing wrapped the text differently from
            // measuring, the last line would miss the expected bottom below.
            drawTooltipCard (g, tip, bounds.getWidth(), bounds.getHeight(), style);

            // Without glyphs there is no front() to read below, so the test must stop here.
            ASSERT_FALSE (recorder.glyphs.empty());

            // The text starts 13 px down and ends 14 px above the card's bottom (within the rounding
            // of the card's height), so no line is lost and no gap is left.
            EXPECT_NEAR (recorder.highestGlyphTop(), 13.0f, 0.01f);
            // The card's height is a whole number while the text's height is not, so the text may
            // end up to half a pixel either way.
            EXPECT_LE (recorder.lowestGlyphBottom(), (float) bounds.getHeight() - 14.0f + 0.5f);
            EXPECT_GE (recorder.lowestGlyphBottom(), (float) bounds.getHeight() - 14.0f - 0.5f);

            // Every glyph lies inside the text column.
            const auto textRight = 19.0f + ((float) bounds.getWidth() - 2.0f - 34.0f);

            for (const auto& glyph : recorder.glyphs)
            {
                EXPECT_GE (glyph.baseline.x, 19.0f - 0.01f);
                // Tests where a glyph starts, not where it ends. For a card 430 wide the limit is
                // 19 + 394 = 413.
                EXPECT_LE (glyph.baseline.x, textRight);
            }

            // The title is drawn first in the title font, in its colour.
            EXPECT_EQ (recorder.glyphs.front().font, style.titleFont);
            EXPECT_EQ (recorder.glyphs.front().fill.colour, titleColour);
        }
    }
}

//==============================================================================
TEST (TooltipCardDrawing, LayersHaveTheirPlacesAndColours)
{
    const auto style = makeTooltipCardStyle();
    TextRecorder recorder;
    juce::Graphics g (recorder);
    drawTooltipCard (g, englishMixTip(), 430, 96, style);    // cw 428, ch 94

    // The checks below index fills 0 to 6 in painting order, so an added or moved layer shifts
    // them. More fills may follow after these seven.
    ASSERT_GE (recorder.fills.size(), 7u);
    const auto& f = recorder.fills;

    EXPECT_TRUE (f[0].wholeArea);
    EXPECT_EQ (f[0].fill.colour, juce::Colour (0xff05080b));

    // Asserted because the gradient pointer is dereferenced below.
    ASSERT_TRUE (f[1].fill.isGradient());
    expectNear (f[1].bounds, { 1.0f, 1.0f, 428.0f, 94.0f });
    const auto& face = *f[1].fill.gradient;
    // The gradient runs from corner to corner of the face, which is the card less 1 px on each
    // side.
    EXPECT_EQ (face.point1, juce::Point<float> (1.0f, 1.0f));
    EXPECT_EQ (face.point2, juce::Point<float> (429.0f, 95.0f));
    ASSERT_EQ (face.getNumColours(), 3);
    EXPECT_EQ (face.getColour (0), juce::Colour (0xff172029));
    EXPECT_NEAR (face.getColourPosition (1), 0.34, 1.0e-9);
    EXPECT_EQ (face.getColour (1), juce::Colour (0xff0e151c));
    EXPECT_EQ (face.getColour (2), juce::Colour (0xff080c11));

    // Strokes: their outline reaches half the line width beyond the rounded rectangle.
    EXPECT_EQ (f[2].fill.colour, juce::Colours::black.withAlpha (0.78f));
    // Expanded by 0.75, half of a 1.5 px line.
    expectNear (f[2].bounds, juce::Rectangle<float> (2.0f, 3.0f, 426.0f, 92.0f).expanded (0.75f));
    EXPECT_EQ (f[3].fill.colour, style.cyan.withAlpha (0.34f));
    expectNear (f[3].bounds, juce::Rectangle<float> (1.5f, 1.5f, 427.0f, 93.0f).expanded (0.5f));

    EXPECT_EQ (f[4].fill.colour, juce::Colours::white.withAlpha (0.075f));
    // The highlight starts and ends 9 px inside the face, which spans x 1 to 429.
    EXPECT_NEAR (f[4].bounds.getX(), 10.0f, 0.01f);
    EXPECT_NEAR (f[4].bounds.getRight(), 420.0f, 0.01f);
    EXPECT_NEAR (f[4].bounds.getCentreY(), 2.0f, 0.01f);

    EXPECT_EQ (f[5].fill.colour, style.cyan.withAlpha (0.84f));
    // The bar leaves 11 px of the face free above and below: 12 - 1 and 95 - 84. Its length is
    // therefore the card's height less 24.
    expectNear (f[5].bounds, { 6.0f, 12.0f, 2.0f, 72.0f });

    EXPECT_EQ (f[6].fill.colour, style.magenta.withAlpha (0.92f));
    expectNear (f[6].bounds, { 365.0f, 6.0f, 50.0f, 1.5f });
    // Ties the tick to the right edge of the face, 14 px in, rather than to a fixed x.
    EXPECT_FLOAT_EQ (f[6].bounds.getRight() + 14.0f, 1.0f + 428.0f);
}

TEST (TooltipCardDrawing, CardTooLowForTheSideBarDrawsNoInvertedBar)
{
    const auto style = makeTooltipCardStyle();

    // With the insets seen at height 96, the side bar at 23 would be -1 long, so this is the first
    // height at which it would turn over. The lower heights also leave no room for the face.
    for (int height : { 23, 10, 2, 0 })
    {
        TextRecorder recorder;
        juce::Graphics g (recorder);
        drawTooltipCard (g, "SAVE USER PRESET", 300, height, style);

        for (const auto& fill : recorder.fills)
        {
            // The ground fills the whole area and is not placed relative to the card, so its
            // bounds say nothing here.
            if (fill.wholeArea)
                continue;

            // Nothing reaches above the card's top edge.
            EXPECT_GE (fill.bounds.getY(), -0.75f) << height;
        }
    }
}

TEST (TooltipCardDrawing, RendersIntoAnImage)
{
    const auto style = makeTooltipCardStyle();
    juce::Image image (juce::Image::ARGB, 430, 96, true);
    {
        juce::Graphics g (image);
        drawTooltipCard (g, englishMixTip(), 430, 96, style);
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff05080bu);       // outside the rounded face

    // Inside the side bar, which covers x 6 to 8 and y 12 to 84 at this size.
    const auto bar = image.getPixelAt (6, 40);
    EXPECT_GT (bar.getGreen(), bar.getRed() + 100);                   // cyan side bar

    // Inside the tick, which covers x 365 to 415 and y 6 to 7.5.
    const auto tick = image.getPixelAt (390, 6);
    EXPECT_GT (tick.getRed(), tick.getGreen() + 100);                 // magenta tick

    int lit = 0;                                                      // text in the text column

    // The text area: 13 px from the top, 14 from the bottom, and 392 wide from x 19. Pixels above
    // half brightness count as text against the dark face.
    for (int y = 13; y < 82; ++y)
        for (int x = 19; x < 411; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++lit;

    EXPECT_GT (lit, 200);
}

//==============================================================================
namespace
{
    // A second look and feel that draws the same card but remembers the text it was given, which
    // proves that a paint went through drawTooltip.
    struct CardLookAndFeel : juce::LookAndFeel_V4
    {
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
        {
            drawnText = text;
            drawTooltipCard (g, text, width, height, makeTooltipCardStyle());
        }

        juce::String drawnText;
    };
}

TEST (TooltipOverlay, StartsHiddenAndOpaqueAndLetsThePointerThrough)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);
    // Components start hidden in JUCE, and getComponentAt finds nothing inside a hidden one.
    parent.setVisible (true);

    juce::TextButton control;
    control.setBounds (0, 0, 400, 300);
    parent.addAndMakeVisible (control);

    ZVVellTooltipOverlay overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (overlay.isOpaque());
    EXPECT_TRUE (overlay.text.isEmpty());

    // Added without being shown, unlike addAndMakeVisible, so the explicit setVisible below is
    // needed.
    parent.addChildComponent (overlay);
    overlay.setBounds (50, 50, 200, 100);
    overlay.setVisible (true);
    overlay.toFront (false);

    // The overlay lies on top at this point and is visible, so finding the button beneath means
    // the overlay turns the pointer away.
    EXPECT_EQ (parent.getComponentAt (100, 100), &control);
}

TEST (TooltipOverlay, PaintsItsTextThroughTheLookAndFeel)
{
    CardLookAndFeel lookAndFeel;
    ZVVellTooltipOverlay overlay;
    overlay.setLookAndFeel (&lookAndFeel);
    overlay.text = englishMixTip();
    overlay.setBounds (0, 0, 430, 96);

    juce::Image image (juce::Image::ARGB, 430, 96, true);
    {
        juce::Graphics g (image);
        // The overlay is still hidden here. Calling paintEntireComponent directly paints it all
        // the same, so no window or parent is needed.
        overlay.paintEntireComponent (g, true);
    }

    EXPECT_EQ (lookAndFeel.drawnText, overlay.text);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff05080bu);

    overlay.setLookAndFeel (nullptr);
}

TEST (TooltipOverlay, TheSystemsLookAndFeelPlacesAndDrawsTheCard)
{
    ZVVellLookAndFeel lookAndFeel;
    const auto style = makeTooltipCardStyle();
    const auto tip = englishMixTip();

    // The look and feel must pass tip, pointer and parent on unchanged, so its answer is compared
    // with that of the free function.
    EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, { 300, 200 }, { 0, 0, 1380, 900 }),
               tooltipCardBounds (tip, { 300, 200 }, { 0, 0, 1380, 900 }, style));

    ZVVellTooltipOverlay overlay;
    overlay.setLookAndFeel (&lookAndFeel);
    overlay.text = tip;
    overlay.setBounds (0, 0, 430, 96);

    juce::Image viaOverlay (juce::Image::ARGB, 430, 96, true);
    {
        juce::Graphics g (viaOverlay);
        overlay.paintEntireComponent (g, true);
    }

    juce::Image direct (juce::Image::ARGB, 430, 96, true);
    {
        juce::Graphics g (direct);
        drawTooltipCard (g, tip, 430, 96, style);
    }

    // Every third pixel both ways is compared, enough to meet the text, the bars and the edges
    // while keeping the loop short.
    for (int y = 0; y < 96; y += 3)
        for (int x = 0; x < 430; x += 3)
            ASSERT_EQ (viaOverlay.getPixelAt (x, y), direct.getPixelAt (x, y)) << x << ", " << y;

    overlay.setLookAndFeel (nullptr);
}

TEST (TooltipOverlay, CopiesItsCardUntilTheTextSizeOrLookChangesAndTheCopyMatchesTheCardDrawnLive)
{
    ZVVellLookAndFeel lookAndFeel;
    const auto style = makeTooltipCardStyle();

    ZVVellTooltipOverlay overlay;
    overlay.setLookAndFeel (&lookAndFeel);

    // The card painted through the overlay, over a part of it only (as behind a repaint of a
    // panel it covers), must match the card drawn live: every colour channel of every pixel within 2
    // levels (the card's image has no alpha, so its antialiased edges round differently).
    const auto expectLikeLive = [&] (juce::Rectangle<int> clip)
    {
        // The size is read from the overlay on each call, so the same check serves after
        // setBounds.
        const int w = overlay.getWidth(), h = overlay.getHeight();
        juce::Image viaOverlay (juce::Image::ARGB, w, h, true), live (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (viaOverlay);
            g.reduceClipRegion (clip);
            overlay.paintEntireComponent (g, true);
        }
        {
            juce::Graphics g (live);
            // Both images get the same clip. Outside it both stay transparent, so the comparison
            // can run over the whole image and also catches paint that leaves the clip.
            g.reduceClipRegion (clip);
            drawTooltipCard (g, overlay.text, w, h, style);
        }

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = viaOverlay.getPixelAt (x, y), b = live.getPixelAt (x, y);
                // A failing ASSERT inside a lambda leaves just the lambda, so the steps after this
                // call still run.
                ASSERT_LE (std::abs (a.getRed() - b.getRed()), 2) << x << ", " << y;
                ASSERT_LE (std::abs (a.getGreen() - b.getGreen()), 2) << x << ", " << y;
                ASSERT_LE (std::abs (a.getBlue() - b.getBlue()), 2) << x << ", " << y;
                // Alpha must match exactly: it shows which pixels were painted, and the card is
                // opaque over its whole area.
                ASSERT_EQ (a.getAlpha(), b.getAlpha()) << x << ", " << y;
            }
    };

    overlay.text = englishMixTip();
    overlay.setBounds (0, 0, 430, 96);
    expectLikeLive ({ 0, 0, 430, 96 });
    // A repaint of a part must copy from the card already held, so the count below stays at 1.
    expectLikeLive ({ 37, 11, 120, 50 });
    EXPECT_EQ (overlay.getCardsDrawn(), 1);

    overlay.text = portugueseMixTip();
    expectLikeLive ({ 0, 0, 430, 96 });
    // The count is a running total; each kind of change from here on adds exactly one to it.
    EXPECT_EQ (overlay.getCardsDrawn(), 2);

    overlay.setBounds (0, 0, 380, 120);
    expectLikeLive ({ 0, 0, 380, 120 });
    EXPECT_EQ (overlay.getCardsDrawn(), 3);

    CardLookAndFeel other;
    // Text and size stay the same, so the look and feel is the only reason left to draw the card
    // again.
    overlay.setLookAndFeel (&other);
    {
        juce::Image image (juce::Image::ARGB, 380, 120, true);
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, true);
    }
    // Shows that the new card was drawn by the new look and feel and is not the old copy.
    EXPECT_EQ (other.drawnText, overlay.text);
    EXPECT_EQ (overlay.getCardsDrawn(), 4);

    overlay.setLookAndFeel (nullptr);
}

// At a host's content scale the card is kept in the context's device pixels: as sharp as drawn live.
TEST (TooltipOverlay, AtAPhysicalPixelScaleTheCardIsKeptInDevicePixels)
{
    ZVVellLookAndFeel lookAndFeel;
    ZVVellTooltipOverlay overlay;
    overlay.setLookAndFeel (&lookAndFeel);
    overlay.text = englishMixTip();
    // The live drawing below passes 430 and 96 by hand, so these bounds must stay equal to them.
    overlay.setBounds (0, 0, 430, 96);

    // The card's image has no alpha, so its antialiased edges round up to 2 levels apart.
    zvvell::test::checkCacheAtScales ({ "tooltip card", 430, 96,
                                        [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, overlay.text, 430, 96); },
                                        [&] (juce::Graphics& g) { overlay.paint (g); }, { 2, 0.0 } });
    overlay.setLookAndFeel (nullptr);
}
