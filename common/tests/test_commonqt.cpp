// The Qt parts shared by both windows: Russian texts of Qt's own buttons and
// labels, the filters of the file dialog, and the focus mark of the buttons.

#include "qtdialogs.h"
#include "readermessages.h"
#include "russian.h"
#include "startupguard.h"
#include "focusmark.h"
#include "wrapbutton.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

/// Runs check on the modal dialog once it is open (polled, no fixed wait).
void whenModalOpens(std::function<void(QWidget*)> check)
{
    // The zero-delay timer fires from the event loop that the modal dialog itself runs, so this
    // function has to be called before the call that blocks on the dialog. As long as there is no
    // modal widget, the lambda arms a new timer with its own copy of check, and check runs once,
    // at the first turn that finds one.
    QTimer::singleShot(0, [check] {
        if (QWidget* modal = QApplication::activeModalWidget())
            check(modal);
        else
            whenModalOpens(check);
    });
}

// Hidden buttons are left out, so the list holds what the user can see. Sorting makes the result
// independent of the order in which the platform's style lays the buttons out; the expected lists
// in the tests are therefore written in sorted order too.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible())
            texts << b->text();
    texts.sort();
    return texts;
}

} // namespace

// QTest::qExec runs each private slot as a test of its own. The dialog tests share one shape: arm
// a handler with whenModalOpens, make the blocking call, let the handler copy what it sees into
// locals and close the dialog, and compare those locals after the call has returned. The
// comparisons stand outside the handler because a failing QVERIFY or QCOMPARE returns from the
// function it is written in, which inside a handler is the lambda and not the test.
class TestCommonQt : public QObject {
    Q_OBJECT

private slots:
    void questionBoxSaysDaAndNet();
    void plainBoxSaysOk();
    void fileDialogIsRussianWithContourFilters();
    void focusedButtonIsMarkedHoweverTheFocusCame();
    void saveDialogReplacesAnExistingFileWithoutAQuestion();
    void fileDialogStartsInTheFolderOfTheLastFile();
    void startupGuardPassesQtsMessagesOnOnceTheApplicationStands();
    void fileListIsRussianWhateverTheLocale();
};

void TestCommonQt::questionBoxSaysDaAndNet()
{
    QtDialogs dialogs(nullptr, QStringLiteral("Korvel"));
    QStringList seen;
    QString title;
    // Capturing by reference is sound here: the handler runs inside the nested event loop of
    // dialogs.message(), while seen and title are still alive.
    whenModalOpens([&](QWidget* box) {
        seen = buttonTexts(box);
        title = box->windowTitle();
        auto* message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message);
        // KORVEL_DIALOG_SHOT=box.png keeps what reached the screen.
        const QString keep = qEnvironmentVariable("KORVEL_DIALOG_SHOT");
        if (!keep.isEmpty())
            message->grab().save(keep);
        // The click closes the box and lets message() return, so it comes after everything that
        // reads from the box.
        message->button(QMessageBox::No)->click();
    });
    QCOMPARE(dialogs.message("Сохранить?", MessageStyle::Question, "Вопрос пользователю"), Answer::No);
    // The ampersands mark the keyboard mnemonics and belong to the button texts. Д sorts before Н,
    // hence this order.
    QCOMPARE(seen, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    QCOMPARE(title, QStringLiteral("Вопрос пользователю"));
}

void TestCommonQt::plainBoxSaysOk()
{
    QtDialogs dialogs(nullptr, QStringLiteral("Skettan"));
    QStringList seen;
    QString title;
    whenModalOpens([&](QWidget* box) {
        seen = buttonTexts(box);
        title = box->windowTitle();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    // No title is passed here, so the name given to the constructor has to appear as the window
    // title, as checked below.
    QCOMPARE(dialogs.message("Текст", MessageStyle::Plain), Answer::Ok);
    QCOMPARE(seen, QStringList{QStringLiteral("OK")});
    QCOMPARE(title, QStringLiteral("Skettan"));
}

void TestCommonQt::fileDialogIsRussianWithContourFilters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is never created: the open dialog must return a name that does not exist yet
    // instead of insisting on an existing file.
    const QString chosen = dir.filePath("new.txt");
    QtDialogs dialogs(nullptr, QStringLiteral("Korvel"));
    QStringList filters, buttons;
    QString selectedFilter, fileNameLabel, fileTypeLabel;
    whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        fileNameLabel = dialog->labelText(QFileDialog::FileName);
        fileTypeLabel = dialog->labelText(QFileDialog::FileType);
        // The search starts at the button box, so other push buttons elsewhere in the dialog
        // cannot get into the list.
        buttons = buttonTexts(dialog->findChild<QDialogButtonBox*>());
        dialog->selectFile(chosen);
        // QFileDialog declares accept() protected while QDialog has it public, hence the cast to
        // the base. The call is virtual, so the file dialog's own acceptance checks still run.
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    QCOMPARE(QString::fromStdString(dialogs.chooseFile()), chosen); // a new name is accepted
    QCOMPARE(filters, (QStringList{QStringLiteral("Контуры и программы (*.txt *.prg *.nc)"),
                                   QStringLiteral("Все файлы (*)")}));
    // value(0) gives an empty string for an empty list where an index would assert, so a missing
    // filter shows up as a failed comparison.
    QCOMPARE(selectedFilter, filters.value(0));
    QCOMPARE(fileNameLabel, QStringLiteral("&Имя файла:"));
    QCOMPARE(fileTypeLabel, QStringLiteral("Типы файлов:"));
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Открыть"), QStringLiteral("Отмена")}));
}

void TestCommonQt::saveDialogReplacesAnExistingFileWithoutAQuestion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath("program.txt");
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QtDialogs dialogs(nullptr, QStringLiteral("Korvel"));
    QString title;
    QStringList buttons;
    // These start at values that fail the checks below: if the handler never ran, confirms would
    // still be true and mode would be -1, which is no accept mode.
    bool confirms = true;
    int mode = -1;
    bool asked = false;
    // QPointer turns null when the dialog is destroyed, so the watch can test it after the dialog
    // has gone.
    QPointer<QFileDialog> shown;
    // A question over the existing file would be a modal box of its own.
    // The watch may still be due after the test: then it does nothing.
    const auto alive = std::make_shared<bool>(true);
    // The flag is captured by value, which keeps it alive as long as any copy of the watch, while
    // the rest is captured by reference and ends with the test. That is why the flag is read
    // before anything else is touched.
    std::function<void()> watch = [&, alive] {
        if (!*alive)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            // An overwrite question would block inside accept(). Answering it with Yes, or
            // rejecting a box without that button, lets the dialog finish, and the test then fails
            // on asked instead of hanging.
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->reject();
        } else if (shown && shown->isVisible()) {
            // The watch renews itself just while the file dialog is visible, so the polling ends
            // with the dialog.
            QTimer::singleShot(0, watch);
        }
    };
    whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        buttons = buttonTexts(dialog->findChild<QDialogButtonBox*>());
        // The option is the negative one, so set means no confirmation; the sign is turned here to
        // read as "confirms".
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = int(dialog->acceptMode());
        shown = dialog;
        // Must be armed before accept(): a question would open within that call, and by then
        // nothing else could start the watch.
        QTimer::singleShot(0, watch);
        dialog->selectFile(existing);
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    QCOMPARE(QString::fromStdString(dialogs.chooseFile(FileMode::Save)), existing);
    QCOMPARE(title, QStringLiteral("Сохранить"));
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Сохранить"), QStringLiteral("Отмена")}));
    QCOMPARE(mode, int(QFileDialog::AcceptSave));
    *alive = false;
    // Two separate checks: the option tells how the dialog was set up, asked tells whether a box
    // really came up.
    QVERIFY(!confirms);
    QVERIFY(!asked);
}

void TestCommonQt::fileDialogStartsInTheFolderOfTheLastFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("a/b"));
    QtDialogs dialogs(nullptr, QStringLiteral("Skettan"));
    QStringList folders;
    QStringList names;
    const QString chosen = dir.filePath("a/b/new.txt");
    // Arms the handler for one dialog, so it is called anew before each chooseFile(). An empty
    // name cancels the dialog. The name is captured by value because the handler runs after
    // answer() has returned.
    auto answer = [&](const QString& file) {
        whenModalOpens([&, file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // Read before selectFile(), which may itself move the dialog to the folder of the
            // selected file.
            folders << dialog->directory().absolutePath();
            names << dialog->selectedFiles().value(0);
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
    };
    // This sets the starting folder to "a" without any dialog having been shown.
    dialogs.rememberFile(dir.filePath("a/given.txt").toStdString()); // need not exist
    answer(chosen);
    QCOMPARE(QString::fromStdString(dialogs.chooseFile()), chosen);
    answer({});
    QCOMPARE(dialogs.chooseFile(FileMode::Save), std::string());
    answer({});
    QCOMPARE(dialogs.chooseFile(), std::string()); // a cancel moves nothing
    // The first dialog opens in "a", the folder of the remembered file. Choosing a/b/new.txt moves
    // the folder to "a/b", and the save dialog starts there, so opening and saving share one
    // folder. Its cancel leaves the folder as it was, which the third dialog shows.
    QCOMPARE(folders, (QStringList{dir.filePath("a"), dir.filePath("a/b"), dir.filePath("a/b")}));
    // The file name is empty each time: only the folder is kept.
    for (const QString& name : names)
        QVERIFY2(!name.endsWith(QStringLiteral(".txt")), qPrintable(name));
}

void TestCommonQt::fileListIsRussianWhateverTheLocale()
{
    // The kinds and dates of the entries, which Qt writes in the system's
    // language (the tests run in the C locale).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    {
        QFile file(dir.filePath("outer.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The size is picked for its rounding: 6121 / 1024 = 5.977, which the list has to show as
        // "5,98 КБ", with a decimal comma and two places.
        file.write(QByteArray(6121, 'x'));
    }
    QtDialogs dialogs(nullptr, QStringLiteral("Skettan"));
    dialogs.rememberFile(dir.filePath("given.txt").toStdString());
    QString kind, date, size;
    whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // "treeView" is the object name Qt's own file dialog gives its detailed list; the test
        // finds the view by it.
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        // The file system model fills in the background, so the rows are waited for. Two are
        // expected, the folder and outer.txt, because given.txt is only remembered and never
        // written.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
        // The date column can be filled later than the row itself appears, so it gets a wait of
        // its own. Columns 0 to 3 are name, size, kind and date.
        QTRY_VERIFY(!view->model()->index(0, 3, view->rootIndex()).data().toString().isEmpty());
        // Row 0 must be the folder and row 1 the file; checking both names makes sure that kind
        // and size are taken from the right entries.
        QCOMPARE(row.data().toString(), QStringLiteral("folder"));
        kind = view->model()->index(0, 2, view->rootIndex()).data().toString();
        date = view->model()->index(0, 3, view->rootIndex()).data().toString();
        QCOMPARE(view->model()->index(1, 0, view->rootIndex()).data().toString(), QStringLiteral("outer.txt"));
        size = view->model()->index(1, 1, view->rootIndex()).data().toString();
        dialog->reject();
    });
    QCOMPARE(dialogs.chooseFile(), std::string());
    QCOMPARE(kind, QStringLiteral("Папка"));
    QCOMPARE(size, QStringLiteral("5,98 КБ"));
    // The date depends on when the test runs, so its shape is compared, as in 05.03.2024 14:07,
    // and not its value.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch(),
             qPrintable(date));
}

namespace {
// Lives at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a list of the test.
QStringList passedOn;
// Writes "category: text", so that a check covers the category as well as the wording and shows
// that the message context survived being held back.
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    passedOn << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + text;
}
} // namespace

void TestCommonQt::startupGuardPassesQtsMessagesOnOnceTheApplicationStands()
{
    passedOn.clear();
    // Installed before the guard is made, so that this recorder is the handler the guard finds in
    // place and has to pass messages on to.
    const QtMessageHandler saved = qInstallMessageHandler(recordMessage);
    {
        StartupGuard guard("окну нужен графический дисплей");
        qWarning("first note");
        const QLoggingCategory platform("qt.qpa.test");
        qCWarning(platform) << "second note";
        QVERIFY(passedOn.isEmpty()); // held back while the application is made
    }
    qWarning("after");
    // The previous handler is put back before the comparison, which may return from the test.
    qInstallMessageHandler(saved);
    // The held messages come first, in the order they were sent, and the one sent after the
    // guard's end follows them.
    QCOMPARE(passedOn, (QStringList{QStringLiteral("default: first note"), QStringLiteral("qt.qpa.test: second note"),
                                    QStringLiteral("default: after")}));
}

void TestCommonQt::focusedButtonIsMarkedHoweverTheFocusCame()
{
    QWidget window;
    window.resize(300, 100);
    // The window on the stack is the parent and deletes both buttons when the test ends.
    auto* first = new WrapButton(QStringLiteral("Загрузить файл №1 и нарисовать"), &window);
    auto* second = new WrapButton(QStringLiteral("Масштаб"), &window);
    first->setGeometry(10, 10, 120, 60);
    second->setGeometry(150, 10, 120, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus is given only in an active window, so hasFocus() below would stay false
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // From the program: no Tab was pressed, still the mark is there.
    first->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(first->hasFocus());
    // The focused button has to show the full mark, while the other one must stay under half, so
    // moving the focus must both draw the mark and take it away.
    QCOMPARE(focusMarkShare(*first), 1.0);
    QVERIFY(focusMarkShare(*second) < 0.5);

    // From the mouse.
    QTest::mouseClick(second, Qt::LeftButton);
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(focusMarkShare(*second), 1.0);
    QVERIFY(focusMarkShare(*first) < 0.5);

    // From the keyboard.
    QTest::keyClick(second, Qt::Key_Backtab);
    // Backtab goes backwards in the tab order, which follows the creation order of the buttons, so
    // from the second it reaches the first.
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(focusMarkShare(*first), 1.0);
}

int main(int argc, char* argv[])
{
    // A platform chosen in the environment is kept, so the tests can also be run on a real screen.
    // This and the language variables must be set before QApplication is constructed, which reads
    // them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever the language of the machine running the test.
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "en");
    QApplication app(argc, argv);
    // The expected button and label texts are Russian, so without the translation the run stops
    // here with one clear message instead of a row of failed comparisons.
    if (!installRussianTranslation(app)) {
        qCritical("Qt's Russian translation (qtbase_ru.qm, package qt6-translations-l10n) is not installed");
        return 1;
    }
    TestCommonQt test;
    // qExec returns the number of failed tests, so the exit code is zero exactly when they pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_commonqt.moc"
