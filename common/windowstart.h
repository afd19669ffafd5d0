#pragma once

// What both programs decide before a window is made: which arguments are
// Qt's own, and whether the window's platform can be reached at all. Plain
// C++: Qt itself aborts when it cannot connect.

#include <string>
#include <vector>

/// The arguments without Qt's own options and their values ("-platform
/// offscreen", "-style=fusion", "--reverse" and the like), which the
/// window's application takes.
std::vector<std::string> withoutQtOptions(const std::vector<std::string>& args);

/// What the window's start depends on in the environment.
struct DisplayEnvironment {
    std::string qpaPlatform;    ///< QT_QPA_PLATFORM
    std::string display;        ///< DISPLAY
    std::string waylandDisplay; ///< WAYLAND_DISPLAY
};

/// The environment of this process.
DisplayEnvironment currentDisplayEnvironment();

/// False when the platform the window would use (from "-platform", else
/// QT_QPA_PLATFORM, else the X11 or Wayland default) plainly has no display
/// to connect to. Platforms that need none (offscreen, minimal, vnc...) are
/// left to Qt.
bool displayReachable(const std::vector<std::string>& args, const DisplayEnvironment& env);
