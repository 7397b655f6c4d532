#pragma once

#include "ui/look/PhysicalPixels.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace zvvell::visual
{
// Everything one cached picture depends on: what kind of picture it is, up to 24 numbers (sizes,
// colours, states, the bits of fractional offsets) and, for a picture of a text, the text and its
// typeface. Two keys are equal only when every one of these is equal.
class PictureKey
{
public:
    explicit PictureKey (int kind) noexcept { add (kind); }

    PictureKey& add (int value) noexcept { return addWord (static_cast<std::uint32_t> (value)); }
    PictureKey& add (bool value) noexcept { return addWord (value ? 1u : 0u); }
    PictureKey& add (juce::Colour colour) noexcept { return addWord (colour.getARGB()); }

    PictureKey& add (float value) noexcept
    {
        // -0 and 0 draw alike; every other value is kept bit for bit.
        if (value == 0.0f)
            value = 0.0f;

        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return addWord (bits);
    }

    PictureKey& add (std::uint64_t value) noexcept
    {
        addWord (static_cast<std::uint32_t> (value));
        return addWord (static_cast<std::uint32_t> (value >> 32));
    }

    PictureKey& add (const juce::Font& font) noexcept
    {
        add (font.getHeight()).add (font.getHorizontalScale()).add (font.getExtraKerningFactor()).add (font.getStyleFlags());
        typefaceName = font.getTypefaceName();
        typefaceStyle = font.getTypefaceStyle();
        return *this;
    }

    PictureKey& add (const juce::String& newText) noexcept
    {
        text = newText;
        return *this;
    }

    // The same key for a picture in the device pixels of a context at another physical pixel
    // scale, whose area starts at the given fractions of a device pixel (physical::phaseOf).
    PictureKey atPixelScale (float scale, int phases) const noexcept
    {
        auto scaled = *this;
        std::memcpy (&scaled.pixelScale, &scale, sizeof (scale));
        scaled.phase = static_cast<std::uint32_t> (phases);
        return scaled;
    }

    bool operator== (const PictureKey& other) const noexcept
    {
        return count == other.count && words == other.words && pixelScale == other.pixelScale && phase == other.phase
            && text == other.text && typefaceName == other.typefaceName && typefaceStyle == other.typefaceStyle;
    }

    std::size_t hash() const noexcept
    {
        std::uint64_t h = 1469598103934665603ull;
        h = (h ^ pixelScale) * 1099511628211ull;
        h = (h ^ phase) * 1099511628211ull;

        for (int i = 0; i < count; ++i)
            h = (h ^ words[static_cast<std::size_t> (i)]) * 1099511628211ull;

        return static_cast<std::size_t> (h ^ static_cast<std::uint64_t> (text.hashCode64()));
    }

private:
    PictureKey& addWord (std::uint32_t word) noexcept
    {
        // A key never holds more than its words; a longer one is a fault of the caller.
        jassert (count < static_cast<int> (words.size()));

        if (count < static_cast<int> (words.size()))
            words[static_cast<std::size_t> (count++)] = word;

        return *this;
    }

    std::array<std::uint32_t, 24> words {};
    int count = 0;
    std::uint32_t pixelScale = 0, phase = 0; // the bits of a physical pixel scale other than 1, and its phases
    juce::String text, typefaceName, typefaceStyle;
};

// Pictures of the parts of controls that do not move (a knob's body, a fader's well, a button's
// face in one state, a text in one colour), each drawn once into an image and then copied. A
// picture is found by its key, so it is drawn again only when something it depends on changes;
// pictures not used for a while are dropped once the cache holds too many pixels.
//
// A picture is kept in the device pixels of the context it is drawn to (see PhysicalPixels.h):
// at a physical pixel scale other than 1 its key also holds the scale and the fractions of a
// device pixel at which its area starts, and it holds scale * scale as many pixels, so the pixel
// budget grows by as much (the same pictures fit at every scale). A picture is drawn directly,
// without caching, when caching is off.
class PictureCache
{
public:
    explicit PictureCache (std::size_t maxPixels = 6u * 1024u * 1024u) : pixelBudget (maxPixels) {}

    // Draws the picture of key over area (in g's coordinates). paint draws it in those same
    // coordinates; area must hold all of it. The key must name everything the picture depends
    // on except area's whole-unit position and the context's scale: the same key at another
    // position is the same picture moved by whole units.
    template <typename Paint>
    void draw (juce::Graphics& g, const PictureKey& key, juce::Rectangle<int> area, Paint&& paint)
    {
        if (area.isEmpty())
            return;

        const auto scale = physical::scaleOf (g);

        if (! enabled || ! physical::isUsable (scale))
        {
            paint (g);
            return;
        }

        const auto devicePixels = physical::pixelsOf (area, scale);

        if (devicePixels.isEmpty())
            return;

        const auto& entry = physical::isUnscaled (scale)
                              ? find (key, devicePixels, scale, paint)
                              : find (key.atPixelScale (scale, physical::phaseOf (area.getPosition(), scale)),
                                      devicePixels, scale, paint);

        if (entry.image.isNull())
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        physical::drawAt (g, entry.image, devicePixels.getPosition() + entry.offset, scale);
    }

    void setEnabled (bool shouldCache)
    {
        enabled = shouldCache;

        if (! enabled)
            clear();
    }

    bool isEnabled() const noexcept { return enabled; }

    void clear()
    {
        entries.clear();
        pixels = 0;
    }

    // How many pictures have been drawn into images so far, and how many are held now.
    int getPicturesDrawn() const noexcept { return picturesDrawn; }
    std::size_t size() const noexcept { return entries.size(); }
    std::size_t getPixelCount() const noexcept { return pixels; }

private:
    struct KeyHash
    {
        std::size_t operator() (const PictureKey& key) const noexcept { return key.hash(); }
    };

    // A picture keeps only the part of its area that it covers (a null image when it covers
    // nothing), so copying it never blends transparent margins.
    struct Entry
    {
        juce::Image image;
        juce::Point<int> offset;
        std::uint64_t lastUse = 0;
    };

    // The picture of key, drawn into the given device pixels of a context at scale if it is not held.
    template <typename Paint>
    const Entry& find (const PictureKey& key, juce::Rectangle<int> devicePixels, float scale, Paint& paint)
    {
        ++useCounter;
        const auto found = entries.find (key);

        if (found != entries.end())
        {
            found->second.lastUse = useCounter;
            return found->second;
        }

        juce::Image image (juce::Image::ARGB, devicePixels.getWidth(), devicePixels.getHeight(), true);
        {
            juce::Graphics ig (image);
            physical::mapOnto (ig, devicePixels, scale);
            paint (ig);
        }

        ++picturesDrawn;
        Entry entry;
        entry.lastUse = useCounter;
        trim (image, entry);

        const auto size = pixelsOf (entry.image);
        makeRoomFor (size, budgetAt (scale));
        pixels += size;
        return entries[key] = std::move (entry);
    }

    static std::size_t pixelsOf (const juce::Image& image)
    {
        return static_cast<std::size_t> (image.getWidth()) * static_cast<std::size_t> (image.getHeight());
    }

    // The budget for pictures at a scale: scale * scale times the budget at 1 (at most 16 times),
    // never less.
    std::size_t budgetAt (float scale) const noexcept
    {
        const auto area = static_cast<double> (scale) * static_cast<double> (scale);
        return area > 1.0 ? static_cast<std::size_t> (static_cast<double> (pixelBudget) * std::min (area, 16.0)) : pixelBudget;
    }

    static void trim (const juce::Image& image, Entry& entry);
    void makeRoomFor (std::size_t size, std::size_t budget);

    std::unordered_map<PictureKey, Entry, KeyHash> entries;
    std::size_t pixelBudget;
    std::size_t pixels = 0;
    std::uint64_t useCounter = 0;
    int picturesDrawn = 0;
    bool enabled = true;
};
} // namespace zvvell::visual
