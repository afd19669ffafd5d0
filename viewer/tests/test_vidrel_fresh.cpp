// The viewer's window always ending on the file as it stands on disk: a file
// changed while a message box of its read is open is read again, a file whose
// writer is in the middle of it is not drawn until it is complete (or, when it
// never settles, drawn with a note in the title), and the notes lead the title.

#include "viewermessages.h"
#include "prorisovka.h"
#include "imagecanvas.h"
#include "reload.h"
#include "vidrel.h"
#include "filewatch.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

/// A contour of n points along X at height y, CR LF after every line.
std::string pointsFile(int n, double y = 0)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "X" + std::to_string(i) + " Y" + std::to_string(y) + " Z" + std::to_string(i % 3) + "\r\n";
    return s;
}

QString title(const std::string& notes = {})
{
    return QString::fromStdString(notes.empty() ? vmsg::kWindowCaption : notes + " — " + vmsg::kWindowCaption);
}

/// Scripted dialogs that run an action while a message box is "open": after
/// the box is recorded and before it returns.
class BoxDialogs : public ScriptedDialogs {
public:
    std::function<void(const std::string& text)> whileOpen;
    Answer message(const std::string& text, MessageStyle style, const std::string& t = {}) override
    {
        const Answer a = ScriptedDialogs::message(text, style, t);
        if (whileOpen) {
            auto action = std::move(whileOpen);
            whileOpen = nullptr;
            action(text);
        }
        return a;
    }
};

/// Sets the modification time of path to seconds ago.
void age(const std::string& path, int seconds)
{
    timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= seconds;
    t[1] = t[0];
    QVERIFY(::utimensat(AT_FDCWD, path.c_str(), t, 0) == 0);
}

} // namespace

class TestVidrelFresh : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    BoxDialogs dialogs_;

    std::string path(const QString& name) const { return dir_.filePath(name).toStdString(); }
    std::string write(const QString& name, const std::string& bytes)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }
    void replace(const QString& name, const std::string& bytes)
    {
        const std::string fresh = write(name + ".new", bytes);
        QVERIFY(std::rename(fresh.c_str(), path(name).c_str()) == 0);
    }
    void drop(const std::vector<std::string>& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& f : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(f));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_.get(), &enter);
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w_.get(), &dropped);
    }
    QImage rendered() const
    {
        QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
        ImageCanvas canvas(image);
        Prorisovka(w_->state(), canvas);
        return image;
    }
    /// Reads the file as the row says: from the command line, by the
    /// button (file dialog), or dropped on the window.
    void readBy(const QString& how, const std::string& file)
    {
        if (how == "command line") {
            w_->openFiles({file});
        } else if (how == "button") {
            dialogs_.files.push_back(file);
            w_->knopka(Knopka::ZagF1)->click();
        } else {
            drop({file});
        }
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        dialogs_.shown.clear();
        dialogs_.files.clear();
        dialogs_.whileOpen = nullptr;
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->setSleep([](int) {});
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void changeWhileTheFirstBoxIsOpenIsShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("change");
        for (const char* how : {"command line", "button", "drop"})
            for (const char* change : {"rename", "in place", "removed"})
                QTest::newRow((std::string(how) + ", " + change).c_str()) << QString(how) << QString(change);
    }

    void changeWhileTheFirstBoxIsOpenIsShown()
    {
        QFETCH(QString, how);
        QFETCH(QString, change);
        const std::string file = write("o1.txt", "\r\n" + pointsFile(3, 5));
        // While "В первом файле было убрано 2 пустых строчек." is open, the
        // file is replaced (or written anew, or removed).
        dialogs_.whileOpen = [&](const std::string& text) {
            QCOMPARE(QString::fromStdString(text), QString::fromStdString(vmsg::kEmptyLines1 + "2 пустых строчек."));
            if (change == "rename")
                replace("o1.txt", pointsFile(7, 9));
            else if (change == "in place")
                write("o1.txt", pointsFile(7, 9));
            else
                QVERIFY(QFile::remove(QString::fromStdString(file)));
        };
        readBy(how, file);
        QTRY_COMPARE(w_->state().Ns, 2);
        QCOMPARE(dialogs_.shown.size(), 1u);
        if (change == "removed") {
            QTRY_VERIFY2(w_->windowTitle().startsWith(QString::fromStdString("Файл №1 не перечитан: Не удалось прочитать файл " + path("o1.txt"))), qPrintable(w_->windowTitle()));
            QVERIFY(w_->windowTitle().endsWith(" — " + title()));
            QCOMPARE(w_->state().KolSt1, 3);
            return;
        }
        // The new contour, its lines and its readout, with no further box.
        QTRY_COMPARE(w_->state().KolSt1, 7);
        QCOMPARE(w_->state().Mas1.Y[0], 9.0);
        QCOMPARE(std::string(w_->state().Str1[0]), std::string("X1 Y9.000000 Z1"));
        QCOMPARE(w_->state().Line1.front(), 1u);
        QTRY_COMPARE(w_->picture(), rendered());
        QCOMPARE(w_->windowTitle(), title());
        QCOMPARE(dialogs_.shown.size(), 1u);
    }

    void fileNotChangedAfterItsBoxStaysAsRead()
    {
        write("o1.txt", "\r\n" + pointsFile(3, 5));
        QSignalSpy reloads(w_.get(), &Vidrel::reloaded);
        w_->openFiles({path("o1.txt")});
        QCOMPARE(w_->state().KolSt1, 3);
        // A change made after the box is read as before.
        replace("o1.txt", pointsFile(4, 6));
        QTRY_COMPARE(w_->state().KolSt1, 4);
        QCOMPARE(reloads.count(), 1);
    }

    void halfWrittenFileIsNotDrawnUntilComplete_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<bool>("rename");
        QTest::newRow("cut after CR, renamed") << QString("X7 Y2 Z41.495\r") << true;
        QTest::newRow("cut mid-number, in place") << QString("X7 Y2 Z41.4") << false;
        QTest::newRow("empty, in place") << QString("") << false;
    }

    void halfWrittenFileIsNotDrawnUntilComplete()
    {
        w_->openFiles({write("prog.txt", pointsFile(3))});
        QCOMPARE(w_->state().KolSt1, 3);
        QFETCH(QString, cut);
        QFETCH(bool, rename);
        QSignalSpy changes(&w_->fileWatch(), &FileWatch::changed);
        QSignalSpy reloads(w_.get(), &Vidrel::reloaded);
        // What every reload that ends shows.
        std::vector<int> shown;
        connect(w_.get(), &Vidrel::reloaded, this, [&] { shown.push_back(w_->state().KolSt1); });
        const std::string part = cut.isEmpty() ? std::string() : pointsFile(6) + cut.toStdString();
        if (rename)
            replace("prog.txt", part);
        else
            write("prog.txt", part);
        // The change is seen and the file read, but nothing of it is shown.
        QTRY_VERIFY(changes.count() >= 1);
        QCOMPARE(reloads.count(), 0);
        QCOMPARE(w_->state().KolSt1, 3);
        QCOMPARE(w_->windowTitle(), title());
        // The writer ends its work: only the complete file is ever shown
        // (written in place, it may be read again as its second change).
        if (rename)
            replace("prog.txt", pointsFile(7));
        else
            write("prog.txt", pointsFile(7));
        QTRY_VERIFY(reloads.count() >= 1);
        QCOMPARE(reloads.at(0).at(1).toBool(), true);
        QCOMPARE(shown, std::vector<int>(shown.size(), 7));
        QCOMPARE(w_->state().KolSt1, 7);
        QCOMPARE(w_->picture(), rendered());
        QCOMPARE(w_->windowTitle(), title());
    }

    void fileWithoutFinalLineEndIsShownOnceItRests()
    {
        // A program cut off mid-line long ago is a file like any other.
        const std::string file = write("old.txt", pointsFile(3) + "X9 Y9 Z41.495\r");
        age(file, 10);
        w_->openFiles({file});
        QCOMPARE(w_->state().KolSt1, 4);
        QCOMPARE(w_->windowTitle(), title());
        // Written just now without a final line end, it is shown once it has
        // rested for half a second, and is then as it was read.
        QSignalSpy reloads(w_.get(), &Vidrel::reloaded);
        replace("old.txt", pointsFile(5) + "X9 Y9 Z41.495\r");
        QTRY_COMPARE(reloads.count(), 1);
        QCOMPARE(w_->state().KolSt1, 6);
        QCOMPARE(w_->windowTitle(), title());
    }

    void firstReadOfAFileBeingWrittenIsReadAgain()
    {
        // Read while its last line is still being written...
        const std::string file = write("grow.txt", pointsFile(4) + "X5 Y");
        w_->openFiles({file});
        QCOMPARE(w_->state().KolSt1, 5);
        // ... and finished shortly after, without another box.
        write("grow.txt", pointsFile(6));
        QTRY_COMPARE(w_->state().KolSt1, 6);
        QCOMPARE(w_->windowTitle(), title());
        QVERIFY(dialogs_.shown.empty());
    }

    void fileThatNeverSettlesIsShownAndSaidSo()
    {
        w_->openFiles({write("busy.txt", pointsFile(2))});
        // A writer that keeps adding to an unfinished line for three seconds.
        int round = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            ++round;
            write("busy.txt", pointsFile(3) + "X4 Y1 " + std::string(static_cast<std::size_t>(round), '%'));
            if (round * 50 >= 3000)
                writer.stop();
        });
        writer.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(w_->windowTitle(), title(vmsg::kUnfinished1), 5000);
        QCOMPARE(w_->state().KolSt1, 4); // what was read is shown
        QTRY_VERIFY_WITH_TIMEOUT(!writer.isActive(), 10000);
        write("busy.txt", pointsFile(8));
        QTRY_COMPARE(w_->state().KolSt1, 8);
        QTRY_COMPARE(w_->windowTitle(), title());
    }

    void notesLeadTheTitle()
    {
        w_->openFiles({write("a.txt", pointsFile(3)), write("b.txt", pointsFile(4))});
        QCOMPARE(w_->state().Ns, 3);
        QSignalSpy reloads(w_.get(), &Vidrel::reloaded);
        write("b.txt", "X1\r\nX-\r\n");
        QTRY_COMPARE(reloads.count(), 1);
        const std::string why2 = "Произошла ошибка преобразования по координате Х в строке под номером 2";
        QCOMPARE(w_->windowTitle(), title("Файл №2 не перечитан: " + why2));
        write("a.txt", "N1\r\n");
        QTRY_COMPARE(reloads.count(), 2);
        const std::string why1 = "В файле нет ни одной строки с координатами X, Y или Z: " + path("a.txt");
        QCOMPARE(w_->windowTitle(), title("Файл №1 не перечитан: " + why1 + " — Файл №2 не перечитан: " + why2));
        write("b.txt", pointsFile(2));
        QTRY_COMPARE(reloads.count(), 3);
        QCOMPARE(w_->windowTitle(), title("Файл №1 не перечитан: " + why1));
    }
};

QTEST_MAIN(TestVidrelFresh)
#include "test_vidrel_fresh.moc"
