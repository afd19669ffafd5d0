// Speed and memory of the viewer: reading a program of a million frames,
// drawing a million segments into the window's backing image (flat and 3D),
// and finding the point under a right-click among a million.
#include "controls.h"
#include "imagecanvas.h"
#include "loader.h"
#include "nearest.h"
#include "projection.h"
#include "prorisovka.h"
#include "reload.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

/// Skettan's peak memory above its empty window for a program of three
/// million frames, measured in a process of its own (measure_viewer_memory,
/// beside this program) with getrusage.
void BM_MemoryThreeMillionLines(benchmark::State& state)
{
    constexpr int kLines = 3 * kMillion;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string path = (dir / ("bench-memory-" + std::to_string(::getpid()) + ".txt")).string();
    {
        std::ofstream out(path, std::ios::binary);
        char buf[96];
        for (int i = 1; i <= kLines; ++i) {
            double x, y, z;
            pathPoint(i - 1, x, y, z);
            out.write(buf, std::snprintf(buf, sizeof buf, "N%7d X%.3f Y%.3f Z%.3f\r\n", i, x, y, z));
        }
    }
    const std::string measure =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "measure_viewer_memory").string();
    // Peak above the empty window, in bytes a line.
    auto measureRun = [&](const std::string& mode, double& baselineMib, double& peakMib) {
        FILE* p = ::popen(("'" + measure + "' " + mode + " '" + path + "'").c_str(), "r");
        long baseline = 0, peak = 0;
        const bool ok = p && std::fscanf(p, "%ld %ld", &baseline, &peak) == 2;
        if (p)
            ::pclose(p);
        baselineMib = baseline / 1024.0;
        peakMib = peak / 1024.0;
        return ok ? (peak - baseline) * 1024.0 / kLines : -1.0;
    };
    double perLine = 0, baselineMib = 0, peakMib = 0;
    for (auto _ : state) {
        perLine = measureRun("", baselineMib, peakMib);
        if (perLine < 0) {
            state.SkipWithError("measure_viewer_memory did not run");
            break;
        }
    }
    double wholeBaseline = 0, wholePeak = 0;
    const double wholePerLine = measureRun("--whole", wholeBaseline, wholePeak);
    state.counters["bytes_per_line"] = perLine;
    state.counters["baseline_MiB"] = baselineMib;
    state.counters["peak_MiB"] = peakMib;
    state.counters["file_bytes_per_line"] = static_cast<double>(std::filesystem::file_size(path)) / kLines;
    state.counters["whole_read_bytes_per_line"] = wholePerLine;
    state.counters["whole_over_fast"] = wholePerLine / perLine;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MemoryThreeMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Ten million segments of the machining path in the fitted view, drawn by
/// the renderer; the same picture drawn segment by segment (the plain way)
/// is timed once in the same run, and the two images must be equal.
void BM_ProrisovkaTenMillionSegmentsFitted(benchmark::State& state)
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    const int points = 10 * kMillion + 1;
    s.Mas1.resize(points);
    for (int i = 0; i < points; ++i)
        pathPoint(i, s.Mas1.X[i], s.Mas1.Y[i], s.Mas1.Z[i]);
    s.Mas1.count = points;
    s.KolSt1 = points;
    s.Ns = 2;
    fitToContours(s);
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    double fastMs = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        Prorisovka(s, canvas);
        benchmark::DoNotOptimize(image.constBits());
        fastMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    }
    fastMs /= static_cast<double>(state.iterations());
    QImage plain(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas plainCanvas(plain);
    const auto t0 = std::chrono::steady_clock::now();
    drawFrame(s, plainCanvas);
    for (std::int32_t i = 2; i <= s.KolSt1; ++i)
        drawSegment(s, plainCanvas, 1, i);
    const double plainMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (plain != image)
        state.SkipWithError("the pictures differ");
    state.counters["segments"] = points - 1;
    state.counters["plain_ms"] = plainMs;
    state.counters["fast_ms"] = fastMs;
    state.counters["plain_over_fast"] = plainMs / fastMs;
}
BENCHMARK(BM_ProrisovkaTenMillionSegmentsFitted)->Unit(benchmark::kMillisecond);

/// A million segments of the path, fitted into view in the isometric view.
ViewState isometricMillion()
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
    isometricView(s);
    fitToContours(s);
    return s;
}

void BM_Prorisovka3DMillionSegments(benchmark::State& state)
{
    const ViewState s = isometricMillion();
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    for (auto _ : state) {
        Prorisovka(s, canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["segments"] = kMillion;
}
BENCHMARK(BM_Prorisovka3DMillionSegments)->Unit(benchmark::kMillisecond);

/// The index of a million points' screen positions, built once per view.
void BM_PointIndexBuildMillion(benchmark::State& state)
{
    const ViewState s = isometricMillion();
    for (auto _ : state) {
        PointIndex index;
        index.update(s, drawnViewOf(s), kRisWidth, kRisHeight);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_PointIndexBuildMillion)->Unit(benchmark::kMillisecond);

/// The nearest of a million drawn points to a right-click, the index built.
void BM_NearestPointMillion(benchmark::State& state)
{
    const ViewState s = isometricMillion();
    PointIndex index;
    index.update(s, drawnViewOf(s), kRisWidth, kRisHeight);
    std::size_t k = 0, found = 0;
    for (auto _ : state) {
        // Clicks across the whole area, on and off the path.
        const double x = static_cast<double>((k * 7919) % kRisWidth) + 0.5;
        const double y = static_cast<double>((k * 104729) % kRisHeight) + 0.5;
        ++k;
        const auto p = index.nearest(x, y);
        found += p.has_value();
        benchmark::DoNotOptimize(p);
    }
    state.counters["points_indexed"] = static_cast<double>(index.size());
    state.counters["found_share"] = k ? static_cast<double>(found) / static_cast<double>(k) : 0;
}
BENCHMARK(BM_NearestPointMillion)->Unit(benchmark::kMicrosecond);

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
