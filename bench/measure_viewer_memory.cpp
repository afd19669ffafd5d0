// Peak memory of Skettan reading a file: the window is shown empty, its
// resident size taken as the baseline, then the file is read as the command
// line would read it and the window repainted. Prints
//   baseline_kib peak_kib
// where peak is the process's peak resident size afterwards (VmHWM: its own,
// not that of the process it was started from, which getrusage includes).
// With --whole the file is read instead by the straightforward reader, whole
// and with every line's text, as the viewer read it before.
#include "contourreader.h"
#include "loader.h"
#include "vidrel.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

long statusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length));
    return -1;
}

long residentKib() { return statusKib("VmRSS:"); }

long peakKib() { return statusKib("VmHWM:"); }

} // namespace

int main(int argc, char** argv)
{
    const bool whole = argc == 3 && std::strcmp(argv[1], "--whole") == 0;
    if (argc != 2 && !whole) {
        std::fprintf(stderr, "usage: measure_viewer_memory [--whole] FILE\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Messages go to standard error, as in the command-line modes.
    CommandLineDialogs dialogs("Skettan", std::cerr);
    Vidrel window;
    window.setDialogs(&dialogs);
    window.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const long baseline = residentKib();
    TextLines lines;
    Contour points;
    std::vector<std::uint32_t> numbers;
    if (whole)
        readContourPath(dialogs, path, viewerReadOptions(1), lines, points, &numbers);
    else
        window.openFiles({path});
    window.repaint();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    std::printf("%ld %ld\n", baseline, peakKib());
    return 0;
}
