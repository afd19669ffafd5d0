#pragma once

// A guard over the start of a window's application on a display that does not answer.

#include <string>

/// While the window's application is made: if Qt gives up on its platform
/// (a display that does not answer), print line to standard error in place
/// of Qt's abort and of the platform's own notes that led to it, and end the
/// program with status 1. The messages Qt gives on the way are held back
/// until then: when the application stands, the destructor passes them on
/// as usual, in their order.
class StartupGuard {
public:
    explicit StartupGuard(std::string line);
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;
};
