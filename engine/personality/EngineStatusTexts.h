#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The core panel's status line: the engine's name and a few words on what it is doing with the
// playing right now. English only.
namespace zvvell::engineStatus
{
// The live values the insight depends on.
struct LiveState
{
    std::array<float, 5> bandLevels {}; // SUB, BODY, LOW MID, PRESENCE, AIR, 0..1
    float inputLevelDb = -90.0f;
    bool learnedProfileReady = false;
    int jokerGesture = 0;               // 0..3
};

// The name of the engine whose raw "engine" value is given (truncated, limited to 0..4).
juce::String name (float rawEngine);

// The insight for the raw "engine" value (truncated; 0 or below reads as TEQUILA, 4 or above as N.I.N.A.).
juce::String insight (float rawEngine, const LiveState& state);
} // namespace zvvell::engineStatus
