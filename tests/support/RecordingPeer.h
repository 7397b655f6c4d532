#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace zvvell::testing
{
// A window without a window system: the component it carries is on the desktop and showing, and
// every repaint the component asks for is collected into a region, as a native window would
// collect it until its next paint. paintPending paints that region the way the window does: one
// pass over the component, clipped to the collected rectangles.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, int flags)
        : juce::ComponentPeer (c, flags), bounds (c.getBounds())
    {
    }

    // The region collected since the last paint or clear.
    const juce::RectangleList<int>& pendingRegion() const noexcept { return pending; }
    void clearPending() { pending.clear(); }

    // Paints the collected region into image (the component's size) and forgets it; returns the
    // region that was painted.
    juce::RectangleList<int> paintPending (juce::Image& image)
    {
        auto region = std::exchange (pending, {});
        region.clipTo (image.getBounds());

        if (! region.isEmpty())
        {
            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
            handlePaint (context);
        }

        return region;
    }

    // The whole component, as after an expose.
    void paintEverything (juce::Image& image)
    {
        pending.clear();
        juce::Graphics g (image);
        handlePaint (g.getInternalContext());
    }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool m) override { minimised = m; }
    bool isMinimised() const override { return minimised; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override { pending.add (area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
    juce::RectangleList<int> pending;
    bool minimised = false;
};

// ComponentType put on the desktop through a RecordingPeer instead of a native window.
template <typename ComponentType>
class OnRecordingDesktop : public ComponentType
{
public:
    using ComponentType::ComponentType;

    ~OnRecordingDesktop() override
    {
        if (this->isOnDesktop())
            this->removeFromDesktop();
    }

    // Puts the component on the desktop; returns its peer.
    RecordingPeer& show()
    {
        this->setVisible (true);
        this->addToDesktop (0);
        return peer();
    }

    RecordingPeer& peer() { return *static_cast<RecordingPeer*> (this->getPeer()); }

protected:
    juce::ComponentPeer* createNewPeer (int wantedFlags, void*) override
    {
        return new RecordingPeer (*this, wantedFlags);
    }
};
} // namespace zvvell::testing
