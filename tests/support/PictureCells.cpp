/*
 * Shrinks a picture to a grid of mean colours and measures how far two such grids lie apart. The
 * reduction is separable: sharesAlong works out pixel weights for the columns and again for the
 * rows, and reduceToCells sums a pixel row into columns before adding it to the grid rows. A
 * refused input travels on as an empty result: reduceToCells returns zero columns, compareCells
 * then returns zero cells, and picturesMatch takes that as no match.
 */
#include "support/PictureCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zvvell::test
{
namespace
{
// The cells one pixel row or column falls into along one axis, with the share of the pixel in
// each (at most two cells: a cell is at least one pixel wide).
struct Share
{
    int first, second;
    float firstWeight, secondWeight;
};

std::vector<Share> sharesAlong (int pixels, int cells)
{
    std::vector<Share> shares ((size_t) pixels);
    const double cellSize = (double) pixels / (double) cells;

    for (int p = 0; p < pixels; ++p)
    {
        // With 1725 pixels and 138 cells a cell is 12.5 wide, so pixel 12 starts in cell 0 and
        // crosses the boundary at 12.5: half of it goes to cell 0 and half to cell 1.
        const int first = std::min (cells - 1, (int) std::floor ((double) p / cellSize));
        const double boundary = (double) (first + 1) * cellSize;
        const double inFirst = std::min (1.0, boundary - (double) p);
        // The last cell has no right neighbour, so a rounding leftover stays in it instead of
        // indexing past the grid.
        const int second = std::min (cells - 1, first + 1);
        shares[(size_t) p] = { first, second, (float) inFirst, (float) (1.0 - inFirst) };
    }

    return shares;
}
} // namespace

CellPicture reduceToCells (const RgbPicture& picture, int columns, int rows)
{
    CellPicture cells;
    // A grid finer than the picture is refused because a pixel could then cover more than the two
    // cells a Share holds.
    if (picture.width < columns || picture.height < rows || columns <= 0 || rows <= 0
        || picture.rgb.size() < (size_t) picture.width * (size_t) picture.height * 3)
        return cells;

    cells.columns = columns;
    cells.rows = rows;
    cells.rgb.assign ((size_t) columns * (size_t) rows * 3, 0.0f);

    const auto across = sharesAlong (picture.width, columns);
    const auto down = sharesAlong (picture.height, rows);
    std::vector<float> rowSums ((size_t) columns * 3);

    for (int y = 0; y < picture.height; ++y)
    {
        std::fill (rowSums.begin(), rowSums.end(), 0.0f);
        const auto* pixel = picture.rgb.data() + (size_t) y * (size_t) picture.width * 3;

        for (int x = 0; x < picture.width; ++x, pixel += 3)
        {
            const auto& s = across[(size_t) x];
            for (int c = 0; c < 3; ++c)
            {
                rowSums[(size_t) s.first * 3 + (size_t) c] += s.firstWeight * pixel[c];
                rowSums[(size_t) s.second * 3 + (size_t) c] += s.secondWeight * pixel[c];
            }
        }

        const auto& s = down[(size_t) y];
        for (size_t i = 0; i < rowSums.size(); ++i)
        {
            cells.rgb[(size_t) s.first * rowSums.size() + i] += s.firstWeight * rowSums[i];
            cells.rgb[(size_t) s.second * rowSums.size() + i] += s.secondWeight * rowSums[i];
        }
    }

    // The shares landing in a cell add up to its area, 156.25 for 12.5 by 12.5 pixels, so this
    // division turns sums into means.
    const float area = ((float) picture.width / (float) columns) * ((float) picture.height / (float) rows);
    for (auto& v : cells.rgb)
        v /= area;

    return cells;
}

CellDifference compareCells (const CellPicture& a, const CellPicture& b)
{
    CellDifference d;
    if (a.columns != b.columns || a.rows != b.rows || a.rgb.size() != b.rgb.size() || a.columns <= 0)
        return d;

    d.cells = a.columns * a.rows;
    double total = 0.0;

    for (int i = 0; i < d.cells; ++i)
    {
        float cell = 0.0f;
        for (size_t c = 0; c < 3; ++c)
            cell = std::max (cell, std::abs (a.rgb[(size_t) i * 3 + c] - b.rgb[(size_t) i * 3 + c]));

        total += cell;
        if (cell > cellDifferenceThreshold)
            ++d.differingCells;

        // The strict comparison keeps the first of equally bad cells and leaves the position at
        // -1,-1 for identical grids.
        if (cell > d.largestDifference)
        {
            d.largestDifference = cell;
            d.worstColumn = i % a.columns;
            d.worstRow = i / a.columns;
        }
    }

    d.meanDifference = (float) (total / d.cells);
    return d;
}

std::string describe (const CellDifference& d)
{
    char line[200];
    std::snprintf (line, sizeof (line),
                   "%d of %d cells differ by more than %.0f (%.2f %%, at most %.2f %% match); mean %.2f, largest %.1f at cell %d,%d",
                   d.differingCells, d.cells, (double) cellDifferenceThreshold, 100.0 * d.differingShare(),
                   100.0 * matchingShare, (double) d.meanDifference, (double) d.largestDifference, d.worstColumn, d.worstRow);
    return line;
}
} // namespace zvvell::test
