// The plug-in's editor in a real window at a host's content scale, through JUCE's VST3 hosting:
// setScaleFactor on the hosted editor passes the scale to the plug-in's view
// (IPlugViewContentScaleSupport::setContentScaleFactor) and sizes the host's window to fit. The
// plug-in's window must then show, in physical pixels, the picture it shows at 1. What the X server
// shows is read from the plug-in's own window (XGetImage on a connection of the host's own),
// reduced to the editor's cells and compared with the picture at 1 (support/PictureCells.h).
// The processor runs no audio: in silence and at its default parameters the editor's picture
// settles. Needs an X server with room for the window at 2 (2760 x 1800) and no other windows
// over it: CTest gives it one of its own (CMakeLists.txt).
#include "HostSupport.h"
#include "EditorChecks.h"
#include "support/PictureCells.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Xlib last: its macros (None, Status, Bool) would clash with the declarations above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using namespace zvvell::hostcheck;
using zvvell::test::CellPicture;

// The host's own connection to the X server, from which it reads what the server shows.
struct Screen
{
    Screen() : display (XOpenDisplay (nullptr)) {}
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The innermost window under `window`, going down through the largest child shown at each
    // level: in a host's window, the plug-in's own (JUCE's hosting embeds it in a window of its own
    // inside the host's; small windows such as JUCE's keyboard focus proxy are passed over).
    ::Window innermost (::Window window) const
    {
        for (;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return window;

            ::Window largest = 0;
            long largestArea = 0;
            for (unsigned int i = 0; i < count; ++i)
                if (const auto size = shownSize (children[i]); size && (long) size->x * size->y > largestArea)
                {
                    largest = children[i];
                    largestArea = (long) size->x * size->y;
                }

            if (children != nullptr)
                XFree (children);
            if (largest == 0)
                return window;
            window = largest;
        }
    }

    // The window's size when the server shows it (it and every ancestor mapped), else nothing.
    std::optional<juce::Point<int>> shownSize (::Window window) const
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return std::nullopt;
        return juce::Point<int> (attributes.width, attributes.height);
    }

    // What the server shows in the window, reduced to the editor's cells.
    std::optional<CellPicture> grab (::Window window) const
    {
        const auto size = shownSize (window);
        if (! size)
            return std::nullopt;

        auto* image = XGetImage (display, window, 0, 0, (unsigned) size->x, (unsigned) size->y, AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nullopt;

        const auto shift = [] (unsigned long mask)
        {
            int s = 0;
            while (mask != 0 && ((mask >> s) & 1ul) == 0)
                ++s;
            return s;
        };
        const unsigned long masks[] { image->red_mask, image->green_mask, image->blue_mask };
        const int shifts[] { shift (masks[0]), shift (masks[1]), shift (masks[2]) };

        zvvell::test::RgbPicture picture { size->x, size->y, {} };
        picture.rgb.resize ((size_t) size->x * (size_t) size->y * 3);
        auto* out = picture.rgb.data();
        for (int y = 0; y < size->y; ++y)
            for (int x = 0; x < size->x; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                for (int c = 0; c < 3; ++c)
                    *out++ = (std::uint8_t) ((pixel & masks[c]) >> shifts[c]);
            }

        XDestroyImage (image);
        return zvvell::test::reduceToCells (picture, zvvell::test::editorCellColumns, zvvell::test::editorCellRows);
    }

    ::Display* display = nullptr;
};

juce::Point<int> physicalSize (float scale)
{
    return { juce::roundToInt (1380.0f * scale), juce::roundToInt (900.0f * scale) };
}

class ContentScaleHost : public BundleTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        carryOnAfterXErrors();
        ASSERT_NE (screen.display, nullptr);

        // The pointer to the screen's far corner, away from the editor at every scale: a hover
        // changes what the editor shows.
        const auto screenNumber = DefaultScreen (screen.display);
        XWarpPointer (screen.display, 0, RootWindow (screen.display, screenNumber), 0, 0, 0, 0,
                      DisplayWidth (screen.display, screenNumber) - 1, DisplayHeight (screen.display, screenNumber) - 1);
        XSync (screen.display, False);

        findThePluginIn (editorCheckBundle());
    }

    // The plug-in's own window inside the host's.
    ::Window pluginWindow (HostWindow& window) const
    {
        auto* peer = window.window->getPeer();
        return peer != nullptr ? screen.innermost ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle()) : 0;
    }

    // Waits until the plug-in's window shows at the size of `scale` and has painted since
    // `paintsBefore`, then until two pictures of it in a row, each after a paint of the editor or
    // after the editor's ticks went by without one, are the same: what the server shows has settled.
    std::optional<CellPicture> settledPicture (HostWindow& window, float scale, int paintsBefore)
    {
        const auto expected = physicalSize (scale);
        ::Window shown = 0;
        const auto ready = pumpUntil ([&]
        {
            shown = pluginWindow (window);
            const auto size = screen.shownSize (shown);
            return size && *size == expected && paints.count() > paintsBefore;
        }, 15000);

        if (ready < 0.0)
        {
            const auto size = screen.shownSize (shown);
            ADD_FAILURE() << "the plug-in's window did not show at " << expected.toString() << " and paint (scale " << scale
                          << "): window " << shown << (size ? " shown at " + size->toString().toStdString() : std::string (" not shown"))
                          << ", " << paints.count() - paintsBefore << " paints";
            return std::nullopt;
        }

        std::optional<CellPicture> previous;
        std::optional<CellPicture> settled;
        pumpUntil ([&]
        {
            const int before = paints.count();
            pumpUntil ([&] { return paints.count() > before; }, 200);
            XSync (screen.display, False);
            auto current = screen.grab (shown);
            if (current && previous && zvvell::test::compareCells (*previous, *current).largestDifference == 0.0f)
                settled = current;
            previous = current;
            return settled.has_value();
        }, 20000);

        if (! settled)
            ADD_FAILURE() << "the picture of the plug-in's window did not settle (scale " << scale << ")";
        return settled;
    }

    Screen screen;
    PaintLog paints;
};

TEST_F (ContentScaleHost, OpenedAtAContentScaleItShowsThePictureAtOne)
{
    std::optional<CellPicture> atOne;

    for (const float scale : { 1.0f, 1.1f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale).toStdString());
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);

        const int before = paints.count();
        HostWindow window (*plugin, scale);
        ASSERT_NE (window.editor, nullptr);
        const auto picture = settledPicture (window, scale, before);
        ASSERT_TRUE (picture.has_value());

        if (! atOne)
        {
            atOne = picture;
            continue;
        }

        const auto difference = zvvell::test::compareCells (*atOne, *picture);
        std::printf ("opened at %.2f: %s\n", (double) scale, zvvell::test::describe (difference).c_str());
        EXPECT_TRUE (zvvell::test::picturesMatch (difference)) << zvvell::test::describe (difference);
    }
}

TEST_F (ContentScaleHost, ScaleChangedWhileOpenShowsThePictureAtOneAtEachStep)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    int before = paints.count();
    HostWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    const auto atOne = settledPicture (window, 1.0f, before);
    ASSERT_TRUE (atOne.has_value());

    for (const float scale : { 2.0f, 1.0f })
    {
        SCOPED_TRACE ("changed to " + juce::String (scale).toStdString());
        before = paints.count();
        window.editor->setScaleFactor (scale);
        const auto picture = settledPicture (window, scale, before);
        ASSERT_TRUE (picture.has_value());

        const auto difference = zvvell::test::compareCells (*atOne, *picture);
        std::printf ("changed to %.2f while open: %s\n", (double) scale, zvvell::test::describe (difference).c_str());
        EXPECT_TRUE (zvvell::test::picturesMatch (difference)) << zvvell::test::describe (difference);
    }
}
} // namespace
