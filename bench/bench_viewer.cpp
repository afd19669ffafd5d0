// Speed and memory of the viewer: reading a program of a million frames and
// drawing a million segments into the window's backing image.
#include "imagecanvas.h"
#include "loader.h"
#include "prorisovka.h"
#include "reload.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMillion = 1000000;

/// Point i of a machining path like the generator's: cross-sections of
/// constant X, 0.015 mm apart, each an arc of 50 points across Y from -90 to
/// 90 mm, run alternately up and down.
void pathPoint(int i, double& x, double& y, double& z)
{
    const int section = i / 50;
    int k = i % 50;
    if (section % 2 == 1)
        k = 49 - k;
    x = -150 + section * 0.015;
    y = -90 + k * 3.6;
    z = 15 + (y * y) / 400;
}

/// The same path as a program file: frame word of 8 characters, then the X,
/// Y and Z words, CR LF after every line.
std::string programText(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 40);
    char buf[96];
    for (int i = 1; i <= lines; ++i) {
        double x, y, z;
        pathPoint(i - 1, x, y, z);
        const int n = std::snprintf(buf, sizeof buf, "N%7d X%.3f Y%.3f Z%.3f\r\n", i, x, y, z);
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

void BM_LoadProgramMillionLines(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-viewer-" + std::to_string(::getpid()) + ".txt")).string();
    {
        std::ofstream(path, std::ios::binary) << programText(kMillion);
    }
    double bytesPerLine = 0;
    for (auto _ : state) {
        std::ostringstream sink;
        CommandLineDialogs dialogs("Skettan", sink);
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        if (zagruzka(s, dialogs, 1, &path) != ReadOutcome::Read) {
            state.SkipWithError("the program was not read");
            break;
        }
        const std::size_t kept = s.Str1.memoryBytes() + sizeof(double) * (s.Mas1.X.capacity() + s.Mas1.Y.capacity()
                                                                          + s.Mas1.Z.capacity());
        bytesPerLine = static_cast<double>(kept) / s.Mas1Count;
        benchmark::DoNotOptimize(s.Mas1.X.data());
    }
    std::filesystem::remove(path);
    state.counters["bytes_per_line"] = bytesPerLine;
}
BENCHMARK(BM_LoadProgramMillionLines)->Unit(benchmark::kMillisecond);

void BM_ProrisovkaMillionSegments(benchmark::State& state)
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    const int points = kMillion + 1;
    s.Mas1.resize(points);
    for (int i = 0; i < points; ++i)
        pathPoint(i, s.Mas1.X[i], s.Mas1.Y[i], s.Mas1.Z[i]);
    s.Mas1.count = points;
    s.KolSt1 = points;
    s.Ns = 2;
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    for (auto _ : state) {
        Prorisovka(s, canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["segments"] = kMillion;
}
BENCHMARK(BM_ProrisovkaMillionSegments)->Unit(benchmark::kMillisecond);

/// A reload of a shown program of a million frames, as the window runs it
/// when the file changes on disk: read aside, taken over, picture redrawn.
void BM_ReloadMillionLines(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-reload-" + std::to_string(::getpid()) + ".txt")).string();
    {
        std::ofstream(path, std::ios::binary) << programText(kMillion);
    }
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    ScriptedDialogs quiet;
    if (zagruzka(s, quiet, 1, &path) != ReadOutcome::Read) {
        state.SkipWithError("the program was not read");
        std::filesystem::remove(path);
        return;
    }
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    for (auto _ : state) {
        if (perechitat(s, quiet, 1, path) != ReadOutcome::Read) {
            state.SkipWithError("the program was not read again");
            break;
        }
        Prorisovka(s, canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
    std::filesystem::remove(path);
    state.counters["lines"] = s.Mas1Count;
}
BENCHMARK(BM_ReloadMillionLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the application object; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
