/*
 * Shrinks a newly drawn picture to the part it covers, and drops older pictures to keep the cache
 * within its pixel budget. PictureCache::find trims first, so room is made for the trimmed size,
 * and adds that size to pixels only afterwards.
 */
#include "ui/look/PictureCache.h"

namespace zvvell::visual
{
void PictureCache::trim (const juce::Image& image, Entry& entry)
{
    // The smallest rectangle holding every pixel that is not fully transparent.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The bounds start inside out, so right is still -1 after the scan when no pixel was visible.
    int left = data.width, right = -1, top = data.height, bottom = -1;

    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = data.getLinePointer (y);

        for (int x = 0; x < data.width; ++x)
        {
            if (reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride)->getAlpha() == 0)
                continue;

            left = std::min (left, x);
            right = std::max (right, x);
            top = std::min (top, y);
            bottom = std::max (bottom, y);
        }
    }

    if (right < 0)
    {
        entry.image = {};
        entry.offset = {};
        return;
    }

    const juce::Rectangle<int> covered (left, top, right - left + 1, bottom - top + 1);
    entry.offset = covered.getPosition();
    // A clipped image still refers to the full one's pixels; the copy lets those be freed.
    entry.image = covered == image.getBounds() ? image : image.getClippedImage (covered).createCopy();
}

void PictureCache::makeRoomFor (std::size_t size, std::size_t budget)
{
    // Drops the pictures used longest ago until the new one fits (or nothing is left to drop).
    while (! entries.empty() && pixels + size > budget)
    {
        // A picture larger than the whole budget empties the cache and is then held all the same.
        auto oldest = entries.begin();

        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;

        pixels -= std::min (pixels, pixelsOf (oldest->second.image));
        entries.erase (oldest);
    }
}
} // namespace zvvell::visual
