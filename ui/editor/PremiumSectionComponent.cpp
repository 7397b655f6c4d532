/*
 * Paints a titled panel through a cached plate, with the panel drawn first and its header strip
 * over it.
 */
#include "ui/editor/PremiumSectionComponent.h"

#include "ui/look/PanelDrawing.h"

PremiumSectionComponent::PremiumSectionComponent (juce::String titleText, juce::Colour accentColour)
    : title (std::move (titleText)), accent (accentColour)
{
    setOpaque (false);
}

PremiumSectionComponent::~PremiumSectionComponent() = default;

void PremiumSectionComponent::paint (juce::Graphics& g)
{
    const auto metrics = zvvell::visual::metricsFor (*this);
    const auto bounds = getLocalBounds().toFloat();

    // The key carries the scale, accent and title that the drawing reads; anything more it comes
    // to depend on belongs there too.
    plate.drawFor (*this, g, zvvell::editor::plateKey (metrics.scale, 0, accent, title), [&] (juce::Graphics& pg)
    {
        zvvell::visual::drawPremiumPanel (pg, bounds, metrics, accent, false, 0.34f);
        zvvell::visual::drawTechnicalHeader (pg, bounds, title, metrics, accent);
    });
}
