#include "ui/look/PhysicalPixels.h"

#include <cmath>
#include <optional>

namespace zvvell::visual::physical
{
namespace
{
// JUCE's software renderer, which every context of the editor's is (a window's, an image's), keeps
// its transform in its saved state, which only classes made from it can reach.
struct SoftwareRendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of (juce::LowLevelGraphicsSoftwareRenderer& context)
    {
        return (context.*(&SoftwareRendererTransform::stack))->transform.getTransform();
    }
};

// The context's transform from its units to device pixels, when the context tells it and it only
// scales and moves (no rotation, no mirror, nothing that is not a number).
std::optional<juce::AffineTransform> scalingTransformOf (juce::Graphics& g)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (software == nullptr)
        return {};

    const auto t = SoftwareRendererTransform::of (*software);

    if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f) || ! std::isfinite (t.mat00)
        || ! std::isfinite (t.mat11) || ! std::isfinite (t.mat02) || ! std::isfinite (t.mat12))
        return {};

    return t;
}
} // namespace

juce::AffineTransform placementAt (juce::Graphics& g, juce::Point<int> devicePixel, float scale)
{
    const auto transform = scalingTransformOf (g);

    // A context that does not tell its transform: the renderer rounds each image's position itself.
    if (! transform)
        return juce::AffineTransform::translation (static_cast<float> (devicePixel.x), static_cast<float> (devicePixel.y))
            .scaled (1.0f / scale);

    // Where the image goes, in device pixels: the device pixel nearest to the context's origin
    // (mat02, mat12), then devicePixel on. Mapped back into the context's units through the
    // context's own transform, the renderer's float error leaves that position far from where its
    // rounding could go either way.
    const auto& t = *transform;
    const auto targetX = std::floor (static_cast<double> (t.mat02) + 0.5) + devicePixel.x;
    const auto targetY = std::floor (static_cast<double> (t.mat12) + 0.5) + devicePixel.y;

    return { 1.0f / t.mat00, 0.0f, static_cast<float> ((targetX - t.mat02) / t.mat00),
             0.0f, 1.0f / t.mat11, static_cast<float> ((targetY - t.mat12) / t.mat11) };
}
} // namespace zvvell::visual::physical
