#pragma once

// FileWatch: when a shown file should be read again.

#include "reload.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <cstdint>
#include <string>

class QFileSystemWatcher;
class QTimer;

/// Watches the files shown as no. 1 and no. 2 and reports, shortly after a
/// burst of changes has ended, that one of them should be read again: when
/// it is written in place, and when another file is renamed over it, as
/// safe replacement does (the file itself and its folder are watched, and
/// the file's path again after every reload).
class FileWatch : public QObject {
    Q_OBJECT
public:
    /// A change is reported once no further change came for this long, and
    /// never later than kLatestMs after the first change of a burst.
    static constexpr int kDebounceMs = 100;
    static constexpr int kLatestMs = 400;

    explicit FileWatch(QObject* parent = nullptr);

    /// Watches path as file no. 1 or 2 from now on (an empty path: none).
    /// read is the file as it was when its bytes were read: when the file
    /// no longer is so (it changed while a message box of the read was
    /// open, say), the change is reported as any later one.
    void watch(int file, const std::string& path, const FileStamp& read);
    const std::string& path(int file) const { return entry(file).path; }
    /// After the file was read again (read: as it was then): watches its
    /// path again, which a rename over it has dropped, and reports a change
    /// made since.
    void rearm(int file, const FileStamp& read);

signals:
    void changed(int file);

private:
    struct Entry {
        std::string path;
        FileStamp seen;
        QTimer* timer = nullptr;
        QElapsedTimer pendingSince;
    };

    /// Reports a change when the file is no longer as it was seen.
    void checkSeen(int file);
    Entry& entry(int file) { return entries_[static_cast<std::size_t>(file - 1)]; }
    const Entry& entry(int file) const { return entries_[static_cast<std::size_t>(file - 1)]; }
    void schedule(int file);
    /// Watches exactly the paths of the files and their folders.
    void updatePaths();
    void fileChanged(const QString& path);
    void directoryChanged(const QString& path);

    QFileSystemWatcher* watcher_;
    std::array<Entry, 2> entries_;
};
