// Watching the shown files for changes, renames over them included.
#include "filewatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

QString qpath(const std::string& path) { return QString::fromStdString(path); }
// The same absolute form is added to the watcher and compared in directoryChanged, so the two
// strings match.
QString folderOf(const std::string& path) { return QFileInfo(qpath(path)).absolutePath(); }

} // namespace

FileWatch::FileWatch(QObject* parent)
    : QObject(parent)
    , watcher_(new QFileSystemWatcher(this))
{
    for (int file = 1; file <= 2; ++file) {
        Entry& e = entry(file);
        e.timer = new QTimer(this);
        e.timer->setSingleShot(true);
        connect(e.timer, &QTimer::timeout, this, [this, file] { emit changed(file); });
    }
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileChanged);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::directoryChanged);
}

void FileWatch::watch(int file, const std::string& path, const FileStamp& read)
{
    Entry& e = entry(file);
    // Drops a report still pending for the previous path.
    e.timer->stop();
    e.path = path;
    e.seen = read;
    // Watching starts before the stamp is compared, so a change between the two steps still raises
    // a signal.
    updatePaths();
    checkSeen(file);
}

void FileWatch::rearm(int file, const FileStamp& read)
{
    entry(file).seen = read;
    updatePaths();
    checkSeen(file);
}

void FileWatch::checkSeen(int file)
{
    const Entry& e = entry(file);
    if (!e.path.empty() && stampOf(e.path) != e.seen)
        schedule(file);
}

void FileWatch::updatePaths()
{
    // A set, so two files in one folder share one entry, which stays while either needs it.
    QSet<QString> wanted;
    for (const Entry& e : entries_) {
        if (e.path.empty())
            continue;
        // A missing file is covered by its folder alone; directoryChanged adds it back once it
        // exists.
        if (QFileInfo::exists(qpath(e.path)))
            wanted.insert(qpath(e.path));
        wanted.insert(folderOf(e.path));
    }
    QStringList gone;
    for (const QString& p : watcher_->files() + watcher_->directories())
        if (!wanted.contains(p))
            gone << p;
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    const QStringList have = watcher_->files() + watcher_->directories();
    QStringList added;
    for (const QString& p : wanted)
        if (!have.contains(p))
            added << p;
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

void FileWatch::schedule(int file)
{
    Entry& e = entry(file);
    // An idle timer means a new burst, and only then does the kLatestMs clock restart.
    if (!e.timer->isActive())
        e.pendingSince.start();
    // A change at 0 ms waits 100 ms; in an unbroken burst, one at 350 ms has 50 left and fires at
    // 400. Past the limit the wait is 0.
    const qint64 left = kLatestMs - e.pendingSince.elapsed();
    e.timer->start(static_cast<int>(std::clamp<qint64>(left, 0, kDebounceMs)));
}

void FileWatch::fileChanged(const QString& path)
{
    // No early exit, as both numbers may show the same path.
    for (int file = 1; file <= 2; ++file)
        if (!entry(file).path.empty() && qpath(entry(file).path) == path)
            schedule(file);
    // A file renamed over the path, or removed, is no longer watched.
    updatePaths();
}

void FileWatch::directoryChanged(const QString& path)
{
    for (int file = 1; file <= 2; ++file) {
        Entry& e = entry(file);
        // The folder also signals for unrelated entries, so the stamp decides whether this file
        // changed.
        if (!e.path.empty() && folderOf(e.path) == path && stampOf(e.path) != e.seen)
            schedule(file);
    }
    updatePaths();
}
