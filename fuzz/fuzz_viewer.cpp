// The viewer: the loader (contour files and G-code), the controls and the
// renderer into the window's image, and the animated drawing. Whatever the
// files and the sequence of controls, the view stays within its bounds, the
// picture holds only the colours of the background, the grid, the text and
// the two files' lines and rapid moves, and the animated drawing (held and
// released at its pause points) ends with exactly the pixels of Prorisovka,
// whose G-code paths are drawn in bands of rows on several threads.
//
// Input: FILE1 '|' FILE2 '|' CONTROLS, one control per byte (see below). A
// missing FILE2 part leaves file no. 2 unread. The pictures are drawn at the
// window's size when the first control byte has its top bit set, else at half.
#include "fuzzsupport.h"

#include "animation.h"
#include "controls.h"
#include "imagecanvas.h"
#include "loader.h"
#include "projection.h"
#include "prorisovka.h"

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

constexpr std::size_t kMaxFileText = 4096;
constexpr std::size_t kMaxControls = 64;
/// Controls a byte can choose (see the switch below).
constexpr int kControlCount = 20;

/// One of the two pictures, of the window's size or of half of it, kept from
/// run to run (a new image each time would cost more than the drawing) and
/// filled with a colour the pictures never use: every pixel must be drawn.
QImage& picture(int which, bool full)
{
    static QImage images[2][2] = {
        {QImage(kRisWidth / 2, kRisHeight / 2, QImage::Format_RGB32),
         QImage(kRisWidth / 2, kRisHeight / 2, QImage::Format_RGB32)},
        {QImage(kRisWidth, kRisHeight, QImage::Format_RGB32), QImage(kRisWidth, kRisHeight, QImage::Format_RGB32)},
    };
    QImage& image = images[full ? 1 : 0][which];
    image.fill(qRgb(1, 2, 3));
    return image;
}

/// True when every pixel has one of the viewer's colours. Not instrumented:
/// the comparisons of half a million pixels would only slow the run.
__attribute__((no_sanitize("coverage", "address"))) bool onlyViewerColours(const QImage& image)
{
    constexpr Rgb colours[] = {kColourBackground, kColourGrid, kColourFile1, kColourFile2,
                               kColourRapid1,     kColourRapid2, kColourText};
    QRgb palette[std::size(colours)];
    for (std::size_t k = 0; k < std::size(colours); ++k)
        palette[k] = qRgb(colours[k].r, colours[k].g, colours[k].b);
    const QRgb* bits = reinterpret_cast<const QRgb*>(image.constBits());
    const qsizetype n = qsizetype(image.width()) * image.height();
    bool ok = true;
    for (qsizetype k = 0; k < n; ++k) {
        const QRgb p = bits[k];
        bool known = false;
        for (const QRgb c : palette)
            known |= p == c;
        ok &= known;
    }
    return ok;
}

/// The window's side of the animated drawing: nothing to show or wait for;
/// at a pause point the next control byte may hold the drawing (a click) and
/// a waiting round releases it (the next click).
class Host : public AnimationHost {
public:
    Host(ViewState& s, std::string_view holds) : s_(s), holds_(holds) {}
    void show() override {}
    void sleep(int ms) override { FUZZ_CHECK(ms >= 0 && ms <= kReqMax); }
    bool processEvents(bool waitForEvent) override
    {
        FUZZ_CHECK(++rounds_ < 1'000'000);
        if (waitForEvent) {
            FUZZ_CHECK(s_.Peryv == 2);
            click(s_);
            FUZZ_CHECK(s_.Peryv == 1);
        } else if (next_ < holds_.size() && (static_cast<unsigned char>(holds_[next_++]) & 1)) {
            click(s_);
        }
        return true;
    }

private:
    ViewState& s_;
    std::string_view holds_;
    std::size_t next_ = 0;
    long rounds_ = 0;
};

void checkView(const ViewState& s)
{
    FUZZ_CHECK(s.Sost == 1 || s.Sost == 2);
    FUZZ_CHECK(s.Shag >= 1.1 && s.Shag <= 2.0 && s.Shag == std::nearbyint(s.Shag * 10) / 10);
    FUZZ_CHECK(std::isfinite(s.Mah) && s.Mah >= kMahMin && s.Mah <= kMahMax);
    FUZZ_CHECK(s.Req >= 0 && s.Req <= kReqMax);
    FUZZ_CHECK(s.SisKor >= 1 && s.SisKor <= 3);
    FUZZ_CHECK(s.Otob == 1 || s.Otob == 2);
    FUZZ_CHECK(s.Ns >= 1 && s.Ns <= 3);
    FUZZ_CHECK(drawablePoints(s, 1) >= 0 && drawablePoints(s, 2) >= 0);
    FUZZ_CHECK(std::isfinite(s.SmeX) && std::isfinite(s.SmeY));
    if (s.Vid3D)
        FUZZ_CHECK(s.Az >= 0 && s.Az < 360 && s.El > -180 && s.El <= 180);
}

/// A file just read: every point counted and drawable, numbered with the
/// lines in file order (a line of its own for each point of a contour file),
/// and the first and the last point's lines found again (the readout shows
/// them).
void checkLoaded(const ViewState& s, int file)
{
    const std::int32_t points = file == 1 ? s.KolSt1 : s.KolSt2;
    const std::int32_t lines = file == 1 ? s.Mas1Count : s.Mas2Count;
    const TextLines& text = file == 1 ? s.Str1 : s.Str2;
    const std::vector<std::uint32_t>& numbers = file == 1 ? s.Line1 : s.Line2;
    FUZZ_CHECK(s.Ns == file + 1);
    FUZZ_CHECK(points >= 1 && drawablePoints(s, file) == points);
    FUZZ_CHECK(text.size() <= std::size_t(lines));
    FUZZ_CHECK(numbers.size() >= std::size_t(points));
    // A contour file gives one point per line; a line of G-code may give
    // many (an arc) and then kinds are kept for the points.
    const bool gcode = !(file == 1 ? s.Kind1 : s.Kind2).empty();
    for (std::int32_t k = 1; k < points; ++k) {
        const std::uint32_t a = numbers[std::size_t(k) - 1], b = numbers[std::size_t(k)];
        FUZZ_CHECK(gcode ? b >= a : b > a);
    }
    FUZZ_CHECK(!pointLineText(s, file, numbers[0]).empty());
    FUZZ_CHECK(!pointLineText(s, file, numbers[std::size_t(points) - 1]).empty());
}

/// Prorisovka, then the animated drawing as the window starts it (after the
/// double-click that shows its button): the same pixels. A G-code program's
/// path is drawn in bands of rows, their height and the threads chosen by the
/// first byte of holds: 1 to 3 threads, bands of 1 to 7 rows or the canvas's
/// own choice.
void checkPictures(ViewState& s, std::string_view holds, bool full)
{
    QImage& still = picture(0, full);
    {
        ImageCanvas canvas(still);
        const unsigned b = holds.empty() ? 0 : static_cast<unsigned char>(holds[0]);
        canvas.setBands({1 + b % 3, static_cast<int>(b / 3 % 8)});
        Prorisovka(s, canvas);
    }
    FUZZ_CHECK(onlyViewerColours(still));

    if (s.Peryv == 0)
        doubleClick(s);
    QImage& animated = picture(1, full);
    {
        ImageCanvas canvas(animated);
        Host host(s, holds);
        risovanieSZamedleniem(s, canvas, host);
    }
    FUZZ_CHECK(s.VyhodZ == 1);
    FUZZ_CHECK(animated == still);
}

} // namespace

// Memory the platform's libraries keep for the whole process (fontconfig's
// caches among them), as in scripts/lsan.supp, so that the target also runs
// by hand without LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libglib\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
    });
    new QGuiApplication(*argc, *argv); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = splitInput(fuzzBytes(data, size), '|', 3);
    if (parts[0].size() > kMaxFileText || parts[1].size() > kMaxFileText)
        return -1;
    const bool second = fuzzBytes(data, size).find('|') != std::string_view::npos;
    const std::string_view controls = parts[2].substr(0, kMaxControls);

    const ScratchFolder& folder = ScratchFolder::get("fuzz_viewer");
    const std::string file1 = folder.file("file1.txt");
    const std::string file2 = folder.file("file2.txt");
    writeFileOrDie(file1, parts[0]);
    writeFileOrDie(file2, parts[1]);

    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    ScriptedDialogs dialogs;
    if (zagruzka(s, dialogs, 1, &file1) == ReadOutcome::Read) {
        checkLoaded(s, 1);
        if (second && zagruzka(s, dialogs, 2, &file2) == ReadOutcome::Read)
            checkLoaded(s, 2);
    } else {
        FUZZ_CHECK(s.Ns == 1);
    }
    checkView(s);

    // The first control's top bit draws at the window's size, else at half
    // of it: four times faster, and the same drawing.
    const bool full = !controls.empty() && (static_cast<unsigned char>(controls[0]) & 0x80);
    bool checkedPictures = false;
    for (std::size_t k = 0; k < controls.size(); ++k) {
        const auto b = static_cast<unsigned char>(controls[k]);
        // What the byte left after the choice of the control gives its
        // amounts: wheel notches, pointer position, drag distances, angles.
        const int amount = b / kControlCount;  // 0 .. 12
        switch (b % kControlCount) {
        case 0: napr(s); break;
        case 1: {
            const double shag = s.Shag;
            if (!hagIzm(s))
                FUZZ_CHECK(s.Shag == shag);
            break;
        }
        case 2: mash(s); break;
        case 3: perX(s); break;
        case 4: perY(s); break;
        case 5: osiXYZ(s); break;
        case 6: tekstProg(s); break;
        case 7: vrZam(s); break;
        case 8: click(s); break;
        case 9: doubleClick(s); break;
        case 10: wheelZoom(s, (amount % 4) / 3.0, (amount % 3) / 2.0, amount - 6); break;
        case 11: FUZZ_CHECK(fitToContours(s) == (s.Ns >= 2)); break;
        case 12:
            // The pictures in the middle of the controls too, once: each
            // check draws two whole pictures.
            if (!checkedPictures) {
                checkedPictures = true;
                checkPictures(s, controls.substr(k + 1), full);
            }
            break;
        case 13: isometricView(s); break;
        case 14: {
            const bool wasTurned = s.Vid3D;
            const bool changed = flatView(s);
            FUZZ_CHECK(!s.Vid3D && (changed || !wasTurned));
            break;
        }
        case 15: dragTurn(s, viewPivot(s), s.Az, s.El, (amount - 6) * 37, (amount % 5 - 2) * 53); break;
        case 16: dragShift(s, s.SmeX, s.SmeY, (amount - 6) * 41, (amount % 5 - 2) * 29, kRisWidth, kRisHeight); break;
        case 17: turnView(s, viewPivot(s), amount % 2 == 0, amount * 33.0 - 100, amount * 29.0 - 170); break;
        case 18:
        default: {
            // A file read again, as its button does: file no. 1 starts over
            // with file no. 2 not counted, file no. 2 only after file no. 1.
            const int file = b % kControlCount == 18 ? 1 : 2;
            if (file == 2 && s.Ns < 2)
                break;
            const std::int16_t ns = s.Ns;
            ScriptedDialogs again;
            if (zagruzka(s, again, file, file == 1 ? &file1 : &file2) == ReadOutcome::Read)
                checkLoaded(s, file);
            else
                FUZZ_CHECK(s.Ns == ns);
            break;
        }
        }
        checkView(s);
        FUZZ_CHECK(!naprCaption(s).empty() && !hagCaption(s).empty() && !osiCaption(s).empty()
                   && !tekstCaption(s).empty() && !vrZamCaption(s).empty());
    }
    checkPictures(s, controls, full);
    return 0;
}
