#include "commandline.h"
#include "formobrab.h"
#include "russian.h"

#include <QApplication>
#include <QStandardPaths>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // With arguments the generator runs without a window (and needs no display).
    if (argc > 1)
        return runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);

    QApplication app(argc, argv);
    installRussianTranslation(app);
    FormObrab window(nullptr, QCoreApplication::applicationDirPath(),
                     QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    window.show();
    return app.exec();
}
