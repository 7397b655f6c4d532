#pragma once

namespace zvvell::editor
{
// Keeps X errors on the plug-in's X connection from reaching the host.
//
// Xlib's error handler is one per process. Inside a plug-in, JUCE 7 installs none, so an error on
// JUCE's connection (a window the window manager destroyed while JUCE walked the editor's window
// parents after a configure event: BadWindow on XQueryTree; a host that destroyed its window
// before removing the plug-in's view from it) goes to the host's handler, and a GTK host such as
// Ardour ends the whole program on it; with Xlib's default handler the first one ends the process.
// A handler of ours stands in front: it drops the errors on JUCE's connection (this copy of the
// plug-in's; read afresh for every error, so a closed connection is never remembered) and hands
// every other error on to the handlers it found. The plug-in's other X requests go through XCB
// (WindowVisibility), whose errors never pass through Xlib's handler.
//
// Call it once JUCE's X connection is open (the plug-in's creation: in the VST3 module JUCE's
// message thread opens it just before) and whenever an editor is made. It puts the handler in
// front whenever another party displaced it: one that set its own handler without chaining, or
// Xlib's default (XSetErrorHandler (nullptr)). The handler then in front is remembered as the
// newest of the handlers to hand errors to, never this one itself. A party that chains to ours
// (it found ours in front) makes a loop once ours is in front of it again: ours, theirs, ours. The
// loop is recognised by the same error (display, serial, codes, resource) coming back to ours on
// the same thread; the error then goes on to the handler remembered before that party, so every
// handler of the chain sees it once. When ours has none left, it answers so, and a handler of its
// kind that called it (another copy's) goes on with its own next one. A different error (one that
// a handler makes while it handles another) is new and goes the whole way again. Nothing is
// installed while JUCE has no X connection. Once installed, the handler is never removed, and
// this module stays loaded for the rest of the process, so that nobody forwards into unmapped
// code. Two copies of the plug-in (two installed versions) each install
// their own handler and treat the other's as a party.
//
// Any thread; the handler runs on whichever thread reads an X connection.
void installXErrorGuard();
} // namespace zvvell::editor
