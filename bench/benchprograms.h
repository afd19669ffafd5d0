// The large programs the benchmarks read and draw: plain frames, and a G-code pocket program with arcs.
#pragma once

#include <cstdio>
#include <string>

namespace benchprograms {

/// Plain frames, as Korvel writes them.
inline std::string plainText(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 30);
    char buf[64];
    for (int i = 1; i <= lines; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "N %6d X%d.%03d Y-%d.5 Z75.\r\n", i % 100000, 10 + i % 90,
                                    i % 1000, i % 7);
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

/// A pocket program: passes around a rounded rectangle, fillets of 5 mm by R
/// and by I/J, comments in both forms, rapids between the passes.
inline std::string gcodeText(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 28);
    char buf[96];
    int written = 0;
    const auto add = [&](const char* line) {
        if (written < lines) {
            text += line;
            text += "\r\n";
            ++written;
        }
    };
    add("%");
    add("O1000 (POCKET)");
    add("G90 G21 G17 G40 G80");
    // Passes until add() has written every line (it counts them).
    for (int pass = 0;; ++pass) {
        if (written >= lines)
            break;
        const double x = 10 + pass % 50, y = 20 + pass % 30;
        const double z = -0.1 * (pass % 40 + 1);
        std::snprintf(buf, sizeof buf, "(pass %d at Z%.1f)", pass, z);
        add(buf);
        std::snprintf(buf, sizeof buf, "N%d G0 X%.3f Y%.3f", pass % 10000, x, y);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 Z%.3f F300 ; plunge", z);
        add(buf);
        std::snprintf(buf, sizeof buf, "X%.3f", x + 30);
        add(buf);
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f R5.", x + 35, y + 5);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 Y%.3f", y + 25);
        add(buf);
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f I-5. J0", x + 30, y + 30);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 X%.3f (top edge)", x);
        add(buf);
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f R5.", x - 5, y + 25);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 Y%.3f", y + 5);
        add(buf);
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f I5. J0", x, y);
        add(buf);
        add("G0 Z5.");
    }
    return text;
}

} // namespace benchprograms
