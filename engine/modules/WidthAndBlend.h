#pragma once

#include <array>

// The two stages at the end of the character chain: the stereo width of each engine and the blend
// of the chain's output with the dry copy taken before the personality stage.
namespace zvvell::effects
{
// Width factor of an engine (index 0..4) for its motion and space macros; 0 for an engine without
// a width stage (JOKER, or an index outside 0..4).
float widthFactor (int engine, float motion, float space) noexcept;

// True when the engine runs the width stage.
bool engineHasWidthStage (int engine) noexcept;

// Widens or narrows the side signal of left/right in place. FUTURE ADVISER scales the side
// high-passed twice at 220 Hz; the other widened engines scale the plain side, while the two
// high-pass states still advance. Does nothing for an engine without a width stage. A side state
// that has become non-finite by the end of the block is reset to zero.
void applyStereoWidth (float* left, float* right, int numSamples, int engine, float motion, float space,
                       double sampleRate, std::array<float, 2>& sideState) noexcept;

// out = (dry + blend x (out - dry)) x (1 + (engineTrim - 1) x blend), in place on `out`.
void applyBlend (float* out, const float* dry, int numSamples, float blend, float engineTrim) noexcept;

// One sample of the blend (a float, or four in lanes), trim being 1 + (engineTrim - 1) x blend.
template <typename Value>
Value blendedSample (Value out, Value dry, Value blend, Value trim) noexcept
{
    return (dry + blend * (out - dry)) * trim;
}

// The width stage of one engine for one block, a stereo sample at a time; its side filter states
// live in `s0` and `s1` between the calls.
struct WidthStage
{
    WidthStage (int engine, float motion, float space, double sampleRate, const std::array<float, 2>& sideState) noexcept;

    void apply (float& left, float& right) noexcept
    {
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f;

        s0 += (side - s0) * step;
        const float h1 = side - s0;
        s1 += (h1 - s1) * step;
        const float h2 = h1 - s1;

        const float scaled = w * (highPassedSide ? h2 : side);
        left = mid + scaled;
        right = mid - scaled;
    }

    // Stores the states into sideState, both reset to zero when either is not finite.
    void storeState (std::array<float, 2>& sideState) const noexcept;

    bool active;         // the engine has a width stage
    bool highPassedSide; // FUTURE ADVISER: the side is high-passed before it is scaled
    float step, w, s0, s1;
};

// applyStereoWidth and then applyBlend on both channels, one stereo sample at a time, for a loop
// that runs a later stage on the same samples (the graphic EQ): the side filters then run
// alongside that stage's filters instead of in a pass of their own. Every sample and the side
// state come out as from the two functions called one after the other.
class WidthAndBlendStep
{
public:
    WidthAndBlendStep (const float* dryLeft, const float* dryRight, int engine, float motion, float space,
                       double sampleRate, std::array<float, 2>& sideState, float blend, float engineTrim) noexcept;

    // Sample i of the block: left and right in, widened and blended out.
    void operator() (int i, float& left, float& right) noexcept
    {
        if (width.active)
            width.apply (left, right);

        left = blendedSample (left, dryLeft[i], blend, trim);
        right = blendedSample (right, dryRight[i], blend, trim);
    }

    // Stores the side state at the end of the block.
    void finish() noexcept;

private:
    const float* dryLeft;
    const float* dryRight;
    std::array<float, 2>& sideState;
    WidthStage width;
    float blend, trim;
};
} // namespace zvvell::effects
