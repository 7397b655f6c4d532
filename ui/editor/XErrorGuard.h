#pragma once

namespace zvvell::editor
{
// Keeps X errors on the plug-in's own X connections from reaching the host.
//
// Xlib's error handler is one per process. Inside a plug-in, JUCE 7 installs none, so an error on
// JUCE's connection (a window the window manager destroyed while JUCE walked the editor's window
// parents after a configure event: BadWindow on XQueryTree) goes to the host's handler, and a
// GTK host such as Ardour ends the whole program on it. While at least one guard lives, a handler
// of ours stands in front of the host's: it drops errors on JUCE's connection and on the
// connections registered here, and hands every other error to the handler that was there before.
//
// Message thread only (Xlib calls the handler on the thread that reads the connection).
class XErrorGuard
{
public:
    XErrorGuard();
    ~XErrorGuard();

    // A connection of the plug-in's own (a `Display*`), whose errors are dropped too.
    static void ignoreErrorsOn (void* display);
    static void stopIgnoring (void* display);

    XErrorGuard (const XErrorGuard&) = delete;
    XErrorGuard& operator= (const XErrorGuard&) = delete;
};
} // namespace zvvell::editor
