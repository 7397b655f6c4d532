#pragma once

namespace zvvell::editor
{
// Keeps X errors on the plug-in's X connection from reaching the host.
//
// Xlib's error handler is one per process. Inside a plug-in, JUCE 7 installs none, so an error on
// JUCE's connection (a window the window manager destroyed while JUCE walked the editor's window
// parents after a configure event: BadWindow on XQueryTree; a host that destroyed its window
// before removing the plug-in's view from it) goes to the host's handler, and a GTK host such as
// Ardour ends the whole program on it. A handler of ours stands in front of the host's: it drops
// the errors on JUCE's connection (this copy of the plug-in's; read afresh for every error, so a
// closed connection is never remembered) and hands every other error, once, to the handler it
// found. The plug-in's other X requests go through XCB (WindowVisibility), whose errors never pass
// through Xlib's handler.
//
// The first call in a loaded copy of the plug-in installs the handler; it is never removed, and
// later calls do nothing. Another party (a toolkit, another plug-in) may chain its handler over
// ours and later put ours back, or keep ours as the handler it forwards to for as long as it
// likes: so ours stays in place, is never installed again (it would find itself in front and call
// itself for ever), and this module stays loaded for the rest of the process once the handler is
// in, so that nobody forwards into unmapped code. Two copies of the plug-in (two installed
// versions) each install their own handler, the second in front of the first.
//
// Any thread; the handler runs on whichever thread reads an X connection.
void installXErrorGuard();
} // namespace zvvell::editor
