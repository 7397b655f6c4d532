#pragma once

#include "engine/dsp/FloatLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

struct EngineFrame;

namespace zvvell::effects
{
// The block's inputs to the personality stage, written by the block driver before every call.
struct PersonalityFrame
{
    std::int32_t engine = 0;          // 0..4
    float texture = 0.0f;             // the five macros, 0..1
    float weight = 0.0f;
    float motion = 0.0f;
    float chaos = 0.0f;
    float space = 0.0f;
    float blend = 0.0f;               // smoothed blend, 0..1
    float pitchHz = 0.0f;             // tracked pitch, 0..4000
    float pitchWeight = 0.0f;         // 0..1
    bool noteValid = false;
    bool learnedProfileReady = false;
    std::array<float, 5> liveBands {};    // 0..1 each
    std::array<float, 5> learnedBands {}; // 0..1 each
    float dynamicRangeDb = 0.0f;      // 0..48
    float noiseFloorDb = -120.0f;     // -120..0
    float inputLevelDb = -120.0f;     // -120..24
    float confidence = 0.0f;          // 0..1
};

// The analysis values the block driver hands over with the engine frame.
struct PersonalityAnalysis
{
    float smoothedPitchHz = 0.0f;
    float pitchConfidence = 0.0f;     // 0..100
    int pitchStability = 0;
    float tracking = 0.0f;            // raw "tracking"
    bool learnedProfileReady = false;
    std::array<float, 5> bandLevels {};
    std::array<float, 5> learnedBands {};
    float dynamicRangeDb = 0.0f;
    float noiseFloorDb = -90.0f;
    float inputLevelDb = -90.0f;
};

// A note counts for the block when the input is above -66 dBFS and the tracker holds a stable
// pitch above 28 Hz.
bool isNoteValid (float inputLevelDb, float smoothedPitchHz, int pitchStability) noexcept;

// The tracker's weight for the pitch-following stages: confidence scaled by "tracking".
float pitchWeightOf (float pitchConfidence, float tracking) noexcept;

// Every field limited to its range; a non-finite value takes the bottom of its range.
PersonalityFrame limited (const PersonalityFrame& frame) noexcept;

// The frame the block driver hands the stage, from the block's engine frame and analysis.
PersonalityFrame makePersonalityFrame (const EngineFrame& engineFrame, const PersonalityAnalysis& analysis) noexcept;

// The first stage of the character chain: reshapes the block in place according to the selected
// engine (TEQUILA warmth, AI MENTOR levelling, JOKER gestures, FUTURE ADVISER harmonics and
// spread, N.I.N.A. adaptive tilt), on channels 0 and 1.
class VellPersonalityProcessor
{
public:
    static constexpr std::uint32_t gestureSeed = 0x4A4F4B52u;

    VellPersonalityProcessor();

    // Sets the sample rate, sizes the history for it and stores every reset value (the gesture
    // chooser's seed and the width stage's state included). Not on the audio thread.
    void prepare (double sampleRate);

    // Stores every reset value without resizing anything.
    void reset() noexcept;

    // Takes the block's frame. On a change of engine, a switch to JOKER re-arms the onset
    // detector and silences the gesture envelope until the next gesture.
    void setFrame (const PersonalityFrame& newFrame) noexcept;

    // Processes numSamples samples from startSample of channels 0 and 1 in place; every output
    // sample is limited to -2..2. Allocates nothing.
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // Starts a JOKER gesture and chooses its kind (never the previous one).
    void triggerJokerGesture (int note) noexcept;

    const PersonalityFrame& getFrame() const noexcept { return frame; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getHistoryLength() const noexcept { return history.getNumSamples(); }

    // Published for the interface (relaxed): the current JOKER gesture 0..3, written once per
    // gesture, and the activity meter 0..1, written once per block.
    std::atomic<int> jokerGesture { 0 };
    std::atomic<float> activity { 0.0f };

    // State of the block driver's stereo width stage: kept here so that it is reset with the stage.
    std::array<float, 2> widthSideState {};

    // Whether stereo blocks run the engines' wide kernels, both channels in one AVX2 register (the
    // same results to the bit as the four-lane path). On where the processor has AVX2; tests switch
    // it off to check the baseline path.
    bool useAvx2 = processorHasAvx2();
    static bool processorHasAvx2() noexcept;

private:
    struct BlockCoefficients;
    struct Followers;

    // The block is worked through in chunks of this many samples, each in passes over the
    // scratch below: the shared analysis, the engine's tanh curves in loops of their own, and
    // the engine's mix.
    static constexpr int chunkLength = 256;
    using ChunkArray = std::array<float, chunkLength>;
    using ChannelChunks = std::array<ChunkArray, 2>;

    // What the passes of a chunk hand on: the sanitised input and the lows of each channel, the
    // engine's curves (shapedA..C), the mono input (mono), and per-sample values of the analysis
    // whose meaning depends on the engine (perSampleA..C, flags; listed where analyseChunk stores
    // them). Each engine's passes reuse these arrays for their own terms, as their files list.
    //
    // The analysis's own: its input per sample as one register (mono, dry 0, dry 1, 0), the state of
    // its low-passes and envelope followers after each sample, the onset threshold and whether an
    // onset is active, and the targets and steps of the brightness and intensity followers.
    struct Scratch
    {
        ChannelChunks dry {}, low {}, shapedA {}, shapedB {}, shapedC {};
        ChunkArray mono {};
        ChunkArray perSampleA {}, perSampleB {}, perSampleC {};
        std::array<std::uint8_t, chunkLength> flags {};

        using LaneChunk = std::array<FloatLanes, chunkLength>;
        LaneChunk analysisInput {}, lowPasses {}, envelopes {};
        ChunkArray threshold {}, brightTarget {}, brightStep {}, intensityTarget {};
        std::array<std::uint8_t, chunkLength> onset {};

        // The two channels' values side by side (channel 0, channel 1, channel 0, ...), for the
        // engines' filters that run both channels in the lanes of one register.
        using PairChunk = std::array<float, 2 * chunkLength>;
        PairChunk pairA {}, pairB {}, pairC {}, pairD {};
    };

    void resetState() noexcept;
    void recoverNonFiniteState() noexcept;

    template <int engine, int numChannels>
    float runEngine (float* const* channel, int numSamples, int blockNote, const BlockCoefficients& k) noexcept;

    template <int numChannels>
    void sanitiseChunk (float* const* channel, int offset, int numSamples) noexcept;

    template <int engine, int numChannels>
    void analyseChunk (float* const* channel, int offset, int numSamples, int blockNote, const BlockCoefficients& k) noexcept;

    // Each engine's part of a chunk: its curves, then its mix of the lows and highs, written back to
    // the channels limited to -2..2. Each returns amax carried on through the chunk's activity values.
    template <int numChannels>
    float mixTequila (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept;
    template <int numChannels>
    float mixMentor (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept;
    template <int numChannels>
    float mixJoker (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept;
    template <int numChannels>
    float mixFutureAdviser (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept;
    template <int numChannels>
    float mixNina (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept;

    PersonalityFrame frame;
    std::array<float, 2> splitLow {}, tequilaTone {}, tequilaTransient {}, mentorHighLp {}, futureHighLp {},
        ninaHighLp {}, ninaBodyLp {}, dcInput {}, dcOutput {}, mentorGain { 1.0f, 1.0f }, jokerHeld {};
    juce::AudioBuffer<float> history;
    double sampleRate = 44100.0;
    double oscPhase = 0.0;
    float fastEnv = 0.0f, slowEnv = 0.0f, onsetNoiseFloor = 0.00005f, brightness = 0.5f, intensity = 0.0f;
    float highLp1 = 0.0f, highLp2 = 0.0f, highEnv = 0.0f, fullEnv = 0.0f;
    std::array<float, 2> futureWidthLp {};
    float gestureEnv = 0.0f;
    int historyWrite = 0;
    int lastEngine = -1;
    int lastNote = -1;
    int lastGesture = 0;
    int gestureCounter = 0;
    int gestureRemaining = 0;
    std::array<int, 2> holdCounter {};
    bool onsetActive = false;
    bool onsetArmed = true;
    std::uint32_t gestureRandomState = gestureSeed;

    // Per-sample results of the shared analysis.
    float rise = 0.0f, thr = 0.00018f;

    Scratch scratch;

    JUCE_DECLARE_NON_COPYABLE (VellPersonalityProcessor)
};
} // namespace zvvell::effects
