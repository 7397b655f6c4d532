#include "engine/voices/VellSynthesiser.h"

#include "engine/voices/VellVoice.h"

#include <array>
#include <typeinfo>
#include <utility>

void VellSynthesiser::renderNextBlock (juce::AudioBuffer<float>& output, const MidiEvents& events, int numSamples)
{
    // The steps of JUCE's Synthesiser::processNextBlock, on a run of events in place of a buffer.
    const bool hasChannels = output.getNumChannels() > 0;
    int startSample = 0;
    bool firstEvent = true;
    auto event = events.begin;

    const juce::ScopedLock sl (lock);

    for (; numSamples > 0; ++event)
    {
        if (event == events.end)
        {
            if (hasChannels)
                renderVoices (output, startSample, numSamples);

            return;
        }

        const auto metadata = *event;

        if (channelMessageLength (metadata) == 0)
            continue;

        const int samplesToNextEvent = metadata.samplePosition - events.origin - startSample;

        if (samplesToNextEvent >= numSamples)
        {
            if (hasChannels)
                renderVoices (output, startSample, numSamples);

            break;
        }

        // Events closer together than the shortest sub-block are played without rendering
        // between them (the first one of the block may fall anywhere, unless strict).
        if (samplesToNextEvent < ((firstEvent && ! subBlockSubdivisionIsStrict) ? 1 : minimumSubBlockSize))
        {
            playChannelMessage (metadata);
            continue;
        }

        firstEvent = false;

        if (hasChannels)
            renderVoices (output, startSample, samplesToNextEvent);

        playChannelMessage (metadata);
        startSample += samplesToNextEvent;
        numSamples -= samplesToNextEvent;
    }

    for (; event != events.end; ++event)
        playChannelMessage (*event);
}

int VellSynthesiser::channelMessageLength (const juce::MidiMessageMetadata& event) noexcept
{
    if (event.numBytes <= 0)
        return 0;

    const auto status = event.data[0];

    if (status < 0x80 || status >= 0xf0)
        return 0;

    const int length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
    return event.numBytes >= length ? length : 0;
}

void VellSynthesiser::playChannelMessage (const juce::MidiMessageMetadata& event)
{
    // At most 3 bytes: the message keeps them inside itself, off the heap.
    if (const int length = channelMessageLength (event))
        handleMidiEvent (juce::MidiMessage (event.data, length, event.samplePosition));
}

void VellSynthesiser::setMinimumRenderingSubdivisionSize (int numSamples, bool shouldBeStrict) noexcept
{
    juce::Synthesiser::setMinimumRenderingSubdivisionSize (numSamples, shouldBeStrict);
    minimumSubBlockSize = numSamples;
    subBlockSubdivisionIsStrict = shouldBeStrict;
}

void VellSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    // Only a list of plain VellVoices renders together (a type check per voice, no cast search);
    // any other list renders voice by voice.
    std::array<VellVoice*, maxVoices> vellVoices {};
    const int count = voices.size();
    bool together = count <= maxVoices;

    for (int i = 0; together && i < count; ++i)
    {
        auto* voice = voices.getUnchecked (i);
        together = typeid (*voice) == typeid (VellVoice);

        if (together)
            vellVoices[(size_t) i] = static_cast<VellVoice*> (voice);
    }

    if (together)
        VellVoice::renderVoices (vellVoices.data(), count, outputAudio, startSample, numSamples);
    else
        juce::Synthesiser::renderVoices (outputAudio, startSample, numSamples);
}

#if JUCE_MAJOR_VERSION < 8

juce::SynthesiserVoice* VellSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                           int midiNoteNumber) const
{
    // The rules: reuse the oldest notes first; protect the lowest and the highest note that are
    // still held (a released note is never protected).
    std::array<juce::SynthesiserVoice*, maxVoices> candidates {};
    int numCandidates = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (numCandidates == maxVoices || ! voice->canPlaySound (soundToPlay))
            continue;

        candidates[(size_t) numCandidates++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (numCandidates == 0)
        return nullptr;

    // Oldest first (an insertion sort: std::stable_sort may take a heap buffer).
    for (int i = 1; i < numCandidates; ++i)
        for (int j = i; j > 0 && candidates[(size_t) j]->wasStartedBefore (*candidates[(size_t) j - 1]); --j)
            std::swap (candidates[(size_t) j], candidates[(size_t) j - 1]);

    const auto begin = candidates.begin();
    const auto end = begin + numCandidates;

    // With a single held note, only that note is protected.
    if (top == low)
        top = nullptr;

    const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    for (auto it = begin; it != end; ++it)
        if ((*it)->getCurrentlyPlayingNote() == midiNoteNumber)
            return *it;

    for (auto it = begin; it != end; ++it)
        if (unprotected (*it) && (*it)->isPlayingButReleased())
            return *it;

    for (auto it = begin; it != end; ++it)
        if (unprotected (*it) && ! (*it)->isKeyDown())
            return *it;

    for (auto it = begin; it != end; ++it)
        if (unprotected (*it))
            return *it;

    return top != nullptr ? top : low;
}

#endif
