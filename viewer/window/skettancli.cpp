// Skettan's command line: the window with files, or a PNG without one.
#include "skettancli.h"

#include "controls.h"
#include "figurestext.h"
#include "imagecanvas.h"
#include "loader.h"
#include "viewermessages.h"
#include "projection.h"
#include "prorisovka.h"
#include "russian.h"
#include "startupguard.h"
#include "vidrel.h"
#include "windowstart.h"
#include "readermessages.h"
#include "reload.h"

#include "filewrite.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTimer>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cmath>
#include <iostream>

namespace {

/// A whole argument as a finite number of degrees ("30", "-12.5").
bool parseDegrees(std::string_view text, double& out)
{
    if (text.empty() || text.front() == '+')
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

/// --view AZ,EL: the azimuth and the elevation of a 3D view.
bool parseAngles(const std::string& v, double& az, double& el)
{
    const std::size_t comma = v.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string_view all(v);
    return parseDegrees(all.substr(0, comma), az) && parseDegrees(all.substr(comma + 1), el);
}

/// --rapid: a plain decimal number above 0, with a point or a comma.
bool parseRate(std::string text, double& out)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front()))))
        return false;
    for (char& c : text)
        if (c == ',')
            c = '.';
    if (text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out) && out > 0;
}

/// A text as a JSON string: quotes, backslashes and control characters
/// escaped, and every byte that is not part of valid UTF-8 as U+FFFD.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.append(1, '\\').append(1, static_cast<char>(c));
            ++i;
            continue;
        }
        if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a well-formed sequence from this byte, or 0.
        std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n != 0 && i + n <= text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            bool ok = (c == 0xE0 ? b1 >= 0xA0 : c == 0xED ? b1 <= 0x9F : c == 0xF0 ? b1 >= 0x90 : c == 0xF4 ? b1 <= 0x8F : true);
            for (std::size_t k = 1; k < n && ok; ++k)
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (ok) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        out += "\\ufffd";
        ++i;
    }
    return out + "\"";
}

/// A length in millimetres, as a JSON number to 0.001.
std::string jsonMm(double mm) { return thousandthsText(mmThousandths(mm), '.'); }
/// Nanoseconds as a JSON number of seconds to 0.001.
std::string jsonSeconds(std::int64_t ns) { return thousandthsText(nmThousandths(std::max<std::int64_t>(ns, 0) / 1000), '.'); }

/// A double as the shortest JSON number that reads back to it.
std::string jsonNumber(double v)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

/// Reads the files of the command line into s as ZagF1 and ZagF2 would,
/// for the modes that read them once (--png, --info): a file still being
/// written is waited for (a little), as the window waits; one that never
/// settles is taken as read, and said so. False at the first refusal.
bool readFilesOnce(const CommandLine& cl, Dialogs& dialogs, ViewState& s)
{
    for (std::size_t k = 0; k < cl.files.size(); ++k) {
        const int file = static_cast<int>(k) + 1;
        bool unfinished = false;
        const auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        if (zagruzkaSettled(s, dialogs, file, cl.files[k], sleep, unfinished) != ReadOutcome::Read)
            return false;
        if (unfinished)
            dialogs.message(file == 1 ? vmsg::kUnfinished1 : vmsg::kUnfinished2, MessageStyle::Information,
                            readmsg::kTitleInfo);
    }
    return true;
}

} // namespace

std::string figuresJson(const FileFigures& f, int file, const std::string& path, std::int64_t lines,
                        std::int64_t points, double rapidRate)
{
    std::string j = "{\"file\":" + std::to_string(file) + ",\"path\":" + jsonString(path);
    j += ",\"gcode\":" + std::string(f.gcode ? "true" : "false");
    j += ",\"lines\":" + std::to_string(lines) + ",\"points\":" + std::to_string(points);
    auto triple = [&](const char* key, auto value) {
        j += ",\"" + std::string(key) + "\":";
        if (!f.anyPoint) {
            j += "null";
            return;
        }
        j += "{\"x\":" + value(0) + ",\"y\":" + value(1) + ",\"z\":" + value(2) + "}";
    };
    triple("min", [&](int a) { return jsonMm(f.min[a]); });
    triple("max", [&](int a) { return jsonMm(f.max[a]); });
    triple("size", [&](int a) {
        return thousandthsText(mmThousandths(f.max[a]) - mmThousandths(f.min[a]), '.');
    });
    auto nmMm = [](std::int64_t nm) { return thousandthsText(nmThousandths(nm), '.'); };
    if (!f.gcode)
        return j + ",\"path_length_mm\":" + nmMm(f.feedNm) + "}";
    j += ",\"feed_length_mm\":" + nmMm(f.feedNm) + ",\"rapid_length_mm\":" + nmMm(f.rapidNm);
    j += ",\"feed_time_s\":" + jsonSeconds(f.feedTimeNs);
    j += ",\"rapid_time_s\":" + jsonSeconds(rapidTimeNs(f, rapidRate));
    j += ",\"total_time_s\":" + jsonSeconds(totalTimeNs(f, rapidRate));
    j += ",\"rapid_rate_mm_per_min\":" + jsonNumber(rapidRate);
    j += ",\"untimed_feed_length_mm\":" + nmMm(f.untimedFeedNm);
    j += ",\"untimed_first_line\":" + (f.untimedFirstLine ? std::to_string(f.untimedFirstLine) : std::string("null"));
    j += ",\"per_revolution_feed_length_mm\":" + nmMm(f.perRevolutionNm);
    j += ",\"per_revolution_first_line\":"
         + (f.perRevolutionFirstLine ? std::to_string(f.perRevolutionFirstLine) : std::string("null"));
    return j + "}";
}

int printInfo(const CommandLine& cl, Dialogs& dialogs, std::ostream& out)
{
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    if (!readFilesOnce(cl, dialogs, s))
        return 1;
    std::string text;
    for (std::size_t k = 0; k < cl.files.size(); ++k) {
        const int file = static_cast<int>(k) + 1;
        const FileFigures& f = file == 1 ? s.Figures1 : s.Figures2;
        const std::int64_t lines = file == 1 ? s.Mas1Count : s.Mas2Count;
        const std::int64_t points = file == 1 ? s.KolSt1 : s.KolSt2;
        if (cl.json) {
            text += figuresJson(f, file, cl.files[k], lines, points, cl.rapid) + '\n';
        } else {
            if (k > 0)
                text += '\n';
            text += figuresText(figureLines(f, file, cl.files[k], lines, points, cl.rapid));
        }
    }
    out << text << std::flush;
    return out ? 0 : 1;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        cl.help = true;
        return cl;
    }
    std::size_t i = 0;
    if (!args.empty() && args[0] == "--info") {
        cl.info = true;
        i = 1;
    } else if (!args.empty() && args[0] == "--png") {
        cl.png = true;
        if (args.size() < 2 || args[1].empty() || args[1].rfind("--", 0) == 0)
            return std::nullopt;
        cl.out = args[1];
        i = 2;
    }
    bool viewGiven = false;
    bool rapidGiven = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            cl.files.push_back(a);
            continue;
        }
        // The window and --info take the rapid rate; --info also --json.
        if (!cl.png && a == "--rapid" && !rapidGiven && i + 1 < args.size()) {
            rapidGiven = true;
            if (!parseRate(args[++i], cl.rapid))
                return std::nullopt;
            continue;
        }
        if (cl.info && a == "--json" && !cl.json) {
            cl.json = true;
            continue;
        }
        if (!cl.png)
            return std::nullopt; // the window takes no other options
        if (a == "--text" && !cl.text) {
            cl.text = true;
        } else if (a == "--fit" && !cl.fit) {
            cl.fit = true;
        } else if (a == "--view" && !viewGiven && i + 1 < args.size()) {
            viewGiven = true;
            const std::string& v = args[++i];
            if (v == "xy")
                cl.SisKor = 1;
            else if (v == "xz")
                cl.SisKor = 2;
            else if (v == "yz")
                cl.SisKor = 3;
            else if (v == "iso") {
                cl.vid3D = true;
                cl.az = kIsoAz;
                cl.el = kIsoEl;
            } else if (parseAngles(v, cl.az, cl.el))
                cl.vid3D = true;
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (cl.files.size() > 2 || ((cl.png || cl.info) && cl.files.empty()))
        return std::nullopt;
    for (const std::string& f : cl.files)
        if (f.empty())
            return std::nullopt;
    return cl;
}

int writePng(const CommandLine& cl, Dialogs& dialogs)
{
    auto writeFailed = [&](const std::string& reason) {
        dialogs.message(vmsg::kPngWriteFailed + cl.out + vmsg::kPngWriteFailedReason + reason, MessageStyle::Error,
                        vmsg::kTitleWriteFailed);
        return 1;
    };
    // The picture may replace none of the files it is drawn from; this and
    // an output that is no regular file are told before anything is read.
    WriteOptions output;
    for (const std::string& f : cl.files)
        if (const auto id = identifyFile(f))
            output.inputs.push_back(*id);
    if (const auto refusal = outputRefusal(cl.out, output))
        return writeFailed(*refusal);

    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    if (!readFilesOnce(cl, dialogs, s))
        return 1;
    s.SisKor = cl.SisKor;
    if (cl.text)
        s.Otob = 2;
    if (cl.vid3D)
        turnView(s, viewPivot(s), true, cl.az, cl.el);
    if (cl.fit)
        fitToContours(s);
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    {
        ImageCanvas canvas(image);
        Prorisovka(s, canvas);
    }
    // Encoded in memory, then written the one safe way.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return writeFailed(vmsg::kPngEncodeFailed);
    }
    std::string error;
    if (!writeFile(cl.out, std::string_view(png.constData(), std::size_t(png.size())), output, error))
        return writeFailed(error);
    return 0;
}

int runSkettan(int argc, char** argv)
{
    const std::vector<std::string> all(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Qt's own options belong to the window's application.
    const std::vector<std::string> args = withoutQtOptions(all);
    CommandLineDialogs errors(vmsg::kProgramName, std::cerr);
    const std::optional<CommandLine> cl = parseCommandLine(args);
    if (!cl) {
        errors.message(vmsg::kUsage, MessageStyle::Error, vmsg::kTitleUsage);
        return 2;
    }
    if (cl->help) {
        std::cout << vmsg::kUsage << '\n' << vmsg::kHelp;
        return 0;
    }
    if (cl->info) {
        // Neither display nor Qt: the files are read and their figures printed.
        return printInfo(*cl, errors, std::cout);
    }
    if (cl->png) {
        // No display needed: the picture is drawn into an image. Standard
        // error carries only the program's own "title: text" lines; the
        // platform's notes (such as a missing runtime folder) are dropped.
        // Qt's options have nothing to do here and are not passed on.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << vmsg::kProgramName << ": " << text.toStdString() << std::endl;
        });
        int appArgc = argc > 0 ? 1 : 0;
        QGuiApplication app(appArgc, argv);
        return writePng(*cl, errors);
    }
    if (!displayReachable(all, currentDisplayEnvironment())) {
        std::cerr << vmsg::kNoDisplay << std::endl;
        return 1;
    }
    std::optional<StartupGuard> guard(std::in_place, vmsg::kNoDisplay);
    QApplication app(argc, argv);
    guard.reset();
    installRussianTranslation(app);
    Vidrel window;
    window.setRapidRate(cl->rapid);
    window.show();
    if (!cl->files.empty())
        QTimer::singleShot(0, &window, [&window, files = cl->files] { window.openFiles(files); });
    return app.exec();
}
