// The per-block signal chain of the processor: prepareToPlay and processBlock.

#include "engine/ZVVellAudioProcessor.h"

#include "engine/modules/InputConditioning.h"
#include "engine/dsp/LaneMath.h"
#include "engine/modules/OutputStage.h"
#include "engine/modules/WidthAndBlend.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int minimumScratchSize = 8192;

// Replaces every non-finite sample of the first numSamples samples of a channel by 0. Reads
// first, so a clean channel (and a buffer flagged cleared) is left exactly as it is.
void silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    const float* read = buffer.getReadPointer (channel);

    // x x 0 is 0 for every finite x and NaN otherwise, so the sum of those products, four lanes
    // at a time, is NaN exactly when a sample is not finite: the search for the first one only
    // runs then.
    using namespace zvvell::effects;
    FloatLanes check {};
    const int whole = numSamples - numSamples % floatLaneCount;

    for (int i = 0; i < whole; i += floatLaneCount)
        check += loadLanes (read + i) * 0.0f;

    bool clean = true;

    for (int lane = 0; lane < floatLaneCount; ++lane)
        clean = clean && check[lane] == 0.0f;

    for (int i = whole; i < numSamples; ++i)
        clean = clean && std::isfinite (read[i]);

    if (clean)
        return;

    int first = 0;

    while (first < numSamples && std::isfinite (read[first]))
        ++first;

    if (first == numSamples)
        return;

    float* write = buffer.getWritePointer (channel);

    for (int i = first; i < numSamples; ++i)
        if (! std::isfinite (write[i]))
            write[i] = 0.0f;
}
} // namespace

void ZVVellAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // 1.-2. The rate as given; the synthesiser's rate and its voices.
    currentSampleRate = sampleRate;
    prepareSynthesiser (sampleRate, maximumExpectedSamplesPerBlock);

    // 3. The personality stage, with the width stage's side filter states.
    personality.prepare (sampleRate);

    // 4.-6. Octaver, drive, envelope filter, chorus, synth layer and space.
    octaver.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    drive.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    envelopeFilter.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    chorus.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    synthLayer.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    spaceProcessor.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // 7. Scratch buffers: resized only when the size changes; fresh storage is zero-filled.
    const int scratchSize = std::max (minimumScratchSize, maximumExpectedSamplesPerBlock);

    if (dryInputBuffer.getNumSamples() != scratchSize || dryInputBuffer.getNumChannels() != 2)
    {
        dryInputBuffer.setSize (2, scratchSize, false, true, false);
        dryInputBuffer.clear();
        blendDryBuffer.setSize (2, scratchSize, false, true, false);
        blendDryBuffer.clear();
    }

    // 8. The engine frame's smoothing (the JOKER random generator runs on).
    engineFrame.reset();

    // 9. Pitch tracker.
    pitchTracker.prepare (sampleRate);

    // 10.-11. The graphic EQ's filter states cleared, its coefficients computed.
    graphicEq.resetState();
    updateGraphicEq();
}

void ZVVellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // 1. Denormals flushed for the block; the previous mode comes back on every return.
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int scratchSize = dryInputBuffer.getNumSamples();

    // 2. Guard: nothing to do. Before the first prepareToPlay there is no scratch space, and the
    // block passes through (a buffer channel beyond the input bus's counts as silence).
    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (scratchSize == 0)
    {
        for (int ch = std::min (getTotalNumInputChannels(), numChannels); ch < numChannels; ++ch)
            buffer.clear (ch, 0, numSamples);

        return;
    }

    if (numSamples <= scratchSize)
    {
        processSlice (buffer, VellSynthesiser::MidiEvents::of (midiMessages));
        return;
    }

    // A block longer than the scratch buffers is processed in slices that fit them, one after
    // another as if the host had sent them so, each with the MIDI events that fall inside it.
    // The events are read where they are, in one pass over the buffer: nothing is copied.
    const bool cleared = buffer.hasBeenCleared();
    auto nextEvent = midiMessages.findNextSamplePosition (0);

    for (int start = 0; start < numSamples; start += scratchSize)
    {
        const int length = std::min (scratchSize, numSamples - start);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start, length);

        if (cleared)
            slice.clear();

        // Events past the block's end go with the last slice, as they would with the block.
        auto endEvent = nextEvent;

        if (start + length == numSamples)
            endEvent = midiMessages.cend();
        else
            while (endEvent != midiMessages.cend() && (*endEvent).samplePosition < start + length)
                ++endEvent;

        processSlice (slice, { nextEvent, endEvent, start });
        nextEvent = endEvent;
    }
}

void ZVVellAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, const VellSynthesiser::MidiEvents& midiMessages)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // A buffer channel beyond the input bus's channels holds whatever the caller left in it: it
    // counts as silence, never as input.
    const int inputChannels = std::min (getTotalNumInputChannels(), numChannels);

    // 3. The block's settings.
    using namespace zvvell::params;
    const int mode = (int) rawParameter (Index::mode);
    const auto conditioningSettings = zvvell::effects::ConditioningSettings::fromParameters (
        rawParameter (Index::gate), rawParameter (Index::grit), rawParameter (Index::power), rawParameter (Index::attackkeep));

    // 4. The input after the Input gain, on a copy; the host buffer is not scaled.
    if (buffer.hasBeenCleared())
    {
        dryInputBuffer.clear();
    }
    else
    {
        dryInputBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);

        if (inputChannels > 1)
            dryInputBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);
        else
            dryInputBuffer.clear (1, 0, numSamples);

        dryInputBuffer.applyGain (0, numSamples, zvvell::effects::decibelsToGainWithFloor (rawParameter (Index::input)));

        // A non-finite sample from the host (or one the gain overflowed) is measured and
        // processed as silence. A finite sample beyond +60 dBFS means the whole stream is scaled
        // far past anything an instrument gives (a broken host or plug-in before this one): its
        // channel is measured and processed as silence for the block, so nothing of it reaches
        // the chain's filters, delays or analysis to ring on.
        for (int ch = 0; ch < 2; ++ch)
        {
            silenceNonFiniteSamples (dryInputBuffer, ch, numSamples);

            if (! zvvell::effects::inputSamplesUsable (dryInputBuffer.getReadPointer (ch), numSamples))
                dryInputBuffer.clear (ch, 0, numSamples);
        }
    }

    // 5. Analysis.
    analyse (dryInputBuffer, numSamples);

    // 6. Pitch tracker.
    pitchTracker.process (dryInputBuffer.getReadPointer (0), numSamples, inputLevelDb.load(),
                          *rawParameterValues[(std::size_t) Index::tracking]);

    // 7. "SYNTH" starts from silence; "LIVE" and "HYBRID" condition the bass (dual mono).
    if (mode == 1)
    {
        buffer.clear();
    }
    else
    {
        zvvell::effects::conditionBlock (dryInputBuffer.getReadPointer (0),
                                         buffer.getWritePointer (0),
                                         numChannels > 1 ? buffer.getWritePointer (1) : nullptr,
                                         numSamples, conditioningSettings, conditioning);
    }

    // 8. In "SYNTH" and "HYBRID" the MIDI synthesiser adds its voices; "LIVE" ignores the MIDI
    // (and silences the voices on the way in).
    followModeInSynthesiser (mode);

    if (mode != 0)
        renderSynthesiser (buffer, midiMessages, numSamples);

    // 9. Engine frame.
    const EngineFrame frame = buildEngineFrame (numSamples);

    // 10. The blend's dry side.
    const int chainChannels = std::min (numChannels, 2);
    blendDryBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);

    if (chainChannels > 1)
        blendDryBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);
    else
        blendDryBuffer.clear (1, 0, numSamples);

    // 11. The pitch as the later stages see it, and the personality stage.
    zvvell::effects::PersonalityAnalysis analysis;
    analysis.smoothedPitchHz = smoothedPitchHz;
    analysis.pitchConfidence = pitchConfidence.load();
    analysis.pitchStability = pitchStability;
    analysis.tracking = rawParameter (Index::tracking);
    analysis.learnedProfileReady = learnedProfileReady.load();
    for (int band = 0; band < numBands; ++band)
    {
        analysis.bandLevels[(std::size_t) band] = bandLevels[(std::size_t) band].load();
        analysis.learnedBands[(std::size_t) band] = learnedBands[(std::size_t) band].load();
    }
    analysis.dynamicRangeDb = dynamicRangeDb.load();
    analysis.noiseFloorDb = noiseFloorDb.load();
    analysis.inputLevelDb = inputLevelDb.load();

    const auto personalityFrame = zvvell::effects::makePersonalityFrame (frame, analysis);
    noteValid = personalityFrame.noteValid;
    pitchWeight = personalityFrame.pitchWeight;

    personality.setFrame (personalityFrame);
    personality.process (buffer, 0, numSamples);

    // 12.-13. The six modules, in this order, each refreshed from the frame and the pitch first
    // and skipped for the block when its amount is at most 0.00001.
    octaver.process (buffer, frame, smoothedPitchHz, noteValid, pitchWeight);
    drive.process (buffer, frame);
    envelopeFilter.process (buffer, frame);
    chorus.process (buffer, frame);
    synthLayer.process (buffer, frame, smoothedPitchHz, noteValid, pitchWeight);
    spaceProcessor.process (buffer, frame);

    // 14.-16. Stereo width, the blend with the dry copy (with the engine's trim) and the graphic EQ
    // on channels 0 and 1, its coefficients recomputed for the block. On a stereo block the width
    // and the blend run sample by sample inside the EQ's loop.
    if (numChannels >= 2)
    {
        zvvell::effects::WidthAndBlendStep widthAndBlend (blendDryBuffer.getReadPointer (0), blendDryBuffer.getReadPointer (1),
                                                          frame.engine, personalityFrame.motion, personalityFrame.space,
                                                          currentSampleRate, personality.widthSideState, frame.blend,
                                                          frame.engineTrim);
        zvvell::effects::widenBlendAndEqualise (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, widthAndBlend,
                                                graphicEq, currentSampleRate, graphicEqGains());
    }
    else
    {
        zvvell::effects::applyBlend (buffer.getWritePointer (0), blendDryBuffer.getReadPointer (0), numSamples, frame.blend,
                                     frame.engineTrim);
        graphicEq.updateAndProcess (buffer, currentSampleRate, graphicEqGains());
    }

    // 17. Output gain on every channel.
    buffer.applyGain (0, numSamples, zvvell::effects::decibelsToGainWithFloor (rawParameter (Index::output)));

    // Whatever happened upstream, no sample that is not finite goes back to the host.
    for (int ch = 0; ch < numChannels; ++ch)
        silenceNonFiniteSamples (buffer, ch, numSamples);
}

EngineFrame ZVVellAudioProcessor::buildEngineFrame (int numSamples)
{
    zvvell::FrameInputs inputs;
    inputs.readParameters ([this] (zvvell::params::Index index) { return rawParameter (index); });
    inputs.inputLevelDb = inputLevelDb.load();
    inputs.smoothedPitchHz = smoothedPitchHz;
    inputs.pitchStability = pitchStability;
    inputs.pitchConfidence = pitchConfidence.load();
    for (std::size_t band = 0; band < inputs.bandLevels.size(); ++band)
        inputs.bandLevels[band] = bandLevels[band].load();
    inputs.learnedProfileReady = learnedProfileReady.load();
    inputs.sampleRate = currentSampleRate;
    return engineFrame.build (inputs, numSamples);
}

std::array<float, zvvell::effects::GraphicEq::numBands> ZVVellAudioProcessor::graphicEqGains() const noexcept
{
    using namespace zvvell::params;
    return { rawParameter (eqsub), rawParameter (eqbody), rawParameter (eqlowmid), rawParameter (eqpresence), rawParameter (eqair) };
}

void ZVVellAudioProcessor::updateGraphicEq()
{
    graphicEq.updateCoefficients (currentSampleRate, graphicEqGains());
}
