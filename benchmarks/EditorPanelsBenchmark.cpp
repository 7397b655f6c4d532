#include "engine/state/StateProperties.h"
#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/AdvancedDnaComponent.h"
#include "ui/editor/CognitiveSnapshotComponent.h"
#include "ui/editor/EngineSelectorComponent.h"
#include "ui/editor/FooterStatusComponent.h"
#include "ui/editor/PremiumSectionComponent.h"
#include "ui/editor/TopNavigationComponent.h"
#include "ui/look/VisualTheme.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
using zvvell::visual::Palette;

juce::Rectangle<int> scaledBounds (juce::Rectangle<int> r, float s)
{
    return { juce::roundToInt (static_cast<float> (r.getX()) * s), juce::roundToInt (static_cast<float> (r.getY()) * s),
             juce::roundToInt (static_cast<float> (r.getWidth()) * s), juce::roundToInt (static_cast<float> (r.getHeight()) * s) };
}

// A window of the editor's size at scale s with the look and feel; the panels go in as children.
struct Window
{
    explicit Window (float s) : scale (s)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (juce::roundToInt (1380.0f * s), juce::roundToInt (900.0f * s));
    }

    ~Window()
    {
        window.removeAllChildren();
        window.setLookAndFeel (nullptr);
    }

    void add (juce::Component& panel, juce::Rectangle<int> defaultBounds)
    {
        window.addAndMakeVisible (panel);
        panel.setBounds (scaledBounds (defaultBounds, scale));
    }

    static void paintInto (juce::Image& image, juce::Component& panel)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    ZVVellLookAndFeel lookAndFeel;
    juce::Component window;
    float scale;
};

// The DNA Lab open: the tick's refresh and then a paint of the whole panel with every control
// (what the window draws after the panel has been brought to the front or resized).
void dnaLabRefreshAndPaint (benchmark::State& state)
{
    const auto s = static_cast<float> (state.range (0)) / 100.0f;
    ZVVellAudioProcessor processor;
    AdvancedDnaComponent lab (processor);
    Window window (s);
    window.add (lab, { 12, 112, 1356, 727 });
    juce::Image image (juce::Image::ARGB, lab.getWidth(), lab.getHeight(), true);
    Window::paintInto (image, lab);

    for (auto _ : state)
    {
        lab.refresh();
        Window::paintInto (image, lab);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    window.window.removeAllChildren();
}

// The tick's refresh of the open DNA Lab when no parameter changed: it repaints nothing.
void dnaLabRefreshUnchanged (benchmark::State& state)
{
    ZVVellAudioProcessor processor;
    AdvancedDnaComponent lab (processor);
    Window window (1.0f);
    window.add (lab, { 12, 112, 1356, 727 });

    for (auto _ : state)
        lab.refresh();

    window.window.removeAllChildren();
}

struct MainPagePanels
{
    explicit MainPagePanels (float s)
        : header (processor), footer (processor), selector (processor), slots (processor), window (s)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.inputLevelDb.store (-18.0f);
        window.add (header, { 12, 12, 1356, 93 });
        window.add (footer, { 12, 846, 1356, 42 });
        window.add (section, { 12, 621, 929, 218 });
        window.add (selector, { 24, 666, 905, 47 });
        window.add (slots, { 948, 621, 420, 218 });
    }

    ~MainPagePanels() { window.window.removeAllChildren(); }

    void refresh()
    {
        header.refresh();
        footer.refresh();
        selector.refresh();
        slots.refresh();
    }

    ZVVellAudioProcessor processor;
    TopNavigationComponent header;
    FooterStatusComponent footer;
    PremiumSectionComponent section { "SOUND CONTROLS / PERSONALITY", Palette::cyan };
    EngineSelectorComponent selector;
    CognitiveSnapshotComponent slots;
    Window window;
};

// Header, footer, section with the engine selector and the snapshot slots: one refresh of each
// and a paint of each whole panel.
void mainPagePanelsRefreshAndPaint (benchmark::State& state)
{
    const auto s = static_cast<float> (state.range (0)) / 100.0f;
    MainPagePanels panels (s);
    std::vector<std::pair<juce::Component*, juce::Image>> targets;

    for (auto* c : std::initializer_list<juce::Component*> { &panels.header, &panels.footer, &panels.section, &panels.selector, &panels.slots })
        targets.emplace_back (c, juce::Image (juce::Image::ARGB, c->getWidth(), c->getHeight(), true));

    for (auto _ : state)
    {
        panels.refresh();

        for (auto& [component, image] : targets)
            Window::paintInto (image, *component);

        benchmark::DoNotOptimize (targets.front().second.getPixelAt (0, 0));
    }
}

// The footer alone, which the tick repaints whenever the level's readout moves.
void footerPaint (benchmark::State& state)
{
    MainPagePanels panels (1.0f);
    juce::Image image (juce::Image::ARGB, panels.footer.getWidth(), panels.footer.getHeight(), true);

    for (auto _ : state)
    {
        Window::paintInto (image, panels.footer);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

// The snapshot slots with a stored name of range(0) characters in every slot: the tick's refresh
// and a paint of the whole panel with its buttons, as when the names have just changed.
void snapshotSlotsWithLongNames (benchmark::State& state)
{
    ZVVellAudioProcessor processor;
    const auto name = juce::String::repeatedString ("NAME ", static_cast<int> (state.range (0)) / 5);

    for (int slot = 0; slot < 4; ++slot)
    {
        processor.captureCognitiveSnapshot (slot);
        auto snapshots = processor.parameters.state.getChildWithName (zvvell::state::cognitiveSnapshots);
        for (auto child : snapshots)
            if (static_cast<int> (child.getProperty ("slot")) == slot)
                child.setProperty ("name", name + juce::String (slot), nullptr);
    }

    CognitiveSnapshotComponent slots (processor);
    Window window (1.0f);
    window.add (slots, { 948, 621, 420, 218 });
    juce::Image image (juce::Image::ARGB, slots.getWidth(), slots.getHeight(), true);

    for (auto _ : state)
    {
        slots.refresh();
        Window::paintInto (image, slots);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    window.window.removeAllChildren();
}

// The main page's refreshes on a tick where nothing changed.
void mainPagePanelsRefreshUnchanged (benchmark::State& state)
{
    MainPagePanels panels (1.0f);
    panels.refresh();

    for (auto _ : state)
        panels.refresh();
}
} // namespace

BENCHMARK (dnaLabRefreshAndPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (dnaLabRefreshUnchanged)->Unit (benchmark::kMicrosecond);
BENCHMARK (mainPagePanelsRefreshAndPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (snapshotSlotsWithLongNames)->Arg (15)->Arg (900000)->Unit (benchmark::kMillisecond);
BENCHMARK (footerPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (mainPagePanelsRefreshUnchanged)->Unit (benchmark::kMicrosecond);
