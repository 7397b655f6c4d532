// Compares two window dumps (xwd, 24- or 32-bit TrueColor) of the editor cell by cell
// (support/PictureCells.h): both are reduced to the editor's grid, whatever their sizes, so a dump
// of the editor drawn at a content scale of 2 compares with one drawn at 1. Prints the figures and
// exits 0 when the pictures match, 1 when they do not, 2 when a dump cannot be read.
//   zvvell_compare_pictures REFERENCE.xwd OTHER.xwd
#include "support/PictureCells.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace
{
using zvvell::test::RgbPicture;

// The index counts 32-bit words, so index 4 reads bytes 16 to 19. There is no bounds check here:
// the caller must already know the data is long enough. The unsigned char view keeps bytes of 0x80
// and above from being sign-extended into the higher bits.
std::uint32_t bigEndianWord (const std::string& data, size_t index)
{
    const auto* p = reinterpret_cast<const unsigned char*> (data.data()) + index * 4;
    return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | (std::uint32_t) p[3];
}

// Position of the lowest set bit: 0xff0000 gives 16. A zero mask gives 0, as the loop would
// otherwise find no bit to stop at.
int shiftOf (std::uint32_t mask)
{
    int s = 0;
    while (mask != 0 && ((mask >> s) & 1u) == 0)
        ++s;
    return s;
}

std::optional<RgbPicture> readXwd (const char* path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string data ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // A file that would not open leaves the string empty and ends here too. The highest header
    // word read below is 19, which ends at byte 80.
    if (data.size() < 100)
        return std::nullopt;

    const auto headerSize = bigEndianWord (data, 0);
    const auto width = bigEndianWord (data, 4), height = bigEndianWord (data, 5);
    // This order applies to the pixel bytes only; the header words are read big-endian either way.
    const bool leastSignificantFirst = bigEndianWord (data, 7) == 0;
    const auto bitsPerPixel = bigEndianWord (data, 11), bytesPerLine = bigEndianWord (data, 12);
    const std::uint32_t masks[] { bigEndianWord (data, 14), bigEndianWord (data, 15), bigEndianWord (data, 16) };
    const int shifts[] { shiftOf (masks[0]), shiftOf (masks[1]), shiftOf (masks[2]) };
    const auto colours = bigEndianWord (data, 19);
    // The pixels follow the header and a colour table of 12 bytes an entry.
    const size_t offset = (size_t) headerSize + (size_t) colours * 12;
    const size_t bytesPerPixel = bitsPerPixel / 8;

    // The pixel loop checks no bounds and relies on this test. A line may be longer than its
    // pixels need, but not shorter.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0
        || data.size() < offset + (size_t) bytesPerLine * height || bytesPerLine < width * bytesPerPixel)
        return std::nullopt;

    RgbPicture picture { (int) width, (int) height, {} };
    picture.rgb.resize ((size_t) width * height * 3);
    auto* out = picture.rgb.data();

    for (size_t y = 0; y < height; ++y)
    {
        // Stepping by bytesPerLine, not by the pixels' width, skips any padding at a line's end.
        const auto* line = reinterpret_cast<const unsigned char*> (data.data()) + offset + y * bytesPerLine;
        for (size_t x = 0; x < width; ++x)
        {
            std::uint32_t value = 0;
            // Bytes 10 20 30 (hex) become 0x302010 with the least significant first, otherwise
            // 0x102030.
            for (size_t b = 0; b < bytesPerPixel; ++b)
                value |= (std::uint32_t) line[x * bytesPerPixel + b]
                         << (8 * (leastSignificantFirst ? b : bytesPerPixel - 1 - b));

            // With mask 0xff0000 and shift 16, 0x302010 yields 0x30.
            for (int c = 0; c < 3; ++c)
                *out++ = (std::uint8_t) ((value & masks[c]) >> shifts[c]);
        }
    }

    return picture;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s REFERENCE.xwd OTHER.xwd\n", argv[0]);
        return 2;
    }

    const auto reference = readXwd (argv[1]);
    const auto other = readXwd (argv[2]);
    if (! reference || ! other)
    {
        // When neither dump can be read, only the first is named.
        std::fprintf (stderr, "cannot read %s\n", ! reference ? argv[1] : argv[2]);
        return 2;
    }

    using namespace zvvell::test;
    const auto difference = compareCells (reduceToCells (*reference, editorCellColumns, editorCellRows),
                                          reduceToCells (*other, editorCellColumns, editorCellRows));
    // The sizes are printed for the reader; the exit code rests on the cell difference alone.
    std::printf ("%dx%d against %dx%d: %s\n", reference->width, reference->height, other->width, other->height,
                 describe (difference).c_str());
    return picturesMatch (difference) ? 0 : 1;
}
