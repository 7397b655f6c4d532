/*
 * Composes the status lines and the level readout from plain values, translating the worded pieces
 * with tr(). One test, hasRate(), decides whether a sample rate is usable, for the header's
 * offline text and the "0.0" fallback alike.
 */
#include "ui/editor/StatusTexts.h"

#include "ui/text/Language.h"

#include <cmath>

namespace zvvell::editor
{
using zvvell::locale::tr;

namespace
{
bool hasRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}
} // namespace

juce::String kilohertzText (double sampleRate)
{
    return juce::String (hasRate (sampleRate) ? sampleRate / 1000.0 : 0.0, 1);
}

juce::String headerStatusText (double sampleRate)
{
    const auto rate = hasRate (sampleRate) ? kilohertzText (sampleRate) + " kHz" : tr ("AUDIO OFFLINE", "ÁUDIO OFFLINE");

    return tr ("ADAPTIVE PROCESSING ENGINE", "MOTOR DE PROCESSAMENTO ADAPTATIVO") + "  |  V0.1.0  |  " + rate
         + "  |  32-BIT FLOAT  |  " + tr ("LINUX NATIVE", "LINUX NATIVO");
}

bool inputIsActive (float inputLevelDb)
{
    return inputLevelDb > -72.0f;
}

juce::String footerStatusText (double sampleRate, bool active)
{
    // Without a usable rate this line reads "0.0 kHz", where the header shows its offline text
    // instead.
    return tr ("NATIVE DSP  /  ", "DSP NATIVO  /  ") + kilohertzText (sampleRate) + " kHz  /  "
         + tr ("AUDIO IN  ", "ENTRADA DE ÁUDIO  ") + (active ? tr ("ACTIVE", "ATIVA") : tr ("WAITING", "AGUARDANDO"));
}

float shownLevelDb (float inputLevelDb)
{
    // Tested first because NaN fails both comparisons in jlimit and would come out unchanged.
    // Infinities need no test: minus infinity becomes -90.
    if (std::isnan (inputLevelDb))
        return -90.0f;

    return juce::jlimit (-90.0f, 99.9f, inputLevelDb);
}

juce::String levelReadoutText (float inputLevelDb)
{
    return juce::String (shownLevelDb (inputLevelDb), 1) + " dB";
}
} // namespace zvvell::editor
