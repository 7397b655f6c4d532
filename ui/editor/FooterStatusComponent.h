#pragma once

#include "ui/editor/CachedPlate.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZVVellAudioProcessor;

namespace zvvell::editor
{
// The footer's cells and its arc meter, worked out from the footer's size and scale.
struct FooterLayout
{
    juce::Rectangle<float> area;       // the strip inside the footer's insets
    juce::Rectangle<float> titleCell;
    juce::Rectangle<float> meterCell;
    juce::Rectangle<float> statusCell;
    juce::Rectangle<float> ledCell;
    juce::Rectangle<float> labelCell;  // "VU INPUT"
    juce::Rectangle<float> readoutCell;
    juce::Point<float> centre;         // the needle's hub, below the dial's bottom edge
    float radius = 0.0f;               // the scale arc's radius; 0 draws no arcs
};

FooterLayout footerLayout (float width, float height, float scale);

// Where the needle stands, 0 at -60 dBFS to 1 at +3 dBFS (a value that is not a number gives 0).
float meterProportion (float inputLevelDb);

// The angle of the meter at proportion p: from the upper left (p = 0) over the top to the upper
// right (p = 1), measured as atan2 with y growing downwards.
float meterAngle (float proportion);

// The needle turns magenta above this proportion (about -5.8 dBFS).
inline constexpr float meterHotProportion = 0.86f;
} // namespace zvvell::editor

// The status strip along the bottom of the editor: the title, an arc meter of the input level and
// a line saying whether audio is arriving, with an LED. Passive: it only shows its tooltip.
class FooterStatusComponent : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    explicit FooterStatusComponent (ZVVellAudioProcessor& processor);
    ~FooterStatusComponent() override;

    void paint (juce::Graphics& g) override;

    // Per-tick step: repaints the meter and the status line only when what they show changed
    // (the readout's tenth of a dB, the activity, the sample rate or the language); the title
    // cell is never repainted by it.
    void refresh();

private:
    struct Shown
    {
        int levelTenths = 0;
        bool active = false;
        double sampleRate = 0.0;
        int language = 0;

        bool operator== (const Shown& other) const noexcept
        {
            return levelTenths == other.levelTenths && active == other.active
                && sampleRate == other.sampleRate && language == other.language;
        }
    };

    Shown readShown() const;
    void paintMeter (juce::Graphics& g, const zvvell::editor::FooterLayout& layout, float levelDb, float s);
    void paintStatus (juce::Graphics& g, const zvvell::editor::FooterLayout& layout, float levelDb, float s);

    ZVVellAudioProcessor& processorRef;
    Shown painted;
    bool everPainted = false;
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterStatusComponent)
};
