#pragma once

#include "engine/ZVVellAudioProcessor.h"

namespace zvvell::testing
{
// The analysis values of an input in silence, its level and noise floor at floorDb: nothing a panel
// shows moves from one tick to the next.
inline void feedSilence (ZVVellAudioProcessor& p, float floorDb = -100.0f)
{
    p.inputLevelDb = floorDb;
    p.dynamicRangeDb = 0.0f;
    p.noiseFloorDb = floorDb;
    p.detectedPitchHz = 0.0f;
    p.pitchConfidence = 0.0f;

    for (auto& v : p.bandLevels)
        v = 0.0f;
    for (auto& v : p.spectrum)
        v = 0.0f;
    for (auto& v : p.waveform)
        v = 0.0f;
}
} // namespace zvvell::testing
