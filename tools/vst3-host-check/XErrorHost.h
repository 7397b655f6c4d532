// The plug-in as a guest in a host that is strict about X errors, as a GTK host is (one ends the
// process on any X error it did not trap): the fixture the X error scenarios share. The host
// installs its own Xlib error handler before it loads the bundle and makes requests on a
// connection of its own; its handler counts the errors on the host's connection and records any
// other error as one of the plug-in's that reached the host. The host's own JUCE windows (its
// plug-in windows) make X errors of their own on a bare server (JUCE's hosting sets properties
// with atoms that do not exist yet) and by the hundred when the host destroys its window behind
// JUCE's back; a host whose toolkit makes no errors is what is modelled, so those are kept off the
// process's handler by a hook of the host's JUCE connection, and what reaches the handler is the
// host's own or the plug-in's. Every scenario runs in its own process (CTest runs them one by one,
// on a bare X server and under a window manager: tools/vst3-host-check/CMakeLists.txt): the X
// error handler is process-wide, and the scenarios differ in what happened to it before. Needs a
// display.
//
// GoogleTest comes before JUCE's X11 declarations: X11's macros (None) would break its templates.
#pragma once

#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostSupport.h"

#include <atomic>
#include <memory>

namespace zvvell::hostcheck
{
// What reached the process's handler while it was the host's.
struct HostErrors
{
    static inline std::atomic<::Display*> hostConnection { nullptr };
    static inline std::atomic<int> ofTheHost { 0 }, ofThePlugin { 0 }, ofTheHostsWindows { 0 };
    static inline std::atomic<int> firstPluginRequest { 0 }, firstPluginErrorCode { 0 };

    // The host's handler. It may run on any thread that reads an X connection, so it only counts.
    static int handler (::Display* display, XErrorEvent* error);
};

// Another party in the host's process (another plug-in, a toolkit): puts its handler in front of
// whatever it finds, hands every error on to that, and later puts back what it found. Counts what
// it sees: every error, the plug-in's (not on the host's own connection), and the host's.
struct OtherParty
{
    static int handler (::Display* display, XErrorEvent* error);

    void chainIn() { found = XSetErrorHandler (handler); }
    void putBack() { XSetErrorHandler (found.load()); }

    static inline std::atomic<XErrorHandler> found { nullptr };
    static inline std::atomic<int> seen { 0 }, seenOfThePlugin { 0 }, seenOfTheHost { 0 };
};

// How many copies of the plug-in's module (or of another shared object, by the end of its path)
// the process has mapped.
int mappedModules (const char* pathEnd = "/ZV_VELL.so");

// The handler in front of the process: Xlib tells it only by replacing it, so it is put back.
XErrorHandler handlerInFront();

class XErrorHost : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static juce::PluginDescription describe (const juce::String& bundle);
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description);
    std::unique_ptr<juce::AudioPluginInstance> load();

    // The host asks about a window it has just destroyed (BadWindow). The request waits for its
    // answer, so the error has gone through the process's handlers when this returns.
    void expectTheHostsErrorReachesItsHandlerOnce (const char* when);

    // The handler the host put in front is still there: nothing took its place.
    void expectTheHostsHandlerInFront (const char* when, XErrorHandler hosts = HostErrors::handler);

    // Opens the editor in a host window and waits until the plug-in's own X window is viewable
    // inside it.
    std::unique_ptr<HostWindow> open (juce::AudioPluginInstance& plugin);

    // Waits until the plug-in's own X window is viewable inside the host's window.
    void waitUntilShown (HostWindow& window);

    // Removes the view and deletes the host's window, then lets every connection catch up.
    void close (std::unique_ptr<HostWindow>& window);

    // Some hosts destroy their window before they remove the plug-in's view from it: every request
    // the plug-in's side makes about its window from then on fails, a window manager or not.
    void closeDestroyingTheHostsWindowFirst (std::unique_ptr<HostWindow>& window);

    // The host's round trip, then whatever events wait on the connections the loop watches (the
    // plug-in's among them: JUCE's plug-in side reads its connection from the host's run loop).
    void settle();

    // Opens both editors at once and closes them, the first one first, then the other way round.
    void openBothAndCloseInEitherOrder (juce::AudioPluginInstance& first, juce::AudioPluginInstance& second);

    // JUCE's host side embeds the plug-in's window in a window of its own (an XEmbedComponent in
    // the editor); the plug-in's window is a child of that one.
    bool pluginWindowShows (HostWindow& window);

    ::Display* host = nullptr;
    juce::VST3PluginFormat format;
};
} // namespace zvvell::hostcheck
