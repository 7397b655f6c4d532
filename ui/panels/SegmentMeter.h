#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A row meter of rounded segments: the lit ones glow in a gradient of the state colour, the others
// are dark. The geometry is a pure function of the meter's box and the scale.
namespace zvvell::panels
{
struct SegmentMeterGeometry
{
    juce::Rectangle<float> box;
    int count = 0;
    float length = 0.0f;
    float gap = 0.0f;
    float corner = 0.0f;
    bool across = true;

    // The meter in the box (x, y, w, h) at scale s: count segments of equal length with gaps of 1 to 3 px.
    static SegmentMeterGeometry make (juce::Rectangle<float> box, int count);

    bool isDrawable() const noexcept { return count > 0 && length > 0.0f; }
    juce::Rectangle<float> segment (int index) const noexcept;
    bool operator== (const SegmentMeterGeometry& other) const noexcept;
};

// Draws the segments first..last-1 of a meter with lit segments lit; each is drawn over the ones before it.
void drawMeterSegments (juce::Graphics& g, const SegmentMeterGeometry& meter, int lit, juce::Colour stateColour,
                        int first, int last);

// A meter drawn from images: the meter all lit (one per state colour), all dark, and for each lit
// count the few device pixel columns around the edge between lit and dark, each drawn when first
// needed and kept until the geometry or the physical pixel scale change. The images hold the
// context's device pixels (see PhysicalPixels.h). The result is the same as drawing every segment.
class SegmentMeterCache
{
public:
    void draw (juce::Graphics& g, const SegmentMeterGeometry& meter, int lit, bool hot, juce::Colour stateColour);

private:
    juce::Rectangle<int> edgeColumns (int lit) const noexcept;
    juce::Image render (juce::Rectangle<int> pixels, int lit, juce::Colour stateColour, int first, int last) const;

    // What a paint copies for one lit count and state colour.
    struct State
    {
        juce::Rectangle<int> edgeArea;
        juce::Image light, edge, dark;
    };

    SegmentMeterGeometry geometry;
    float pixelScale = 0.0f;
    juce::Rectangle<int> area; // device pixels
    juce::Image allLit[2], allDark;
    std::vector<State> states; // [hot * (count + 1) + lit]
};
} // namespace zvvell::panels
