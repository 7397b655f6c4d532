#include "ui/look/VisualTheme.h"

#include <algorithm>

namespace zvvell::visual
{
float topLevelWidthIn (const juce::Component& component)
{
    const auto* topLevel = component.getTopLevelComponent();

    if (topLevel == &component || topLevel->getWidth() <= 0)
        return static_cast<float> (topLevel->getWidth());

    return component.getLocalArea (topLevel, topLevel->getLocalBounds().toFloat()).getWidth();
}

UiMetrics metricsFor (const juce::Component& component)
{
    const auto s = topLevelWidthIn (component) / referenceWidth;

    return metricsForScale (s);
}

UiMetrics metricsForScale (float s)
{
    // Below the floor the sizes are fixed, so a very narrow (or empty) window still draws sanely.
    const auto c = s >= 0.55f ? std::min (s, 2.0f) : 0.55f;
    const auto line = std::max (c, 0.75f);
    return { c, 24.0f * c, 12.0f * c, 42.0f * c, 10.0f * c, line, 12.0f * c, 8.0f * c, line };
}
} // namespace zvvell::visual
