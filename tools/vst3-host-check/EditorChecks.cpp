// The plug-in's editor opened in real windows the way a host opens it: through the VST3 view of
// the built bundle, resized to its limits and beyond, closed and reopened while another thread
// processes audio, and two instances open at once. Needs a display (run under Xvfb).
#include "EditorChecks.h"
#include "HostSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <dlfcn.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
using namespace zvvell::hostcheck;

juce::String editorBundle;

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// A console program gets Xlib's default error handler, which ends the process at the first X
// error; a host (and any JUCE application) installs its own that logs and carries on. Do the same,
// counting the errors.
std::atomic<int> xErrors { 0 };

int countXError (void*, void*)
{
    ++xErrors;
    return 0;
}

void installXErrorHandler()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set (countXError);
        return true;
    }();
    juce::ignoreUnused (installed);
}

class EditorHost : public BundleTest
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";

        installXErrorHandler();

        findThePluginIn (editorBundle);
    }
};

// Processes audio on its own thread until stopped, as a host's audio thread does.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        plugin.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop)
            {
                for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 55.0 / 48000.0)
                    buffer.setSample (0, i, 0.4f * (float) std::sin (phase)), buffer.setSample (1, i, buffer.getSample (0, i));
                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        plugin.releaseResources();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

TEST_F (EditorHost, OpensAtItsDefaultSizeAndKeepsToItsLimits)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    HostWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    pump (300);
    EXPECT_EQ (window.editor->getWidth(), 1380);
    EXPECT_EQ (window.editor->getHeight(), 900);

    struct Request { int w, h, expectedW, expectedH; };
    const Request requests[] { { 1060, 720, 1060, 720 }, { 1800, 1180, 1800, 1180 },
                               { 400, 300, 1060, 720 }, { 4000, 3000, 1800, 1180 }, { 1500, 1000, 1500, 1000 } };

    for (const auto& r : requests)
    {
        // The host asks through the view's size constraint, then resizes its window.
        auto* constrainer = window.editor->getConstrainer();
        juce::Rectangle<int> bounds (0, 0, r.w, r.h);
        if (constrainer != nullptr)
            bounds = bounds.withSize (juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), r.w),
                                      juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), r.h));
        window.editor->setSize (bounds.getWidth(), bounds.getHeight());
        pump (150);
        EXPECT_EQ (window.editor->getWidth(), r.expectedW) << r.w << "x" << r.h;
        EXPECT_EQ (window.editor->getHeight(), r.expectedH) << r.w << "x" << r.h;
    }
}

TEST_F (EditorHost, ClosesAndReopensFiftyTimesWhileAudioRuns)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);

    for (int i = 0; i < 50; ++i)
    {
        HostWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr) << "opening " << i;
        pump (i % 10 == 0 ? 120 : 40);
        if (i % 7 == 3)
            window.editor->setSize (1060 + 10 * i, 720 + 5 * i);
    }

    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    EXPECT_GT (audio.blocks.load(), 50);
}

TEST_F (EditorHost, TwoInstancesOpenAtOnce)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    AudioThread audioFirst (*first);
    AudioThread audioSecond (*second);

    HostWindow a (*first);
    HostWindow b (*second);
    ASSERT_NE (a.editor, nullptr);
    ASSERT_NE (b.editor, nullptr);
    pump (500);
    EXPECT_TRUE (a.editor->isShowing());
    EXPECT_TRUE (b.editor->isShowing());
}

// How many descriptors the host's event loop watches: its own X connection and message queue, and
// those a plug-in hands it through the run loop the host gives the plug-in's windows.
size_t descriptorsTheHostWatches()
{
    return juce::LinuxEventLoopInternal::getRegisteredFds().size();
}

// A host that gives every plug-in window one run loop, as Ardour and JUCE's own hosting do. Closing
// any editor of the module leaves every other one served by that loop (it repaints when the host
// changes one of its parameters), in every order; once the last one is closed the plug-in leaves
// nothing in the host's loop.
TEST_F (EditorHost, ClosingOneEditorLeavesTheOthersRunning)
{
    PaintLog paints;
    constexpr int outputParameter = 7;

    // The host's own window first: its X connection is then among what the loop watches.
    juce::Component nothing;
    nothing.setSize (200, 100);
    juce::DocumentWindow own ("host", juce::Colours::black, 0, true);
    own.setContentNonOwned (&nothing, true);
    own.setVisible (true);
    pump (100);
    const auto hostOnly = descriptorsTheHostWatches();

    const std::vector<std::vector<size_t>> closingOrders { { 0, 1 }, { 1, 0 }, { 1, 0, 2 }, { 2, 0, 1 }, { 0, 2, 1 } };
    float value = 0.2f;

    for (const auto& order : closingOrders)
    {
        juce::String orderText;
        for (auto i : order)
            orderText << (int) i << " ";
        SCOPED_TRACE ("closing order " + orderText.toStdString());

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        std::vector<std::unique_ptr<HostWindow>> windows;
        for (size_t i = 0; i < order.size(); ++i)
        {
            plugins.push_back (load());
            ASSERT_NE (plugins.back(), nullptr);
            windows.push_back (std::make_unique<HostWindow> (*plugins.back()));
            ASSERT_NE (windows.back()->editor, nullptr);
        }

        const int firstPaints = paints.count();
        ASSERT_GE (pumpUntil ([&] { return paints.count() > firstPaints; }, 5000), 0.0) << "the editors never painted";
        EXPECT_GT (descriptorsTheHostWatches(), hostOnly) << "the plug-in handed the host's loop nothing";

        for (size_t step = 0; step + 1 < order.size(); ++step)
        {
            windows[order[step]]->close();
            pump (50);
            EXPECT_GT (descriptorsTheHostWatches(), hostOnly)
                << "the plug-in left the host's loop with editors still open, after closing editor " << order[step];

            for (size_t k = step + 1; k < order.size(); ++k)
            {
                const auto open = order[k];
                value = value > 0.5f ? 0.2f : 0.8f;
                const int before = paints.count();
                plugins[open]->getParameters()[outputParameter]->setValueNotifyingHost (value);
                EXPECT_GE (pumpUntil ([&] { return paints.count() > before; }, 5000), 0.0)
                    << "editor " << open << " painted nothing after editor " << order[step] << " was closed";
            }
        }

        windows[order.back()]->close();
        pumpUntil ([&] { return descriptorsTheHostWatches() == hostOnly; }, 3000);
        EXPECT_EQ (descriptorsTheHostWatches(), hostOnly) << "the plug-in left descriptors in the host's loop after its last editor closed";
    }

    own.clearContentComponent();
}

// The host's side of the X display: its own connection, used the way a host or a window manager
// acts on its top-level window.
struct HostDisplay
{
    HostDisplay()
    {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        {
            openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
            unmap = reinterpret_cast<int (*) (void*, unsigned long)> (dlsym (x11, "XUnmapWindow"));
            map = reinterpret_cast<int (*) (void*, unsigned long)> (dlsym (x11, "XMapWindow"));
            iconify = reinterpret_cast<int (*) (void*, unsigned long, int)> (dlsym (x11, "XIconifyWindow"));
            defaultScreen = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XDefaultScreen"));
            sync = reinterpret_cast<int (*) (void*, int)> (dlsym (x11, "XSync"));
            if (openDisplay != nullptr)
                display = openDisplay (nullptr);
        }
    }

    ~HostDisplay()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool usable() const { return display != nullptr && unmap != nullptr && map != nullptr && iconify != nullptr && sync != nullptr; }

    void unmapWindow (unsigned long w) { unmap (display, w); sync (display, 0); }
    void mapWindow (unsigned long w) { map (display, w); sync (display, 0); }
    void iconifyWindow (unsigned long w) { iconify (display, w, defaultScreen (display)); sync (display, 0); }

    void* display = nullptr;
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    int (*unmap) (void*, unsigned long) = nullptr;
    int (*map) (void*, unsigned long) = nullptr;
    int (*iconify) (void*, unsigned long, int) = nullptr;
    int (*defaultScreen) (void*) = nullptr;
    int (*sync) (void*, int) = nullptr;
};

constexpr int tickMs = 33;

// Pumps until no paint has come for ten of the editor's ticks (at most 5 s): the tick that notices
// a hidden window, however late a busy machine runs it, and any paint already under way are over.
bool waitUntilPaintsStop (const PaintLog& paints)
{
    int last = paints.count();
    auto quietSince = juce::Time::getMillisecondCounterHiRes();

    return pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (const int count = paints.count(); count != last)
        {
            last = count;
            quietSince = now;
        }

        return now - quietSince >= 10.0 * tickMs;
    }, 5000) >= 0.0;
}

// The host hides its window (Ardour's close unmaps its top-level window; a window manager unmaps a
// minimised one): over twenty ticks the editor paints nothing, and shown again it paints at once
// and goes on animating.
TEST_F (EditorHost, PaintsNothingWhileTheHostHidesItsWindow)
{
    HostDisplay x;
    ASSERT_TRUE (x.usable());
    PaintLog paints;

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);
    HostWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    auto* peer = window.window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto hostWindow = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    ASSERT_GE (pumpUntil ([&] { return paints.count() > 0; }, 5000), 0.0) << "the editor never painted";
    pump (500);

    // Twenty ticks shown: the panels animate on a live input.
    {
        const int before = paints.count();
        pump (20 * tickMs);
        EXPECT_GE (paints.count() - before, 10) << "painting while shown";
    }

    const auto hideAndShow = [&] (const char* how, const std::function<void()>& hide)
    {
        SCOPED_TRACE (how);
        hide();
        ASSERT_TRUE (waitUntilPaintsStop (paints)) << "paints went on after the window was hidden";

        const int hidden = paints.count();
        pump (20 * tickMs);
        EXPECT_EQ (paints.count(), hidden) << "paints while hidden";

        x.mapWindow (hostWindow);
        const auto ms = pumpUntil ([&] { return paints.count() > hidden; }, 3000);
        EXPECT_GE (ms, 0.0) << "no paint after showing again";
        EXPECT_LE (ms, 4.0 * tickMs) << "the first paint came late";
        std::printf ("%s: first paint %.1f ms after the window was shown again\n", how, ms);

        const int shown = paints.count();
        pump (20 * tickMs);
        EXPECT_GE (paints.count() - shown, 10) << "animation after showing again";
    };

    hideAndShow ("unmapped", [&] { x.unmapWindow (hostWindow); });

    // Minimising is the window manager's to carry out (it unmaps the window); without one on the
    // display the request changes nothing and the editor rightly goes on painting.
    x.iconifyWindow (hostWindow);
    pump (300);
    const int beforeMinimised = paints.count();
    pump (10 * tickMs);
    if (paints.count() > beforeMinimised)
    {
        std::printf ("minimised: no window manager on this display, not checked\n");
        return;
    }
    hideAndShow ("minimised", [] {});
}
// Process CPU time (user and system) in seconds.
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + 1.0e-6 * ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec);
}

// Feeds the plug-in in real time: 256-sample blocks every 5.33 ms, either silence or a bass line
// (eighth notes around E1 with a plucked envelope).
struct PacedAudio
{
    PacedAudio (juce::AudioPluginInstance& p, bool bassLine) : plugin (p), playing (bassLine)
    {
        plugin.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const double notes[] { 41.2, 41.2, 55.0, 49.0, 41.2, 61.7, 55.0, 36.7 };
            long long sample = 0;
            auto next = std::chrono::steady_clock::now();
            while (! stop)
            {
                for (int i = 0; i < 256; ++i, ++sample)
                {
                    const long long inNote = sample % 12000;
                    const double hz = notes[(sample / 12000) % 8];
                    const double env = std::exp (-(double) inNote / 9000.0);
                    const float v = playing ? (float) (0.5 * env * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) inNote / 48000.0)) : 0.0f;
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
                plugin.processBlock (buffer, midi);
                next += std::chrono::microseconds (5333);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~PacedAudio()
    {
        stop = true;
        thread.join();
        plugin.releaseResources();
    }

    juce::AudioPluginInstance& plugin;
    const bool playing;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// The paints and ticks the editors in this process have made so far, from the paint log's last
// line ("paints ticks"); ticks are -1 for a bundle that does not log them.
struct PaintsAndTicks
{
    juce::int64 paints = 0, ticks = -1;
};

PaintsAndTicks paintsAndTicksSoFar (const PaintLog& log)
{
    juce::StringArray lines;
    lines.addLines (log.file.loadFileAsString());
    lines.removeEmptyStrings();

    if (lines.isEmpty())
        return {};

    juce::StringArray fields;
    fields.addTokens (lines[lines.size() - 1], " ", {});
    return { fields[0].getLargeIntValue(), fields.size() > 1 ? fields[1].getLargeIntValue() : -1 };
}

// Not a pass/fail check: with ZVVELL_EDITOR_CPU_SECONDS set, reports the process's CPU while the
// editor is open in a real window and audio runs in real time, in silence and with a bass line, at
// the default size and at the largest size the editor allows, and with a bass line at the host's
// content scales 1.25 and 2 (the hosted editor's setScaleFactor, which JUCE's VST3 window passes
// to the plug-in as its content scale factor); with each, the editor's ticks and paints per second
// (a screen 2 * 1380 x 2 * 900 large or larger holds the window at 2).
TEST_F (EditorHost, CpuWithTheEditorOpen)
{
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("ZVVELL_EDITOR_CPU_SECONDS", {}).getIntValue();
    if (seconds <= 0)
        GTEST_SKIP() << "set ZVVELL_EDITOR_CPU_SECONDS to measure";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // What the host and the audio cost without the editor: the floor under the figures below. The
    // host's own window (a JUCE window here, with its own display timer) is measured empty too.
    for (bool hostWindow : { false, true })
    for (bool bassLine : { false, true })
    {
        PacedAudio audio (*plugin, bassLine);
        std::unique_ptr<juce::DocumentWindow> empty;
        juce::Component nothing;

        if (hostWindow)
        {
            nothing.setSize (1380, 900);
            empty = std::make_unique<juce::DocumentWindow> ("ZV_VELL", juce::Colours::black, 0, true);
            empty->setUsingNativeTitleBar (true);
            empty->setContentNonOwned (&nothing, true);
            empty->setVisible (true);
        }

        pump (2000);

        const double before = cpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pump (seconds * 1000);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        std::printf ("%s, audio in real time, %s: %.1f %% of one core over %.1f s\n",
                     hostWindow ? "empty host window" : "no window", bassLine ? "bass line" : "silence",
                     100.0 * (cpuSeconds() - before) / wall, wall);

        if (empty != nullptr)
            empty->clearContentComponent();
    }

    struct Case
    {
        bool maximum, bassLine;
        float contentScale;
    };

    const Case cases[] = { { false, false, 1.0f }, { false, true, 1.0f }, { true, false, 1.0f }, { true, true, 1.0f },
                           { false, true, 1.25f }, { false, true, 2.0f } };

    for (const auto& c : cases)
    {
        PaintLog paints;
        PacedAudio audio (*plugin, c.bassLine);
        HostWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr);

        // The editor's largest size (its resize limit).
        if (c.maximum)
            window.editor->setSize (1800, 1180);

        if (c.contentScale != 1.0f)
            window.editor->setScaleFactor (c.contentScale);

        pump (2000);
        const auto size = juce::String (window.editor->getWidth()) + "x" + juce::String (window.editor->getHeight());

        const auto first = paintsAndTicksSoFar (paints);
        const double before = cpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pump (seconds * 1000);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const double percent = 100.0 * (cpuSeconds() - before) / wall;
        const auto last = paintsAndTicksSoFar (paints);
        const auto ticks = last.ticks >= 0 && first.ticks >= 0 ? juce::String (static_cast<double> (last.ticks - first.ticks) / wall, 1)
                                                               : juce::String ("-");
        std::printf ("editor open at %s, content scale %.2f, audio in real time, %s: %.1f %% of one core over %.1f s, "
                     "%s ticks/s, %.1f paints/s\n",
                     size.toRawUTF8(), static_cast<double> (c.contentScale), c.bassLine ? "bass line" : "silence", percent, wall,
                     ticks.toRawUTF8(), static_cast<double> (last.paints - first.paints) / wall);
    }
}
} // namespace

namespace zvvell::hostcheck
{
void setEditorCheckBundle (const juce::String& path)
{
    editorBundle = path;
}

const juce::String& editorCheckBundle()
{
    return editorBundle;
}

void carryOnAfterXErrors()
{
    installXErrorHandler();
}

void BundleTest::findThePluginIn (const juce::String& bundle)
{
    const auto found = findThePlugin (format, bundle);
    ASSERT_TRUE (found.has_value()) << bundle;
    description = *found;
}

std::unique_ptr<juce::AudioPluginInstance> BundleTest::load()
{
    juce::String error;
    auto instance = loadInstance (format, description, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
}
