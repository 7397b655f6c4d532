#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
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

    bool operator== (const PictureKey& other) const noexcept
    {
        return count == other.count && words == other.words && text == other.text && typefaceName == other.typefaceName
            && typefaceStyle == other.typefaceStyle;
    }

    std::size_t hash() const noexcept
    {
        std::uint64_t h = 1469598103934665603ull;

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
    juce::String text, typefaceName, typefaceStyle;
};

// Pictures of the parts of controls that do not move (a knob's body, a fader's well, a button's
// face in one state, a text in one colour), each drawn once into an image and then copied. A
// picture is found by its key, so it is drawn again only when something it depends on changes;
// pictures not used for a while are dropped once the cache holds too many pixels.
//
// A picture is drawn directly, without caching, when caching is off or when the context does not
// draw one pixel per unit (a scaled or high-density context), where a copied image would not match.
class PictureCache
{
public:
    explicit PictureCache (std::size_t maxPixels = 6u * 1024u * 1024u) : pixelBudget (maxPixels) {}

    // Draws the picture of key over area (in g's coordinates). paint draws it in those same
    // coordinates; area must hold all of it. The key must name everything the picture depends
    // on except area's whole-pixel position: the same key at another position is the same
    // picture moved by whole pixels.
    template <typename Paint>
    void draw (juce::Graphics& g, const PictureKey& key, juce::Rectangle<int> area, Paint&& paint)
    {
        if (area.isEmpty())
            return;

        if (! enabled || std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 1.0e-4f)
        {
            paint (g);
            return;
        }

        const auto& entry = find (key, area, paint);

        if (entry.image.isNull())
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageAt (entry.image, area.getX() + entry.offset.x, area.getY() + entry.offset.y);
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

    template <typename Paint>
    const Entry& find (const PictureKey& key, juce::Rectangle<int> area, Paint& paint)
    {
        ++useCounter;
        const auto found = entries.find (key);

        if (found != entries.end())
        {
            found->second.lastUse = useCounter;
            return found->second;
        }

        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics ig (image);
            ig.setOrigin (-area.getPosition());
            paint (ig);
        }

        ++picturesDrawn;
        Entry entry;
        entry.lastUse = useCounter;
        trim (image, entry);

        const auto size = pixelsOf (entry.image);
        makeRoomFor (size);
        pixels += size;
        return entries[key] = std::move (entry);
    }

    static std::size_t pixelsOf (const juce::Image& image)
    {
        return static_cast<std::size_t> (image.getWidth()) * static_cast<std::size_t> (image.getHeight());
    }

    static void trim (const juce::Image& image, Entry& entry);
    void makeRoomFor (std::size_t size);

    std::unordered_map<PictureKey, Entry, KeyHash> entries;
    std::size_t pixelBudget;
    std::size_t pixels = 0;
    std::uint64_t useCounter = 0;
    int picturesDrawn = 0;
    bool enabled = true;
};
} // namespace zvvell::visual
