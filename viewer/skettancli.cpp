/*
 * Turns the command line into either a picture written to a PNG file or the running window. The
 * arguments are parsed first, and a refused command line ends with the usage text and exit code 2.
 * With --png the files are read, the view is set and the picture is drawn and saved, giving 0 or
 * 1; otherwise the window opens and receives the files through the event loop.
 */
#include "skettancli.h"

#include "controls.h"
#include "imagecanvas.h"
#include "loader.h"
#include "messages.h"
#include "projection.h"
#include "prorisovka.h"
#include "russian.h"
#include "vidrel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <iostream>

namespace {

/// A whole argument as a finite number of degrees ("30", "-12.5").
bool parseDegrees(std::string_view text, double& out)
{
    // The emptiness test must come first, since front() needs at least one character.
    if (text.empty() || text.front() == '+')
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The number must use up the whole text, so "30x" is refused; from_chars also accepts "inf"
    // and "nan", which isfinite turns away.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

/// --view AZ,EL: the azimuth and the elevation of a 3D view.
bool parseAngles(const std::string& v, double& az, double& el)
{
    const std::size_t comma = v.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string_view all(v);
    // The split is at the first comma, so "30,20,10" leaves "20,10" for the elevation and fails
    // there. The azimuth may already be written by then, which does no harm because the caller
    // drops the whole result.
    return parseDegrees(all.substr(0, comma), az) && parseDegrees(all.substr(comma + 1), el);
}

} // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    std::size_t i = 0;
    if (!args.empty() && args[0] == "--png") {
        cl.png = true;
        // An output name beginning with "--" is refused, so a forgotten name does not turn the
        // next option into a file.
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
        // An option given twice fails its own condition and ends in the refusal of the last
        // branch.
        if (a == "--text" && !cl.text) {
            cl.text = true;
        } else if (a == "--fit" && !cl.fit) {
            cl.fit = true;
        } else if (a == "--view" && !viewGiven && i + 1 < args.size()) {
            viewGiven = true;
            // Steps past the value, so that the loop does not take it for a file name.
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
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    for (std::size_t k = 0; k < cl.files.size(); ++k)
        if (zagruzka(s, dialogs, static_cast<int>(k) + 1, &cl.files[k]) != ReadOutcome::Read)
            return 1;
    s.SisKor = cl.SisKor;
    // Set after the reading, because reading file no. 1 sets Otob to 1.
    if (cl.text)
        s.Otob = 2;
    if (cl.vid3D)
        turnView(s, viewPivot(s), true, cl.az, cl.el);
    // Fitting comes after the projection and the turn, since the extent to be fitted depends on
    // the view.
    if (cl.fit)
        fitToContours(s);
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    {
        ImageCanvas canvas(image);
        Prorisovka(s, canvas);
    }
    if (!image.save(QString::fromStdString(cl.out), "PNG")) {
        dialogs.message(vmsg::kPngWriteFailed + cl.out, MessageStyle::Error);
        return 1;
    }
    return 0;
}

int runSkettan(int argc, char** argv)
{
    // With argc 0 the range is empty; skipping a program name that is not there would start it
    // beyond its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLineDialogs errors(vmsg::kProgramName, std::cerr);
    const std::optional<CommandLine> cl = parseCommandLine(args);
    if (!cl) {
        errors.message(vmsg::kUsage, MessageStyle::Error, vmsg::kTitleUsage);
        return 2;
    }
    if (cl->png) {
        // No display needed: the picture is drawn into an image. Standard
        // error carries only the program's own "title: text" lines; the
        // platform's notes (such as a missing runtime folder) are dropped.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << vmsg::kProgramName << ": " << text.toStdString() << std::endl;
        });
        // Created after the platform variable and the message handler are set, because the
        // constructor already picks the platform and may write notes.
        QGuiApplication app(argc, argv);
        return writePng(*cl, errors);
    }
    QApplication app(argc, argv);
    installRussianTranslation(app);
    Vidrel window;
    window.show();
    // The zero timer fires once exec() runs, so the files open in a window already shown. The
    // lambda holds its own copy of the names.
    if (!cl->files.empty())
        QTimer::singleShot(0, &window, [&window, files = cl->files] { window.openFiles(files); });
    return app.exec();
}
