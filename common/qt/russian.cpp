// Qt's own Russian translation loaded into the application.
#include "russian.h"

#include "readermessages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

/// The texts of Qt's file dialog that Qt's Russian translation lacks: the
/// kinds of entries in its list ("Folder").
class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText)
            return {};
        for (const auto& [english, russian] : readmsg::kQtFileKinds)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(russian);
        return {};
    }
};

} // namespace

bool installRussianTranslation(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Asked last, after Qt's own translation.
    QCoreApplication::installTranslator(new MissingTexts(&app));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
