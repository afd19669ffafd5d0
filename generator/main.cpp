// Korvel's entry: the window, or the command-line mode when its options are given.
#include "commandline.h"
#include "formobrab.h"
#include "korvelmessages.h"
#include "russian.h"
#include "startupguard.h"
#include "windowstart.h"

#include <QApplication>
#include <QStandardPaths>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> all(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Qt's own options (-platform offscreen, -style ...) are the window's;
    // any other argument means the run without a window (and needs no display).
    const std::vector<std::string> args = withoutQtOptions(all);
    // One bare file name, as a file manager passes a file dropped on the
    // program: the window opens, and the file is not taken as file no. 1.
    const bool bareFile = args.size() == 1 && !args[0].empty() && args[0][0] != '-';
    if (!args.empty() && !bareFile)
        return runCommandLine(args, std::cout, std::cerr);
    if (bareFile) {
        std::cerr << msg::kCliBareFile1 << args[0] << msg::kCliBareFile2 << std::endl;
        if (!displayReachable(all, currentDisplayEnvironment()))
            return kExitUsage;
    }

    if (!displayReachable(all, currentDisplayEnvironment())) {
        std::cerr << msg::kCliNoDisplay << std::endl;
        return kExitRefused;
    }
    std::optional<StartupGuard> guard(std::in_place, msg::kCliNoDisplay);
    QApplication app(argc, argv);
    guard.reset();
    installRussianTranslation(app);
    FormObrab window(nullptr, QCoreApplication::applicationDirPath(),
                     QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    if (bareFile)
        window.rememberFile(QString::fromStdString(args[0])); // where the file dialog starts
    window.show();
    return app.exec();
}
