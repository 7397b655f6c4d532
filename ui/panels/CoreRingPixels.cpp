/*
 * Turns a few shapes into a list of covered pixels once, so that later paints only recolour and
 * copy them. The build step rasterises each shape into a plane of cover levels, then walks the
 * area once to record the covered pixels and to group them into rectangular tiles. Those tiles
 * refer to the same pixel memory as the full image, so whatever a colouring step writes there is
 * what drawing shows. The order is therefore build, colour, draw, and a context at a different
 * scale needs a new build. Coordinates become device pixels inside build, while the gradient
 * radius kept for later comparison is in context units.
 */
#include "ui/panels/CoreRingPixels.h"

#include "ui/look/PhysicalPixels.h"

#include <algorithm>
#include <cmath>

namespace zvvell::panels::core
{
namespace
{
// The covered pixels are drawn in bands of rows, each cut where a row leaves a gap wider than
// bandGap: a call per band costs less than blending the transparent pixels that the bands take in
// or than a clip of many small rectangles.
constexpr int bandRows = 16;
// Measured in device pixels between one run's end and the next run's start: with a run ending at
// 10, one starting at 26 joins it and one starting at 27 begins a new tile.
constexpr int bandGap = 16;

// Collects how much an edge table covers each pixel, the way the renderer hands the levels to a
// fill: pixels of their own, and runs of pixels of one level.
struct CoverRecorder
{
    juce::Rectangle<int> area;
    std::vector<std::uint8_t>& levels; // per pixel of area, row by row
    std::vector<std::uint8_t>& runs;
    int row = 0;

    // The row is stored relative to the area, whereas the x values that follow stay absolute until
    // put subtracts the area's left edge.
    void setEdgeTableYPos (int y) noexcept { row = y - area.getY(); }

    void put (int x, int level, bool run) noexcept
    {
        // Keeps the index below inside both planes, which hold exactly one byte per pixel of the
        // area.
        if (x < area.getX() || x >= area.getRight() || row < 0 || row >= area.getHeight())
            return;

        // With an area starting at x = 10 and 20 pixels wide, row 2 and x = 13 give 2 * 20 + 13 -
        // 10 = 43.
        const auto i = static_cast<std::size_t> (row * area.getWidth() + x - area.getX());
        levels[i] = static_cast<std::uint8_t> (juce::jlimit (0, 255, level));
        runs[i] = run ? 1 : 0;
    }

    void handleEdgeTablePixel (int x, int level) noexcept { put (x, level, false); }
    void handleEdgeTablePixelFull (int x) noexcept { put (x, 255, false); }

    // Spreads the run over its pixels but marks each as part of a run, because solidOnClear blends
    // the two kinds of cover by different arithmetic.
    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        for (int i = 0; i < width; ++i)
            put (x + i, level, true);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        for (int i = 0; i < width; ++i)
            put (x + i, 255, true);
    }
};

// What a solid fill of colour at the given cover leaves on a transparent pixel.
juce::PixelARGB solidOnClear (juce::PixelARGB colour, std::uint8_t level, bool run, juce::PixelARGB under)
{
    if (level == 255)
    {
        under.blend (colour);
    }
    else if (run)
    {
        // Here the level is multiplied into the colour before the blend, while a lone pixel hands
        // it to the blend itself. The two ways need not round alike, which is why the run flag is
        // kept.
        colour.multiplyAlpha (level);
        under.blend (colour);
    }
    else
    {
        under.blend (colour, level);
    }

    return under;
}
} // namespace

void RingPixels::clear()
{
    tiles.clear();
    image = {};
    pixels.clear();
    lookupTable.clear();
    numShapes = 0;
    gradientRadius = 0.0f;
    builtScale = 1.0f;
}

void RingPixels::build (juce::Rectangle<int> units, std::initializer_list<const juce::Path*> shapes, juce::Rectangle<int> excludedUnits,
                        juce::Point<float> centre, float radius, float pixelScale)
{
    namespace physical = zvvell::visual::physical;
    // Clearing first means that each early return below leaves no pixels, and canDraw then answers
    // false.
    clear();
    // Shapes beyond maxShapes are ignored, since the planes and each pixel's cover array have room
    // for only that many.
    numShapes = static_cast<int> (std::min (shapes.size(), static_cast<std::size_t> (maxShapes)));

    if (! physical::isUsable (pixelScale))
        return;

    builtScale = pixelScale;
    const bool unscaled = physical::isUnscaled (pixelScale);
    const auto transform = unscaled ? juce::AffineTransform() : juce::AffineTransform::scale (pixelScale);

    // Everything in device pixels from here on; the excluded rectangle, as a clip leaves it out,
    // covers only the device pixels wholly inside it.
    const auto area = physical::pixelsOf (units, pixelScale);
    auto excluded = excludedUnits;

    if (! unscaled && ! excludedUnits.isEmpty())
    {
        // The edges round inwards: at scale 1.5, units 1 to 4 become 1.5 to 6.0 and so pixels 2 to
        // 6. The small tolerance keeps an edge that float error has put just off a whole pixel,
        // such as 6.0001 on the left, from losing a pixel. A rectangle too small to hold a whole
        // pixel comes out empty and excludes nothing.
        const auto r = excludedUnits.toFloat() * pixelScale;
        excluded = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (r.getX() - 1.0e-3f)), static_cast<int> (std::ceil (r.getY() - 1.0e-3f)),
                                                             static_cast<int> (std::floor (r.getRight() + 1.0e-3f)), static_cast<int> (std::floor (r.getBottom() + 1.0e-3f)));
    }

    centre = centre * pixelScale;
    radius *= pixelScale;

    if (area.isEmpty() || numShapes == 0)
        return;

    const auto count = static_cast<std::size_t> (area.getWidth()) * static_cast<std::size_t> (area.getHeight());
    std::vector<std::uint8_t> levels[maxShapes], runs[maxShapes];
    int shape = 0;

    for (const auto* path : shapes)
    {
        if (shape >= numShapes)
            break;

        // Filled even for a null or empty path, because the scan below reads the planes of all
        // numShapes shapes at every pixel.
        levels[shape].assign (count, 0);
        runs[shape].assign (count, 0);

        if (path != nullptr && ! path->isEmpty())
        {
            juce::EdgeTable table (area, *path, transform);
            if (! excluded.isEmpty())
                table.excludeRectangle (excluded);

            CoverRecorder recorder { area, levels[shape], runs[shape] };
            table.iterate (recorder);
        }

        ++shape;
    }

    // The radial gradient's look-up: its table holds three entries per pixel of radius, and a
    // pixel takes the entry nearest its distance from the centre (pixel centres lie half a pixel
    // right of and below their coordinates).
    const bool radial = radius > 0.0f;
    // The radius is already in device pixels and is truncated before tripling: 40.7 gives 120
    // entries. A radius below one pixel still gets one entry.
    const int entries = radial ? std::max (1, 3 * static_cast<int> (radius)) : 0;
    const double centreX = centre.x - 0.5f, centreY = centre.y - 0.5f;
    const double reach = static_cast<double> (radius) * static_cast<double> (radius);
    // Maps distances from 0 to the radius onto entries 0 to entries - 1: for radius 40 that is 119
    // / 40 = 2.975, so a pixel at distance 10 takes entry 30.
    const double scale = radial ? static_cast<double> (entries - 1) / std::sqrt (reach) : 0.0;

    // Starts out transparent, and must, because tiles also take in uncovered pixels that no
    // colouring step writes.
    image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    // Only the strides are needed here, to turn positions into the byte offsets that the colouring
    // methods reuse.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    std::vector<juce::Range<int>> rowRuns;
    // The clipped image refers to the memory of the full image instead of copying it, so tiles can
    // be made before anything is coloured. The origin is in device pixels of the context, not of
    // the image.
    const auto addTile = [&] (juce::Rectangle<int> part) { tiles.push_back ({ image.getClippedImage (part), area.getPosition() + part.getPosition() }); };

    for (int y = 0; y < area.getHeight(); ++y)
    {
        int runStart = -1;

        // Goes one step past the last column, where nothing counts as covered, so that a run
        // touching the right edge is closed too. The planes must not be read at that step.
        for (int x = 0; x <= area.getWidth(); ++x)
        {
            bool covered = false;
            const auto i = static_cast<std::size_t> (y * area.getWidth() + x);

            if (x < area.getWidth())
                for (int k = 0; k < numShapes; ++k)
                    covered = covered || levels[k][i] > 0;

            if (covered)
            {
                Pixel pixel;
                pixel.offset = y * data.lineStride + x * data.pixelStride;

                for (int k = 0; k < numShapes; ++k)
                    pixel.cover[k] = { levels[k][i], runs[k][i] != 0 };

                if (radial)
                {
                    const double dx = static_cast<double> (area.getX() + x) - centreX;
                    const double dy = static_cast<double> (area.getY() + y) - centreY;
                    const double d = dx * dx + dy * dy;
                    // Comparing squares spares the root for pixels at or beyond the radius, which
                    // take the last entry.
                    pixel.lookup = d >= reach ? entries - 1 : juce::roundToInt (std::sqrt (d) * scale);
                }

                pixels.push_back (pixel);

                if (runStart < 0)
                    runStart = x;
            }
            else if (runStart >= 0)
            {
                rowRuns.push_back ({ runStart, x });
                runStart = -1;
            }
        }

        if ((y + 1) % bandRows == 0 || y + 1 == area.getHeight())
        {
            // Runs arrive row by row, but the merge below compares each one only with the end of
            // the current span, so they have to be in order of their start.
            std::sort (rowRuns.begin(), rowRuns.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
            // The first row of the band: y = 39 gives 40 - 8 = 32, and a tile 8 rows high if the
            // area ends there.
            const int top = y + 1 - ((y % bandRows) + 1);
            juce::Range<int> merged;

            for (const auto run : rowRuns)
            {
                if (! merged.isEmpty() && run.getStart() <= merged.getEnd() + bandGap)
                {
                    // A union rather than a new end, since a run from another row may lie wholly
                    // inside the span.
                    merged = merged.getUnionWith (run);
                    continue;
                }

                if (! merged.isEmpty())
                    addTile ({ merged.getStart(), top, merged.getLength(), y + 1 - top });
                merged = run;
            }

            if (! merged.isEmpty())
                addTile ({ merged.getStart(), top, merged.getLength(), y + 1 - top });

            rowRuns.clear();
        }
    }

    if (pixels.empty())
    {
        clear();
        return;
    }

    // Back to context units, in which colourRadial receives its gradient.
    gradientRadius = radius / pixelScale;

    // Without a radial gradient the size is 0, which makes colourRadial refuse.
    lookupTable.resize (static_cast<std::size_t> (entries));
}

bool RingPixels::canDraw (juce::Graphics& g) const
{
    // The scales are compared exactly, so build has to be given the very value that scaleOf
    // returns for the context.
    return ! pixels.empty() && zvvell::visual::physical::scaleOf (g) == builtScale;
}

// Reads numShapes entries from colours. Each covered pixel is composed from transparent and then
// overwritten, so recolouring needs no clearing in between.
void RingPixels::colourSolid (const juce::Colour* colours)
{
    juce::PixelARGB solid[maxShapes];
    for (int k = 0; k < numShapes; ++k)
        solid[k] = colours[k].getPixelARGB();

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (const auto& pixel : pixels)
    {
        juce::PixelARGB out (0, 0, 0, 0);

        for (int k = 0; k < numShapes; ++k)
            if (pixel.cover[k].level > 0)
                out = solidOnClear (solid[k], pixel.cover[k].level, pixel.cover[k].run, out);

        *reinterpret_cast<juce::PixelARGB*> (data.data + pixel.offset) = out;
    }
}

int RingPixels::gradientEntries (const juce::ColourGradient& gradient) const
{
    // The cap is 256 entries per interval between colour stops: a radius of 100 device pixels asks
    // for 300, but a gradient of two colours gets 256. As build sizes its table without this cap,
    // colourRadial declines that gradient.
    return juce::jlimit (1, std::max (1, (gradient.getNumColours() - 1) << 8),
                         3 * static_cast<int> (gradient.point1.getDistanceFrom (gradient.point2) * builtScale));
}

bool RingPixels::colourRadial (const juce::ColourGradient& gradient)
{
    const int entries = gradientEntries (gradient);

    // The kept indices fit only one table size and one radius. The gradient's centre is not
    // compared, so the caller must pass the one given to build.
    if (pixels.empty() || lookupTable.empty() || entries != static_cast<int> (lookupTable.size())
        || std::abs (gradient.point1.getDistanceFrom (gradient.point2) - gradientRadius) > 1.0e-3f)
        return false;

    gradient.createLookupTable (lookupTable.data(), entries);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (const auto& pixel : pixels)
    {
        juce::PixelARGB out (0, 0, 0, 0);
        const auto colour = lookupTable[static_cast<std::size_t> (pixel.lookup)];

        // Only the first shape counts, and a pixel covered solely by others stays transparent. The
        // run flag plays no part here.
        if (pixel.cover[0].level == 255)
            out.blend (colour);
        else
            out.blend (colour, pixel.cover[0].level);

        *reinterpret_cast<juce::PixelARGB*> (data.data + pixel.offset) = out;
    }

    return true;
}

void RingPixels::draw (juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState state (g);
    // The pixels already carry their alpha, so an opacity left on the context would fade them a
    // second time; the saved state gives the caller's settings back.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (const auto& tile : tiles)
        zvvell::visual::physical::copyAt (g, tile.image, tile.origin, builtScale);
}
} // namespace zvvell::panels::core
