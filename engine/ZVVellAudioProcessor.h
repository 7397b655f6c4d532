#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/modules/ChorusState.h"
#include "engine/modules/DriveState.h"
#include "engine/frame/EngineFrame.h"
#include "engine/frame/EngineFrameBuilder.h"
#include "engine/modules/EnvelopeFilterState.h"
#include "engine/modules/GraphicEq.h"
#include "engine/modules/InputConditioning.h"
#include "engine/modules/OctaverState.h"
#include "engine/params/ParameterTable.h"
#include "engine/analysis/PitchTracker.h"
#include "engine/analysis/RealFft.h"
#include "engine/modules/SpaceProcessor.h"
#include "engine/modules/SynthLayerState.h"
#include "engine/voices/VellSynthesiser.h"
#include "engine/personality/VellPersonalityProcessor.h"

#include <array>
#include <atomic>

// The plug-in's processor: one per plug-in instance. It owns the parameter tree, the state tree
// and every piece of processing state; the editor and its panels read its public analysis values.
class ZVVellAudioProcessor : public juce::AudioProcessor
{
public:
    ZVVellAudioProcessor();
    ~ZVVellAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;

    // The tail reported to the host: how long the output may go on ringing after the input stops.
    // The space module's echo rings longest. Measured with tools/tail-length (a tone held for 3 s
    // and stopped dead; the time until the output stays 60 dB under its playing peak; every
    // engine, DNA material and rate with space, spaceMix and chaos at 1, and the other settings
    // that lengthen the echoes), the longest was 3.47 s: JOKER with SILICON at 96 kHz, an E2.
    static constexpr double tailLengthSeconds = 5.0;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // What setStateInformation does, with its outcome: true when the block was accepted and now
    // is the state, false when it was refused and nothing changed.
    bool loadStateBlock (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Sets one parameter from a value in its own units as one complete host gesture. An unknown
    // ID or a non-finite value changes nothing; a value outside the range is clamped.
    void setParameterFromRawValue (const char* parameterId, float value);

    // The core panel's status line: the selected engine's name and what it is doing right now.
    juce::String getEngineName() const;
    juce::String getEngineInsight() const;

    // The core switch: the state property "vellifyEnabled", true while nobody has written it.
    bool isVellifyEnabled() const;

    // A root property of the state tree (the interface's switches and preferences: "vellifyEnabled",
    // "uiLanguage", "uiTooltipsEnabled", "uiTunerDisplayEnabled"), written without undo into the
    // tree the processor holds now, or read from it (void when absent). Any thread but the audio
    // thread; they take the state lock (see stateLock below).
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    juce::var getStateProperty (const juce::Identifier& name) const;

    // Cognitive snapshots: ten named scenes kept in the state tree. Slots outside 0..9 are clamped.
    // Capture and recall take the state lock; recall sets the parameters after releasing it.
    void captureCognitiveSnapshot (int slot);
    void recallCognitiveSnapshot (int slot);
    int getActiveCognitiveSnapshot() const;

    // The MIDI synthesiser's two hooks into the block: its sample rate and voices are set up by
    // prepareSynthesiser (processing stopped), and renderSynthesiser adds the voices for the
    // block's MIDI events into the buffer (audio thread; the MIDI buffer is left as it came).
    void prepareSynthesiser (double sampleRate, int maximumBlockSize);
    void renderSynthesiser (juce::AudioBuffer<float>& buffer, const VellSynthesiser::MidiEvents& midi, int numSamples);

    // Told every block's mode ahead of renderSynthesiser (audio thread). "LIVE" hands the
    // synthesiser no MIDI, so entering it stops every voice at once and forgets the held keys
    // and the pedals: a note-off or all-notes-off sent while it is on would otherwise be lost,
    // and the note would sound again when the mode comes back.
    void followModeInSynthesiser (int mode);

    // The parameter's current raw value (its own units), read without a lock.
    float rawParameter (zvvell::params::Index index) const noexcept
    {
        return rawParameterValues[static_cast<std::size_t> (index)]->load (std::memory_order_relaxed);
    }

    juce::AudioProcessorValueTreeState parameters;
    VellSynthesiser synth;

    // The blend the core switch restores when it is switched back on. Written by the core switch
    // on the message thread, saved and loaded by the state calls on the host's thread.
    std::atomic<float> vellifyBlendBeforeBypass { 0.8f };

    static constexpr int numVoices = 12;

    //==============================================================================
    // The character chain: the personality stage (which also keeps the width stage's side
    // filter states), the six effect modules and the graphic EQ.
    zvvell::effects::VellPersonalityProcessor personality;
    zvvell::effects::OctaverState octaver;
    zvvell::effects::DriveState drive;
    zvvell::effects::EnvelopeFilterState envelopeFilter;
    zvvell::effects::ChorusState chorus;
    zvvell::effects::SynthLayerState synthLayer;
    zvvell::effects::SpaceProcessor spaceProcessor;
    zvvell::effects::GraphicEq graphicEq;

    // The block's module amounts and settings from the engine, the DNA material, the macros and
    // the module switches and mixes; smooths the amounts and the blend. Audio thread.
    EngineFrame buildEngineFrame (int numSamples);

    // Recomputes the graphic EQ's coefficients from the five EQ parameters.
    void updateGraphicEq();

    // The five EQ parameters' gains in dB, sub to air.
    std::array<float, zvvell::effects::GraphicEq::numBands> graphicEqGains() const noexcept;

    //==============================================================================
    // Input analysis and tone learning (audio thread: analyse; message thread: startToneLearning).

    // Measures the block: levels, noise floor, waveform, and every 2048 gathered samples the
    // spectrum and the five band levels; adds to a learning run while one is on.
    void analyse (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Restarts a learning run from zero and discards any learned profile.
    void startToneLearning();

    // Completes the learning run `run` (a value of learnRunSequence read before the block's
    // contributions were added): stores the means as the learned profile, unless a new run has
    // started since, in which case the new run is left alone.
    void completeToneLearning (std::uint32_t run);

    // Stores the running means as the learned profile and ends the run; the caller holds
    // learnRunSequence odd.
    void storeCompletedProfile();

    static constexpr int numBands = 5;
    static constexpr int numSpectrumPoints = 64;
    static constexpr int numWaveformPoints = 128;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;

    juce::AudioBuffer<float> dryInputBuffer;   // the host input after the Input gain
    juce::AudioBuffer<float> blendDryBuffer;   // the block after the synthesiser: the blend's dry side

    zvvell::analysis::RealFft analysisFft;
    juce::AudioBuffer<float> fftInput { 1, fftSize };
    int fftWritePosition = 0;

    std::array<std::atomic<float>, numBands> bandLevels {};
    std::array<std::atomic<float>, numBands> learnedBands {};
    std::array<std::atomic<double>, numBands> learnBandSums {};
    std::array<std::atomic<float>, numSpectrumPoints> spectrum {};
    std::array<std::atomic<float>, numWaveformPoints> waveform {};
    std::atomic<float> inputLevelDb { -90.0f };
    std::atomic<float> dynamicRangeDb { 0.0f };
    std::atomic<float> noiseFloorDb { -90.0f };

    //==============================================================================
    // Pitch tracker. Its state lives in `pitchTracker`; the names below are the ones the rest of
    // the chain and the panels read.
    zvvell::effects::PitchTracker pitchTracker;
    std::atomic<float>& pitchConfidence { pitchTracker.pitchConfidence };
    std::atomic<float>& detectedPitchHz { pitchTracker.detectedPitchHz };
    const float& smoothedPitchHz { pitchTracker.smoothedPitchHz };
    const std::int32_t& pitchStability { pitchTracker.pitchStability };

    std::atomic<float> learnProgress { 0.0f };
    std::atomic<float> learnedDynamicRange { 0.0f };
    std::atomic<float> learnedNoiseFloor { -90.0f };
    std::atomic<bool> learning { false };
    std::atomic<bool> learnedProfileReady { false };
    std::atomic<double> learnSampleCount { 0.0 };
    std::atomic<double> learnDynamicRangeSum { 0.0 };
    std::atomic<double> learnNoiseFloorSum { 0.0 };

    // Advances by 2 for every new run, every block's share of a run, every completed one and
    // every load. It is odd while one thread writes the learning state: the audio thread adding a
    // block's share and storing a completed run's profile, startToneLearning resetting for a new
    // run, or a load storing the block's profile; the audio thread only takes it when it is even
    // (it never waits), and a save reads the profile between two equal even values.
    std::atomic<std::uint32_t> learnRunSequence { 0 };

    //==============================================================================
    // Block driver state
    double currentSampleRate = 44100.0;        // as given to prepareToPlay, unclamped
    zvvell::effects::ConditioningState conditioning; // never reset by prepareToPlay
    zvvell::EngineFrameBuilder engineFrame;    // frame smoothing and the JOKER per-note random values
    int synthesiserMode = 0;                   // the mode of the last block, as followModeInSynthesiser saw it

    // Per-block values for the later stages, computed once the pitch tracker has run.
    bool noteValid = false;   // a held note at a playing level
    float pitchWeight = 0.0f; // how far the pitch-tracked stages trust the pitch, 0..1

private:
    std::array<std::atomic<float>*, zvvell::params::numParameters> rawParameterValues {};

    // The chain for a block that fits the scratch buffers (processBlock steps 3 to 17).
    void processSlice (juce::AudioBuffer<float>& buffer, const VellSynthesiser::MidiEvents& midi);

    // The learned profile as one record, read or stored whole against the learning sequence.
    struct LearnedProfile
    {
        std::array<float, numBands> bands {};
        float dynamicRange = 0.0f;
        float noiseFloor = -90.0f;
        bool ready = false;
    };

    // A profile that no completion or new run is writing at the same time.
    LearnedProfile readLearnedProfile() const;

    // Stores a loaded profile while holding the learning sequence, as a completion does, and ends
    // any learning run in progress: the loaded profile is never mixed with a run's, and a run
    // begun before the load never completes over it.
    void storeLoadedProfile (const LearnedProfile& profile);

    // Takes the learning sequence for the calling thread: waits out a writer that holds it, then
    // makes it odd. Returns the even value it found; the writer stores that value + 2 when done.
    std::uint32_t claimLearnRunSequence();

    // Leaves one "Snapshot" child for each slot 0..9 in the loaded tree (the one recall finds) and
    // only the first "CognitiveSnapshots" child.
    static void keepOneSnapshotPerSlot (juce::ValueTree& state);

    // Guards the state tree (parameters.state): its root properties, its snapshots and its
    // replacement by a load, so the host may call the state calls on its own thread while the
    // message thread captures, recalls and reads or writes preferences. Taken by
    // getStateInformation, setStateInformation, capture, recall and get/setStateProperty; never by
    // the audio thread, which never touches the tree.
    // Lock order: stateLock, then the parameter tree's own lock (copyState, replaceState), then the
    // parameters' listener locks (a load sets the parameters while holding both). So the state
    // calls must never be made from inside a parameter listener or a listener of the state tree;
    // recall sets its parameters, which notifies the host, after releasing the lock.
    mutable juce::CriticalSection stateLock;

    // Reads a snapshot's stored name under stateLock.
    friend juce::String cognitiveSnapshotName (const ZVVellAudioProcessor& processor, int slot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellAudioProcessor)
};
