// What both programs decide before a window is made.

#include "windowstart.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(WithoutQtOptions, TakesQtsOptionsWithTheirValuesAndLeavesTheRest)
{
    // An option that needs a value takes the next argument with it, so "--platform offscreen
    // a.txt" leaves a.txt. "-style=fusion" carries its value itself, and -reverse and -widgetcount
    // need none. One or two dashes are both accepted.
    const struct {
        Args args;
        Args rest;
    } cases[] = {
        {{}, {}},
        {{"-platform", "offscreen"}, {}},
        {{"--platform", "offscreen", "a.txt"}, {"a.txt"}},
        {{"-style=fusion", "-reverse", "-qwindowgeometry", "100x100", "--outer", "a"}, {"--outer", "a"}},
        {{"-display", ":1", "-stylesheet", "s.qss", "-widgetcount"}, {}},
        {{"--outer", "-platform"}, {"--outer", "-platform"}}, // no value: not Qt's
        {{"--step", "1", "--help"}, {"--step", "1", "--help"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutQtOptions(c.args), c.rest) << ::testing::PrintToString(c.args);
}

TEST(DisplayReachable, NeedsTheDisplayOfThePlatformThatWouldBeUsed)
{
    // The three strings are, in order, the platform asked for by the environment, the X11 display
    // and the Wayland display.
    const DisplayEnvironment none{"", "", ""};
    const DisplayEnvironment x11{"", ":0", ""};
    const DisplayEnvironment wayland{"", "", "wayland-0"};
    // The -platform option is looked at before the environment, and the platform chosen needs its
    // own display: xcb is not helped by "wayland-0", but -display makes up for an empty DISPLAY.
    // Of a list such as "wayland;xcb" one reachable entry is enough, and what follows a colon does
    // not change the platform.
    const struct {
        const char* name;
        Args args;
        DisplayEnvironment env;
        bool reachable;
    } cases[] = {
        {"nothing at all", {}, none, false},
        {"X11 display", {}, x11, true},
        {"Wayland display", {}, wayland, true},
        {"offscreen by option", {"-platform", "offscreen"}, none, true},
        {"offscreen by the environment", {}, {"offscreen", "", ""}, true},
        {"option wins over the environment", {"-platform", "xcb"}, {"offscreen", "", ""}, false},
        {"xcb without DISPLAY", {}, {"xcb", "", "wayland-0"}, false},
        {"xcb with -display", {"-display", ":3"}, {"xcb", "", ""}, true},
        {"wayland with options", {}, {"wayland:foo", "", "wayland-0"}, true},
        {"list falls back to xcb", {}, {"wayland;xcb", ":0", ""}, true},
        {"list without either", {}, {"wayland;xcb", "", ""}, false},
        {"minimal", {"--platform", "minimal"}, none, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayReachable(c.args, c.env), c.reachable) << c.name;
}

} // namespace
