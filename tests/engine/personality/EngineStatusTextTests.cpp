/*
 * Holds the engine name and insight texts to fixed tables, calling the free functions with a raw
 * engine value and a hand-built LiveState. The last test reads the same texts through a real
 * processor, and sets the engine parameter without running any audio before it reads them again.
 */
#include "engine/personality/EngineStatusTexts.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using zvvell::engineStatus::LiveState;

// The default level of -20 dB lies above the -66 dB limit under which JOKER asks for a note, so a
// case that is not about level shows its gesture.
LiveState live (std::array<float, 5> bands, float levelDb = -20.0f, bool learned = false, int gesture = 0)
{
    LiveState s;
    s.bandLevels = bands;
    s.inputLevelDb = levelDb;
    s.learnedProfileReady = learned;
    s.jokerGesture = gesture;
    return s;
}

TEST (EngineStatusTexts, NameOfEveryEngine)
{
    // The raw value is cut down to a whole engine number, not rounded: 2.9 gives engine 2, where
    // rounding would give 3. Values outside 0 to 4 go to the nearest end.
    const struct { float raw; const char* name; } cases[] = {
        { 0.0f, "TEQUILA" }, { 1.0f, "AI MENTOR" }, { 2.0f, "JOKER" }, { 3.0f, "FUTURE ADVISER" }, { 4.0f, "N.I.N.A." },
        { 2.9f, "JOKER" }, { -1.0f, "TEQUILA" }, { 9.0f, "N.I.N.A." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zvvell::engineStatus::name (c.raw), juce::String (c.name)) << c.raw;
}

TEST (EngineStatusTexts, InsightForEveryEngineAndState)
{
    const std::array<float, 5> quiet { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f };

    // For AI MENTOR the fourth band wins over the sum of the first two: 0.9 + 0.9 = 1.8 is well
    // over 1.35, yet the fourth band at 0.8 decides the text. For JOKER the level comes first, so
    // gesture 3 at -90 dB still gives the armed text.
    const struct { float raw; LiveState state; const char* text; } cases[] = {
        { 0.0f, live (quiet), "ORGANIC HEAT / HUMAN RESPONSE" },
        { -3.0f, live (quiet), "ORGANIC HEAT / HUMAN RESPONSE" },
        { 1.0f, live ({ 0.9f, 0.9f, 0.0f, 0.8f, 0.0f }), "ATTACK CONTROL / PRESENCE ABOVE TARGET" },
        { 1.0f, live ({ 0.7f, 0.7f, 0.0f, 0.5f, 0.0f }), "LOW END CONTROL / KICK SPACE PROTECTED" },
        { 1.0f, live ({ 0.7f, 0.7f, 0.0f, 0.72f, 0.0f }), "LOW END CONTROL / KICK SPACE PROTECTED" },   // 0.72 is not above
        { 1.0f, live ({ 0.7f, 0.65f, 0.0f, 0.5f, 0.0f }), "CLEAN CONTROL / DYNAMICS IN FOCUS" },         // 1.35 is not above
        { 1.0f, live (quiet), "CLEAN CONTROL / DYNAMICS IN FOCUS" },
        { 2.0f, live (quiet, -90.0f, false, 3), "JOKER ARMED / PLAY A NOTE" },
        { 2.0f, live (quiet, -66.0f, false, 0), "JOKER / BITE / FUZZ BLOOM" },                         // exactly -66 shows it
        { 2.0f, live (quiet, -20.0f, false, 1), "JOKER / DROP / PULSE GRAVITY" },
        { 2.0f, live (quiet, -20.0f, false, 2), "JOKER / SQUAWK / FILTER SNARL" },
        { 2.0f, live (quiet, -20.0f, false, 3), "JOKER / FRACTURE / HARMONIC SHARDS" },
        { 3.0f, live (quiet), "MIX-AWARE EXPANSION / MODERN HARMONICS" },
        { 4.0f, live (quiet, -20.0f, false), "OBSERVING YOUR PLAYING / LEARN TONE READY" },
        { 4.0f, live (quiet, -20.0f, true), "ADAPTIVE PROFILE / YOUR RESPONSE LEARNED" },
        { 7.0f, live (quiet, -20.0f, true), "ADAPTIVE PROFILE / YOUR RESPONSE LEARNED" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zvvell::engineStatus::insight (c.raw, c.state), juce::String (c.text)) << c.raw << " " << c.text;
}

TEST (EngineStatusTexts, ProcessorFollowsTheEngineParameter)
{
    zvvell::test::ProcessorHarness harness;
    auto& processor = *harness.processor;
    EXPECT_EQ (processor.getEngineName(), juce::String ("TEQUILA"));
    EXPECT_EQ (processor.getEngineInsight(), juce::String ("ORGANIC HEAT / HUMAN RESPONSE"));

    harness.setRaw (zvvell::params::engine, 3.0f);
    EXPECT_EQ (processor.getEngineName(), juce::String ("FUTURE ADVISER"));
    EXPECT_EQ (processor.getEngineInsight(), juce::String ("MIX-AWARE EXPANSION / MODERN HARMONICS"));
}
} // namespace
