/*
 * Holds the state behind an animated panel: seeded particles and dust, the layout, curves in pixel
 * coordinates and the step that moves them. Each tick, advanceAnimation copies the processor's
 * atomics into members, smooths them into envelopes, moves the particles, then rebuilds the paths
 * and asks for a repaint. The path rebuilds read only those members, so the copying and smoothing
 * must come first. A resize recomputes the areas before anything derived from them, and rebuilds
 * the paths too, because they store pixels and not normalised positions.
 */
#include "ui/panels/VellifyCoreComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/CoreRules.h"
#include "ui/text/Language.h"

#include <algorithm>
#include <cmath>

// The core's model: seeding, layout, the two path rebuilds and the animation step.

namespace
{
using zvvell::panels::finiteOr;
using zvvell::panels::saneValue;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

// x minus its integer part, with the product rounded to single precision first.
float frac (float factor, int n) noexcept
{
    const float product = factor * static_cast<float> (n);
    return product - std::trunc (product);
}

// One-pole step towards target with separate rise and fall time constants.
float follow (float value, float target, float d, float rise, float fall) noexcept
{
    // The blend factor stays between 0 and 1 for d >= 0, so a step never overshoots and d = 0
    // changes nothing. When d equals tau, about 63 % of the distance is covered.
    const auto tau = target > value ? rise : fall;
    return value + (target - value) * (1.0f - std::exp (-d / tau));
}

// Coordinates reserved in each path: room for the busiest scene, so a tick never grows them.
constexpr int traceReserve = 384;
// At most 32 particles feed the filaments. A move and a quadratic take 8 stored values, so 256 are
// needed even if one path receives them all.
constexpr int filamentReserve = 512;
constexpr int connectionReserve = 256;
constexpr int bandArcReserve = 320; // four arcs of up to 0.82 rad at JUCE's 0.05 rad steps

// While a learning run pulls every particle inwards, nothing would turn an outward-moving particle
// around: it would sink through the centre and drift off the stage for as long as the run lasts.
// During a run the radius is therefore held between the inner turning point and the ellipse's edge.
constexpr float innerTurn = 0.27f;
constexpr float outerTurn = 1.07f;
constexpr float learningOuterLimit = 1.0f;
} // namespace

VellifyCoreComponent::VellifyCoreComponent (ZVVellAudioProcessor& p) : processor (p)
{
    // With non-zero winding, overlapping pieces that run the same way add up instead of cutting
    // holes in each other.
    for (auto* path : { &outerTracePath, &innerTracePath, &inwardFilamentPath, &outwardFilamentPath, &connectionPath })
        path->setUsingNonZeroWinding (true);
    for (auto& path : bandArcPaths)
        path.setUsingNonZeroWinding (true);

    // JUCE skips whatever lies behind an opaque component, so paint has to cover the whole bounds.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    using zvvell::locale::utf8;
    // The language is read once, at construction; the tooltip text stays as built here.
    if (zvvell::locale::current == zvvell::locale::Portuguese)
        setTooltip (zvvell::tooltips::explain (
            "VELLIFY / Ponto de partida + liga/desliga",
            utf8 ("Lê as cinco regiões do Bass Vision e grava uma configuração inicial baseada nas medições. "
                  "O núcleo também funciona como chave liga/desliga do VELLIFY."),
            utf8 ("Ligado, o processamento de personalidade fica audível; desligado, o baixo condicionado "
                  "continua disponível, mas a camada VELLIFY é silenciada."),
            utf8 ("Toque uma frase e clique no núcleo para ligar e analisar. Clique novamente para desligar; "
                  "clique mais uma vez para restaurar o VELLIFY.")));
    else
        setTooltip (zvvell::tooltips::english::explain (
            "VELLIFY / Smart starting point + bypass",
            "Reads the five Bass Vision regions and writes a measured starting setup for macros, EQ and "
            "conditioning. The core is also the VELLIFY on/off switch.",
            "When enabled, the personality chain is audible; when bypassed, the conditioned bass remains "
            "available while the VELLIFY layer is muted.",
            "Play a representative phrase and click the core to enable/analyse. Click it again to bypass; "
            "click once more to restore VELLIFY."));

    // Fractional multiples of fixed factors spread the seeds without a random generator, so each
    // instance starts with the same scene. For the angle, n = 1 gives 0.618 of a turn and n = 2
    // gives 0.236. Counting from 1 keeps the first particle from getting zero for all its seeds.
    for (int i = 0; i < static_cast<int> (numParticles); ++i)
    {
        auto& q = particles[i];
        const int n = i + 1;
        q.angle = twoPi * frac (0.6180339f, n);
        // Particles 0, 3, 6 and so on start outwards, the other two thirds inwards. The radius
        // ranges follow from that: inward ones begin near the edge (0.82 to 1.08), outward ones
        // near the middle (0.36 to 0.60).
        q.inward = (i % 3 != 0);
        q.radius = q.inward ? 0.82f + 0.26f * frac (0.5698403f, n) : 0.36f + 0.24f * frac (0.4385791f, n);
        q.previousAngle = q.angle;
        q.previousRadius = q.radius;
        q.radialVelocity = 0.0f;
        q.twinkle = frac (0.4142136f, n);
        q.pace = 0.62f + 0.84f * frac (0.2718282f, n);
        q.phaseOffset = frac (0.3472963f, n);
        q.threshold = frac (0.7548777f, n);
        q.glow = 0.0f;
        q.size = 1.0f;
        q.band = static_cast<std::uint8_t> (i % 5);
        // 23 is odd, so 64 consecutive particles visit each of the 64 bins once before repeating:
        // 5, 28, 51, 10 and so on. The mask keeps the index inside spectrum.
        q.bin = static_cast<std::uint8_t> ((23 * n - 18) & 63);
    }

    for (int i = 0; i < static_cast<int> (numDust); ++i)
    {
        auto& d = dust[i];
        const int n = i + 1;
        d.angle = twoPi * frac (0.6180339f, n);
        d.radius = 0.62f + 0.46f * frac (0.7548777f, n);
        d.phase = twoPi * frac (0.3472963f, n);
        d.speed = frac (0.5698403f, n);
        d.band = static_cast<std::uint8_t> (i % 5);
        // The odd factor 29 does the same here: the 512 points share the 64 bins evenly, eight to
        // a bin.
        d.bin = static_cast<std::uint8_t> ((29 * n - 22) & 63);
    }

    outerTracePath.preallocateSpace (traceReserve);
    innerTracePath.preallocateSpace (traceReserve);
    inwardFilamentPath.preallocateSpace (filamentReserve);
    outwardFilamentPath.preallocateSpace (filamentReserve);
    connectionPath.preallocateSpace (connectionReserve);
    for (auto& path : bandArcPaths)
        path.preallocateSpace (bandArcReserve);
}

VellifyCoreComponent::~VellifyCoreComponent() = default;

void VellifyCoreComponent::resized()
{
    const float s = zvvell::visual::metricsFor (*this).scale;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    const float pad = 24.0f * s;
    // The clamps here and below keep sizes from going negative when the panel is smaller than its
    // padding; the path rebuilds then find an empty stage and draw nothing.
    const float cw = std::max (w - pad, 0.0f);
    const float ch = std::max (h - pad, 0.0f);
    const float header = std::min (ch, 42.0f * s);
    const float rest = ch - header;
    const float readout = std::min (rest, 70.0f * s);
    const float in = 12.0f * s;

    stageArea = { in, header + in, cw, rest - readout };
    readoutArea = { in, header + in + (rest - readout), cw, readout };

    // The core is a square limited by the stage's height or the width, whichever is tighter. At s
    // = 1 and 624 x 724 the stage is 600 x 588, so c = min(541, 438) = 438 and the core starts at
    // (93, 129).
    const float c = std::min (0.92f * (rest - readout), 0.73f * cw);
    coreArea = { in + (cw - c) / 2.0f, header + in + (rest - readout - c) / 2.0f, c, c };

    const auto ring = [] (juce::Rectangle<float> parent, float inset)
    {
        // Each ring is inset from the one before, so the insets add up: a core of 438 at s = 1
        // gives sides of 418, 388 and 362.
        const auto side = std::max (parent.getWidth() - 2.0f * inset, 0.0f);
        return juce::Rectangle<float> (parent.getX() + inset, parent.getY() + inset, side, side);
    };

    outerRingArea = ring (coreArea, 10.0f * s);
    middleRingArea = ring (outerRingArea, 15.0f * s);
    innerRingArea = ring (middleRingArea, 13.0f * s);

    // These images were drawn for the old size or scale, so they are dropped before anything new
    // is derived.
    sceneLayer.clear();
    litMeterLayer.clear();
    sceneImage = {};
    pupilLayer.clear();
    for (auto& layer : labelLayers)
        layer.clear();
    rebuildClipPaths();
    rebuildRingPixels();

    // The stage with its readouts and the outer trace's sparks, the instrument and its halo.
    movingArea = stageArea.expanded (4.0f * s + 2.0f).getUnion (haloPath.getBounds().expanded (2.0f))
                     .getSmallestIntegerContainer().getIntersection (getLocalBounds());
    rebuildTickSprites();
    dotSprites.rebuild (13.5f * s);
    // Without these two calls, a paint between the resize and the next moving tick would draw
    // curves at the old positions.
    rebuildDynamicPaths();
    rebuildWaveformPaths();
}

juce::Point<float> VellifyCoreComponent::project (float angle, float radius) const noexcept
{
    // The ellipse breathes with the signal: on a stage 600 wide, rx grows from 256 px at dynamics
    // 0 to 291 px at 1. Anything stored as angle and radius therefore shifts on screen when
    // dynamics or lowFocus change, even if it has not moved.
    const auto centre = coreArea.getCentre();
    const float rx = 0.485f * stageArea.getWidth() * (0.88f + 0.12f * dynamics);
    const float ry = 0.495f * stageArea.getHeight() * (0.86f + 0.12f * lowFocus);
    return { centre.x + rx * std::cos (angle) * radius, centre.y + ry * std::sin (angle) * radius };
}

void VellifyCoreComponent::rebuildDynamicPaths()
{
    inwardFilamentPath.clear();
    outwardFilamentPath.clear();
    connectionPath.clear();
    for (auto& path : bandArcPaths)
        path.clear();

    // Written as a negation so that a NaN size is rejected too. The paths are already empty at
    // this point, so returning leaves no stale curves.
    if (! (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f))
        return;

    const auto centre = coreArea.getCentre();

    // A curve lies within the triangle of its ends and control point: when all three lie under
    // the opaque disc, clear of its edge by more than half a line's width, it is never seen.
    const float hidden = 0.5f * coreArea.getWidth() - 1.0f - zvvell::visual::metricsFor (*this).scale;
    const auto underDisc = [centre, hidden] (juce::Point<float> p) { return centre.getDistanceFrom (p) < hidden; };

    if (signalPresent)
    {
        for (int i = 0; i < 5; ++i)
        {
            if (! (bands[i] >= 0.008f))
                continue;

            const float fi = static_cast<float> (i);
            // Even the smallest arc has a horizontal radius of 0.58 core widths, outside the
            // disc's 0.5, and each further band lies outside the one before.
            const float radiusX = (0.58f + 0.045f * fi + 0.025f * dynamics) * coreArea.getWidth();
            const float radiusY = (0.54f + 0.042f * fi + 0.02f * dynamics) * coreArea.getHeight();

            if (! (radiusX > 0.0f && radiusY > 0.0f))
                continue;

            // t is half the arc's angle: a band at 0.5 gives 0.29, so the arc spans 0.58 rad.
            const float t = 0.5f * (0.34f + 0.48f * bands[i]);
            const float u0 = (0.012f + 0.003f * fi) * flowPhase + 0.2f * pitchPosition + 0.17f * fi;

            for (int j = 0; j < 4; ++j)
            {
                // Four arcs, a quarter turn apart. As t is at most 0.41, below pi / 4, neighbours
                // never touch. The final true starts a new subpath, without which a line would
                // join the arcs.
                const float u = u0 + static_cast<float> (j) * pi / 2.0f;
                bandArcPaths[i].addCentredArc (centre.x, centre.y, radiusX, radiusY, 0.0f, u - t, u + t, true);
            }
        }
    }

    const float k = 0.018f + 0.025f * sustain;

    for (std::size_t i = 0; i < numParticles; i += 3)
    {
        const auto& q = particles[i];

        if (! (q.glow >= 0.012f))
            continue;

        // Both ends are projected with the current ellipse, so a filament shows only the
        // particle's own last step and not a change of dynamics or lowFocus.
        const auto a = project (q.previousAngle, q.previousRadius);
        const auto b = project (q.angle, q.radius);
        const auto m = (a + b) / 2.0f;
        // The control point is the midpoint pushed at right angles to its line from the centre,
        // which bends the filament along the orbit. A midpoint 200 px right of the centre with
        // sustain 0 moves 3.6 px down.
        const juce::Point<float> control (m.x - k * (m.y - centre.y), m.y + k * (m.x - centre.x));

        if (underDisc (a) && underDisc (b) && underDisc (control))
            continue;

        // During a learning run all filaments go into the inward path, whichever way their
        // particle is marked.
        auto& path = (q.inward || learningActive) ? inwardFilamentPath : outwardFilamentPath;
        path.startNewSubPath (a);
        path.quadraticTo (control, b);
    }

    if (stability > 0.12f && energy > 0.08f)
    {
        const float reach = 0.19f * stageArea.getWidth();

        for (std::size_t n = 0; n < 18; ++n)
        {
            // The pairs are fixed: 0 with 17, 5 with 22, up to 85 with 6, where the modulo wraps
            // 102. Raising the loop limit beyond 20 would take 5 * n past the last particle.
            const auto& p = particles[5 * n];
            const auto& q = particles[(17 + 5 * n) % numParticles];

            if (! (p.glow >= 0.018f && q.glow >= 0.018f))
                continue;

            const auto a = project (p.angle, p.radius);
            const auto b = project (q.angle, q.radius);

            if (a.getDistanceFrom (b) > reach)
                continue;

            const auto m = (a + b) / 2.0f;
            const auto control = m + (centre - m) * 0.1f;

            if (underDisc (a) && underDisc (b) && underDisc (control))
                continue;

            connectionPath.startNewSubPath (a);
            connectionPath.quadraticTo (control, b);
        }
    }
}

void VellifyCoreComponent::rebuildWaveformPaths()
{
    outerTracePath.clear();
    innerTracePath.clear();
    sparkCount = 0;

    if (! (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f
           && innerRingArea.getWidth() > 0.0f && innerRingArea.getHeight() > 0.0f))
        return;

    // Quiet traces are enlarged: a peak of 0.2 gives 0.38 / 0.2 = 1.9, a peak of 0.38 or more
    // gives 1. The floor of 0.05 prevents a division by zero, and the limit of 4 applies below
    // 0.095.
    const float gain = signalPresent ? juce::jlimit (1.0f, 4.0f, 0.38f / std::max (wavePeak, 0.05f)) : 1.0f;
    const float cy = coreArea.getCentreY();
    int previous = -1; // 0 outer, 1 inner

    for (int i = 0; i < 128; ++i)
    {
        const float x = stageArea.getX() + (static_cast<float> (i) / 127.0f) * stageArea.getWidth();
        float v = gain * waveform[i];
        v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);

        const bool inner = x >= innerRingArea.getX() && x <= innerRingArea.getRight();
        const float y = inner ? cy - 0.31f * innerRingArea.getHeight() * v : cy - 0.13f * stageArea.getHeight() * v;
        auto& path = inner ? innerTracePath : outerTracePath;

        // A new subpath begins wherever the trace crosses the inner ring's border. Otherwise the
        // outer trace's left and right parts would be joined by a line straight across the dial.
        if (previous == (inner ? 1 : 0))
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);

        previous = inner ? 1 : 0;

        // Sparks fill from the left until the array is full. Normally only every fourth point
        // qualifies; a strong transient admits the points between as well.
        if (sparkCount < numSparks && signalPresent && std::abs (v) > 0.56f && (i % 4 == 0 || transient > 0.45f))
        {
            sparks[sparkCount] = { x, y };
            sparkOnInnerTrace[sparkCount] = inner;
            ++sparkCount;
        }
    }
}

void VellifyCoreComponent::advanceAnimation (float dt)
{
    const float d = saneValue (dt, 0.0f, 0.05f, 0.0f);

    // Relaxed loads give no ordering between these values, so they may stem from different moments
    // of the audio thread. Nothing below may depend on them matching exactly.
    const float inputDb = finiteOr (processor.inputLevelDb.load (std::memory_order_relaxed), -90.0f);
    signalPresent = inputDb > -72.0f;
    learningActive = processor.learning.load (std::memory_order_relaxed);

    for (std::size_t i = 0; i < 5; ++i)
        bands[i] = saneValue (processor.bandLevels[i].load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    for (std::size_t i = 0; i < 64; ++i)
        spectrum[i] = saneValue (processor.spectrum[i].load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    for (std::size_t i = 0; i < 128; ++i)
        waveform[i] = finiteOr (processor.waveform[i].load (std::memory_order_relaxed), 0.0f);

    // Trace statistics.
    float peak = 0.0f, sumSquares = 0.0f;
    for (const auto sample : waveform)
    {
        const float v = juce::jlimit (-1.5f, 1.5f, sample);
        peak = std::max (peak, std::abs (v));
        sumSquares += v * v;
    }
    const float rms = std::sqrt (sumSquares / 128.0f);

    // Maps -72 dB to 0 and -12 dB to 1, so -42 dB gives 0.5.
    const float level = signalPresent ? juce::jlimit (0.0f, 1.0f, (inputDb + 72.0f) / 60.0f) : 0.0f;
    const float target = signalPresent ? std::min (1.0f, std::max (1.18f * rms, level)) : 0.0f;

    fastLevel = follow (fastLevel, target, d, 0.028f, 0.105f);
    slowLevel = follow (slowLevel, target, d, 0.22f, 0.48f);

    // Kept aside because previousPeak is overwritten now, while the transient below still needs
    // the old value.
    const float prevPeak = previousPeak;
    previousPeak = peak;

    float rise = 0.0f, bandSum = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Only increases count, so a band that falls cannot hide another's onset: rises of 0.3 and
        // 0.1 beside a fall give 0.4 and a flux of 0.328.
        rise += std::max (bands[i] - previousBands[i], 0.0f);
        previousBands[i] = bands[i];
        bandSum += bands[i];
    }
    flux = juce::jlimit (0.0f, 1.0f, 0.82f * rise);

    // An onset shows as the fast follower running ahead of the slow one, a jump in the peak, or
    // rising bands. With leads of 0.1 and 0.1 and a flux of 0.2 the sum is 0.34 + 0.125 + 0.144 =
    // 0.609.
    const float transientTarget = signalPresent
        ? std::min (1.0f, 3.4f * std::max (fastLevel - slowLevel, 0.0f) + 1.25f * std::max (peak - prevPeak, 0.0f) + 0.72f * flux)
        : 0.0f;
    // The attack is immediate and the decay exponential, down to about 37 % after 0.16 s.
    transientEnvelope = std::max (transientTarget, transientEnvelope * std::exp (-d / 0.16f));

    energyEnvelope = follow (energyEnvelope, target, d, 0.045f, 0.24f);

    inputLevel = level;
    wavePeak = std::min (peak, 1.0f);
    energy = juce::jlimit (0.0f, 1.0f, energyEnvelope);
    transient = transientEnvelope;

    if (signalPresent)
    {
        sustain = juce::jlimit (0.0f, 1.0f, (1.0f - 0.46f * transient) * slowLevel);
        dynamics = saneValue (processor.dynamicRangeDb.load (std::memory_order_relaxed) / 18.0f, 0.0f, 1.0f, 0.0f);
    }
    else
    {
        sustain = 0.0f;
        dynamics = 0.0f;
    }

    noise = saneValue ((processor.noiseFloorDb.load (std::memory_order_relaxed) + 90.0f) / 48.0f, 0.0f, 1.0f, 0.0f);

    if (signalPresent)
    {
        stability = saneValue (processor.pitchConfidence.load (std::memory_order_relaxed) / 100.0f, 0.0f, 1.0f, 0.0f);
        pitchHz = finiteOr (processor.detectedPitchHz.load (std::memory_order_relaxed), 0.0f);
        // Logarithmic, so equal intervals give equal steps: 28 Hz is 0, 56 Hz about 0.256 and 420
        // Hz is 1. The 20 Hz test keeps zero and negative pitches away from the logarithm.
        pitchPosition = pitchHz > 20.0f ? saneValue (std::log2 (pitchHz / 28.0f) / 3.9068906f, 0.0f, 1.0f, 0.0f) : 0.0f;
    }
    else
    {
        stability = pitchHz = pitchPosition = 0.0f;
    }

    lowFocus = bandSum > 0.0001f ? juce::jlimit (0.0f, 1.0f, (bands[0] + bands[1]) / bandSum) : 0.0f;

    // Idle rule: a silent, settled core moves and repaints on every sixth tick only.
    if (signalPresent || learningActive || energyEnvelope > 0.008f || transientEnvelope > 0.008f)
    {
        // The envelopes above are updated on skipped ticks too, so a returning signal is noticed
        // at once. The return also skips the repaint check at the end, so a new engine name can
        // take up to six ticks to appear while idle.
        idleTicks = 0;
    }
    else if (++idleTicks <= 5)
    {
        return;
    }
    else
    {
        idleTicks = 0;
    }

    const float e = signalPresent ? energy : 0.0f;
    const float stabilityWeight = 0.18f + 0.82f * stability;
    // Unsteady pitch and a high noise floor make the particles tremble; full stability or silence
    // stops it.
    const float jitter = (0.035f + 0.12f * noise) * (1.0f - stability) * e;
    const float progress = saneValue (processor.learnProgress.load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    const float learnPull = learningActive ? -(0.018f + 0.035f * progress) : 0.0f;
    const float velocityFactor = 1.0f - std::exp (-d / 0.09f);

    for (std::size_t i = 0; i < numParticles; ++i)
    {
        auto& q = particles[i];
        // Stored before any movement below, as this is where the particle's filament starts.
        q.previousAngle = q.angle;
        q.previousRadius = q.radius;

        const float drive = juce::jlimit (0.0f, 1.0f, 0.26f * e + 0.44f * bands[q.band] + 0.30f * spectrum[q.bin]);
        float drift = (0.018f + 0.105f * drive) * e * (0.72f + 0.28f * q.pace);
        if (q.inward)
            drift = -drift;

        // The transient term pushes outwards whatever the particle's direction, so an onset
        // spreads the whole cloud; drift carries the direction and learnPull is negative, towards
        // the centre.
        const float targetVelocity = transient * (0.18f + 0.24f * bands[q.band]) + learnPull + drift;
        q.radialVelocity += (targetVelocity - q.radialVelocity) * velocityFactor;
        q.radius += q.radialVelocity * d;

        float angularSpeed = (0.055f + 0.19f * bands[2] + 0.1f * pitchPosition) * sustain;
        if (i % 2 == 1)
            angularSpeed = -angularSpeed;

        q.angle += d * (jitter * std::sin ((1.1f + 0.31f * q.pace) * flowPhase + 19.0f * q.phaseOffset + 3.0f * pitchPosition)
                        + angularSpeed * stabilityWeight);
        q.radius += 0.28f * jitter * std::cos (13.0f * q.phaseOffset + 0.73f * flowPhase) * d;

        // The direction is tested along with the radius: inward particles may be seeded at up to
        // 1.08, beyond outerTurn, and must not be turned there.
        if (! q.inward && q.radius >= outerTurn)
        {
            q.radius = outerTurn;
            q.inward = true;
            q.radialVelocity = -0.03f * e;
        }
        else if (q.inward && q.radius <= innerTurn)
        {
            q.radius = innerTurn;
            q.inward = false;
            q.radialVelocity = 0.16f * transient;
        }

        if (learningActive)
        {
            if (q.radius < innerTurn)
            {
                // Stopping at the limit also removes the velocity that points past it, so the
                // particle can leave as soon as its target velocity turns round.
                q.radius = innerTurn;
                q.radialVelocity = std::max (q.radialVelocity, 0.0f);
            }
            else if (q.radius > learningOuterLimit)
            {
                q.radius = learningOuterLimit;
                q.radialVelocity = std::min (q.radialVelocity, 0.0f);
            }
        }

        q.twinkle = 0.5f + 0.5f * std::sin (1.7f * q.angle + twoPi * q.phaseOffset + 0.16f * flowPhase * e);

        // Energy decides how many particles glow: at e = 0.5 those with a threshold up to 0.5175,
        // about half, and at e = 1 all of them.
        const float glowTarget = q.threshold <= 0.035f + 0.965f * e
            ? std::min (0.2f, (0.042f + 0.21f * drive) * (0.55f + 0.45f * q.twinkle) * (0.05f + 0.95f * e))
            : 0.0f;
        q.glow = follow (q.glow, glowTarget, d, 0.055f, 0.24f);
        q.size = 0.86f + 1.72f * q.twinkle + 0.62f * bands[1] + 0.4f * transient;
    }

    // Both rebuilds come after the loop, as they need the new positions and glows, and before the
    // phases advance, so the arcs use the phase the particles were moved with.
    rebuildDynamicPaths();
    rebuildWaveformPaths();

    const float speed = signalPresent ? 0.16f + 1.84f * energy : 0.0f;
    const float learnBoost = learningActive ? 0.3f : 0.0f;
    // Wrapping keeps the phases small, since a float that grew for hours would lose the precision
    // for small steps. In silence speed is 0, and only a learning run keeps them turning.
    spinPhase = std::fmod (spinPhase + (speed + learnBoost) * d, twoPi);
    flowPhase = std::fmod (flowPhase + ((0.34f + 0.76f * pitchPosition) * speed + learnBoost) * d, 8.0f * twoPi);

    // The header and the chain strip change only with the accent and the engine's name.
    const float engine = processor.rawParameter (zvvell::params::engine);
    if (learningActive != paintedLearning || ! (engine == paintedEngine))
    {
        paintedLearning = learningActive;
        paintedEngine = engine;
        repaint();
    }
    else
    {
        repaint (movingArea);
    }
}
