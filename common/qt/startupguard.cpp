// Start of a window's application: one Russian line in place of Qt's notes
// and abort when there is no display.

#include "startupguard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

/// A message held back while the application is made.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::string guardLine;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;

void pass(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs((guardLine + "\n").c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.push_back({type, context.category ? context.category : "", text});
}

} // namespace

StartupGuard::StartupGuard(std::string line)
{
    guardLine = std::move(line);
    held.clear();
    previousHandler = qInstallMessageHandler(guardHandler);
}

StartupGuard::~StartupGuard()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.empty() ? nullptr : m.category.c_str());
        pass(m.type, context, m.text);
    }
    held.clear();
    previousHandler = nullptr;
}
