// A clear line and status 1 in place of Qt's abort when the display does not answer.
#include "startupguard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

std::string guardLine;
QtMessageHandler previousHandler = nullptr;

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs((guardLine + "\n").c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

} // namespace

StartupGuard::StartupGuard(std::string line)
{
    guardLine = std::move(line);
    previousHandler = qInstallMessageHandler(guardHandler);
}

StartupGuard::~StartupGuard()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
