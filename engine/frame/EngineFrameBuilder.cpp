/*
 * Turns one block's inputs into an EngineFrame holding each module's amount and settings. build()
 * first replaces non-finite inputs, then updates the held random value, then computes targets in
 * three layers: engine formulas, material nudges, and the switch and mix law. Only the six module
 * amounts and the blend are then smoothed from block to block; the other settings take their new
 * values at once. The smoothing state and the random note state live in the builder, so build() is
 * meant to run once per block, in order.
 */
#include "engine/frame/EngineFrameBuilder.h"

#include "engine/frame/EngineTables.h"

#include <algorithm>
#include <cmath>

namespace zvvell
{
namespace
{
// A NaN passes straight through std::clamp, so callers rely on the inputs having been through
// sanitised() first.
float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

// A choice's raw value truncated toward zero and limited to 0..count-1.
int choiceIndex (float raw, int count) noexcept
{
    // The float clamp comes before the cast because converting an out-of-range float to int is
    // undefined. With count 5, a raw 7.9 becomes 5 and then 4, 2.9 becomes 2, and -3 becomes -1
    // and then 0.
    return std::clamp (static_cast<int> (std::clamp (raw, -1.0f, float (count))), 0, count - 1);
}

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

// The neutral point of each module's mix law is the default of its mix parameter.
float neutralPoint (std::size_t module) noexcept { return params::defaultOf (params::moduleMixes[module]); }

// The engine's own formulas (fields 7 to 30 before the material, trim and mix law).
void applyEngineFormulas (EngineFrame& f, const FrameInputs& in, float r) noexcept
{
    const float T = f.texture, W = f.weight, M = f.motion, X = f.chaos, S = f.space;

    // A field that a case does not assign keeps its EngineFrame default; tequila, for example,
    // leaves filterBase at 0.25 and chorusDepthMs at 3. Amounts set here are only bases, which the
    // mix law later scales.
    switch (f.engine)
    {
        case engines::tequila:
            f.octaverAmount = 0.18f * W + 0.1f;
            f.driveAmount = 0.34f * T + 0.16f + 0.07f * X;
            f.driveEdge = 0.24f * X + 0.02f;
            f.filterAmount = 0.18f * M + 0.04f;
            f.chorusAmount = 0.22f * M + 0.05f;
            f.synthLayerAmount = 0.035f * W + 0.015f;
            f.spaceAmount = 0.3f * S + 0.03f;
            f.driveGain = 3.0f * T + 1.5f;
            f.driveLowKeep = 0.96f;
            f.filterDepth = 0.24f;
            f.chorusRateHz = 0.45f * M + 0.18f;
            f.synthWaveMix = 0.12f;
            f.synthLowPassHz = 1050.0f * T + 1450.0f;
            f.spaceTimeMs = 120.0f * S + 72.0f;
            break;

        // Has the lowest drive gain range of the engines, 1.2 to 2.8 for a texture of 0 to 1.
        // Chaos also feeds the filter and chorus amounts here.
        case engines::aiMentor:
            f.octaverAmount = 0.14f * W + 0.06f;
            f.driveAmount = 0.16f * T + 0.05f + 0.05f * X;
            f.driveEdge = 0.085f * X;
            f.filterAmount = 0.1f * M + 0.025f + 0.055f * X;
            f.chorusAmount = 0.1f * M + 0.02f + 0.035f * X;
            f.synthLayerAmount = 0.025f * W + 0.01f;
            f.spaceAmount = 0.16f * S + 0.015f;
            f.driveGain = 1.6f * T + 1.2f;
            f.driveLowKeep = 1.0f;
            f.filterDepth = 0.14f;
            f.filterResonance = 0.24f;
            f.chorusRateHz = 0.3f * M + 0.12f;
            f.synthWaveMix = 0.08f;
            f.synthLowPassHz = 1800.0f * T + 2100.0f;
            f.spaceTimeMs = 88.0f * S + 48.0f;
            break;

        // The only case that reads r, the value held for the current note, so its settings jump
        // when a new note draws a new r.
        case engines::joker:
        {
            // F is 0 up to r = 0.18 and reaches 1 just below r = 1; at r = 0.5 it is about 0.39,
            // which scales the octaver amount by about 0.60.
            const float F = clamp01 (1.22f * (r - 0.18f));
            // E sets the sign of the filter depth: with chaos at 0.25 the depth is about 0.37 for
            // r above 0.5 and about -0.19 otherwise.
            const float E = r > 0.5f ? 0.72f : -0.38f;
            f.octaverAmount = (0.34f * W + 0.08f) * (0.35f + 0.65f * F);
            f.driveAmount = 0.52f * T + 0.22f;
            f.driveEdge = (0.4f + 0.42f * r) * X + 0.18f;
            f.filterAmount = (0.48f * M + 0.1f) * (0.42f + 0.58f * F);
            f.chorusAmount = (0.3f * r + 0.24f) * M + 0.06f;
            f.synthLayerAmount = (0.44f * X + 0.03f) * (r <= 0.43f ? 0.18f : 1.0f);
            f.spaceAmount = (0.26f * r + 0.22f) * S + 0.025f;
            f.driveGain = 8.2f * T + 2.2f;
            f.driveLowKeep = 0.16f * W + 0.82f;
            f.filterBase = 0.42f * r + 0.12f;
            f.filterDepth = (0.65f * X + 0.35f) * E;
            f.filterResonance = 0.42f * X + 0.4f;
            f.chorusRateHz = 2.1f * M + 0.2f + 0.72f * r;
            f.chorusDepthMs = 7.5f * X + 2.5f;
            f.synthWaveMix = 0.52f * r + 0.42f;
            f.synthHarmonic = 0.7f * X + 0.18f;
            f.synthLowPassHz = 4300.0f * T + 900.0f;
            f.synthRatio = r > 0.78f ? 2.0f : (r < 0.28f ? 0.5f : 1.0f);
            f.spaceTimeMs = 260.0f * S + 55.0f;
            f.spaceFeedback = 0.38f * X + 0.18f;
            break;
        }

        // The only engine that sets spaceSpread, 0.82 to 1 as space goes from 0 to 1; the others
        // keep the default 0.7.
        case engines::futureAdviser:
            f.octaverAmount = 0.34f * W + 0.14f;
            f.driveAmount = 0.28f * T + 0.1f;
            f.driveEdge = 0.28f * X + 0.03f;
            f.filterAmount = 0.26f * M + 0.05f;
            f.chorusAmount = 0.34f * M + 0.08f + 0.1f * S;
            f.synthLayerAmount = 0.18f * W + 0.06f + 0.1f * T;
            f.spaceAmount = 0.46f * S + 0.04f;
            f.driveGain = 3.7f * T + 1.4f;
            f.driveLowKeep = 0.94f;
            f.filterDepth = 0.28f;
            f.filterResonance = 0.32f;
            f.chorusRateHz = 0.82f * M + 0.16f;
            f.chorusDepthMs = 5.0f * M + 3.0f;
            f.synthWaveMix = 0.34f * T + 0.52f;
            f.synthHarmonic = 0.36f * T + 0.16f + 0.18f * X;
            f.synthLowPassHz = 4200.0f * T + 1700.0f;
            f.spaceTimeMs = 260.0f * S + 80.0f;
            f.spaceFeedback = 0.34f * S + 0.18f;
            f.spaceSpread = 0.18f * S + 0.82f;
            break;

        default: // N.I.N.A.
        {
            // The measured signal steers this engine: L is the mean of the two first bands, and
            // the octaver factor falls from 1.08 at L = 0 to 0.56 at L = 1.
            const float L = clamp01 ((in.bandLevels[0] + in.bandLevels[1]) / 2.0f);
            const float P = in.bandLevels[3];
            const float K = clamp01 (in.pitchConfidence / 100.0f);
            // Until the learned profile is ready, the octaver and synth layer bases are held to 45
            // percent.
            const float G = in.learnedProfileReady ? 1.0f : 0.45f;
            f.octaverAmount = (0.28f * W + 0.08f) * (1.08f - 0.52f * L) * G;
            f.driveAmount = (0.3f * T + 0.08f) * (1.0f - 0.28f * P);
            f.driveEdge = 0.25f * X + 0.015f;
            f.filterAmount = (0.22f * M + 0.04f + 0.07f * X) * (0.58f + 0.42f * K);
            f.chorusAmount = 0.24f * M + 0.04f + 0.08f * S;
            f.synthLayerAmount = (0.13f * W + 0.03f) * (0.45f + 0.55f * K) * G;
            f.spaceAmount = 0.34f * S + 0.025f;
            f.driveGain = 3.0f * T + 1.25f;
            f.driveLowKeep = 0.98f;
            f.filterDepth = 0.28f * M + 0.22f;
            f.filterResonance = 0.26f;
            f.chorusRateHz = 0.62f * M + 0.12f;
            f.synthWaveMix = 0.36f * T + 0.28f;
            f.synthHarmonic = 0.28f * T + 0.1f;
            f.synthLowPassHz = 3300.0f * T + 1500.0f;
            f.spaceTimeMs = 220.0f * S + 62.0f;
            f.spaceFeedback = 0.28f * S + 0.16f;
            break;
        }
    }
}

// The DNA material's nudges to the values the engine left.
void applyMaterial (EngineFrame& f, int material) noexcept
{
    // Must run after the engine formulas, since most nudges scale, add to or set a floor under
    // what they left. Amounts raised here still pass through the mix law, so a switched-off module
    // stays at 0 and no amount ends above 1.
    const float T = f.texture;

    switch (material)
    {
        case 0: // TUBE
            f.driveGain *= 1.18f;
            f.driveEdge *= 0.72f;
            f.synthWaveMix *= 0.72f;
            break;
        case 1: // TAPE
            f.driveLowKeep = 1.0f;
            f.chorusAmount += 0.025f;
            f.driveGain *= 0.92f;
            break;
        case 2: // GERMANIUM
            f.driveGain *= 1.22f;
            f.driveEdge = std::max (f.driveEdge, 0.3f * T + 0.18f);
            break;
        case 3: // SILICON
            f.driveGain *= 1.48f;
            f.driveEdge = std::max (f.driveEdge, 0.4f * T + 0.26f);
            break;
        case 4: // ANALOG
            f.chorusAmount += 0.035f;
            f.synthWaveMix *= 0.82f;
            break;
        case 5: // DIGITAL
            f.synthLowPassHz *= 1.35f;
            f.synthWaveMix = std::max (f.synthWaveMix, 0.78f);
            break;
        case 6: // BROKEN
            f.driveEdge = std::max (f.driveEdge, 0.52f);
            f.filterResonance = std::max (f.filterResonance, 0.72f);
            break;
        case 7: // CRYSTAL
            f.chorusAmount += 0.08f;
            f.synthHarmonic = std::max (f.synthHarmonic, 0.52f);
            f.spaceAmount += 0.08f;
            break;
        case 8: // NEURAL
            f.driveLowKeep = 1.0f;
            f.synthWaveMix = 0.48f;
            break;
        default: // ORGANIC
            f.driveGain *= 0.86f;
            f.driveEdge *= 0.45f;
            f.spaceFeedback *= 0.82f;
            break;
    }
}

// The order is a contract: index i here must be the same module in moduleOn, moduleMix,
// params::moduleMixes and smoothedModuleAmounts. The pointers refer into f, so they are valid only
// while that same frame object lives.
std::array<float*, 6> amountFields (EngineFrame& f) noexcept
{
    return { &f.octaverAmount, &f.driveAmount, &f.filterAmount, &f.chorusAmount, &f.synthLayerAmount, &f.spaceAmount };
}
} // namespace

// Replaces non-finite floats only; finite values outside their range pass through and are limited
// where they are used, if at all.
FrameInputs sanitised (const FrameInputs& in) noexcept
{
    FrameInputs out = in;
    const FrameInputs defaults;

    out.engine = finiteOr (in.engine, defaults.engine);
    out.dnaType = finiteOr (in.dnaType, defaults.dnaType);
    out.texture = finiteOr (in.texture, defaults.texture);
    out.weight = finiteOr (in.weight, defaults.weight);
    out.motion = finiteOr (in.motion, defaults.motion);
    out.chaos = finiteOr (in.chaos, defaults.chaos);
    out.space = finiteOr (in.space, defaults.space);
    out.blend = finiteOr (in.blend, defaults.blend);
    out.submix = finiteOr (in.submix, defaults.submix);
    out.octave = finiteOr (in.octave, defaults.octave);

    for (std::size_t i = 0; i < out.moduleOn.size(); ++i)
    {
        out.moduleOn[i] = finiteOr (in.moduleOn[i], defaults.moduleOn[i]);
        out.moduleMix[i] = finiteOr (in.moduleMix[i], defaults.moduleMix[i]);
    }

    out.inputLevelDb = finiteOr (in.inputLevelDb, defaults.inputLevelDb);
    // The analysis values fall back to 0 rather than to a default, so a bad pitch reads as no note
    // and a bad confidence as none.
    out.smoothedPitchHz = finiteOr (in.smoothedPitchHz, 0.0f);
    out.pitchConfidence = finiteOr (in.pitchConfidence, 0.0f);

    for (auto& band : out.bandLevels)
        band = finiteOr (band, 0.0f);

    if (! std::isfinite (in.sampleRate))
        out.sampleRate = 1.0;

    return out;
}

float mixLawTarget (bool switchedOn, float mix, float base, float d) noexcept
{
    if (! switchedOn)
        return 0.0f;

    const float m = clamp01 (mix);

    if (m <= d)
        return clamp01 (base * (m / d));

    return clamp01 (base + (1.0f - base) * (m - d) / (1.0f - d));
}

// Keeps no state: the result depends on the arguments alone. Inputs must already be finite,
// because choiceIndex casts them to int.
EngineFrame computeEngineTargets (const FrameInputs& in, float r) noexcept
{
    EngineFrame f;
    f.engine = choiceIndex (in.engine, engines::numEngines);
    f.texture = in.texture;
    f.weight = in.weight;
    f.motion = in.motion;
    f.chaos = in.chaos;
    f.space = in.space;
    f.octaveRatio = engines::octaveRatios[(std::size_t) choiceIndex (in.octave, (int) engines::octaveRatios.size())];

    applyEngineFormulas (f, in, r);
    applyMaterial (f, choiceIndex (in.dnaType, engines::numMaterials));
    f.engineTrim = engines::engineTrim[(std::size_t) f.engine];

    const auto fields = amountFields (f);

    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        // The submix sets a floor under the octaver base: at 1 it lifts a base of 0.19 to 0.45,
        // while at 0.3 it offers only 0.135 and the 0.19 stands.
        const float base = i == 0 ? std::max (0.45f * in.submix, f.octaverAmount) : *fields[i];
        *fields[i] = mixLawTarget (in.moduleOn[i] >= 0.5f, in.moduleMix[i], base, neutralPoint (i));
    }

    f.blend = in.blend;
    return f;
}

// Amounts and blend start again from 0 and glide up. The random state is left alone, so the
// sequence carries on, and the next detected note under joker draws a fresh value.
void EngineFrameBuilder::reset() noexcept
{
    jokerNoteActive = false;
    smoothedModuleAmounts.fill (0.0f);
    smoothedBlend = 0.0f;
}

void EngineFrameBuilder::updateJokerNote (const FrameInputs& in, int engineIndex) noexcept
{
    // The 28 Hz floor also keeps the logarithm below away from zero and negative pitches.
    const bool notePresent = in.inputLevelDb > -66.0f && in.smoothedPitchHz > 28.0f && in.pitchStability >= 2;

    if (! notePresent)
    {
        jokerNoteActive = false;
        return;
    }

    if (engineIndex != engines::joker)
    {
        // Other engines mark the note as active without drawing, so switching to joker during a
        // held note draws only if it differs from the last note drawn.
        jokerNoteActive = true;
        return;
    }

    // Nearest semitone with 440 Hz as 69, so small pitch drift stays on the same number; 82.4 Hz
    // gives 40.
    const auto note = static_cast<int> (std::lrint (12.0f * std::log2 (in.smoothedPitchHz / 440.0f) + 69.0f));

    // A held note keeps its value. After a gap jokerNoteActive is false, so even the same note
    // draws again.
    if (jokerNoteActive && note == jokerLastNote)
        return;

    jokerLastNote = note;
    // A linear congruential step that relies on unsigned wrap-around; adding the note makes the
    // sequence depend on what is played, yet repeatable for the same notes and starting state.
    jokerRandomState = jokerRandomState * 1664525u + static_cast<std::uint32_t> (std::max (note, 0)) + 1013904223u;
    jokerNoteActive = true;
    // The top 24 bits fit a float exactly, and dividing by 2^24 - 1 gives 0 to 1 with both ends
    // included.
    jokerRandomValue = static_cast<float> (jokerRandomState >> 8) / 16777215.0f;
}

EngineFrame EngineFrameBuilder::build (const FrameInputs& rawInputs, int numSamples) noexcept
{
    const auto in = sanitised (rawInputs);

    // Runs before the targets are computed so that a new note's value applies in the same block.
    updateJokerNote (in, choiceIndex (in.engine, engines::numEngines));

    auto frame = computeEngineTargets (in, jokerRandomValue);

    // A time constant of 55 ms in samples, held at one or more so that a zero, negative or tiny
    // rate cannot upset the division.
    const double divisor = std::max (0.055 * in.sampleRate, 1.0);
    // Taking the block length into the exponent keeps the glide speed independent of block size.
    // At 48 kHz, 480 samples over 2640 give a = 0.834 and a step of 0.166; an empty block gives a
    // step of 0 and the amounts hold.
    const auto a = static_cast<float> (std::exp (-static_cast<double> (std::max (numSamples, 0)) / divisor));
    const float step = 1.0f - a;

    const auto fields = amountFields (frame);

    // Smoothing follows the mix law, so switching a module off fades its amount towards 0 instead
    // of cutting it.
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        smoothedModuleAmounts[i] += (*fields[i] - smoothedModuleAmounts[i]) * step;
        *fields[i] = smoothedModuleAmounts[i];
    }

    smoothedBlend += (frame.blend - smoothedBlend) * step;
    frame.blend = smoothedBlend;
    return frame;
}
} // namespace zvvell
