#pragma once

#include "support/RecordingGraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// One check for every cache of pictures at the physical pixel scales a host or a display gives a
// context: painted through the cache, the picture matches the live drawing at that scale within a
// stated tolerance, a second paint only copies images, and a changed scale draws nothing stale.
// A tolerance is only worth something if it tells a cache made at the wrong scale: the check also
// makes the picture such a cache would show (the live drawing at scale 1, scaled up as JUCE scales
// an image) and expects it to fall outside the tolerance.
namespace zvvell::test
{
// How far a picture may be from the live drawing: no channel (alpha included) more than largest
// levels apart, and at most share of the pixels more than 3 levels apart.
struct PictureTolerance
{
    int largest = 0;
    double share = 0.0;
};

struct PictureDistance
{
    int largest = 0;
    double share = 0.0;

    bool within (PictureTolerance t) const noexcept { return largest <= t.largest && share <= t.share; }
};

inline std::ostream& operator<< (std::ostream& out, const PictureDistance& d)
{
    return out << "largest " << d.largest << ", " << d.share * 100.0 << " % of pixels beyond 3 levels";
}

inline PictureDistance pictureDistance (const juce::Image& a, const juce::Image& b)
{
    PictureDistance d;

    if (a.getBounds() != b.getBounds())
        return { 255, 1.0 };

    int beyond = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const auto diff = juce::jmax (std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                          std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
            d.largest = juce::jmax (d.largest, diff);
            beyond += diff > 3 ? 1 : 0;
        }

    d.share = static_cast<double> (beyond) / static_cast<double> (juce::jmax (1, a.getWidth() * a.getHeight()));
    return d;
}

// A cache under test: what it draws (width x height units from the origin) live and through
// itself. The cached paint keeps the cache between calls.
struct ScaledCacheCase
{
    const char* name;
    int width, height;
    std::function<void (juce::Graphics&)> live, cached;
    PictureTolerance tolerance;
};

// The scales a host's content scale and a display give: between whole pixels (desktops offer 110 %
// and 130 %, whose device pixels fall at tenths of a unit) and a whole one.
inline constexpr float physicalScales[] = { 1.1f, 1.25f, 1.3f, 1.5f, 2.0f };

// Room for the case at scale, and margin device pixels more each way for a moved origin.
inline juce::Image groundAt (const ScaledCacheCase& c, float scale, int margin = 0)
{
    juce::Image image (juce::Image::ARGB, static_cast<int> (std::ceil (static_cast<float> (c.width) * scale)) + margin,
                       static_cast<int> (std::ceil (static_cast<float> (c.height) * scale)) + margin, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff101820));
    return image;
}

// The case painted by paint over an opaque ground with margin device pixels more room, in a
// context whose transform is the scale, then moves by whole device pixels; with units, the
// context's origin then moves there (a component's position, between device pixels where it times
// the scale is not whole). With operations, what was drawn.
inline juce::Image paintAt (const ScaledCacheCase& c, float scale, int margin, int devicePixels, int units,
                            const std::function<void (juce::Graphics&)>& paint, std::vector<DrawOperation>* operations = nullptr)
{
    auto image = groundAt (c, scale, margin);
    RecordingGraphics context (image);
    {
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (devicePixels),
                                                                         static_cast<float> (devicePixels)));
        g.setOrigin ({ units, units });
        EXPECT_FLOAT_EQ (g.getInternalContext().getPhysicalPixelScaleFactor(), scale);
        paint (g);
    }

    if (operations != nullptr)
        *operations = context.operations();

    return image;
}

inline juce::Image paintAtScale (const ScaledCacheCase& c, float scale, const std::function<void (juce::Graphics&)>& paint,
                                 std::vector<DrawOperation>* operations = nullptr)
{
    return paintAt (c, scale, 0, 0, 0, paint, operations);
}

// The whole units from 1 to 20 whose place at scale falls nearest to half a device pixel (where a
// rounding may go either way), or 0 where every unit falls on a whole device pixel or near one.
inline int unitsBetweenDevicePixels (float scale)
{
    int best = 0;
    float bestDistance = 0.25f;

    for (int units = 1; units <= 20; ++units)
    {
        const auto at = static_cast<float> (units) * scale;
        const auto distance = std::abs (at - std::floor (at) - 0.5f);

        if (distance < bestDistance)
        {
            best = units;
            bestDistance = distance;
        }
    }

    return best;
}

// What a cache made at scale 1 and drawn at scale would show.
inline juce::Image paintMadeAtOne (const ScaledCacheCase& c, float scale)
{
    juce::Image one (juce::Image::ARGB, c.width, c.height, true);
    {
        juce::Graphics g (one);
        g.fillAll (juce::Colour (0xff101820));
        c.live (g);
    }

    auto image = groundAt (c, scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.drawImageAt (one, 0, 0);
    return image;
}

inline bool onlyCopiesImages (const std::vector<DrawOperation>& operations)
{
    for (const auto& op : operations)
        if (op.kind != DrawOperation::Kind::drawImage)
            return false;

    return ! operations.empty();
}

inline void checkCacheAtScales (const ScaledCacheCase& c)
{
    SCOPED_TRACE (c.name);

    for (const auto scale : physicalScales)
    {
        SCOPED_TRACE ("physical pixel scale " + juce::String (scale));
        const auto live = paintAtScale (c, scale, c.live);
        std::vector<DrawOperation> first, second;
        const auto madeNow = paintAtScale (c, scale, c.cached, &first);
        const auto copied = paintAtScale (c, scale, c.cached, &second);

        EXPECT_TRUE (onlyCopiesImages (second)) << "a second paint at the same scale draws only from the cache";
        EXPECT_TRUE (pictureDistance (live, madeNow).within (c.tolerance)) << pictureDistance (live, madeNow);
        EXPECT_TRUE (pictureDistance (live, copied).within (c.tolerance)) << pictureDistance (live, copied);

        const auto wrong = pictureDistance (live, paintMadeAtOne (c, scale));
        EXPECT_FALSE (wrong.within (c.tolerance)) << "the tolerance lets a picture made at 1 and scaled up through: " << wrong;

        // In a component whose origin falls between device pixels the cache shows, pixel for pixel,
        // the picture it shows with the origin on the nearest device pixel (half a pixel rounds
        // up): all of a piece, nothing of it a device pixel apart from the rest. (The live drawing
        // itself differs by a few levels from one whole device pixel to the next.)
        if (const auto units = unitsBetweenDevicePixels (scale))
        {
            SCOPED_TRACE ("origin at " + juce::String (static_cast<float> (units) * scale) + " device pixels");
            const auto nearest = static_cast<int> (std::floor (static_cast<float> (units) * scale + 0.5f));
            const auto onNearest = paintAt (c, scale, nearest + 1, nearest, 0, c.cached);
            const auto between = paintAt (c, scale, nearest + 1, 0, units, c.cached);
            EXPECT_TRUE (pictureDistance (onNearest, between).within ({ 0, 0.0 })) << pictureDistance (onNearest, between);
        }
    }

    // A host changing its scale while the editor is open: each paint matches the live drawing at
    // its own scale.
    for (const auto scale : { 2.0f, 1.0f, 1.25f, 2.0f, 1.0f })
    {
        SCOPED_TRACE ("after a change to " + juce::String (scale));
        const auto live = paintAtScale (c, scale, c.live);
        const auto cached = paintAtScale (c, scale, c.cached);
        EXPECT_TRUE (pictureDistance (live, cached).within (c.tolerance)) << pictureDistance (live, cached);
    }
}
} // namespace zvvell::test
