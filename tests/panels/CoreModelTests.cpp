/*
 * Checks the core's model without judging its pictures: how particles and dust are seeded, how the
 * layout is derived, and how each animation step moves levels, particles and paths. Tests feed the
 * fixture's processor and then either run ticks or call advanceAnimation with a chosen time step
 * where the exact elapsed time matters. Results are read from the core's internal state. Hence the
 * order of feeding, stepping and reading is part of each test.
 */
#include "panels/CoreTestAccess.h"
#include "support/AllocationDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using zvvell::panels::CoreTestAccess;
using zvvell::test::CoreFixture;
using Access = CoreTestAccess;

// Returns the part after the decimal point, worked out in float throughout so that seeds can be
// compared exactly. For 0.5698403 and n = 2 the product is 1.1396806 and the result 0.1396806.
float fracOf (float factor, int n)
{
    const float product = factor * static_cast<float> (n);
    return product - std::floor (product);
}

constexpr float twoPi = 6.28318530717958647692f;

// Seeds depend only on the index, so every core starts alike. Other tests rely on this when they
// compare two fixtures value by value.
TEST (CoreModel, SeedsFollowTheSinglePrecisionFormulas)
{
    CoreFixture f;
    const auto& particles = Access::particles (*f.core);

    for (int i = 0; i < 3; ++i)
    {
        const auto& q = particles[i];
        const int n = i + 1;
        SCOPED_TRACE (i);
        EXPECT_EQ (q.angle, twoPi * fracOf (0.6180339f, n));
        // Of each three particles the first starts outward and the other two inward. The direction
        // also picks the starting range: 0.36 to 0.60 for outward ones, 0.82 to 1.08 for inward
        // ones.
        EXPECT_EQ (q.inward, i % 3 != 0);
        EXPECT_EQ (q.radius, q.inward ? 0.82f + 0.26f * fracOf (0.5698403f, n) : 0.36f + 0.24f * fracOf (0.4385791f, n));
        EXPECT_EQ (q.previousRadius, q.radius);
        EXPECT_EQ (q.twinkle, fracOf (0.4142136f, n));
        EXPECT_EQ (q.pace, 0.62f + 0.84f * fracOf (0.2718282f, n));
        EXPECT_EQ (q.phaseOffset, fracOf (0.3472963f, n));
        EXPECT_EQ (q.threshold, fracOf (0.7548777f, n));
        EXPECT_EQ (q.size, 1.0f);
        EXPECT_EQ (q.glow, 0.0f);
    }

    // Worked values: particle 0 sits inside and moves out, particle 1 starts outside.
    EXPECT_NEAR (particles[0].radius, 0.36f + 0.24f * 0.4385791f, 1e-6f);
    // Particle 1 has n = 2, so this is about 0.8563; particle 0 above starts at about 0.4653.
    EXPECT_NEAR (particles[1].radius, 0.82f + 0.26f * 0.1396806f, 1e-6f);
    EXPECT_EQ (particles[0].bin, 5);
    EXPECT_EQ (particles[1].bin, 28);
    EXPECT_EQ (particles[2].bin, 51);

    const auto& d = Access::dust (*f.core)[0];
    EXPECT_EQ (d.angle, twoPi * fracOf (0.6180339f, 1));
    EXPECT_EQ (d.radius, 0.62f + 0.46f * fracOf (0.7548777f, 1));
    EXPECT_EQ (d.phase, twoPi * fracOf (0.3472963f, 1));
    EXPECT_EQ (d.speed, fracOf (0.5698403f, 1));
    EXPECT_EQ (d.bin, 7);

    // Large n: the float product loses digits, the seed follows the float arithmetic.
    EXPECT_EQ (Access::dust (*f.core)[511].speed, fracOf (0.5698403f, 512));

    // Bands have to stay below 5 and bins below 64 for the whole set, not just for the few seeds
    // worked out above.
    for (const auto& q : particles)
        EXPECT_TRUE (q.band < 5 && q.bin < 64);
    for (const auto& p : Access::dust (*f.core))
        EXPECT_TRUE (p.band < 5 && p.bin < 64);
}

// The other sizes follow from the stage. The core is a square of 0.92 x 366 = 336.72, centred at
// 12 + 309 = 321 and 54 + 183 = 237, which puts its left edge at 321 - 168.36 = 152.64.
TEST (CoreModel, LayoutAtTheReferenceSize)
{
    CoreFixture f;
    auto& c = *f.core;

    EXPECT_EQ (Access::stage (c), juce::Rectangle<float> (12.0f, 54.0f, 618.0f, 366.0f));
    EXPECT_EQ (Access::readout (c), juce::Rectangle<float> (12.0f, 420.0f, 618.0f, 70.0f));

    const auto core = Access::core (c);
    EXPECT_NEAR (core.getX(), 152.64f, 1e-3f);
    EXPECT_NEAR (core.getY(), 68.64f, 1e-3f);
    EXPECT_NEAR (core.getWidth(), 336.72f, 1e-3f);
    EXPECT_EQ (core.getWidth(), core.getHeight());
    EXPECT_NEAR (core.getCentreX(), 321.0f, 1e-3f);
    EXPECT_NEAR (core.getCentreY(), 237.0f, 1e-3f);

    // The rings are the core inset by 10, 25 and 38 on every side, so the widths shrink by 20, 50
    // and 76.
    EXPECT_NEAR (Access::outerRing (c).getWidth(), 316.72f, 1e-3f);
    EXPECT_NEAR (Access::middleRing (c).getWidth(), 286.72f, 1e-3f);
    EXPECT_NEAR (Access::innerRing (c).getWidth(), 260.72f, 1e-3f);
    EXPECT_NEAR (Access::innerRing (c).getX(), 152.64f + 38.0f, 1e-3f);
    EXPECT_EQ (Access::innerRing (c).getCentre(), core.getCentre());

    // The ellipse comes from the stage: radius 1 at angle 0 lies 0.485 x 618 x 0.88 right of the centre.
    const auto p = c.project (0.0f, 1.0f);
    EXPECT_NEAR (p.x, 321.0f + 0.485f * 618.0f * 0.88f, 1e-3f);
    // A quarter turn points down, because y grows downwards: 237 + 155.81 is about 392.81, still
    // above the stage's bottom edge at 420.
    EXPECT_NEAR (c.project (juce::MathConstants<float>::halfPi, 1.0f).y, 237.0f + 0.495f * 366.0f * 0.86f, 1e-3f);
}

// At 10 by 10 the margins use up the whole area and the stage is empty. Even a full signal must
// then leave each path empty instead of building one from sizes of zero or less.
TEST (CoreModel, ATinyComponentHasEmptyPathsAndPaints)
{
    CoreFixture f (1.0f, 10, 10);
    f.feedSignal (1.0f);
    f.ticks (20);

    auto& c = *f.core;
    EXPECT_TRUE (Access::stage (c).isEmpty());
    EXPECT_TRUE (Access::outerTrace (c).isEmpty());
    EXPECT_TRUE (Access::innerTrace (c).isEmpty());
    EXPECT_TRUE (Access::inwardFilaments (c).isEmpty());
    EXPECT_TRUE (Access::outwardFilaments (c).isEmpty());
    EXPECT_TRUE (Access::connections (c).isEmpty());
    for (auto& arc : Access::bandArcs (c))
        EXPECT_TRUE (arc.isEmpty());
    EXPECT_EQ (Access::sparkCount (c), 0u);

    const auto image = f.render();
    EXPECT_EQ (image.getWidth(), 10);

    // A core of size zero can't supply an image of its own size, so it paints into a small
    // separate one. The paint only has to return.
    CoreFixture zero (1.0f, 0, 0);
    zero.feedSignal();
    zero.ticks (3);
    juce::Image tiny (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (tiny);
    zero.core->paint (g);
}

// An envelope closes the gap to its target by 1 - exp(-dt / tau), with one tau for rising and
// another for falling.
TEST (CoreModel, OneStepFollowsTheOnePoleLaw)
{
    CoreFixture f;
    f.feedSignal (0.5f, -12.0f);
    // An alternating wave of 0.5 and -0.5 has the same magnitude at every sample, so its peak and
    // its mean magnitude agree.
    for (std::size_t i = 0; i < f.processor->waveform.size(); ++i)
        f.processor->waveform[i] = (i % 2 == 0) ? 0.5f : -0.5f;

    f.core->advanceAnimation (0.033f);

    // Level (−12 + 72) / 60 = 1, so the target is 1 and every envelope rises from 0.
    EXPECT_NEAR (Access::fastLevel (*f.core), 1.0f - std::exp (-0.033f / 0.028f), 1e-6f);
    // For a step of 0.033 the fast level reaches about 0.692, the slow one about 0.139 and the
    // energy about 0.520.
    EXPECT_NEAR (Access::slowLevel (*f.core), 1.0f - std::exp (-0.033f / 0.22f), 1e-6f);
    EXPECT_NEAR (Access::energyEnvelope (*f.core), 1.0f - std::exp (-0.033f / 0.045f), 1e-6f);

    // A second step in silence falls with the fall constants.
    const float fast = Access::fastLevel (*f.core);
    // With the target at 0 the fast level keeps exp(-0.02 / 0.105), about 0.827, of its value, so
    // it drops from about 0.692 to 0.572.
    f.feedSilence();
    f.core->advanceAnimation (0.02f);
    EXPECT_NEAR (Access::fastLevel (*f.core), fast * std::exp (-0.02f / 0.105f), 1e-6f);
}

// Two cores with the same history take one step of 0.1 and one of 0.05. Exact equality shows that
// the long step is cut to 0.05 before anything uses it, so a stalled timer can't make the
// particles jump.
TEST (CoreModel, AStepLongerThanFiftyMillisecondsCountsAsFifty)
{
    CoreFixture a, b;
    a.feedSignal();
    b.feedSignal();
    a.ticks (5);
    b.ticks (5);

    a.core->advanceAnimation (0.1f);
    b.core->advanceAnimation (0.05f);

    EXPECT_EQ (Access::fastLevel (*a.core), Access::fastLevel (*b.core));
    EXPECT_EQ (Access::energyEnvelope (*a.core), Access::energyEnvelope (*b.core));
    EXPECT_EQ (Access::flowPhase (*a.core), Access::flowPhase (*b.core));
    for (std::size_t i = 0; i < VellifyCoreComponent::numParticles; ++i)
    {
        EXPECT_EQ (Access::particles (*a.core)[i].radius, Access::particles (*b.core)[i].radius);
        EXPECT_EQ (Access::particles (*a.core)[i].angle, Access::particles (*b.core)[i].angle);
    }
}

// The twinkle of one particle serves as the sign of a full step. The idle counter runs from 1 to 5
// while it stands still, and the sixth call steps and sets the counter back to 0.
TEST (CoreModel, ASilentCoreStepsOnceInSixTicks)
{
    CoreFixture f;
    f.feedSilence();
    const float seededTwinkle = Access::particles (*f.core)[7].twinkle;

    for (int tick = 1; tick <= 5; ++tick)
    {
        f.core->advanceAnimation (0.033f);
        EXPECT_EQ (Access::idleTicks (*f.core), tick);
        EXPECT_EQ (Access::particles (*f.core)[7].twinkle, seededTwinkle) << "no step on idle tick " << tick;
    }

    f.core->advanceAnimation (0.033f);
    EXPECT_EQ (Access::idleTicks (*f.core), 0);
    EXPECT_NE (Access::particles (*f.core)[7].twinkle, seededTwinkle);

    // A learning run animates every tick, and the phases turn at 0.3 rad/s.
    f.processor->learning = true;
    const float spin = Access::spinPhase (*f.core);
    // Three ticks of 0.04 s turn the phase by 3 x 0.3 x 0.04 = 0.036 rad. With idle skipping still
    // in force the phase would fall short.
    f.ticks (3, 0.04f);
    EXPECT_EQ (Access::idleTicks (*f.core), 0);
    EXPECT_NEAR (Access::spinPhase (*f.core), spin + 3.0f * 0.3f * 0.04f, 1e-5f);
}

// Learning only redirects the flow while it lasts: once it is off, outward filaments have to come
// back within 30 ticks.
TEST (CoreModel, WhileLearningEveryFilamentIsInward)
{
    CoreFixture f;
    f.feedSignal (0.9f);
    f.processor->learning = true;
    f.ticks (30);

    EXPECT_TRUE (Access::learningActive (*f.core));
    EXPECT_FALSE (Access::inwardFilaments (*f.core).isEmpty());
    EXPECT_TRUE (Access::outwardFilaments (*f.core).isEmpty());

    f.processor->learning = false;
    f.ticks (30);
    EXPECT_FALSE (Access::outwardFilaments (*f.core).isEmpty());
}

// Whether a particle's point lies inside the stage, by the drawing's half-open test.
bool onStage (VellifyCoreComponent& core, const CoreParticle& q)
{
    // The left and top edges count as inside, the right and bottom ones don't, so a point exactly
    // on the right edge fails.
    const auto stage = Access::stage (core);
    const auto p = core.project (q.angle, q.radius);
    return p.x >= stage.getX() && p.x < stage.getRight() && p.y >= stage.getY() && p.y < stage.getBottom();
}

// Runs 3600 ticks for each case, because a slow drift of the radius would not show in a short run.
// Silence is included as well as playing, since learning moves the particles in both.
TEST (CoreModel, ALongLearningRunKeepsEveryParticleOnTheStage)
{
    struct Case { const char* name; bool signal; float progress; };
    for (const auto& run : { Case { "silence", false, 0.0f }, Case { "silence, late", false, 1.0f },
                             Case { "playing", true, 0.5f } })
    {
        SCOPED_TRACE (run.name);
        CoreFixture f;
        if (run.signal)
        {
            f.feedSignal (1.0f, 0.0f);
            f.processor->dynamicRangeDb = 40.0f; // the widest ellipse
        }
        else
        {
            f.feedSilence();
        }

        f.processor->learning = true;
        f.processor->learnProgress = run.progress;

        for (int second = 0; second < 120; ++second)
        {
            f.ticks (30);
            // Checked after every 30 ticks and not just at the end, so a particle that leaves and
            // returns is likely to be caught, and the message tells when.
            for (const auto& q : Access::particles (*f.core))
                ASSERT_TRUE (onStage (*f.core, q)) << "after " << second + 1 << " s, radius " << q.radius;
        }

        // Every particle is still drawn while the run lasts.
        for (const auto& q : Access::particles (*f.core))
            EXPECT_GE (std::abs (q.radius), 0.27f);
    }
}

// Places one particle just before each limit with a speed that must overshoot: 40 x 0.033 is 1.32,
// far more than the 0.01 left.
TEST (CoreModel, ParticlesTurnAtTheTwoLimits)
{
    CoreFixture f;
    f.feedSignal();
    f.ticks (10);

    auto& outward = Access::particles (*f.core)[0];
    auto& inward = Access::particles (*f.core)[1];
    outward.inward = false;
    outward.radius = 1.06f;
    outward.radialVelocity = 40.0f;
    inward.inward = true;
    inward.radius = 0.28f;
    inward.radialVelocity = -40.0f;

    f.core->advanceAnimation (0.033f);
    // Read after the step, because the new speed is derived from the energy that this step worked
    // out.
    const float e = Access::energy (*f.core);

    // The radius is held exactly at the limit and the direction flips, with a new small speed in
    // place of the old 40. Without that the particle would press on against the limit.
    EXPECT_EQ (outward.radius, 1.07f);
    EXPECT_TRUE (outward.inward);
    EXPECT_FLOAT_EQ (outward.radialVelocity, -0.03f * e);

    // The inner limit mirrors this, but the speed outward comes from the transient, so without an
    // attack the particle starts from rest.
    EXPECT_EQ (inward.radius, 0.27f);
    EXPECT_FALSE (inward.inward);
    EXPECT_FLOAT_EQ (inward.radialVelocity, 0.16f * Access::transient (*f.core));
}

// The input level stays that of a normal signal while bands and waveform are all zero, so the core
// computes its shapes from nothing instead of idling.
TEST (CoreModel, DegenerateAnalysisGivesQuietPaths)
{
    CoreFixture f;
    f.feedSignal();
    for (auto& b : f.processor->bandLevels)
        b = 0.0f;
    for (auto& v : f.processor->waveform)
        v = 0.0f;
    f.ticks (10);

    // NaN never equals 0, so this also fails if a division of zero by zero slips through.
    EXPECT_EQ (Access::lowFocus (*f.core), 0.0f);
    EXPECT_EQ (Access::sparkCount (*f.core), 0u);
    // A flat trace: gain 4 on zeros stays on the centre line.
    EXPECT_EQ (Access::innerTrace (*f.core).getBounds().getHeight(), 0.0f);
    EXPECT_EQ (Access::outerTrace (*f.core).getBounds().getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (Access::innerTrace (*f.core).getBounds().getY(), Access::core (*f.core).getCentreY());

    // No links between particles without a stable pitch.
    CoreFixture unstable;
    unstable.feedSignal (1.0f);
    unstable.processor->pitchConfidence = 12.0f;
    unstable.ticks (30);
    EXPECT_TRUE (Access::connections (*unstable.core).isEmpty());
}

// The inner piece has to stay within the inner ring's width, while the outer one extends past it
// on both sides.
TEST (CoreModel, TheTraceSplitsIntoOuterAndInnerPieces)
{
    CoreFixture f;
    f.feedSignal();
    f.ticks (3);

    const auto inner = Access::innerRing (*f.core);
    const auto innerBounds = Access::innerTrace (*f.core).getBounds();
    EXPECT_GE (innerBounds.getX(), inner.getX());
    EXPECT_LE (innerBounds.getRight(), inner.getRight());
    EXPECT_LT (Access::outerTrace (*f.core).getBounds().getX(), inner.getX());
    EXPECT_GT (Access::outerTrace (*f.core).getBounds().getRight(), inner.getRight());
    EXPECT_LE (Access::sparkCount (*f.core), VellifyCoreComponent::numSparks);
}

// Covers ticks only, not painting. Paths keep their storage when cleared, so once they have grown
// to full size a refill needs no new memory.
TEST (CoreModel, ATickAllocatesNothingAfterWarmUp)
{
    CoreFixture f;
    f.feedSignal (1.0f, 0.0f);
    f.processor->pitchConfidence = 100.0f;
    for (auto& v : f.processor->spectrum)
        v = 1.0f;
    // The warm-up runs with a full spectrum and full pitch confidence, so that the paths grow
    // before counting starts.
    f.ticks (60);

    for (int round = 0; round < 3; ++round)
    {
        // Alternate loud attacks and quiet stretches so every path is refilled at its largest.
        for (std::size_t i = 0; i < f.processor->waveform.size(); ++i)
            f.processor->waveform[i] = (round % 2 == 0 ? 1.4f : 0.02f) * std::sin (0.3f * static_cast<float> (i));

        // The waveform is changed outside the counted call, so just the 30 ticks are measured in
        // each round.
        EXPECT_EQ (zvvell::test::countAllocations ([&] { f.ticks (30); }), 0u) << "round " << round;
    }
}

// The values go in twice, first as analysis data and then as the elapsed time, and the model must
// stay finite after both.
TEST (CoreModel, HostileAnalysisValuesKeepTheModelFinite)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e9f, -1.0e9f };

    for (const float v : hostile)
    {
        SCOPED_TRACE (v);
        CoreFixture f;
        f.feedSignal();
        f.ticks (5);

        f.feedEverywhere (v);

        f.ticks (20);
        // The elapsed time itself is NaN, infinite, huge or negative here, so an upper limit on
        // the step alone would not be enough.
        f.core->advanceAnimation (v);
        EXPECT_TRUE (CoreTestAccess::allFinite (*f.core));

        f.feedSignal();
        f.ticks (40);
        // Being finite is not sufficient after recovery: the signal must be recognised, the trace
        // drawn and the energy back above a half within 40 ticks.
        EXPECT_TRUE (CoreTestAccess::allFinite (*f.core));
        EXPECT_TRUE (Access::signalPresent (*f.core));
        EXPECT_FALSE (Access::innerTrace (*f.core).isEmpty());
        EXPECT_GT (Access::energy (*f.core), 0.5f);
    }
}
} // namespace
