#pragma once

// Qt's own texts in Russian, whatever the system's language.

class QCoreApplication;

/// Installs Qt's own Russian translation (qtbase_ru.qm from Qt's translation
/// folder) into the application, whatever the system's language is, so that
/// the buttons and labels of message boxes and the file dialog ("Да", "Нет",
/// "Отмена", "Имя файла:") match the rest of the Russian interface. The
/// default locale becomes Russian too. Returns false, and leaves Qt's
/// English texts, when the translation cannot be loaded.
bool installRussianTranslation(QCoreApplication& app);
