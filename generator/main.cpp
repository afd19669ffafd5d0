#include "commandline.h"
#include "formobrab.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // With arguments the generator runs without a window (and needs no display).
    if (argc > 1)
        return runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);

    QApplication app(argc, argv);
    FormObrab window(nullptr, QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
