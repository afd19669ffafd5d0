// Whether the window can open at start: the display in the environment, and Qt's own options set apart.
#include "windowstart.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

/// Qt's options that take the next argument as their value.
constexpr std::array<std::string_view, 17> kWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry",
    "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-display", "-session", "-style", "-stylesheet",
    "-name", "-visual", "-qmljsdebugger",
};
/// Qt's options without a value.
constexpr std::array<std::string_view, 7> kFlags = {
    "-reverse", "-nograb", "-dograb", "-sync", "-widgetcount", "-cmap", "-testability",
};
/// Qt's options that carry their value after "=".
constexpr std::array<std::string_view, 3> kWithEquals = {"-style=", "-stylesheet=", "-qmljsdebugger="};

/// The option in Qt's single-dash spelling: Qt takes "--platform" as "-platform".
std::string_view singleDash(std::string_view arg)
{
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-')
        arg.remove_prefix(1);
    return arg;
}

bool contains(const auto& list, std::string_view arg)
{
    for (std::string_view s : list)
        if (s == arg)
            return true;
    return false;
}

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

std::vector<std::string> withoutQtOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = singleDash(args[k]);
        if (contains(kWithValue, arg) && k + 1 < args.size()) {
            ++k;
            continue;
        }
        if (contains(kFlags, arg))
            continue;
        bool equals = false;
        for (std::string_view prefix : kWithEquals)
            equals = equals || arg.starts_with(prefix);
        if (equals)
            continue;
        rest.push_back(args[k]);
    }
    return rest;
}

DisplayEnvironment currentDisplayEnvironment()
{
    return {environment("QT_QPA_PLATFORM"), environment("DISPLAY"), environment("WAYLAND_DISPLAY")};
}

bool displayReachable(const std::vector<std::string>& args, const DisplayEnvironment& env)
{
    std::string platform = env.qpaPlatform;
    bool displayOption = false;
    for (std::size_t k = 0; k + 1 < args.size(); ++k) {
        const std::string_view arg = singleDash(args[k]);
        if (arg == "-platform")
            platform = args[k + 1];
        else if (arg == "-display" && !args[k + 1].empty())
            displayOption = true;
    }
    const bool x11 = !env.display.empty() || displayOption;
    const bool wayland = !env.waylandDisplay.empty();
    if (platform.empty())
        return x11 || wayland;
    // A list of platforms to try in turn ("wayland;xcb"), each with its
    // own settings after a colon.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(platform.find(';', start), platform.size());
        const std::string entry = platform.substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (x11)
                return true;
        } else if (std::string_view(name).starts_with("wayland")) {
            if (wayland)
                return true;
        } else if (!name.empty()) {
            return true;
        }
        if (end >= platform.size())
            return false;
        start = end + 1;
    }
}
