#pragma once

#include "ui/look/Backdrop.h"
#include "ui/panels/CachedLayer.h"

namespace zvvell::panels
{
// The cached static parts of an instrument panel (its plate and what stays put on it). While the
// panel is opaque it stands on its parent's painting: the layer holds that painting under the
// panel's parts (Backdrop.h) and is kept without alpha. Otherwise it holds the parts alone, with
// alpha, and whatever lies behind the panel shows through its corners.
class PlateLayer
{
public:
    template <typename DrawLayer>
    void draw (const juce::Component& owner, juce::Graphics& g, std::uint64_t key, DrawLayer&& drawLayer)
    {
        if (! owner.isOpaque())
        {
            seeThrough.draw (g, owner.getLocalBounds(), key, drawLayer);
            return;
        }

        overBackdrop.draw (g, owner.getLocalBounds(), key * 1000003u + zvvell::visual::backdropKey (owner), [&] (juce::Graphics& lg)
        {
            zvvell::visual::paintParentBehind (lg, owner);
            drawLayer (lg);
        });
    }

private:
    CachedLayer seeThrough;
    CachedLayer overBackdrop { juce::Image::RGB };
};
} // namespace zvvell::panels
