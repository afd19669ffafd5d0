// A window that drags the files named on its command line, as a file
// manager does: a press on it starts the drag (scripts/xvfb-skettan.sh
// drives it with xdotool to drop files on Skettan under Xvfb).

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

class DragSource : public QLabel {
public:
    DragSource(QList<QUrl> urls)
        : QLabel(QStringLiteral("drag source"))
        , urls_(std::move(urls))
    {
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.resize(200, 100);
    source.move(20, 20);
    source.show();
    return app.exec();
}
