#pragma once

#include "engine/frame/EngineFrame.h"
#include "engine/params/ParameterTable.h"

#include <array>
#include <cstdint>

namespace zvvell
{
// Everything one engine frame is built from: the raw parameter values (each in its own units, a
// choice as its index, a switch as 0 or 1), the block's analysis values and the sample rate.
// Default-constructed, it holds the parameters' defaults and the analysis of silence.
struct FrameInputs
{
    float engine = params::defaultOf (params::engine);
    float dnaType = params::defaultOf (params::dnaType);
    float texture = params::defaultOf (params::texture);
    float weight = params::defaultOf (params::weight);
    float motion = params::defaultOf (params::motion);
    float chaos = params::defaultOf (params::chaos);
    float space = params::defaultOf (params::space);
    float blend = params::defaultOf (params::blend);
    float submix = params::defaultOf (params::submix);
    float octave = params::defaultOf (params::octave);
    std::array<float, 6> moduleOn { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };     // octaver, drive, filter, chorus, synth layer, space
    std::array<float, 6> moduleMix { params::defaultOf (params::octaverMix), params::defaultOf (params::driveMix),
                                     params::defaultOf (params::filterMix), params::defaultOf (params::chorusMix),
                                     params::defaultOf (params::synthLayerMix), params::defaultOf (params::spaceMix) };

    float inputLevelDb = -90.0f;
    float smoothedPitchHz = 0.0f;
    int pitchStability = 0;
    std::array<float, 5> bandLevels {};
    float pitchConfidence = 0.0f;
    bool learnedProfileReady = false;

    double sampleRate = 44100.0;

    // Reads the 22 parameters through raw (a callable taking a params::Index and returning the
    // parameter's raw value); the analysis fields and the sample rate keep their values.
    template <typename RawValue>
    void readParameters (RawValue&& raw)
    {
        engine = raw (params::engine);
        dnaType = raw (params::dnaType);
        texture = raw (params::texture);
        weight = raw (params::weight);
        motion = raw (params::motion);
        chaos = raw (params::chaos);
        space = raw (params::space);
        blend = raw (params::blend);
        submix = raw (params::submix);
        octave = raw (params::octave);

        for (std::size_t i = 0; i < moduleOn.size(); ++i)
        {
            moduleOn[i] = raw (params::moduleSwitches[i]);
            moduleMix[i] = raw (params::moduleMixes[i]);
        }
    }
};

// The inputs with every non-finite value replaced: a parameter by its default, an analysis value
// by its value for silence (no note, empty bands), a sample rate by 1 Hz. Finite values are kept.
FrameInputs sanitised (const FrameInputs& inputs) noexcept;

// The frame's targets for one block before smoothing: the engine formulas with JOKER's random
// value r, the DNA material, the engine trim and the mix law; the six amount fields hold the mix
// law's targets and `blend` the raw blend.
EngineFrame computeEngineTargets (const FrameInputs& inputs, float jokerRandom) noexcept;

// The module mix law: mix 0 silences a module, its neutral point plays the base amount, 1 plays it fully.
float mixLawTarget (bool switchedOn, float mix, float base, float neutralPoint) noexcept;

// Builds the engine frame once per block and keeps what persists between blocks: the JOKER
// per-note random generator and the smoothing of the six module amounts and the blend.
class EngineFrameBuilder
{
public:
    static constexpr std::uint32_t jokerSeed = 0x76656c6cu;

    // Clears the smoothing (so modules and the wet path fade in again) and the note memory; the
    // JOKER generator carries on where it was.
    void reset() noexcept;

    // The frame for a block of numSamples samples. Audio thread; allocates nothing.
    EngineFrame build (const FrameInputs& inputs, int numSamples) noexcept;

    std::uint32_t getJokerRandomState() const noexcept { return jokerRandomState; }
    float getJokerRandomValue() const noexcept { return jokerRandomValue; }
    bool isJokerNoteActive() const noexcept { return jokerNoteActive; }
    int getJokerLastNote() const noexcept { return jokerLastNote; }
    const std::array<float, 6>& getSmoothedModuleAmounts() const noexcept { return smoothedModuleAmounts; }
    float getSmoothedBlend() const noexcept { return smoothedBlend; }

private:
    void updateJokerNote (const FrameInputs& inputs, int engineIndex) noexcept;

    std::uint32_t jokerRandomState = jokerSeed;
    float jokerRandomValue = 0.5f;
    bool jokerNoteActive = false;
    int jokerLastNote = -1;
    std::array<float, 6> smoothedModuleAmounts {};
    float smoothedBlend = 0.0f;
};
} // namespace zvvell
