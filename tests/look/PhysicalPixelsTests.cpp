#include "ui/look/PhysicalPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

namespace
{
namespace physical = zvvell::visual::physical;

// Pieces of one cached picture, one device pixel high, copied side by side as a meter copies its
// light, edge and dark parts: 7, 5 and 9 device pixels wide.
struct Piece
{
    juce::Colour colour;
    int width, offset;
};

const Piece pieces[] = { { juce::Colour (0xffff0000), 7, 0 }, { juce::Colour (0xff00ff00), 5, 7 }, { juce::Colour (0xff0000ff), 9, 12 } };
constexpr int piecesWidth = 21;
constexpr int positions = 301, origins = 21;

juce::Image pieceImage (const Piece& piece)
{
    juce::Image image (juce::Image::ARGB, piece.width, 1, true);
    image.clear (image.getBounds(), piece.colour);
    return image;
}

// The first device pixel of row y that anything was copied to, or -1 where nothing was.
int firstCopied (const juce::Image::BitmapData& row, int y)
{
    for (int x = 0; x < row.width; ++x)
        if (row.getPixelColour (x, y).getAlpha() != 0)
            return x;

    return -1;
}

// Whether the pieces of row y, from start on, are exactly the three pieces side by side (no pixel
// left empty, no piece over another).
bool abutFrom (const juce::Image::BitmapData& row, int y, int start)
{
    if (start + piecesWidth > row.width)
        return false;

    for (const auto& piece : pieces)
        for (int x = 0; x < piece.width; ++x)
            if (row.getPixelColour (start + piece.offset + x, y) != piece.colour)
                return false;

    return start + piecesWidth == row.width || row.getPixelColour (start + piecesWidth, y).getAlpha() == 0;
}

struct Placements
{
    int apart = 0;                  // rows whose pieces do not abut exactly
    std::set<int> originPixels;     // the device pixel each row's run puts the context's origin on
    std::set<int> originRows;       // likewise for the rows
};

// At scale, with the context's origin at whole unit origin (a component's position, which falls
// between device pixels wherever origin * scale is not whole), the three pieces copied side by
// side at each of positions device pixels along and down.
Placements copySideBySide (float scale, int origin)
{
    const auto images = std::array<juce::Image, 3> { pieceImage (pieces[0]), pieceImage (pieces[1]), pieceImage (pieces[2]) };
    const auto device = static_cast<int> (std::ceil (static_cast<float> (origin) * scale)) + 2;
    juce::Image canvas (juce::Image::ARGB, device + positions + piecesWidth + 2, device + positions + 2, true);

    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin ({ origin, origin });
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

        for (int p = 0; p < positions; ++p)
            for (size_t i = 0; i < images.size(); ++i)
                physical::copyAt (g, images[i], { p + pieces[i].offset, p }, scale);
    }

    Placements placements;
    const juce::Image::BitmapData data (canvas, juce::Image::BitmapData::readOnly);
    int row = 0;

    for (int y = 0; y < canvas.getHeight(); ++y)
    {
        const auto start = firstCopied (data, y);

        if (start < 0)
            continue;

        if (abutFrom (data, y, start))
            placements.originPixels.insert (start - row);
        else
            ++placements.apart;

        placements.originRows.insert (y - row);
        ++row;
    }

    placements.apart += positions - row;
    return placements;
}

// The context's origin in device pixels, as the exact product of the whole units and the scale
// (the decimal scale a host names).
double exactOrigin (int origin, int hundredths)
{
    return static_cast<double> (origin * hundredths) / 100.0;
}

// Every content scale from 1 to 3 in steps of 0.05 (110 % and 130 % among them), every origin and
// position: the pieces abut exactly, with no empty and no doubled device pixel between them, and
// all of one paint land on one device pixel for the context's origin, the nearest one to where the
// origin falls. At 1, 1.25, 1.5 and 2 that pixel is the one a blit of the exact position rounds to
// (half a pixel up), as it always was there.
TEST (PhysicalPixels, PiecesCopiedSideBySideAbutAtEveryScaleAndOrigin)
{
    for (int hundredths = 100; hundredths <= 300; hundredths += 5)
    {
        const auto scale = static_cast<float> (hundredths) / 100.0f;
        SCOPED_TRACE ("scale " + juce::String (scale));
        int apart = 0;

        for (int origin = 0; origin < origins; ++origin)
        {
            SCOPED_TRACE ("origin " + juce::String (origin));
            const auto placements = copySideBySide (scale, origin);
            const auto exact = exactOrigin (origin, hundredths);
            apart += placements.apart;

            EXPECT_EQ (placements.originRows.size(), 1u) << "one device row for the origin in one paint";

            if (placements.originPixels.size() != 1)
            {
                ADD_FAILURE() << placements.originPixels.size() << " device pixels for the origin in one paint";
                continue;
            }

            const auto pixel = *placements.originPixels.begin();
            EXPECT_LE (std::abs (pixel - exact), 0.5 + 1.0e-3) << "the origin moves by at most half a device pixel";
            EXPECT_EQ (*placements.originRows.begin(), pixel) << "the origin's row is rounded as its column";

            if (hundredths == 100 || hundredths == 125 || hundredths == 150 || hundredths == 200)
            {
                EXPECT_EQ (pixel, static_cast<int> (std::floor (exact + 0.5))) << "the origin's pixel as it always was";
            }
        }

        EXPECT_EQ (apart, 0) << "of " << origins * positions << " placements";
    }
}
} // namespace
