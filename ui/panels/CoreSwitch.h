#pragma once

#include "engine/params/ParameterTable.h"

#include <array>

class ZVVellAudioProcessor;

// The VELLIFY switch of the core panel. Switching off remembers the blend and sets it to 0;
// switching on restores the remembered blend and then writes a starting setup measured from the
// five live band levels into fourteen parameters, the blend last.
namespace zvvell::panels::coreSwitch
{
// How a parameter of the measured setup is written.
enum class Write
{
    gesture,  // one complete host gesture in the parameter's own units
    notify,   // set and notify the host, without a gesture
    listener  // set, then tell the parameter's listeners, without a gesture
};

struct SetupValue
{
    params::Index parameter;
    float value; // the parameter's own units, except the EQ bands: normalised 0..1
    Write write;
};

inline constexpr float neutralBand = 0.48f;

// The fourteen writes of an enable, in order, for the band levels SUB, BODY, LOW MID, PRESENCE
// and AIR (each read as 0..1; a value that is not finite counts as 0).
std::array<SetupValue, 14> measuredSetup (const std::array<float, 5>& bands);

// One press: bypass when the switch is on, enable (and measure) when it is off.
void toggle (ZVVellAudioProcessor& processor);
} // namespace zvvell::panels::coreSwitch
