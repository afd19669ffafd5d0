#pragma once

// Vidrel, Skettan's window.

#include "canvas.h"
#include "controls.h"
#include "dialogs.h"
#include "figurestext.h"
#include "imagecanvas.h"
#include "nearest.h"
#include "overlay.h"
#include "projection.h"
#include "reload.h"
#include "viewstate.h"
#include "walk.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileWatch;
class QLabel;
class QPushButton;
class QTimer;

/// The viewer's window: holds the view state, shows the picture from its
/// backing image and wires clicks, keys and repaints to the viewer's
/// procedures.
class Vidrel : public QWidget {
    Q_OBJECT
public:
    explicit Vidrel(QWidget* parent = nullptr);
    ~Vidrel() override;

    ViewState& state() { return state_; }
    const ViewState& state() const { return state_; }
    QPushButton* knopka(Knopka k) const { return buttons_[static_cast<std::size_t>(k)]; }
    /// The picture as it was last drawn (the drawing area).
    const QImage& picture() const { return image_; }
    /// Repaints asked for by the platform so far (not the window's own).
    int platformRepaints() const { return platformRepaints_; }
    /// The readout of the point last right-clicked; hidden when none is shown.
    QLabel* readout() const { return readout_; }
    /// The pixel of the point that the readout marks, when one is marked.
    std::optional<QPoint> markedPoint() const { return mark_; }
    /// True while an animated drawing runs.
    bool animating() const { return animationRun_ != 0; }
    /// The point marked by a readout, a step of the walk or Ctrl+G.
    std::optional<MarkedPoint> marked() const { return marked_; }
    /// The second point of a measure shown (Shift + right-click) and its pixel.
    std::optional<MarkedPoint> measured() const { return measureTo_; }
    std::optional<QPoint> measuredPoint() const { return measureMark_; }
    /// True while the extents are framed (key B).
    bool extentsFrame() const { return extentsFrame_; }
    /// The rate at which the figures time rapid moves, mm/min.
    void setRapidRate(double mmPerMin) { rapidRate_ = mmPerMin; }
    /// The figures of the files read as the key S shows them, and the box.
    std::string figuresBoxText() const;
    void showFigures();
    /// Ctrl+G: asks for a line number of file no. `file` (the marked one, else
    /// no. 1) and marks the first point of that line.
    void goToLine(int file = 1);

    /// Replaces the file dialog and message boxes (the window keeps its own
    /// over Qt when none is set). Not owned.
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    /// The pause of the animated drawing; a real sleep by default.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }
    /// The event processing at the pause points; by default the application's
    /// pending events (and, when wait is set, waiting for the next one).
    void setEventProcessing(std::function<void(bool wait)> process) { process_ = std::move(process); }
    /// The shortest time between two flushes of an animated drawing to the
    /// screen (pause points and the end always flush); 0 flushes every segment.
    void setFlushInterval(int ms) { flushInterval_ = ms; }
    /// A second canvas that receives every drawing call (tests). Not owned.
    void setRecorder(Canvas* recorder);

    /// Reads the files of the command line as ZagF1 and ZagF2 would (once
    /// the window is shown and knows its frame).
    void openFiles(const std::vector<std::string>& paths);
    /// Reads files dropped on the window: with nothing read the first becomes
    /// file no. 1 and a second one file no. 2; otherwise the first becomes
    /// (or replaces) file no. 2. Read as the buttons read, with their messages.
    void dropFiles(const std::vector<std::string>& paths);
    /// Reads file no. 1 or 2 again from its path, as its change on disk does:
    /// no message box; a refusal keeps the contour shown and says why in the
    /// window's title.
    void reloadFile(int file);
    /// The watch over the files shown.
    FileWatch& fileWatch() { return *watch_; }
    /// Why the last reload of file no. 1 or 2 was refused; empty after a
    /// successful one.
    const std::string& reloadError(int file) const { return reloadErrors_[static_cast<std::size_t>(file - 1)]; }
    /// Shows the list of the mouse and keyboard actions (F1, ?).
    void showHelp();

signals:
    /// A reload of file no. 1 or 2 has ended; read tells whether it replaced
    /// the file's contour.
    void reloaded(int file, bool read);

public slots:
    void ZagF1();
    void ZagF2();
    void PerY();
    void PerX();
    void Mash();
    void SkrytKn();
    void TekstProg();
    void OsiXYZ();
    void VrZam();
    void VklZam();
    void HagIzm();
    void Napr();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Host;
    friend class Host;

    Dialogs& dialogs();
    Canvas& target();
    /// Runs the renderer and shows the result as the window's own drawing.
    void redraw();
    /// Runs the renderer on the picture and notes the view it shows; a point
    /// readout goes with the old picture.
    void render();
    /// The press that may begin a drag.
    void startGesture(QMouseEvent* event);
    /// The readout of the drawn point nearest to the pixel at, or nothing.
    void showReadout(const QPoint& at);
    void hideReadout();
    /// The mark's square around a pixel.
    static QRect markRect(const QPoint& at);
    /// Shows the changed part of the backing image (and rect) without
    /// counting as a platform repaint.
    void ownFlush(const QRect& rect = QRect());
    /// Centres the window's frame (of this outer size) on its screen.
    void centre(const QSize& outer);
    QMargins frameMargins() const;
    /// Takes the outer size for Koef and centres the frame once the platform
    /// reports the frame (or at once when force is set: no frame is coming,
    /// or a file is about to be read), then reads the files waiting for it.
    void settleFrame(bool force);
    bool handleKey(QKeyEvent* event);
    /// ZagF1 and ZagF2, from the file dialog or the path given; also
    /// replaces file no. 2 (a drop with both files read). True when read.
    bool zagruzit(int file, const std::string* path);
    /// After a read with its message boxes: watches the file as it was when
    /// read (read), so a change made since is read again at once, and looks
    /// at it again shortly when its writer seems to be in the middle of it.
    void followFile(int file, const std::string& path, const FileStamp& read);
    /// The second look: reads the file again when it changed since it was
    /// shown, waits on (bounded) while it seems unfinished.
    void settleFile(int file);
    void setReloadError(int file, const std::string& text);
    /// Says in the title that file no. 1 or 2 was shown while still changing.
    void setUnfinished(int file, bool unfinished);
    /// The notes on the files first, then the window's name.
    std::string windowTitleText() const;
    void setCaption(Knopka k, const std::string& text);

    // The figures, the walk and the measure (keys S, B, the arrows, PageUp,
    // PageDown, Home, End, Ctrl+G and Shift + right-click).
    /// The keys of these; nullopt for any other key (a modifier key alone:
    /// false, and the readout stays).
    std::optional<bool> handleWalkKey(QKeyEvent* event);
    /// Marks p with its readout beside it, moving the view only when p would
    /// leave it.
    void markPoint(const MarkedPoint& p);
    /// The readout label beside a pixel, below and to the right where the
    /// window has room.
    void placeReadout(const QPoint& at);
    /// A Shift + right-click at `at` with origin marked: the measure.
    bool showMeasure(const MarkedPoint& origin, const QPoint& at);
    Overlay overlayNow() const;
    /// The pixels that the marked segment and the measure line cover now.
    QRect overlayMarksRect() const;
    /// The picture with the overlay over it, as the screen shows it.
    const QImage& pictureWithOverlay();
    /// After a platform repaint: the mark that a dialog's closing must not take away.
    void restoreMarkAfterRepaint(const std::optional<MarkedPoint>& kept);
    /// Hides a button; the place it uncovers is repainted as the platform's.
    void hideButton(Knopka k);

    ViewState state_;
    QImage image_;
    ImageCanvas imageCanvas_;
    std::unique_ptr<TeeCanvas> tee_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    std::array<QPushButton*, kKnopkaCount> buttons_{};
    std::function<void(int)> sleep_;
    std::function<void(bool)> process_;
    int flushInterval_ = 15; ///< milliseconds

    /// Parts of the window that the next paint redraws as a repaint of the
    /// picture: exposed by the platform or uncovered by a hidden button.
    QRegion platformDirty_;
    bool ownFlushing_ = false;
    bool skipRelease_ = false;
    bool closing_ = false;
    bool startedUp_ = false;
    bool frameSettled_ = false;
    QElapsedTimer frameWait_;
    QTimer* frameTimer_ = nullptr;
    std::vector<std::string> pendingFiles_;
    FileWatch* watch_ = nullptr;
    std::array<std::string, 2> reloadErrors_;
    /// Per file: the file as it was when what is shown of it was read, the
    /// looks taken while it seemed unfinished, the timer of the next look,
    /// and whether it was shown while still changing.
    std::array<FileStamp, 2> shown_{};
    std::array<int, 2> settleRounds_{};
    std::array<QTimer*, 2> settleTimers_{};
    std::array<bool, 2> unfinished_{};
    int platformRepaints_ = 0;
    int wheelRemainder_ = 0;
    /// A press of the left or right button and whether it has become a drag
    /// (a shift, or a turn into the 3D view), with the view at the press.
    Qt::MouseButton pressButton_ = Qt::NoButton;
    QPoint pressAt_;
    bool dragging_ = false;
    double pressSmeX_ = 0, pressSmeY_ = 0, pressAz_ = 0, pressEl_ = 0;
    Point3 pivot_;
    /// The view of the picture on the screen, and its points' positions.
    DrawnView drawn_;
    PointIndex index_;
    QLabel* readout_ = nullptr;
    std::optional<QPoint> mark_;
    std::optional<MarkedPoint> marked_;
    std::optional<MarkedPoint> measureTo_;
    std::optional<QPoint> measureMark_;
    /// The mark at a Shift + right press, from which the release measures.
    std::optional<MarkedPoint> measureOrigin_;
    /// The mark was set through a dialog: the repaint of its closing keeps it.
    bool markOverDialog_ = false;
    bool extentsFrame_ = false;
    double rapidRate_ = kRapidRateDefault;
    LineTexts lineTexts_;
    QImage composite_;
    /// Number of the running animated drawing, 0 when none runs; a drawing
    /// started at a pause point of another one ends the older one.
    int animationRun_ = 0;
    int animationCounter_ = 0;
};
