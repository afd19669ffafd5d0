// Skettan's command line: the window with files, or a PNG without one.
#include "skettancli.h"

#include "controls.h"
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

#include <charconv>
#include <chrono>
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

} // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        cl.help = true;
        return cl;
    }
    std::size_t i = 0;
    if (!args.empty() && args[0] == "--png") {
        cl.png = true;
        if (args.size() < 2 || args[1].empty() || args[1].rfind("--", 0) == 0)
            return std::nullopt;
        cl.out = args[1];
        i = 2;
    }
    bool viewGiven = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            cl.files.push_back(a);
            continue;
        }
        if (!cl.png)
            return std::nullopt; // the window takes no options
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
    if (cl.files.size() > 2 || (cl.png && cl.files.empty()))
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
    // A file still being written is waited for (a little), as the window
    // waits; one that never settles is drawn as read, and said so.
    for (std::size_t k = 0; k < cl.files.size(); ++k) {
        const int file = static_cast<int>(k) + 1;
        bool unfinished = false;
        const auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        if (zagruzkaSettled(s, dialogs, file, cl.files[k], sleep, unfinished) != ReadOutcome::Read)
            return 1;
        if (unfinished)
            dialogs.message(file == 1 ? vmsg::kUnfinished1 : vmsg::kUnfinished2, MessageStyle::Information,
                            readmsg::kTitleInfo);
    }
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
    window.show();
    if (!cl->files.empty())
        QTimer::singleShot(0, &window, [&window, files = cl->files] { window.openFiles(files); });
    return app.exec();
}
