#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures of the editor drawn at different content scales, compared cell by cell: each picture is
// reduced to a grid of cells (the mean colour of the pixels each cell covers), so the editor drawn
// at 2 (2760 x 1800 pixels) compares with the editor drawn at 1 (1380 x 900). Plain C++, for the
// tests and for the command-line tool that compares window dumps (tests/host/ComparePictures.cpp).
namespace zvvell::test
{
// 8-bit RGB, three bytes a pixel, rows top to bottom.
struct RgbPicture
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// The mean colour of each cell, three floats a cell (0 .. 255), rows top to bottom.
struct CellPicture
{
    int columns = 0, rows = 0;
    std::vector<float> rgb;
};

// The editor's grid: 138 x 90 cells of 10 x 10 logical pixels at its default size (1380 x 900).
constexpr int editorCellColumns = 138;
constexpr int editorCellRows = 90;

// Reduces a picture of any size to the grid: each cell is the mean of the pixels under it, a pixel
// on a cell boundary counting to each side by the share of it that lies there (a picture drawn at
// 1.25 has 12.5 pixels a cell).
CellPicture reduceToCells (const RgbPicture& picture, int columns, int rows);

// How two cell pictures of one grid differ. A cell's difference is the largest of its three
// channel differences.
struct CellDifference
{
    int cells = 0;
    float meanDifference = 0.0f;      // over all the cells, 0 .. 255
    float largestDifference = 0.0f;
    int differingCells = 0;           // cells whose difference is above cellDifferenceThreshold
    int worstColumn = -1, worstRow = -1;

    float differingShare() const { return cells > 0 ? (float) differingCells / (float) cells : 1.0f; }
};

// A cell differs when a channel's mean differs by more than this: a panel drawn at another scale,
// out of place or missing changes its cells by far more; a text drawn with finer pixels, or an
// edge that falls elsewhere within a cell, by less.
constexpr float cellDifferenceThreshold = 24.0f;

// Two pictures of the editor match when no more than this share of their cells differ.
constexpr float matchingShare = 0.01f;

CellDifference compareCells (const CellPicture& a, const CellPicture& b);

inline bool picturesMatch (const CellDifference& d)
{
    return d.cells > 0 && d.differingShare() <= matchingShare;
}

// One line with the figures, for a test's report.
std::string describe (const CellDifference& d);
} // namespace zvvell::test
