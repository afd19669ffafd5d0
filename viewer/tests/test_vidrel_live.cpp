// The viewer's window following its files, on the offscreen platform: a file
// shown is read again when it is written in place or replaced by a rename,
// with the view kept; a refused reload keeps the contour; files dropped on
// the window are read as the buttons read them; F1 lists the actions.

#include "canvas.h"
#include "controls.h"
#include "imagecanvas.h"
#include "viewermessages.h"
#include "prorisovka.h"
#include "vidrel.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>

namespace {

using K = Knopka;
using Kind = RecordingCanvas::Kind;

/// A contour of n points along X at height y, CR LF between the lines.
std::string pointsFile(int n, double y = 0)
{
    std::string s;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            s += "\r\n";
        s += "X" + std::to_string(i) + " Y" + std::to_string(y) + " Z" + std::to_string(i % 3);
    }
    return s;
}

/// The window's title: the notes on the files first, then its name.
QString title(const std::string& notes = {})
{
    return QString::fromStdString(notes.empty() ? vmsg::kWindowCaption : notes + " — " + vmsg::kWindowCaption);
}

} // namespace

class TestVidrelLive : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;
    RecordingCanvas rec_;

    std::string path(const QString& name) const { return dir_.filePath(name).toStdString(); }
    std::string write(const QString& name, const std::string& bytes)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }
    /// Replaces a file as safe replacement does: a new file beside it,
    /// renamed over it.
    void replace(const QString& name, const std::string& bytes)
    {
        const std::string fresh = write(name + ".new", bytes);
        QVERIFY(std::rename(fresh.c_str(), path(name).c_str()) == 0);
    }
    QPushButton* b(K k) const { return w_->knopka(k); }
    void doubleClick() { QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200)); }
    void drop(const std::vector<std::string>& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& f : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(f));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_.get(), &dropped);
        QVERIFY(dropped.isAccepted());
    }
    /// The renderer's picture of the current state, drawn afresh.
    QImage rendered() const
    {
        QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
        ImageCanvas canvas(image);
        Prorisovka(w_->state(), canvas);
        return image;
    }
    std::size_t sinceLastClear(Rgb colour) const
    {
        std::size_t n = 0;
        for (const auto& op : rec_.ops)
            n = op.kind == Kind::Clear ? 0 : n + (op.kind == Kind::Line && op.colour == colour);
        return n;
    }
    /// Waits for the next reload of a file; whether it read the file.
    bool nextReload(int file)
    {
        QSignalSpy spy(w_.get(), &Vidrel::reloaded);
        for (;;) {
            if (spy.isEmpty() && !spy.wait(5000))
                return false;
            const QList<QVariant> args = spy.takeFirst();
            if (args.at(0).toInt() == file)
                return args.at(1).toBool();
        }
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        dialogs_ = ScriptedDialogs();
        rec_.ops.clear();
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->setRecorder(&rec_);
        w_->setSleep([](int) {});
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void reloadKeepsTheView_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<bool>("rename");
        QTest::newRow("file no. 1 written in place") << 1 << false;
        QTest::newRow("file no. 1 replaced by a rename") << 1 << true;
        QTest::newRow("file no. 2 written in place") << 2 << false;
        QTest::newRow("file no. 2 replaced by a rename") << 2 << true;
    }

    void reloadKeepsTheView()
    {
        QFETCH(int, file);
        QFETCH(bool, rename);
        w_->openFiles({write("one.txt", pointsFile(5, 10) + "\r\n"), write("two.txt", pointsFile(4, -10))});
        QCOMPARE(w_->state().Ns, 3);
        doubleClick();
        for (K k : {K::Mash, K::PerX, K::PerY, K::OsiXYZ, K::OsiXYZ, K::TekstProg})
            b(k)->click();
        QTest::keyClick(w_.get(), Qt::Key_I); // the isometric 3D view
        const ViewState before = w_->state();
        QVERIFY(before.Vid3D);
        QCOMPARE(before.SisKor, 3);
        QCOMPARE(before.Otob, 2);
        const std::size_t shown = dialogs_.shown.size();
        const QString name = file == 1 ? "one.txt" : "two.txt";
        // Two changes in a row: the watch goes on after each (a rename drops
        // the path from the watcher).
        for (int round = 1; round <= 2; ++round) {
            const int points = 6 + round;
            const std::string contents = pointsFile(points, 20 * round) + "\r\n\r\n";
            if (rename)
                replace(name, contents);
            else
                write(name, contents);
            QVERIFY(nextReload(file));
            const ViewState& s = w_->state();
            QCOMPARE(file == 1 ? s.KolSt1 : s.KolSt2, points);
            QCOMPARE((file == 1 ? s.Mas1 : s.Mas2).Y[0], 20.0 * round);
            QCOMPARE((file == 1 ? s.Line1 : s.Line2).back(), std::uint32_t(points));
            QCOMPARE(file == 1 ? s.KolSt2 : s.KolSt1, file == 1 ? before.KolSt2 : before.KolSt1);
            QCOMPARE(s.Ns, 3);
            QCOMPARE(s.Mah, before.Mah);
            QCOMPARE(s.SmeX, before.SmeX);
            QCOMPARE(s.SmeY, before.SmeY);
            QCOMPARE(s.SisKor, before.SisKor);
            QCOMPARE(s.Otob, before.Otob);
            QCOMPARE(s.Vid3D, before.Vid3D);
            QCOMPARE(s.Az, before.Az);
            QCOMPARE(s.El, before.El);
            QCOMPARE(w_->picture(), rendered());
        }
        QCOMPARE(dialogs_.shown.size(), shown); // no information on the empty lines
        QCOMPARE(w_->windowTitle(), title());
    }

    void reloadSwitchesBetweenGcodeAndContour()
    {
        const std::string gcode = "G0 X0 Y0 Z10\r\nG1 X10 Y0 Z0\r\nG1 X10 Y10\r\nG0 Z10\r\n";
        w_->openFiles({write("one.txt", pointsFile(3)), write("two.nc", gcode)});
        QCOMPARE(w_->state().Kind2.size(), 4u);
        const auto kinds = w_->state().Kind2;
        replace("two.nc", pointsFile(6));
        QVERIFY(nextReload(2));
        QCOMPARE(w_->state().KolSt2, 6);
        QVERIFY(w_->state().Kind2.empty()); // a plain contour again: its points have no kinds
        QCOMPARE(w_->picture(), rendered());
        replace("two.nc", gcode);
        QVERIFY(nextReload(2));
        QCOMPARE(w_->state().Kind2, kinds);
        QCOMPARE(w_->picture(), rendered());
    }

    void refusedReloadKeepsTheContour()
    {
        w_->openFiles({write("one.txt", pointsFile(5, 10))});
        QTRY_COMPARE(w_->picture(), rendered()); // the repaint after the read
        const ViewState before = w_->state();
        const QImage picture = w_->picture();
        const std::size_t shown = dialogs_.shown.size();

        write("one.txt", "X1 Y1\r\nX2 Y-\r\n");
        QVERIFY(!nextReload(1));
        const std::string why = "Произошла ошибка преобразования по координате Y в строке под номером 2";
        QCOMPARE(w_->reloadError(1), why);
        QCOMPARE(w_->windowTitle(), title("Файл №1 не перечитан: " + why));
        QVERIFY(w_->state().Mas1.X == before.Mas1.X && w_->state().Mas1.Y == before.Mas1.Y);
        QCOMPARE(w_->state().KolSt1, before.KolSt1);
        QCOMPARE(w_->state().Mas1Count, before.Mas1Count);
        QCOMPARE(w_->state().Str1.size(), before.Str1.size());
        QCOMPARE(w_->state().Line1, before.Line1);
        QCOMPARE(w_->picture(), picture);

        // Lines, but not one coordinate: refused as well, the title follows.
        write("one.txt", "N1\r\nN2\r\n");
        QVERIFY(!nextReload(1));
        QCOMPARE(w_->windowTitle(),
                 title("Файл №1 не перечитан: В файле нет ни одной строки с координатами X, Y или Z: " + path("one.txt")));
        QCOMPARE(w_->state().KolSt1, 5);

        // Gone, then back again: the folder is still watched.
        QVERIFY(QFile::remove(dir_.filePath("one.txt")));
        QVERIFY(!nextReload(1));
        QCOMPARE(w_->windowTitle(), title("Файл №1 не перечитан: Не удалось прочитать файл " + path("one.txt")
                                          + ": Нет такого файла или каталога"));
        QCOMPARE(w_->state().KolSt1, 5);
        replace("one.txt", pointsFile(3));
        QVERIFY(nextReload(1));
        QCOMPARE(w_->state().KolSt1, 3);
        QCOMPARE(w_->windowTitle(), title());
        QCOMPARE(dialogs_.shown.size(), shown); // never a box
    }

    void reloadDuringAnAnimatedDrawingEndsIt()
    {
        w_->openFiles({write("one.txt", pointsFile(40))});
        doubleClick();
        int rounds = 0;
        w_->setEventProcessing([&](bool) {
            if (++rounds == 1) {
                write("one.txt", pointsFile(30, 5));
                QVERIFY(nextReload(1));
            }
        });
        b(K::VklZam)->click();
        QCOMPARE(rounds, 1);
        QVERIFY(!w_->animating());
        QCOMPARE(w_->state().VyhodZ, 2);
        QCOMPARE(sinceLastClear(kColourFile1), 29u); // the complete new picture, nothing after it
        QCOMPARE(w_->picture(), rendered());
    }

    void dropsReadAsTheButtons()
    {
        // Nothing read: the first becomes file no. 1, the second file no. 2.
        drop({write("a.txt", pointsFile(3) + "\r\n"), write("b.txt", pointsFile(4))});
        QTRY_COMPARE(w_->state().Ns, 3);
        QCOMPARE(w_->state().KolSt1, 3);
        QCOMPARE(w_->state().KolSt2, 4);
        QVERIFY(!b(K::ZagF1)->isVisible());
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"В первом файле было убрано 1 пустых строчек."});
        QCOMPARE(dialogs_.fileDialogsShown, 0);
        QTRY_COMPARE(w_->picture(), rendered());

        // Both read: a dropped file replaces file no. 2 and is watched.
        drop({write("c.txt", pointsFile(6, 30))});
        QTRY_COMPARE(w_->state().KolSt2, 6);
        QCOMPARE(w_->state().Mas2.Y[0], 30.0);
        QCOMPARE(w_->state().KolSt1, 3);
        QTRY_COMPARE(w_->picture(), rendered());
        write("c.txt", pointsFile(2, 40));
        QVERIFY(nextReload(2));
        QCOMPARE(w_->state().KolSt2, 2);

        // A refused replacement says so in its box and keeps file no. 2.
        drop({write("bad.txt", "X1\r\nX-")});
        QTRY_COMPARE(dialogs_.shown.size(), 2u);
        QCOMPARE(dialogs_.shown.back(),
                 (ShownMessage{"Произошла ошибка преобразования по координате Х в строке под номером 2",
                               MessageStyle::Plain, ""}));
        QCOMPARE(w_->state().KolSt2, 2);
        QCOMPARE(w_->state().Mas2.Y[0], 40.0);
        QCOMPARE(w_->state().Ns, 3);
    }

    void dropWithFileOneReadBecomesFileTwo()
    {
        w_->openFiles({write("a.txt", pointsFile(3))});
        doubleClick();
        QVERIFY(b(K::ZagF2)->isVisible());
        drop({write("b.txt", pointsFile(5) + "\r\n"), write("c.txt", pointsFile(7))});
        QTRY_COMPARE(w_->state().Ns, 3);
        QCOMPARE(w_->state().KolSt1, 3);
        QCOMPARE(w_->state().KolSt2, 5);
        QVERIFY(!b(K::ZagF2)->isVisible());
        QVERIFY(b(K::Mash)->isVisible()); // the others stay as they were
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"Во втором файле было убрано 1 пустых строчек."});
    }

    void dropOfNothingReadable()
    {
        QMimeData data;
        data.setText("X1 Y1");
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(w_.get(), &enter);
        QVERIFY(!enter.isAccepted());
        // A refused file no. 1 stops there: the second is not read.
        drop({write("bad.txt", "X-"), write("b.txt", pointsFile(2))});
        QTRY_COMPARE(dialogs_.shown.size(), 1u);
        QCOMPARE(w_->state().Ns, 1);
        QVERIFY(b(K::ZagF1)->isVisible());
    }

    void helpListsTheActions()
    {
        QTest::keyClick(w_.get(), Qt::Key_F1);
        QTest::keyClick(b(K::ZagF1), '?'); // also where a button has the focus
        const ShownMessage help{vmsg::kActions, MessageStyle::Information, "Управление"};
        QCOMPARE(dialogs_.shown, (std::vector<ShownMessage>{help, help}));
        for (const char* action : {"двойной щелчок", "колесо", "левой кнопкой", "правой кнопкой", "F —", "I —",
                                   "0 или Escape", "F1 или ?", "файлов в окно"})
            QVERIFY2(vmsg::kActions.find(action) != std::string::npos, action);
    }
};

QTEST_MAIN(TestVidrelLive)
#include "test_vidrel_live.moc"
