// The viewer's window on the offscreen platform: Enter on its buttons, and
// where its file dialog starts.

#include "vidrel.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using K = Knopka;

} // namespace

// Drives a viewer window with synthesized keys and clicks, then checks its state, the dialogs it
// asked for and the pixels of its buttons. init gives every test a fresh window tied to dialogs_,
// which answers file dialogs from a queued list and records each request. Two tests build a window
// of their own without those scripted dialogs, so Qt's real modal boxes open and a polling timer
// has to answer them. The test files go into one temporary folder that lasts for the whole run.
class TestVidrelKeys : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;

    // Creates missing folders first, since a name such as "given/one.txt" has one. A failure ends
    // in qFatal because QVERIFY expands to a bare return, which a function returning a string
    // cannot hold. The file is closed, and so flushed, before the caller gets the path.
    std::string write(const QString& name, const std::string& bytes)
    {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }
    QPushButton* b(K k) const { return w_->knopka(k); }
    void doubleClick() { QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200)); }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        // Assigned in place: queued files and counts of the previous test go, while the address
        // stays the same.
        dialogs_ = ScriptedDialogs();
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->setSleep([](int) {});
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    // The window was given the address of dialogs_, which is declared after w_ and so destroyed
    // before it; the reset ends the window while dialogs_ still lives.
    void cleanup() { w_.reset(); }

    void enterPressesTheFocusedButtonAsSpaceDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad's key carries KeypadModifier, so a handler that insisted on no modifiers at
        // all would fail this row.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterPressesTheFocusedButtonAsSpaceDoes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto k = Qt::Key(key);
        const auto m = Qt::KeyboardModifiers(modifiers);

        // File no. 1 by its button: the file dialog, then the read.
        dialogs_.files = {write("one.txt", "X0 Y0 Z0\r\nX50 Y20 Z5")};
        b(K::ZagF1)->setFocus();
        QTest::keyClick(b(K::ZagF1), k, m);
        QCOMPARE(dialogs_.fileDialogsShown, 1);
        QCOMPARE(w_->state().Ns, 2);
        doubleClick();
        QVERIFY(b(K::OsiXYZ)->isVisible());

        // Down while held, clicked on the release.
        QPushButton* osi = b(K::OsiXYZ);
        QSignalSpy clicked(osi, &QPushButton::clicked);
        osi->setFocus();
        // Grabbed after setFocus, so the focus look is in both pictures and only the pressed look
        // can differ.
        const QImage up = osi->grab().toImage();
        QTest::keyPress(osi, k, m);
        QVERIFY(osi->isDown());
        QCOMPARE(w_->state().SisKor, 1);
        // Drawn pressed, as space draws it.
        const QImage held = osi->grab().toImage();
        QVERIFY(held != up);
        QTest::keyRelease(osi, k, m);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(w_->state().SisKor, 2);
        QCOMPARE(osi->text(), QStringLiteral("Координаты XZ"));
        // The click changed the caption, so the old one is put back; otherwise the text alone
        // would make the next picture differ from held.
        osi->setText(QStringLiteral("Координаты XY"));
        QTest::keyPress(osi, Qt::Key_Space);
        QCOMPARE(osi->grab().toImage(), held);
        // Raises the button without a click, so SisKor stays at 2.
        osi->setDown(false);
        osi->setText(QStringLiteral("Координаты XZ"));

        // The stepping buttons and the text display alike.
        QTest::keyClick(b(K::Napr), k, m);
        QCOMPARE(w_->state().Sost, 2);
        QTest::keyClick(b(K::TekstProg), k, m);
        QCOMPARE(w_->state().Otob, 2);
        const double mah = w_->state().Mah;
        QTest::keyClick(b(K::Mash), k, m);
        QVERIFY(w_->state().Mah != mah);
        // Comes last, as it hides the buttons.
        QTest::keyClick(b(K::SkrytKn), k, m);
        QVERIFY(!b(K::OsiXYZ)->isVisible());
    }

    void enterWithAModifierClicksNothing()
    {
        QPushButton* zag = b(K::ZagF1);
        QSignalSpy clicked(zag, &QPushButton::clicked);
        QTest::keyClick(zag, Qt::Key_Return, Qt::ControlModifier);
        // Alt must block the click even beside the keypad flag, which alone does not.
        QTest::keyClick(zag, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(dialogs_.fileDialogsShown, 0);
    }

    void enterInTheHelpBoxClosesIt()
    {
        // The window's own boxes (Qt's): Enter presses their button, and the
        // release that follows clicks nothing in the window.
        Vidrel own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        int boxes = 0;
        // The box runs its own event loop inside keyPress, so its answer has to be queued
        // beforehand. The poll re-arms itself until the box is the active modal widget, then
        // stops.
        std::function<void()> poll = [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QTimer::singleShot(0, poll);
            }
        };
        QTimer::singleShot(0, poll);
        QPushButton* zag = own.knopka(K::ZagF1);
        QSignalSpy clicked(zag, &QPushButton::clicked);
        QTest::keyPress(zag, Qt::Key_F1);
        QCOMPARE(boxes, 1);
        QVERIFY(!QApplication::activeModalWidget());
        QTest::keyRelease(zag, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
    }

    void fileDialogStartsWhereTheLastFileWas()
    {
        // The files of the command line: the first dialog starts beside them.
        const std::string first = write("given/one.txt", "X0 Y0\r\nX50 Y0");
        w_->openFiles({first});
        QCOMPARE(w_->state().Ns, 2);
        const std::string given = dir_.filePath("given").toStdString();
        const std::string second = write("other/two.txt", "X0 Y0\r\nX0 Y50");
        dialogs_.files = {second};
        doubleClick();
        b(K::ZagF2)->click();
        QCOMPARE(w_->state().Ns, 3);
        QCOMPARE(dialogs_.fileRequests.size(), std::size_t(1));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(dialogs_.fileRequests[0], (FileRequest{FileMode::Open, given}));
        // Then where the file chosen was: a file dropped counts as chosen.
        QCOMPARE(dialogs_.startFolder(), dir_.filePath("other").toStdString());
        w_->dropFiles({write("dropped/three.txt", "X0 Y0\r\nX9 Y9")});
        QCOMPARE(dialogs_.startFolder(), dir_.filePath("dropped").toStdString());
    }

    void qtFileDialogStartsWhereTheLastFileWas()
    {
        // Qt's own dialog: it opens in the folder of the file given.
        Vidrel own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        const std::string first = write("given/one.txt", "X0 Y0\r\nX50 Y0");
        // Called only once the window is exposed: files given earlier wait for its frame, and Ns
        // would still be 1 below.
        own.openFiles({first});
        QCOMPARE(own.state().Ns, 2);
        QString folder;
        // No accept mode has this value, so a dialog that was never seen fails the comparison.
        int mode = -1;
        std::function<void()> poll = [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                folder = dialog->directory().absolutePath();
                mode = int(dialog->acceptMode());
                // Cancelling lets click() return with nothing chosen, hence Ns is still 2 at the
                // end.
                dialog->reject();
            } else {
                QTimer::singleShot(0, poll);
            }
        };
        QTimer::singleShot(0, poll);
        own.knopka(K::ZagF2)->click();
        QCOMPARE(folder, dir_.filePath("given"));
        QCOMPARE(mode, int(QFileDialog::AcceptOpen));
        QCOMPARE(own.state().Ns, 2);
    }
};

QTEST_MAIN(TestVidrelKeys)
#include "test_vidrel_keys.moc"
