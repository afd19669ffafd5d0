// The generator's window: layout, keys on the parameter buttons, the
// parameter file and the order of the three work steps.

#include "commandline.h"
#include "focusmark.h"
#include "formobrab.h"
#include "korvelmessages.h"
#include "paramfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// EXAMPLES_DIR must be a plain string literal given by the build, because QStringLiteral pastes a
// prefix onto it. The folder is also compared as text with QDir::absolutePath() further down, so
// it has to be an absolute path without a trailing slash.
const QString kExamples = QStringLiteral(EXAMPLES_DIR);
// Kept as std::string because the scripted dialogs hand out file names in that type; q() turns
// them back where Qt needs a QString.
const std::string kOuter = (kExamples + "/outer.txt").toStdString();
const std::string kInner = (kExamples + "/inner.txt").toStdString();

// The object names of the window's buttons. frameAndSize() counts the same 14, so a button added
// to the window has to be added here too, or the focus and caption checks pass it by.
const char* const kButtons[] = {"VotsNah", "VotsKon", "VproNah", "VproKon", "Glvrez", "Hobr", "Perebor",
                                "Hpog",    "Stan",    "Sohr",    "Vyhod",   "ShFno1", "ShFno2", "VychPro"};

// Gives an empty array both for a file that cannot be opened and for an empty one. Tests that must
// tell these apart also ask QFile::exists() or compare the size.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the string as UTF-8, which the Russian messages and captions need.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

/// Runs act on the modal dialog once it is open (polled, no fixed wait).
void whenModalOpens(std::function<void(QWidget*)> act)
{
    // Has to be called before the action that opens the dialog, since that action blocks in the
    // dialog's own event loop and the zero timer fires from inside it. While no modal is open the
    // timer arms itself again; once act has run, it stops. The lambda holds act by value because
    // it outlives this call.
    QTimer::singleShot(0, [act] {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else
            whenModalOpens(act);
    });
}

/// The two Enter keys: the main one and the keypad's.
void addEnterRows()
{
    // Key and modifiers travel as plain ints, and the tests that fetch them cast them back to the
    // Qt types.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // The keypad key comes with KeypadModifier, as from a real keyboard. Code that takes Enter
    // only without modifiers therefore has to let this one through, while Ctrl+Enter still does
    // nothing.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

} // namespace

// Each test drives a real FormObrab by key and mouse events, with ScriptedDialogs standing in for
// the file dialogs and message boxes. QTest runs init() before and cleanup() after every test
// function and every data row, so each starts with an empty folder, an unscripted set of dialogs
// and a window at the default values. Tests that need files at the start write them first and then
// open a second window.
class TestFormObrab : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameAndSize();
    void buttonPlaces_data();
    void buttonPlaces();
    void captionsFitTheirButtons();
    void tabOrderAndInitialFocus();
    void centredOnTheScreen();
    void grabShowsTheWholeWindow();

    void spaceEditsTheFocusedValueAndDoesNotClick();
    void mouseClickOnlyGivesTheFocus();
    void decreaseToTheLimitThroughTheWindow();
    void pereborAndStan();
    void otherKeysChangeNothing();

    void firstStartSavesAndTheNextStartLoads();
    void damagedFileAtStartKeepsTheDefaults_data();
    void damagedFileAtStartKeepsTheDefaults();
    void readOnlyProgramFolderSavesIntoTheUserFolder();
    void installedCopySavesIntoTheUserFolderEvenWhereItMayWrite();
    void failedSaveNamesThePathUsed();

    void focusFollowsTheWorkSteps();
    void focusAfterSohrReturnsToTheLastEditedValue();
    void workflowThroughCancelRefusalAndSuccess();
    void exportCancelledKeepsTheSecondStep();
    void wholeRunFromTheButtonsMatchesTheCommandLine();
    void vyhodAndCloseBoxEndWithoutAQuestion();
    void programOrExportOverAnInputIsRefused();
    void programOrExportOverAFileOfTheRunAsItIsNow_data();
    void programOrExportOverAFileOfTheRunAsItIsNow();
    void enterStepsTheFocusedValueAsSpaceDoes_data();
    void enterStepsTheFocusedValueAsSpaceDoes();
    void enterPressesTheFocusedWorkButtonAsSpaceDoes_data();
    void enterPressesTheFocusedWorkButtonAsSpaceDoes();
    void enterInAMessageBoxClosesItAndStepsNothingMore();
    void enterInTheFileDialogsChoosesTheFileTyped();
    void fileDialogsReadOpenWriteSaveAndStartWhereTheLastFileWas();
    void fileNamedOnTheCommandLineIsWhereTheDialogStarts();

private:
    // Opens a window whose program folder is the temporary folder. In "window = open()" the new
    // window is built before the old one is destroyed, so both exist for a moment.
    std::unique_ptr<FormObrab> open();
    // Focus checks need an active window. A QVERIFY that fails in here or in expectFocusOn() marks
    // the test as failed but returns only from the helper; the calling test goes on.
    void activate();
    /// The button with the focus is the named one, and the window shows the
    /// focus mark on it and on no other button.
    void expectFocusOn(const char* name);
    CaptionButton* b(const char* name) const { return window->button(name); }
    // Sends a real mouse click, which a disabled button ignores. The tests use this to show that a
    // finished step cannot be started again.
    void click(const char* name) { QTest::mouseClick(b(name), Qt::LeftButton); }

    // The window is given the path of dir and the address of dialogs, so it is declared last and
    // is destroyed first.
    std::unique_ptr<QTemporaryDir> dir;
    // The script is used up from the front: each file dialog takes the next entry of files and
    // counts as cancelled when none is left, and the export question takes the next of answers and
    // counts as declined when none is left. What the window showed is recorded in shown,
    // fileDialogsShown and fileRequests.
    ScriptedDialogs dialogs;
    std::unique_ptr<FormObrab> window;
};

std::unique_ptr<FormObrab> TestFormObrab::open()
{
    auto w = std::make_unique<FormObrab>(&dialogs, dir->path());
    w->show();
    return w;
}

void TestFormObrab::activate()
{
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestFormObrab::expectFocusOn(const char* name)
{
    // The focus can arrive a little after the window becomes active, so it is polled before its
    // name is read.
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    for (const char* other : kButtons) {
        // The focused button must show the mark completely, exactly 1.0; on the others a share
        // below one half passes, so it need not be zero.
        const double share = focusMarkShare(*b(other));
        // Compared by text: the caller's literal need not have the same address as the one in
        // kButtons.
        if (qstrcmp(other, name) == 0)
            QVERIFY2(share == 1.0, other);
        else
            QVERIFY2(share < 0.5, other);
    }
}

void TestFormObrab::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Assigned in place, so the address handed to a window stays valid while the script and the
    // records start empty.
    dialogs = ScriptedDialogs();
    window = open();
    // Geometry, focus and grabbed pictures depend on the window being on the screen, so each test
    // starts after it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestFormObrab::cleanup()
{
    // The window goes first, while its folder still exists; destroying the QTemporaryDir then
    // removes the folder with all that the test wrote into it.
    window.reset();
    dir.reset();
}

void TestFormObrab::frameAndSize()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Обработка следа"));
    // 8820 x 5445 twips at 15 twips to the pixel, and not resizable.
    QCOMPARE(window->size(), QSize(588, 363));
    // An equal minimum and maximum size is what keeps the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(588, 363));
    QCOMPARE(window->maximumSize(), QSize(588, 363));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Finds the buttons at any depth below the window, so one nested in another widget would be
    // counted too.
    QCOMPARE(window->findChildren<QPushButton*>().size(), 14);
}

void TestFormObrab::buttonPlaces_data()
{
    // The places are written in twips, and the test turns them into pixels. The captions are those
    // at the default parameter values, with a comma as the decimal sign. Only the last two work
    // buttons start disabled, since each waits for the step before it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<double>("boldPoints"); // 0: the default font
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    const struct {
        const char* name;
        int l, t, w, h;
        double bold;
        const char* caption;
        bool enabled;
    } rows[] = {
        {"VotsNah", 120, 120, 2055, 855, 0, "Величина отступа в начале следа = 15 мм", true},
        {"VotsKon", 2295, 120, 2025, 855, 0, "Величина отступа в конце следа = 20 мм", true},
        {"VproNah", 4470, 120, 2085, 855, 0, "Величина прогиба в начале следа = 2 мм", true},
        {"VproKon", 6690, 120, 2055, 855, 0, "Величина прогиба в конце следа = 3 мм", true},
        {"Glvrez", 120, 1200, 2055, 855, 0, "Глубина врезания в тело заготовки = 3 мм", true},
        {"Hobr", 2400, 1200, 2295, 855, 0, "Шаг обработки = 0,5 мм", true},
        {"Perebor", 7020, 1200, 1695, 855, 9.75, "Увеличить", true},
        {"Hpog", 4920, 1200, 1800, 855, 0, "Шаг в программе (max) = 5 мм", true},
        {"Stan", 7050, 2160, 1740, 630, 9.75, "Стандарт", true},
        {"Sohr", 4935, 2160, 1935, 630, 9.75, "Сохранить параметры", true},
        {"Vyhod", 2520, 2160, 2175, 630, 9.75, "Выход из программы", true},
        {"ShFno1", 165, 3000, 2415, 975, 8.25, "Считывание файла № 1 (наружный контур)", true},
        {"ShFno2", 2880, 3000, 2670, 975, 8.25, "Считывание файла № 2 (внутренний контур)", false},
        {"VychPro", 5895, 3000, 2790, 975, 8.25, "Вычисление программы обработки и сохранение в отдельном файле", false},
    };
    // The button's name is also the row's name, so a failure names the button and one button can
    // be run alone. The captions hold Cyrillic text and need fromUtf8; the names are plain ASCII.
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QRect(r.l, r.t, r.w, r.h) << r.bold
                              << QString::fromUtf8(r.caption) << r.enabled;
}

void TestFormObrab::buttonPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(double, boldPoints);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);

    // The temporary from toLatin1() lives until the end of this statement, long enough for the
    // lookup. An unknown name has to fail on the next line before the pointer is used.
    CaptionButton* button = b(name.toLatin1().constData());
    QVERIFY(button);
    // The twips in the table are all multiples of 15, so the integer division loses nothing:
    // Glvrez at 120, 1200 with size 2055 x 855 must lie at 8, 80 with size 137 x 57 pixels.
    QCOMPARE(button->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(button->caption(), caption);
    QCOMPARE(button->isEnabled(), enabled);
    if (boldPoints > 0) {
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().pointSizeF(), boldPoints);
    } else {
        // With 0 in the table the button must have taken over the window's font unchanged, not
        // merely one of the same size.
        QCOMPARE(button->font(), window->font());
    }
}

void TestFormObrab::captionsFitTheirButtons()
{
    // The longest captions the parameter buttons take at the usual values.
    ParObr wide{188.8, 188.8, 18.8, 18.8, 18.8, 18.8, 18.8};
    // The wide values go in through the parameter file, which the window opened below reads at its
    // start. This avoids stepping each value up by hundreds of key presses.
    QFile file(q(parameterFilePath(dir->path().toStdString())));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(encodeParameters(wide)));
    // Closing writes the buffered bytes out. Without it the new window could find a short file,
    // report it as damaged and show the shorter default captions.
    file.close();
    window = open();

    for (const char* name : kButtons) {
        const CaptionButton* button = b(name);
        const QRect room = button->captionArea();
        // The rectangle the caption takes when it is wrapped at words and centred in the caption
        // area. It can come out larger than the area, which is the case this test looks for.
        const QRect needed =
            button->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, button->caption());
        // The button's own captionFits() decides; the measured sizes serve the failure message,
        // which shows by how many pixels the caption is too large.
        QVERIFY2(button->captionFits(), qPrintable(QStringLiteral("%1 does not fit: %2x%3 in %4x%5")
                                                       .arg(button->caption())
                                                       .arg(needed.width())
                                                       .arg(needed.height())
                                                       .arg(room.width())
                                                       .arg(room.height())));
        // The focus mark runs outside the caption.
        const int w = WrapButton::kFocusMarkWidth;
        // Shrinking the mark's rectangle by the mark's width on each side leaves the area inside
        // it. With a width of 2, a mark with its left edge at 3 would leave room for text from 5
        // on. The whole caption must lie there, or the mark would be drawn across letters.
        QVERIFY2(button->focusMarkRect().adjusted(w, w, -w, -w).contains(needed), name);
    }
}

void TestFormObrab::tabOrderAndInitialFocus()
{
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The first parameter button must get the focus without any click, so that the user can start
    // with the keyboard.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b("VotsNah")));
    // At once, space on the focused button changes StNah.
    QTest::keyClick(QApplication::focusWidget(), ' ');
    // One space adds 1 to the default 15. The value is looked at again at the end to show that
    // walking with Tab left it alone.
    QCOMPARE(window->obrabotka().par.StNah, 16.0);

    // Tab walks the buttons in their order (the disabled ones are skipped)
    // and comes round to the first; Backtab goes back.
    const QStringList enabledOrder = {"VotsKon", "VproNah", "VproKon", "Glvrez", "Hobr", "Perebor", "Hpog",
                                      "Stan",    "Sohr",    "Vyhod",   "ShFno1", "VotsNah"};
    // Each key goes to whichever widget has the focus at that moment, as from a keyboard. Twelve
    // steps visit the eleven other enabled buttons and return to VotsNah. The order follows the
    // list and not the places: Perebor comes before Hpog although it stands to the right of it.
    for (const QString& name : enabledOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Back from the first button the focus goes round the end and passes the disabled VychPro and
    // ShFno2, landing on ShFno1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ShFno1"));
    QCOMPARE(window->obrabotka().par.StNah, 16.0); // Tab edits nothing
}

void TestFormObrab::centredOnTheScreen()
{
    // Polled, because the frame may get its final place only after the window has been shown.
    QTRY_VERIFY(window->frameCentred());
    const QRect screen = window->screen()->geometry();
    const QRect outer = window->frameGeometry();
    // One pixel either way is allowed for halving an odd difference. On a screen 800 pixels wide,
    // an outer width of 588 gives a left edge of 106.
    QVERIFY(qAbs(outer.left() - (screen.width() - outer.width()) / 2) <= 1);
    QVERIFY(qAbs(outer.top() - (screen.height() - outer.height()) / 2) <= 1);
}

void TestFormObrab::grabShowsTheWholeWindow()
{
    // KORVEL_SCREENSHOT=docs/korvel.png keeps the picture for the README.
    const QPixmap picture = window->grab();
    // The size is taken independently of the device pixel ratio, so the check also holds on a
    // scaled screen, where the pixmap has more pixels.
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(588, 363));
    // Without the variable nothing is written outside the temporary folder. When it is set, the
    // picture format follows from the suffix of the name.
    const QString keep = qEnvironmentVariable("KORVEL_SCREENSHOT");
    if (!keep.isEmpty())
        QVERIFY(picture.save(keep));
}

void TestFormObrab::spaceEditsTheFocusedValueAndDoesNotClick()
{
    CaptionButton* vproKon = b("VproKon");
    QSignalSpy clicked(vproKon, &QPushButton::clicked);
    QSignalSpy pressed(vproKon, &QPushButton::pressed);
    // Saving first disables Sohr, so that finding it enabled again below proves that the keys
    // marked the parameters as changed.
    window->button("Sohr")->click(); // saved: Sohr disabled
    QVERIFY(!b("Sohr")->isEnabled());

    // Space steps by 1 and the key 1 by 0.1, so the value goes from 3 to 4 and then to 4.1.
    // QCOMPARE compares doubles approximately, so the rounding of the sum does not matter.
    QTest::keyClick(vproKon, ' ');
    QTest::keyClick(vproKon, '1');
    QCOMPARE(window->obrabotka().par.ProKon, 4.1);
    QCOMPARE(vproKon->caption(), QStringLiteral("Величина прогиба в конце следа = 4,1 мм"));
    QVERIFY(b("Sohr")->isEnabled());
    // A push button by itself takes space as a press and a click. Here the key has to be used up
    // as an edit before that, so neither signal may come and the button may not stay down.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!vproKon->isDown());
}

void TestFormObrab::mouseClickOnlyGivesTheFocus()
{
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    click("Hpog");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b("Hpog")));
    // The click moved the focus but left the value, the caption and the list of messages as they
    // were: editing is left to the keyboard.
    QCOMPARE(window->obrabotka().par.SagDir, 5.0);
    QCOMPARE(b("Hpog")->caption(), QStringLiteral("Шаг в программе (max) = 5 мм"));
    QVERIFY(dialogs.shown.empty());
}

void TestFormObrab::decreaseToTheLimitThroughTheWindow()
{
    // Perebor switches the direction of all steps, and its caption names the direction now in
    // force.
    click("Perebor");
    QCOMPARE(b("Perebor")->caption(), QStringLiteral("Уменьшить"));
    // From 0.5 four presses go down by 0.1 to 0.4, 0.3, 0.2 and 0.1. The fifth would pass the
    // lower limit, so the value stays at 0.1 and the one message appears.
    for (int k = 0; k < 5; ++k)
        QTest::keyClick(b("Hobr"), '1');
    QCOMPARE(window->obrabotka().par.SagObr, 0.1);
    QCOMPARE(b("Hobr")->caption(), QStringLiteral("Шаг обработки = 0,1 мм"));
    const std::vector<ShownMessage> expected = {
        {"Шаг обработки не может быть меньше 0,1 мм", MessageStyle::Information, "Предупреждение пользователю"}};
    // Comparing the whole list also fails on a message shown twice or shown one step too early.
    QVERIFY(dialogs.shown == expected);
}

void TestFormObrab::pereborAndStan()
{
    // The value goes to 21, so that the return to 20 after Stan can be seen.
    QTest::keyClick(b("VotsKon"), ' ');
    click("Perebor");
    click("Sohr");
    QVERIFY(!b("Sohr")->isEnabled());
    click("Stan");
    // Stan restores the values but leaves the direction alone: Perebor still says decrease
    // afterwards and needs its own click to turn back.
    QCOMPARE(window->obrabotka().par.StKon, 20.0);
    QCOMPARE(b("VotsKon")->caption(), QStringLiteral("Величина отступа в конце следа = 20 мм"));
    QVERIFY(b("Sohr")->isEnabled());
    QCOMPARE(b("Perebor")->caption(), QStringLiteral("Уменьшить"));
    click("Perebor");
    QCOMPARE(b("Perebor")->caption(), QStringLiteral("Увеличить"));
}

void TestFormObrab::otherKeysChangeNothing()
{
    // With the defaults saved, Sohr is disabled, so a key that wrongly counted as an edit would
    // show itself by enabling it.
    click("Sohr");
    // The key = belongs to this list because it has a meaning on VotsNah alone; on the other
    // parameter button tried here it must do nothing.
    for (char key : {'2', 'a', '=', '-'})
        QTest::keyClick(b("VproNah"), key);
    QTest::keyClick(b("VproNah"), Qt::Key_Up);
    QTest::keyClick(b("VproNah"), Qt::Key_Return, Qt::ControlModifier); // Enter only alone
    QCOMPARE(window->obrabotka().par.ProNah, 2.0);
    QCOMPARE(b("VproNah")->caption(), QStringLiteral("Величина прогиба в начале следа = 2 мм"));
    QVERIFY(!b("Sohr")->isEnabled());
    QVERIFY(dialogs.shown.empty());

    // "=" on VotsNah shows the contact box and changes nothing else.
    QTest::keyClick(b("VotsNah"), '=');
    // The count is checked before the first entry is read, so a missing box fails the test and
    // does not read past the end.
    QCOMPARE(dialogs.shown.size(), std::size_t(1));
    QCOMPARE(q(dialogs.shown[0].title), QStringLiteral("Окно связи с разработчиком"));
    QCOMPARE(dialogs.shown[0].style, MessageStyle::Information);
    QCOMPARE(window->obrabotka().par.StNah, 15.0);
    QVERIFY(!b("Sohr")->isEnabled());
}

void TestFormObrab::firstStartSavesAndTheNextStartLoads()
{
    const QString path = q(parameterFilePath(dir->path().toStdString()));
    // With no file yet there is nothing the values could agree with, so Sohr is offered from the
    // first start on.
    QVERIFY(!QFile::exists(path));
    QVERIFY(b("Sohr")->isEnabled());
    // 15 becomes 15.1 and the 3 of Glvrez becomes 4, so the next start can tell a value with a
    // fraction and a whole one from the defaults.
    QTest::keyClick(b("VotsNah"), '1');
    QTest::keyClick(b("Glvrez"), ' ');
    click("Sohr");
    QVERIFY(!b("Sohr")->isEnabled());
    const QByteArray bytes = readAll(path);
    // 58 bytes are the two leading bytes checked below and 56 for the seven parameters, 8 bytes
    // each.
    QCOMPARE(bytes.size(), 58);
    // The length is given because the second byte is zero; taken as a C string, the literal would
    // end after the first byte.
    QCOMPARE(bytes.left(2), QByteArray("\x01\x00", 2));

    window = open();
    // The second window takes its values from the file alone, and as they then agree with it, Sohr
    // starts disabled.
    QCOMPARE(window->obrabotka().par.StNah, 15.1);
    QCOMPARE(window->obrabotka().par.Vrez, 4.0);
    QCOMPARE(b("VotsNah")->caption(), QStringLiteral("Величина отступа в начале следа = 15,1 мм"));
    QCOMPARE(b("Glvrez")->caption(), QStringLiteral("Глубина врезания в тело заготовки = 4 мм"));
    QVERIFY(!b("Sohr")->isEnabled());
    QCOMPARE(b("Perebor")->caption(), QStringLiteral("Увеличить"));
    QVERIFY(dialogs.shown.empty());
}

void TestFormObrab::damagedFileAtStartKeepsTheDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // All seven values differ from the defaults, so if a damaged file were taken over even in
    // part, it would show in the comparison.
    const QByteArray whole = QByteArray::fromStdString(encodeParameters(ParObr{42, 43, 44, 45, 46, 47, 48}));
    QByteArray program;
    // Builds lines in the form of a program file, with the number right-aligned to seven places.
    // Each line is 30 bytes long, so the loop stops after 2560 lines with 76800 bytes, the first
    // size not below 76774.
    for (int j = 1; program.size() < 76774; ++j)
        program += "N" + QByteArray(7 - QByteArray::number(j).size(), ' ') + QByteArray::number(j) + " X32.5 Y2.124 Z96.91\r\n";
    QTest::newRow("empty") << QByteArray();
    // 20 bytes are the two leading ones, two complete values and the start of the third.
    QTest::newRow("two values and a half") << whole.left(20);
    QTest::newRow("one byte short") << whole.left(57);
    // A file that is too long is refused like one that is too short, even though its first 58
    // bytes are in order.
    QTest::newRow("one byte more") << whole + "\n";
    QTest::newRow("a program saved over it") << program;
}

void TestFormObrab::damagedFileAtStartKeepsTheDefaults()
{
    QFETCH(QByteArray, bytes);
    const std::string path = parameterFilePath(dir->path().toStdString());
    QFile file(q(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The bytes have to be in the file before the second window opens below and reads it.
    file.close();

    // Emptied in place, so what is recorded afterwards comes from the second start.
    dialogs = ScriptedDialogs();
    window = open();
    QCOMPARE(b("VotsNah")->caption(), QStringLiteral("Величина отступа в начале следа = 15 мм"));
    QCOMPARE(b("VotsKon")->caption(), QStringLiteral("Величина отступа в конце следа = 20 мм"));
    QCOMPARE(b("VproNah")->caption(), QStringLiteral("Величина прогиба в начале следа = 2 мм"));
    QCOMPARE(b("Hpog")->caption(), QStringLiteral("Шаг в программе (max) = 5 мм"));
    // Compares every parameter by its index, so the ones whose captions are not looked at above
    // are covered too.
    for (int i = 0; i < ParObr::kCount; ++i)
        QCOMPARE(window->obrabotka().par[i], ParObr{}[i]);
    QVERIFY(b("Sohr")->isEnabled());
    // The message names the path and the size found, for example 20 bytes where 58 are needed, and
    // has no title of its own.
    const std::vector<ShownMessage> expected = {
        {"Файл параметров " + path + " повреждён: в нём " + std::to_string(bytes.size())
             + " байт вместо 58. Параметры остались по умолчанию.",
         MessageStyle::Plain, ""}};
    QVERIFY(dialogs.shown == expected);

    // What reaches the screen: the default captions.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QImage picture = window->grab().toImage();
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(588, 363));
    QVERIFY(b("VotsNah")->captionFits());

    // Saving puts a whole file in its place.
    click("Sohr");
    // The save replaces the damaged file as a whole. Had it only written over the beginning, the
    // long program would leave its tail behind.
    QCOMPARE(readAll(q(path)), QByteArray::fromStdString(encodeParameters(ParObr{})));
}

void TestFormObrab::readOnlyProgramFolderSavesIntoTheUserFolder()
{
    // A program folder that cannot take new files even for root: it is not
    // there (an installed copy's folder is read-only for its users).
    const QString program = dir->filePath("bin");
    // This folder does not exist either, nor does the one above it, so the save has to create
    // both.
    const QString user = dir->filePath("config/korvel");
    // Built directly because open() names no user folder; the third argument is where the file
    // goes when the program folder will not do.
    window = std::make_unique<FormObrab>(&dialogs, program, user);
    window->show();
    QTest::keyClick(b("VotsNah"), ' ');
    click("Sohr");
    // Falling back to the user folder is ordinary work and is not reported to the user.
    QVERIFY(dialogs.shown.empty());
    const QString saved = user + "/Sohrp.kzx";
    QCOMPARE(readAll(saved).size(), 58);

    window = std::make_unique<FormObrab>(&dialogs, program, user);
    // 15 stepped once and saved, now read back from the user folder. A window takes its values
    // when it is built, so it need not be shown for this.
    QCOMPARE(window->obrabotka().par.StNah, 16.0);
    QVERIFY(!b("Sohr")->isEnabled());

    // A writable program folder keeps its own file and leaves the user's.
    window = std::make_unique<FormObrab>(&dialogs, dir->path(), user);
    // This program folder can be written and holds no file yet, so the window starts with 15 and
    // does not take the 16 stored in the user folder.
    QCOMPARE(window->obrabotka().par.StNah, 15.0);
    click("Sohr");
    QVERIFY(QFile::exists(dir->filePath("Sohrp.kzx")));
    // The 16 from the first save is still there after the second save, which went to the program
    // folder.
    QCOMPARE(readAll(saved), QByteArray::fromStdString(encodeParameters(ParObr{16, 20, 2, 3, 3, 0.5, 5})));
}

void TestFormObrab::installedCopySavesIntoTheUserFolderEvenWhereItMayWrite()
{
    // An installation: prefix/bin beside prefix/share/applications/korvel.desktop,
    // with a Sohrp.kzx that someone left beside the executable. The test's
    // folders are writable, as /usr/bin is for root.
    QVERIFY(QDir(dir->path()).mkpath("prefix/bin"));
    // The desktop entry beside bin is what marks the folder as an installation. Without it, this
    // writable folder would be used for the parameters, as in the test before.
    QVERIFY(QDir(dir->path()).mkpath("prefix/share/applications"));
    QFile desktop(dir->filePath("prefix/share/applications/korvel.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nName=Korvel\n");
    desktop.close();
    const QString bin = dir->filePath("prefix/bin");
    const QString left = bin + "/Sohrp.kzx";
    QFile leftOver(left);
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    // Values far from the defaults, so that reading this file by mistake would show at once in
    // StNah.
    leftOver.write(QByteArray::fromStdString(encodeParameters(ParObr{99, 99, 9, 9, 9, 9, 9})));
    leftOver.close();
    // Kept from before the window opens, to show later that the file was not written to.
    const QByteArray leftBytes = readAll(left);
    const QString user = dir->filePath("home/.config/korvel");

    window = std::make_unique<FormObrab>(&dialogs, bin, user);
    window->show();
    QCOMPARE(window->obrabotka().par.StNah, 15.0); // the file beside the executable is not read
    QTest::keyClick(b("VotsNah"), ' ');
    click("Sohr");
    QVERIFY(dialogs.shown.empty());
    QCOMPARE(readAll(user + "/Sohrp.kzx"), QByteArray::fromStdString(encodeParameters(ParObr{16, 20, 2, 3, 3, 0.5, 5})));
    QCOMPARE(readAll(left), leftBytes);
    // Hidden and system entries are listed too, so a temporary file left behind by the save would
    // also be found.
    QCOMPARE(QDir(bin).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Sohrp.kzx"});

    // The next start reads the user's file; a program may not replace it.
    window = std::make_unique<FormObrab>(&dialogs, bin, user);
    window->show();
    QCOMPARE(window->obrabotka().par.StNah, 16.0);
    QCOMPARE(b("VotsNah")->caption(), QStringLiteral("Величина отступа в начале следа = 16 мм"));
    // The first two names feed the reading steps and the third is the target of the program. The
    // export question finds no answer and counts as declined, so it takes no name from the list.
    dialogs.files = {kOuter, kInner, (user + "/Sohrp.kzx").toStdString()};
    click("ShFno1");
    click("ShFno2");
    click("VychPro");
    const ShownMessage refused{"Не удалось записать файл " + (user + "/Sohrp.kzx").toStdString()
                                   + ": это тот же файл, что и файл параметров " + (user + "/Sohrp.kzx").toStdString(),
                               MessageStyle::Error, "Ошибка записи файла"};
    QCOMPARE(dialogs.shown.back(), refused);
    // Still a parameter file of full size: the refusal came before anything was written.
    QCOMPARE(readAll(user + "/Sohrp.kzx").size(), 58);
}

void TestFormObrab::failedSaveNamesThePathUsed()
{
    QFile blocker(dir->filePath("plain"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the user folder should be
    blocker.close();
    const QString user = dir->filePath("plain/korvel");
    // The program folder does not exist, so the save turns to the user folder, and that cannot be
    // created because the name above it belongs to a plain file.
    window = std::make_unique<FormObrab>(&dialogs, dir->filePath("bin"), user);
    window->show();
    click("Sohr");
    // Sohr goes disabled after a failed save as well; the message with the full path is what tells
    // the user that nothing was stored.
    QVERIFY(!b("Sohr")->isEnabled());
    const std::vector<ShownMessage> expected = {
        {"Не удалось сохранить параметры в файл " + (user + "/Sohrp.kzx").toStdString() + ": Это не каталог",
         MessageStyle::Plain, ""}};
    QVERIFY(dialogs.shown == expected);
}

void TestFormObrab::focusFollowsTheWorkSteps()
{
    activate();
    expectFocusOn("VotsNah");
    // A cancelled or refused step keeps the focus on its own button.
    click("ShFno1");
    // No file was scripted, so the dialog counted as cancelled and the step stays open.
    expectFocusOn("ShFno1");

    // Each step done hands the focus to the next step, so that space goes on
    // with the work and never edits a parameter or quits.
    dialogs.files = {kOuter};
    // The key goes to whatever has the focus, as it would for a user who only presses space. If
    // the focus had gone to a parameter button, the value would change and the last check would
    // fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!b("ShFno1")->isEnabled());
    expectFocusOn("ShFno2");

    dialogs.files = {kInner};
    // The second step asks whether to export the contour it has read; No leads straight on to the
    // computation.
    dialogs.answers = {Answer::No};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!b("ShFno2")->isEnabled());
    expectFocusOn("VychPro");

    const QString program = dir->filePath("program.txt");
    dialogs.files = {program.toStdString()};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(QFile::exists(program));
    // The last step hands the focus to no one, because its button stays enabled and the program
    // can be computed again.
    expectFocusOn("VychPro");
    QCOMPARE(window->obrabotka().par.StNah, 15.0); // no space reached a parameter
}

void TestFormObrab::focusAfterSohrReturnsToTheLastEditedValue()
{
    activate();
    // Nothing edited yet: the first parameter button, never Vyhod.
    click("Sohr");
    // Sohr disables itself while it has the focus, so the window has to choose the next holder.
    QVERIFY(!b("Sohr")->isEnabled());
    expectFocusOn("VotsNah");

    click("Hobr");
    // The step from 0.5 to 0.6 makes Hobr the last edited value. Pressing Stan afterwards resets
    // all values but does not count as an edit of one, so the focus still comes back to Hobr.
    QTest::keyClick(QApplication::focusWidget(), '1');
    click("Stan");
    QVERIFY(b("Sohr")->isEnabled());
    // Tab from Stan reaches Sohr only while Sohr is enabled; were it disabled, the focus would
    // pass on to Vyhod.
    QTest::keyClick(b("Stan"), Qt::Key_Tab); // Tab onto Sohr, space presses it
    expectFocusOn("Sohr");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!b("Sohr")->isEnabled());
    expectFocusOn("Hobr");

    // The next space edits that value again; the window stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Stan had put the value back to 0.5, and one space adds 1.
    QCOMPARE(window->obrabotka().par.SagObr, 1.5);
    QVERIFY(window->isVisible());
}

void TestFormObrab::workflowThroughCancelRefusalAndSuccess()
{
    // Reads the three buttons anew at each call, in the order of the steps, so one comparison
    // shows which step is open.
    auto states = [this] {
        return QList<bool>{b("ShFno1")->isEnabled(), b("ShFno2")->isEnabled(), b("VychPro")->isEnabled()};
    };
    // Cancelled file dialog: nothing changes, nothing is shown.
    click("ShFno1");
    // The count includes cancelled dialogs, which separates a dialog that was cancelled from one
    // that did not appear.
    QCOMPARE(dialogs.fileDialogsShown, 1);
    QCOMPARE(states(), (QList<bool>{true, false, false}));
    QVERIFY(dialogs.shown.empty());

    // Refused contour: the step can be tried again.
    const QString open = dir->filePath("open.txt");
    QFile f(open);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The last point returns to X0 Y0, but at Z1 where the contour began at Z0.
    f.write("X0 Y0 Z0\r\nX10 Y-5 Z1\r\nX20 Y0 Z2\r\nX10 Y5 Z3\r\nX0 Y0 Z1");
    f.close();
    dialogs.files = {open.toStdString()};
    click("ShFno1");
    QCOMPARE(states(), (QList<bool>{true, false, false}));
    QVERIFY(!dialogs.shown.empty());
    QCOMPARE(dialogs.shown.back().style, MessageStyle::Error);
    QCOMPARE(q(dialogs.shown.back().title), QStringLiteral("Недопустимая ошибка в исходных данных"));

    dialogs.files = {kOuter};
    click("ShFno1");
    // A step that succeeds disables its own button and enables the next, so there is one step open
    // at a time.
    QCOMPARE(states(), (QList<bool>{false, true, false}));
    QCOMPARE(q(dialogs.shown.back().title), QStringLiteral("Информация для пользователя."));

    // Export declined: on to the computation.
    dialogs.files = {kInner};
    dialogs.answers = {Answer::No};
    click("ShFno2");
    QCOMPARE(states(), (QList<bool>{false, false, true}));

    // A cancelled save keeps the computation available; a click on a
    // disabled button does nothing.
    const int before = dialogs.fileDialogsShown;
    // ShFno1 was finished above. The unchanged dialog count shows that the click did not even
    // reach the file dialog.
    click("ShFno1");
    QCOMPARE(dialogs.fileDialogsShown, before);
    click("VychPro");
    QCOMPARE(dialogs.fileDialogsShown, before + 1);
    QCOMPARE(states(), (QList<bool>{false, false, true}));
}

void TestFormObrab::exportCancelledKeepsTheSecondStep()
{
    dialogs.files = {kOuter, kInner};
    dialogs.answers = {Answer::Yes};
    click("ShFno1");
    click("ShFno2"); // the export's file dialog finds no file: cancelled
    // The question is the last thing shown, so the cancelled export added no message after it.
    QCOMPARE(dialogs.shown.back().style, MessageStyle::Question);
    QVERIFY(b("ShFno2")->isEnabled());
    QVERIFY(!b("VychPro")->isEnabled());

    // Read again, export this time.
    const QString exported = dir->filePath("export.txt");
    // The inner contour is listed again because the step starts over and asks for its file first.
    dialogs.files = {kInner, exported.toStdString()};
    dialogs.answers = {Answer::Yes};
    click("ShFno2");
    QVERIFY(!b("ShFno2")->isEnabled());
    QVERIFY(b("VychPro")->isEnabled());
    // The exported contour has the form of a program: N, then the line number right-aligned to
    // seven places.
    QVERIFY(readAll(exported).startsWith("N      1 X"));
}

void TestFormObrab::wholeRunFromTheButtonsMatchesTheCommandLine()
{
    const QString first = dir->filePath("first.txt");
    const QString second = dir->filePath("second.txt");
    dialogs.files = {kOuter, kInner, first.toStdString()};
    click("ShFno1");
    click("ShFno2");
    click("VychPro");
    const QByteArray program = readAll(first);
    QVERIFY(program.startsWith("N      1 X"));
    QVERIFY(program.endsWith("\r\n"));
    // Nok holds the number of lines of the finished program, and every line including the last
    // ends in CR LF.
    QCOMPARE(program.count("\r\n"), qsizetype(window->obrabotka().Nok));
    QVERIFY(b("VychPro")->isEnabled());

    // The command line with the same files and parameters writes the same.
    const QString fromCli = dir->filePath("cli.txt");
    std::ostringstream out, err;
    // No parameters are given on the command line, and the window still has its defaults, so both
    // compute with the same values. The streams catch the output, which keeps it out of the test
    // log.
    QCOMPARE(runCommandLine({"--outer", kOuter, "--inner", kInner, "--program", fromCli.toStdString()}, out, err), 0);
    QCOMPARE(readAll(fromCli), program);

    // A larger machining step, computed again from the same contours.
    QTest::keyClick(b("Hobr"), '1');
    // The step went from 0.5 to 0.6 mm. The computation uses the contours already held, so one
    // file name is enough, and the wider step must give fewer lines.
    dialogs.files = {second.toStdString()};
    click("VychPro");
    const QByteArray coarser = readAll(second);
    QVERIFY(coarser.startsWith("N      1 X"));
    QVERIFY(coarser.count("\r\n") < program.count("\r\n"));
    QVERIFY(b("VychPro")->isEnabled());
}

void TestFormObrab::vyhodAndCloseBoxEndWithoutAQuestion()
{
    QTest::keyClick(b("VotsNah"), ' '); // unsaved change
    click("Vyhod");
    // Polled, so the window may close once control is back in the event loop.
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(dialogs.shown.empty());
    // The changed value was dropped: leaving neither saves nor asks.
    QVERIFY(!QFile::exists(q(parameterFilePath(dir->path().toStdString()))));

    window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QVERIFY(dialogs.shown.empty());
}

void TestFormObrab::programOrExportOverAnInputIsRefused()
{
    const QString outer = dir->filePath("outer.txt");
    const QString inner = dir->filePath("inner.txt");
    // Copies are used because a write that got through would destroy an input; the example files
    // must not be at risk.
    QVERIFY(QFile::copy(q(kOuter), outer));
    QVERIFY(QFile::copy(q(kInner), inner));
    const QString link = dir->filePath("outer-link.txt");
    QVERIFY(QFile::link(outer, link));
    const QByteArray outerBytes = readAll(outer);
    const QByteArray innerBytes = readAll(inner);

    // The export chosen as file no. 1 through a link.
    dialogs.files = {outer.toStdString(), inner.toStdString(), link.toStdString()};
    // The three names are taken in order: the outer contour by the first step, the inner contour
    // and the export target by the second.
    dialogs.answers = {Answer::Yes};
    click("ShFno1");
    click("ShFno2");
    // The message names the target as it was chosen and the input as it was read, so the user can
    // see that both names lead to one file.
    const ShownMessage exportRefused{"Не удалось записать файл " + link.toStdString()
                                         + ": это тот же файл, что и входной файл " + outer.toStdString(),
                                     MessageStyle::Error, "Ошибка записи файла"};
    QCOMPARE(dialogs.shown.back(), exportRefused);
    // A refused export leaves the second step undone, with the file to be read again.
    QVERIFY(b("ShFno2")->isEnabled());
    QCOMPARE(readAll(outer), outerBytes);

    // The program chosen as file no. 2 under another spelling.
    const std::string innerAgain = dir->path().toStdString() + "/./inner.txt";
    dialogs.files = {inner.toStdString(), innerAgain};
    // The Yes was used up by the first attempt, so this time the question counts as declined.
    click("ShFno2"); // no export this time
    QVERIFY(b("VychPro")->isEnabled());
    click("VychPro");
    const ShownMessage programRefused{"Не удалось записать файл " + innerAgain
                                          + ": это тот же файл, что и входной файл " + inner.toStdString(),
                                      MessageStyle::Error, "Ошибка записи файла"};
    QCOMPARE(dialogs.shown.back(), programRefused);
    QVERIFY(b("VychPro")->isEnabled());
    QCOMPARE(readAll(inner), innerBytes);
    // The two copies and the link. A fourth entry would be a file left over from one of the
    // refused writes.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void TestFormObrab::programOrExportOverAFileOfTheRunAsItIsNow_data()
{
    // {d} is the program's folder, which holds Sohrp.kzx, the copies of the
    // two contours and the files written. The files chosen in the dialogs:
    // export (empty: no export), then each program in turn; the last write
    // is the one looked at.
    QTest::addColumn<bool>("paramsAtStart");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("outerReplaced"); // by a rename, after it was read
    QTest::addColumn<QString>("exportTo");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("refusal"); // the reason after "PATH: "; empty: written

    // {d} stands for the temporary folder, whose name is not known while the table is built; the
    // test fills it in.
    const QString params = QStringLiteral("это тот же файл, что и файл параметров {d}/Sohrp.kzx");
    const QString exported = QStringLiteral("это тот же файл, что и файл преобразованного контура ");
    const QString input = QStringLiteral("это тот же файл, что и входной файл {d}/outer.txt");
    QTest::newRow("saved in this run, no file at the start")
        << false << true << false << QString() << QStringList{"{d}/Sohrp.kzx"} << params;
    QTest::newRow("saved in this run over the file read at the start")
        << true << true << false << QString() << QStringList{"{d}/Sohrp.kzx"} << params;
    QTest::newRow("saved in this run, another spelling")
        << true << true << false << QString() << QStringList{"{d}/./Sohrp.kzx"} << params;
    QTest::newRow("saved in this run, through a link")
        << true << true << false << QString() << QStringList{"{d}/params-link"} << params;
    QTest::newRow("read at the start, not saved")
        << true << false << false << QString() << QStringList{"{d}/Sohrp.kzx"} << params;
    // The name is protected even though no such file exists, since a program written there would
    // be read as parameters at the next start.
    QTest::newRow("never there: the file the next start reads")
        << false << false << false << QString() << QStringList{"{d}/Sohrp.kzx"} << params;
    QTest::newRow("export chosen as the parameter file")
        << true << true << false << QString("{d}/Sohrp.kzx") << QStringList{} << params;
    // After the rename the name leads to a different file from the one that was read, yet it still
    // counts as the input.
    QTest::newRow("file no. 1 saved anew after it was read")
        << false << false << true << QString() << QStringList{"{d}/outer.txt"} << input;
    QTest::newRow("export chosen as file no. 1 saved anew")
        << false << false << true << QString("{d}/./outer.txt") << QStringList{} << input;
    QTest::newRow("program over the export of this run")
        << false << false << false << QString("{d}/export.txt") << QStringList{"{d}/./export.txt"}
        << exported + "{d}/export.txt";
    // The link points to made.txt, which does not exist until the export creates it through the
    // link. The program then names made.txt itself, and the refusal gives the name under which the
    // export was chosen.
    QTest::newRow("program over the export, written through a dangling link")
        << false << false << false << QString("{d}/dangling") << QStringList{"{d}/made.txt"}
        << exported + "{d}/dangling";
    // An earlier program is a result and not an input, so computing again may replace it, under
    // another spelling as well.
    QTest::newRow("program over the program of an earlier computation")
        << true << true << false << QString() << QStringList{"{d}/program.txt", "{d}/./program.txt"} << QString();
    QTest::newRow("program beside the files of the run")
        << true << true << true << QString("{d}/export.txt") << QStringList{"{d}/program.txt"} << QString();
}

void TestFormObrab::programOrExportOverAFileOfTheRunAsItIsNow()
{
    QFETCH(bool, paramsAtStart);
    QFETCH(bool, save);
    QFETCH(bool, outerReplaced);
    QFETCH(QString, exportTo);
    QFETCH(QStringList, programs);
    QFETCH(QString, refusal);
    const QString d = dir->path();
    // Takes the name by value because QString::replace() changes the string it is called on.
    auto at = [&](QString name) { return name.replace(QStringLiteral("{d}"), d).toStdString(); };

    const QString params = dir->filePath("Sohrp.kzx");
    // The file has to exist before the window below is opened. It is closed, and so written out,
    // when f leaves this block.
    if (paramsAtStart) {
        QFile f(params);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(encodeParameters(ParObr{})));
    }
    // The targets are relative, so they are resolved from the folder of the links. The first leads
    // to the parameter file once it exists; the second leads to nothing until something is written
    // through it.
    QCOMPARE(::symlink("Sohrp.kzx", dir->filePath("params-link").toLocal8Bit().constData()), 0);
    QCOMPARE(::symlink("made.txt", dir->filePath("dangling").toLocal8Bit().constData()), 0);
    const QString outer = dir->filePath("outer.txt");
    QVERIFY(QFile::copy(q(kOuter), outer));
    dialogs = ScriptedDialogs();
    window = open();
    if (save) {
        QTest::keyClick(b("Hobr"), '1'); // saved values differ from the file of the start
        click("Sohr");
    }
    dialogs.files = {outer.toStdString(), kInner};
    click("ShFno1");
    if (outerReplaced) {
        // An editor saves file no. 1 anew: another file takes its name.
        QVERIFY(QFile::copy(q(kOuter), dir->filePath("saved.txt")));
        // The rename puts a new file in the place of the old one under the same name. The contents
        // are equal, so only the identity of the file has changed, not the contour.
        QVERIFY(std::rename(dir->filePath("saved.txt").toLocal8Bit().constData(), outer.toLocal8Bit().constData()) == 0);
    }
    if (!exportTo.isEmpty()) {
        // Third in the list, behind the two contours; the first has been taken by then, the second
        // is still waiting.
        dialogs.files.push_back(at(exportTo));
        dialogs.answers = {Answer::Yes};
    }
    click("ShFno2");
    for (const QString& p : programs) {
        // Each program, even one of several in turn, must leave the computation available for the
        // next.
        QVERIFY(b("VychPro")->isEnabled());
        dialogs.files = {at(p)};
        click("VychPro");
    }
    // The path of the last write, in exactly the spelling the dialog returned, because the
    // messages repeat it that way.
    const std::string last = programs.isEmpty() ? at(exportTo) : at(programs.back());

    // Every file of the folder as it is before the last write is looked at.
    auto contents = [&] {
        // System entries include links that lead nowhere, and these read as empty. Names and
        // contents are compared together, so a file added, removed or changed is noticed.
        std::map<QString, QByteArray> all;
        for (const QString& name : QDir(d).entryList(QDir::Files | QDir::Hidden | QDir::System))
            all[name] = readAll(dir->filePath(name));
        return all;
    };
    if (refusal.isEmpty()) {
        QVERIFY(dialogs.shown.empty() || dialogs.shown.back().style != MessageStyle::Error);
        QVERIFY(readAll(q(last)).startsWith("N      1 X"));
        QVERIFY(b("VychPro")->isEnabled());
        // The rows that end in a written program all save the parameters first, so the file has to
        // be there in full size.
        QCOMPARE(readAll(params).size(), 58);
        return;
    }
    const ShownMessage expected{"Не удалось записать файл " + last + ": " + at(refusal), MessageStyle::Error,
                                "Ошибка записи файла"};
    QCOMPARE(dialogs.shown.back(), expected);
    // Nothing was written: the same refusal again leaves every file as it is.
    const auto before = contents();
    // The contents were taken after the first refusal, and the same write is tried once more. An
    // export has to go through the second step again, contour included; a program needs its target
    // only.
    if (programs.isEmpty()) {
        QVERIFY(b("ShFno2")->isEnabled());
        dialogs.files = {kInner, last};
        dialogs.answers = {Answer::Yes};
        click("ShFno2");
        QVERIFY(b("ShFno2")->isEnabled());
    } else {
        dialogs.files = {last};
        click("VychPro");
    }
    QCOMPARE(dialogs.shown.back(), expected);
    QVERIFY(contents() == before);
    // Where neither the start nor a save made a parameter file, the refused write must not have
    // created one.
    if (save || paramsAtStart)
        QCOMPARE(readAll(params).size(), 58);
    else
        QVERIFY(!QFile::exists(params));
    // Holds for the replaced file too, since it was a copy of the same example.
    QCOMPARE(readAll(outer), readAll(q(kOuter)));
}

int main(int argc, char* argv[])
{
    // Without a chosen platform the tests run on one that needs no display. It has to be set
    // before QApplication is built, which is when the platform plugin is loaded.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestFormObrab test;
    // The number of failed tests becomes the exit code, so zero means that all passed.
    return QTest::qExec(&test, argc, argv);
}

void TestFormObrab::enterStepsTheFocusedValueAsSpaceDoes_data() { addEnterRows(); }

void TestFormObrab::enterStepsTheFocusedValueAsSpaceDoes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto enter = [&](const char* name) {
        QTest::keyClick(b(name), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    CaptionButton* vproKon = b("VproKon");
    QSignalSpy clicked(vproKon, &QPushButton::clicked);
    QSignalSpy pressed(vproKon, &QPushButton::pressed);
    click("Sohr");
    QVERIFY(!b("Sohr")->isEnabled());

    // Held down, the value has stepped once, as space steps it on its press.
    QTest::keyPress(vproKon, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The step comes with the press, from 3 to 4, and the release below adds nothing. A step on
    // the release would leave 3 here, and a step on both would end at 5.
    QCOMPARE(window->obrabotka().par.ProKon, 4.0);
    QVERIFY(!vproKon->isDown());
    QTest::keyRelease(vproKon, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window->obrabotka().par.ProKon, 4.0);
    QCOMPARE(vproKon->caption(), QStringLiteral("Величина прогиба в конце следа = 4 мм"));
    QVERIFY(b("Sohr")->isEnabled());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(pressed.count(), 0);

    // In decrease mode, down to the limit with its message, as space.
    click("Perebor");
    // A full step of 1 from 0.5 would give -0.5, so the value stops at the limit of 0.1 and the
    // message appears.
    enter("Hobr");
    QCOMPARE(window->obrabotka().par.SagObr, 0.1);
    QCOMPARE(b("Hobr")->caption(), QStringLiteral("Шаг обработки = 0,1 мм"));
    const std::vector<ShownMessage> expected = {
        {"Шаг обработки не может быть меньше 0,1 мм", MessageStyle::Information, "Предупреждение пользователю"}};
    QVERIFY(dialogs.shown == expected);

    // The same keys by space on a twin window give the same values.
    ScriptedDialogs twinDialogs;
    // The twin reads the parameter file saved above, before any value was changed, so it starts
    // from the same defaults as the first window did.
    FormObrab twin(&twinDialogs, dir->path());
    QTest::keyClick(twin.button("VproKon"), Qt::Key_Space);
    QTest::mouseClick(twin.button("Perebor"), Qt::LeftButton);
    QTest::keyClick(twin.button("Hobr"), Qt::Key_Space);
    QCOMPARE(twin.obrabotka().par.ProKon, window->obrabotka().par.ProKon);
    QCOMPARE(twin.obrabotka().par.SagObr, window->obrabotka().par.SagObr);
    QVERIFY(twinDialogs.shown == dialogs.shown);

    // The key "=" on VotsNah is still the contact box; Enter there steps.
    enter("VotsNah");
    // Still in decrease mode: 15 less 1. The count of messages stays at the one for the limit, so
    // no contact box came.
    QCOMPARE(window->obrabotka().par.StNah, 14.0);
    QCOMPARE(dialogs.shown.size(), std::size_t(1));
}

void TestFormObrab::enterPressesTheFocusedWorkButtonAsSpaceDoes_data() { addEnterRows(); }

void TestFormObrab::enterPressesTheFocusedWorkButtonAsSpaceDoes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto k = Qt::Key(key);
    const auto m = Qt::KeyboardModifiers(modifiers);

    // Down while held, clicked when released.
    CaptionButton* perebor = b("Perebor");
    QSignalSpy clicked(perebor, &QPushButton::clicked);
    // On a work button Enter acts as a real press, unlike on a parameter button, where it steps
    // the value at once.
    QTest::keyPress(perebor, k, m);
    QVERIFY(perebor->isDown());
    QCOMPARE(clicked.count(), 0);
    QTest::keyRelease(perebor, k, m);
    QVERIFY(!perebor->isDown());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(perebor->caption(), QStringLiteral("Уменьшить"));

    click("Sohr");
    // The defaults were just saved and Stan changes no value here, yet Sohr is enabled again:
    // pressing Stan counts as a change in itself.
    QTest::keyClick(b("Stan"), k, m);
    QVERIFY(b("Sohr")->isEnabled());
    QTest::keyClick(b("Sohr"), k, m);
    QVERIFY(!b("Sohr")->isEnabled());
    QVERIFY(QFile::exists(q(parameterFilePath(dir->path().toStdString()))));

    // The work steps: each Enter shows its file dialog, as a click does.
    dialogs.files = {kOuter, kInner};
    // Both names are taken by the first two steps, so the third dialog finds none and is
    // cancelled, but it is still counted.
    QTest::keyClick(b("ShFno1"), k, m);
    QCOMPARE(dialogs.fileDialogsShown, 1);
    QVERIFY(!b("ShFno1")->isEnabled());
    QTest::keyClick(b("ShFno2"), k, m);
    QCOMPARE(dialogs.fileDialogsShown, 2);
    QVERIFY(b("VychPro")->isEnabled());
    QTest::keyClick(b("VychPro"), k, m); // its dialog cancelled
    QCOMPARE(dialogs.fileDialogsShown, 3);

    // A disabled button takes no Enter; Vyhod closes the window.
    QTest::keyClick(b("ShFno1"), k, m);
    QCOMPARE(dialogs.fileDialogsShown, 3);
    QTest::keyClick(b("Vyhod"), k, m);
    QVERIFY(!window->isVisible());
}

void TestFormObrab::enterInAMessageBoxClosesItAndStepsNothingMore()
{
    // The window's own message boxes: Enter in the box presses its button,
    // and the release that follows in the window clicks nothing.
    window.reset();
    // With no dialogs object the window shows its own message boxes. The window from init() is
    // destroyed first, so that this is the only one.
    FormObrab own(nullptr, dir->path());
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    QTest::mouseClick(own.button("Perebor"), Qt::LeftButton);
    int boxes = 0;
    QString text;
    // Armed before the key press, which does not return until the box is closed. The locals may be
    // captured by reference because the handler runs within that press.
    whenModalOpens([&](QWidget* modal) {
        ++boxes;
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failure returns from the handler only, so the box would remain open; the test is
        // marked as failed all the same.
        QVERIFY(box);
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    CaptionButton* hobr = own.button("Hobr");
    QTest::keyPress(hobr, Qt::Key_Return); // 0,5 - 1: the limit and its box
    QTest::keyRelease(hobr, Qt::Key_Return);
    // Had the closing Enter also stepped the value again, a second box would have followed for the
    // same limit.
    QCOMPARE(boxes, 1);
    QCOMPARE(text, QStringLiteral("Шаг обработки не может быть меньше 0,1 мм"));
    QCOMPARE(own.obrabotka().par.SagObr, 0.1);
    QVERIFY(!QApplication::activeModalWidget());

    // On a work button, the box comes with the click on the release.
    CaptionButton* stan = own.button("Stan");
    QSignalSpy clicked(stan, &QPushButton::clicked);
    QTest::keyClick(stan, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(own.obrabotka().par.SagObr, 0.5);
}

void TestFormObrab::enterInTheFileDialogsChoosesTheFileTyped()
{
    // Qt's own file dialogs: Enter in the file name accepts it, in the open
    // dialog of the contours as in the save dialog of the program, which
    // replaces an existing file without a question.
    window.reset();
    // Without a dialogs object the window opens the real file dialogs, which respond() below finds
    // and fills in like a user.
    FormObrab own(nullptr, dir->path());
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    const QString program = dir->filePath("program.txt");
    {
        QFile old(program);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Old contents that a written program cannot begin with, so the final check proves the
        // file was replaced.
        old.write("old");
    }
    QStringList titles;
    QList<int> modes;
    QStringList folders;
    std::deque<QString> typed = {q(kOuter), q(kInner), program};
    // Every modal window as it comes: a file dialog gets the next name and
    // Enter, the export's question No, every other box Enter.
    auto stop = std::make_shared<bool>(false);
    // Arms itself again after each round, because three dialogs and the message boxes between them
    // come from separate nested event loops. The flag is shared and held by value: the last timer
    // may fire after the test has returned, and it must then stop before it touches any of the
    // locals.
    std::function<void()> respond = [&, stop] {
        QTimer::singleShot(0, [&, stop] {
            if (*stop)
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                titles << dialog->windowTitle();
                modes << int(dialog->acceptMode());
                folders << dialog->directory().absolutePath();
                // The object name Qt gives to the file name field of its own, non-native dialog;
                // in a native dialog no such child would be found.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name && !typed.empty()) {
                    name->setText(typed.front());
                    typed.pop_front();
                    QTest::keyClick(name, Qt::Key_Return);
                } else {
                    // An unexpected dialog is cancelled, so the test ends with a failed check and
                    // does not hang.
                    dialog->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The export question is the box with a No button. Declining it keeps the number
                // of file dialogs at three.
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
                else
                    QTest::keyClick(box, Qt::Key_Return);
            }
            respond();
        });
    };
    respond();
    QTest::keyClick(own.button("ShFno1"), Qt::Key_Return);
    QVERIFY(!own.button("ShFno1")->isEnabled());
    QTest::keyClick(own.button("ShFno2"), Qt::Key_Return);
    QVERIFY(own.button("VychPro")->isEnabled());
    QTest::keyClick(own.button("VychPro"), Qt::Key_Return);
    *stop = true;
    QTRY_VERIFY(readAll(program).startsWith("N      1 X"));
    QCOMPARE(titles.size(), 3);
    QCOMPARE(modes, (QList<int>{QFileDialog::AcceptOpen, QFileDialog::AcceptOpen, QFileDialog::AcceptSave}));
    QCOMPARE(titles.back(), QStringLiteral("Сохранить"));
    // The second dialog starts where the outer contour was typed, the third where the inner one
    // was. value() gives an empty string for a missing entry.
    QCOMPARE(folders.value(1), kExamples);
    QCOMPARE(folders.value(2), kExamples);
}

void TestFormObrab::fileDialogsReadOpenWriteSaveAndStartWhereTheLastFileWas()
{
    const std::string exported = (dir->path() + "/export/inner-corrected.txt").toStdString();
    // The export goes into a folder of its own, so that the start of the next dialog can be told
    // from the folder of the contours.
    QVERIFY(QDir(dir->path()).mkdir("export"));
    dialogs.files = {kOuter, kInner, exported, dir->filePath("program.txt").toStdString()};
    dialogs.answers = {Answer::Yes};
    click("ShFno1");
    click("ShFno2");
    QVERIFY(b("VychPro")->isEnabled());
    click("VychPro");
    const std::string examples = kExamples.toStdString();
    const std::vector<FileRequest> expected = {
        {FileMode::Open, ""},                                   // nothing chosen yet: the current folder
        {FileMode::Open, examples},                             // where file no. 1 was
        {FileMode::Save, examples},                             // the export, where file no. 2 was
        {FileMode::Save, dir->filePath("export").toStdString()}, // the program, where the export went
    };
    // The list is compared as a whole, so the mode, the starting folder and the order of the
    // dialogs all have to agree.
    QVERIFY(dialogs.fileRequests == expected);
    QVERIFY(readAll(dir->filePath("program.txt")).startsWith("N      1 X"));

    // A cancelled dialog moves nothing.
    click("VychPro");
    // The list of names is used up, so this dialog is cancelled. It starts where the program was
    // saved, and so does the next one, because a cancelled dialog has no file whose folder could
    // be remembered.
    QCOMPARE(dialogs.fileRequests.back(), (FileRequest{FileMode::Save, dir->path().toStdString()}));
    click("VychPro");
    QCOMPARE(dialogs.fileRequests.back(), (FileRequest{FileMode::Save, dir->path().toStdString()}));
}

void TestFormObrab::fileNamedOnTheCommandLineIsWhereTheDialogStarts()
{
    // A relative name counts from the current folder; the file need not exist.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    // Neither folder in the name exists. The path has to be completed and tidied by its text
    // alone, dropping the part sub/..
    window->rememberFile(QStringLiteral("sub/../parts/outer.txt"));
    // The current folder is restored before the dialog opens, so the name has to be made absolute
    // when it is remembered; completed later, it would lead to another place.
    QVERIFY(QDir::setCurrent(saved));
    dialogs.files = {kOuter};
    // A file chosen here replaces the remembered one, so the next dialog starts at the examples.
    click("ShFno1");
    QCOMPARE(dialogs.fileRequests.at(0), (FileRequest{FileMode::Open, (dir->path() + "/parts").toStdString()}));
    click("ShFno2"); // cancelled: then where file no. 1 was chosen
    QCOMPARE(dialogs.fileRequests.at(1), (FileRequest{FileMode::Open, kExamples.toStdString()}));
}

#include "test_formobrab.moc"
