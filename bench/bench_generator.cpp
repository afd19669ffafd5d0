// Speed of the generator's whole work on the largest trace it takes: two
// contours of 30,000 points read, checked and corrected, then a program of
// 32,000 frames computed and formatted (the file dialog is cancelled).
#include "filewrite.h"
#include "obrabotka.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The inner contour runs from X = 0 to X = kLength with kSide segments on each
// side. With SagObr = 0.5 this gives 5333 cross-sections; each is narrower
// than 5 × SagDir, so it has 6 points: 1 + 5333 × 6 + 1 = 32000 frames.
constexpr double kLength = 2667.1;
constexpr int kSide = 14999;
constexpr int kFrames = 32000;

/// A closed contour of 2 × kSide + 2 points from X = x0 to X = x1: along a
/// wavy lower side to the far end, back along a wavy upper side, and closed
/// on its first point.
std::string contourText(double x0, double x1, double halfWidth, double z0)
{
    std::string text;
    char buf[96];
    auto line = [&](double x, double y, double z) {
        const int n = std::snprintf(buf, sizeof buf, "X%.3f Y%.3f Z%.3f\r\n", x, y, z);
        text.append(buf, static_cast<std::size_t>(n));
    };
    auto xAt = [&](int i) { return x0 + (x1 - x0) * i / kSide; };
    for (int i = 0; i <= kSide; ++i) {
        const double x = xAt(i);
        line(x, -halfWidth - 1.5 * std::sin(x / 40), z0 + 0.002 * x);
    }
    for (int i = kSide; i >= 1; --i) {
        const double x = xAt(i);
        line(x, halfWidth + 1.5 * std::sin(x / 55), z0 + 1 + 0.002 * x);
    }
    line(xAt(0), -halfWidth - 1.5 * std::sin(xAt(0) / 40), z0 + 0.002 * xAt(0));
    return text;
}

struct Files {
    std::filesystem::path dir;
    std::string outer, inner;

    Files()
    {
        dir = std::filesystem::temp_directory_path() / ("bench-generator-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        outer = (dir / "outer.txt").string();
        inner = (dir / "inner.txt").string();
        std::string error;
        if (!replaceFile(outer, contourText(-5, kLength + 5, 15, 40), error) ||
            !replaceFile(inner, contourText(0, kLength, 10, 38), error))
            std::fprintf(stderr, "bench_generator: %s\n", error.c_str());
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& files()
{
    static const Files f;
    return f;
}

/// Both contours read, checked and corrected, the export declined.
bool prepare(Obrabotka& o, ScriptedDialogs& dialogs)
{
    dialogs.files = {files().outer, files().inner};
    o.ShFno1(dialogs);
    o.ShFno2(dialogs);
    return o.vychProEnabled;
}

void BM_FullRun(benchmark::State& state)
{
    for (auto _ : state) {
        Obrabotka o;
        ScriptedDialogs dialogs;
        if (!prepare(o, dialogs)) {
            state.SkipWithError("the contours were not accepted");
            return;
        }
        o.VychPro(dialogs);
        if (o.Nok != kFrames) {
            state.SkipWithError("unexpected frame count");
            return;
        }
        benchmark::DoNotOptimize(o.StrP.data());
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_FullRun)->Unit(benchmark::kMillisecond);

void BM_Preparation(benchmark::State& state)
{
    for (auto _ : state) {
        Obrabotka o;
        ScriptedDialogs dialogs;
        if (!prepare(o, dialogs)) {
            state.SkipWithError("the contours were not accepted");
            return;
        }
        benchmark::DoNotOptimize(o.V.Z.data());
    }
}
BENCHMARK(BM_Preparation)->Unit(benchmark::kMillisecond);

void BM_Generator(benchmark::State& state)
{
    Obrabotka o;
    ScriptedDialogs dialogs;
    if (!prepare(o, dialogs)) {
        state.SkipWithError("the contours were not accepted");
        return;
    }
    std::size_t messages = 0;
    for (auto _ : state) {
        ScriptedDialogs cancel;
        o.VychPro(cancel);
        messages += cancel.shown.size();
        benchmark::DoNotOptimize(o.StrP.data());
    }
    if (o.Nok != kFrames || messages != 0)
        state.SkipWithError("unexpected frame count or messages");
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_Generator)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
