/*
 * Turns a press on the core panel into either a bypass or a freshly measured setup. The press
 * reaches toggle(), which branches on the processor's enabled state. Bypassing saves the blend in
 * the processor before zeroing it; enabling puts it back, reads the live band levels and passes
 * measuredSetup()'s entries one by one to writeParameter(). measuredSetup() touches no processor,
 * so its result depends on the bands alone.
 */
#include "ui/panels/CoreSwitch.h"

#include "engine/state/StateProperties.h"
#include "engine/ZVVellAudioProcessor.h"
#include "ui/panels/CoreRules.h"
#include "ui/panels/VellifyCoreComponent.h"

namespace zvvell::panels::coreSwitch
{
namespace
{
using panels::saneValue;

constexpr float minimumRememberedBlend = 0.05f;

void writeParameter (ZVVellAudioProcessor& processor, params::Index index, float value, Write write)
{
    const auto* id = params::idOf (index);

    if (write == Write::gesture)
    {
        processor.setParameterFromRawValue (id, value);
        return;
    }

    auto* parameter = processor.parameters.getParameter (id);

    // An id without a parameter drops this one write; the rest of the setup still goes through.
    if (parameter == nullptr)
        return;

    if (write == Write::notify)
    {
        // The setup holds this value in the parameter's own units, while the host call takes 0..1.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return;
    }

    // The value of a listener write is already normalised. setValue is private in the float
    // parameter class, public in its base.
    static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (value);
    parameter->sendValueChangedMessageToListeners (value);
}

void setEnabled (ZVVellAudioProcessor& processor, bool enabled)
{
    processor.setStateProperty (state::vellifyEnabled, enabled);
}

void bypass (ZVVellAudioProcessor& processor)
{
    // The blend has to be read before it is zeroed below. The limits keep at least 0.05, so a
    // bypass at blend 0 remembers 0.05, and so does a NaN.
    if (const auto* blend = processor.parameters.getRawParameterValue (params::idOf (params::blend)))
        processor.vellifyBlendBeforeBypass = saneValue (blend->load(), minimumRememberedBlend, 1.0f, minimumRememberedBlend);

    setEnabled (processor, false);
    processor.setParameterFromRawValue (params::idOf (params::blend), 0.0f);
}

void enable (ZVVellAudioProcessor& processor)
{
    setEnabled (processor, true);
    processor.setParameterFromRawValue (params::idOf (params::blend),
                                        saneValue (processor.vellifyBlendBeforeBypass, minimumRememberedBlend, 1.0f, minimumRememberedBlend));

    std::array<float, 5> bands {};
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i] = processor.bandLevels[i].load (std::memory_order_relaxed);

    for (const auto& setup : measuredSetup (bands))
        writeParameter (processor, setup.parameter, setup.value, setup.write);

    // Set once more at the end, so the flag is on whatever the parameter writes above set off.
    setEnabled (processor, true);
}
} // namespace

std::array<SetupValue, 14> measuredSetup (const std::array<float, 5>& measured)
{
    std::array<float, 5> b {};
    // NaN becomes 0 before the formulas run: grit then gets 0.62 instead of its lower limit 0.15,
    // which limited() would return for a NaN.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::isnan (measured[i]) ? 0.0f : measured[i];

    const auto limited = [] (float value, float lo, float hi) { return saneValue (value, lo, hi, lo); };
    // A band at neutralBand gives 0.5, the middle of the normalised range; a louder band is turned
    // down and a quieter one up. Band 0 gives 0.5 + 0.42 * 0.48 = 0.70, band 1 gives 0.28.
    const auto eq = [&] (float band) { return limited (0.5f + 0.42f * (neutralBand - band), 0.2f, 0.8f); };

    return { {
        { params::grit, limited (0.62f - 0.35f * b[3], 0.15f, 0.78f), Write::notify },
        { params::power, limited (0.70f - 0.25f * b[0], 0.28f, 0.82f), Write::notify },
        { params::soul, limited (0.48f + 0.35f * b[2], 0.35f, 0.90f), Write::notify },
        { params::submix, limited (0.48f - 0.30f * b[0], 0.12f, 0.58f), Write::notify },
        { params::eqsub, eq (b[0]), Write::listener },
        { params::eqbody, eq (b[1]), Write::listener },
        { params::eqlowmid, eq (b[2]), Write::listener },
        { params::eqpresence, eq (b[3]), Write::listener },
        { params::eqair, eq (b[4]), Write::listener },
        { params::texture, limited (0.62f - 0.28f * b[3], 0.18f, 0.82f), Write::gesture },
        { params::weight, limited (0.72f - 0.30f * b[0], 0.22f, 0.86f), Write::gesture },
        { params::motion, limited (0.18f + 0.34f * b[2], 0.08f, 0.72f), Write::gesture },
        { params::space, limited (0.12f + 0.30f * b[4], 0.04f, 0.62f), Write::gesture },
        { params::blend, limited (0.86f - 0.12f * b[0], 0.58f, 0.94f), Write::gesture },
    } };
}

void toggle (ZVVellAudioProcessor& processor)
{
    if (processor.isVellifyEnabled())
        bypass (processor);
    else
        enable (processor);
}
} // namespace zvvell::panels::coreSwitch

void VellifyCoreComponent::mouseDown (const juce::MouseEvent&)
{
    zvvell::panels::coreSwitch::toggle (processor);
}
