#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zvvell::effects
{
// The voices' linear ADSR envelope: juce::ADSR's stages, rates and single-precision steps (a voice's
// envelope gives the same levels sample for sample as a juce::ADSR given the same calls), with the
// stage and level readable and settable, so that the fast voice path can step four envelopes
// together in lanes (voicelanes::EnvelopeLanes) and hand the result back.
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    enum class Stage : std::int32_t
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    VoiceEnvelope() noexcept { updateRates(); }

    // Call before setParameters: the rates are worked out at this rate.
    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        updateRates();
    }

    const Parameters& getParameters() const noexcept { return parameters; }
    bool isActive() const noexcept { return stage != Stage::idle; }

    void reset() noexcept
    {
        level = 0.0f;
        stage = Stage::idle;
    }

    // Attack from the current level; with no attack time straight to 1 and the decay, with
    // neither attack nor decay straight to the sustain level.
    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            stage = Stage::attack;
        }
        else if (decayRate > 0.0f)
        {
            level = 1.0f;
            stage = Stage::decay;
        }
        else
        {
            level = parameters.sustain;
            stage = Stage::sustain;
        }
    }

    // Release from the current level over the release time, or silence at once without one.
    void noteOff() noexcept
    {
        if (stage == Stage::idle)
            return;

        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (level / (parameters.release * sampleRate));
            stage = Stage::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        switch (stage)
        {
            case Stage::idle:
                return 0.0f;

            case Stage::attack:
                level += attackRate;

                if (level >= 1.0f)
                {
                    level = 1.0f;
                    leaveStage();
                }
                break;

            case Stage::decay:
                level -= decayRate;

                if (level <= parameters.sustain)
                {
                    level = parameters.sustain;
                    leaveStage();
                }
                break;

            case Stage::sustain:
                level = parameters.sustain;
                break;

            case Stage::release:
                level -= releaseRate;

                if (level <= 0.0f)
                    leaveStage();
                break;
        }

        return level;
    }

    Stage getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level; }
    float getAttackRate() const noexcept { return attackRate; }
    float getDecayRate() const noexcept { return decayRate; }
    float getReleaseRate() const noexcept { return releaseRate; }

    // The stage an attack that reaches 1 goes on to.
    Stage stageAfterAttack() const noexcept { return decayRate > 0.0f ? Stage::decay : Stage::sustain; }

    // Takes up a stage and level that the envelope was stepped to elsewhere (from this envelope's
    // own stage and level, with its rates).
    void resume (Stage newStage, float newLevel) noexcept
    {
        stage = newStage;
        level = newLevel;
    }

private:
    // Each rate is the distance a stage covers over its time, per sample; a stage without a time
    // has rate -1. A stage whose rate no longer lets it run is left at once.
    void updateRates() noexcept
    {
        const auto rateOf = [this] (float distance, float seconds)
        { return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f; };

        attackRate = rateOf (1.0f, parameters.attack);
        decayRate = rateOf (1.0f - parameters.sustain, parameters.decay);
        releaseRate = rateOf (parameters.sustain, parameters.release);

        if ((stage == Stage::attack && attackRate <= 0.0f) || (stage == Stage::decay && (decayRate <= 0.0f || level <= parameters.sustain))
            || (stage == Stage::release && releaseRate <= 0.0f))
            leaveStage();
    }

    void leaveStage() noexcept
    {
        if (stage == Stage::attack)
            stage = stageAfterAttack();
        else if (stage == Stage::decay)
            stage = Stage::sustain;
        else if (stage == Stage::release)
            reset();
    }

    Stage stage = Stage::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float level = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
} // namespace zvvell::effects
