// Safe replacement of files and bounded reads that never block.
#include "filewrite.h"

#include "readermessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Name of a temporary file beside the target: short, so that a target name
/// near the length limit still works.
constexpr const char* kTempPrefix = ".trace-write-";
constexpr const char* kTempPattern = ".trace-write-XXXXXX";

/// Writes go out in pieces of at most this size.
constexpr std::size_t kWriteChunk = std::size_t(1) << 20;

/// Most symbolic links followed from the path given to the final target.
constexpr int kMaxLinks = 40;

std::string systemError(int err)
{
    return std::strerror(err);
}

bool writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::min(left, kWriteChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

/// The reason for a file that exists but is not a regular file, nor a folder.
std::string notRegularReason(mode_t mode)
{
    const std::string* kind = &readmsg::kKindOther;
    if (S_ISCHR(mode))
        kind = &readmsg::kKindCharDevice;
    else if (S_ISBLK(mode))
        kind = &readmsg::kKindBlockDevice;
    else if (S_ISFIFO(mode))
        kind = &readmsg::kKindFifo;
    else if (S_ISSOCK(mode))
        kind = &readmsg::kKindSocket;
    return readmsg::kNotRegular1 + *kind + readmsg::kNotRegular2;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

/// The final target of path through symbolic links.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

/// Follows the links of path; false with errno set on failure. A missing
/// target (a new file, a dangling link) is no failure.
bool resolveTarget(const std::string& path, Target& t)
{
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            t.path = current;
            t.exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.path = current;
            t.exists = true;
            t.st = st;
            return true;
        }
        if (links >= kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
            if (n < 0)
                return false;
            if (std::size_t(n) < link.size()) {
                link.resize(std::size_t(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty()) {
            errno = ENOENT;
            return false;
        }
        current = link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
}

/// The refusal of an existing target, or nullopt.
std::optional<std::string> targetRefusal(const Target& t, const WriteOptions& options)
{
    if (!t.exists)
        return std::nullopt;
    if (S_ISDIR(t.st.st_mode))
        return systemError(EISDIR);
    if (!S_ISREG(t.st.st_mode))
        return notRegularReason(t.st.st_mode);
    for (const FileIdentity& input : options.inputs)
        if (input.device == std::uint64_t(t.st.st_dev) && input.inode == std::uint64_t(t.st.st_ino))
            return readmsg::kSameAsInput + input.path;
    return std::nullopt;
}

/// A name for a temporary file in folder that is free now.
std::string randomTempName(const std::string& folder)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
        // Only a missing random source brings us here: time and process are
        // enough, as a taken name is tried again.
        const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL
                                   ^ static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&random));
        for (std::size_t k = 0; k < sizeof random; ++k)
            random[k] = static_cast<unsigned char>(seed >> (k * 5));
    }
    std::string name = folder + "/" + kTempPrefix;
    for (unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

/// Gives the unnamed file fd a temporary name in folder; false when the
/// system allows neither way (errno set).
bool nameUnnamedFile(int fd, const std::string& folder, std::string& temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = randomTempName(folder);
        if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

/// Fills the open temporary file fd: owner, mode, bytes, sync.
bool fillTemp(int fd, const Target& t, mode_t mode, std::string_view bytes)
{
    // The owner of a replaced file stays where the system lets us keep it.
    if (t.exists && (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()))
        (void)!::fchown(fd, t.st.st_uid, t.st.st_gid);
    return ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
}

/// Syncs the folder so that the rename itself survives a power cut; the
/// file is whole either way, so a failure here is not reported.
void syncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

bool replaceTarget(const Target& t, std::string_view bytes, std::string& error)
{
    const std::string folder = folderOf(t.path);
    mode_t mode;
    if (t.exists) {
        mode = t.st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // First an unnamed file, named only once it is whole.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string temp;
    if (fd >= 0) {
        const bool filled = fillTemp(fd, t, mode, bytes);
        int err = errno;
        if (filled && nameUnnamedFile(fd, folder, temp)) {
            if (::close(fd) != 0) {
                err = errno;
                ::unlink(temp.c_str());
                error = systemError(err);
                return false;
            }
            if (::rename(temp.c_str(), t.path.c_str()) != 0) {
                err = errno;
                ::unlink(temp.c_str());
                error = systemError(err);
                return false;
            }
            syncFolder(folder);
            return true;
        }
        ::close(fd);
        if (!filled) {
            error = systemError(err);
            return false;
        }
        // No way to name it here (no /proc): write a named one instead.
    }

    temp = folder + "/" + kTempPattern;
    fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    bool ok = fillTemp(fd, t, mode, bytes);
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), t.path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = systemError(err);
        return false;
    }
    syncFolder(folder);
    return true;
}

bool writeStream(std::ostream& out, std::string_view bytes, std::string& error)
{
    errno = 0;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) {
        error = systemError(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace

int openRegularForReading(const std::string& path, struct stat& st, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return -1;
    }
    auto fail = [&](std::string reason) {
        ::close(fd);
        error = std::move(reason);
        return -1;
    };
    if (::fstat(fd, &st) != 0)
        return fail(systemError(errno));
    if (S_ISDIR(st.st_mode))
        return fail(systemError(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(notRegularReason(st.st_mode));
    // A regular file never blocks; reads go on as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(systemError(errno));
    return fd;
}

namespace {

/// Opens path for reading without blocking, accepts only a regular file and
/// reads at most limit bytes; a file whose size alone exceeds refuseAbove is
/// not read (TooLarge).
ReadStatus readRegular(const std::string& path, std::uint64_t limit, std::uint64_t refuseAbove, std::string& bytes,
                       std::string& error)
{
    struct stat st {};
    const int fd = openRegularForReading(path, st, error);
    if (fd < 0)
        return ReadStatus::Failed;
    auto fail = [&](std::string reason) {
        ::close(fd);
        error = std::move(reason);
        return ReadStatus::Failed;
    };
    if (st.st_size > 0 && std::uint64_t(st.st_size) > refuseAbove) {
        ::close(fd);
        bytes.clear();
        return ReadStatus::TooLarge;
    }

    std::string data;
    if (st.st_size > 0)
        data.reserve(std::size_t(std::min<std::uint64_t>(std::uint64_t(st.st_size), limit)));
    char chunk[1 << 16];
    while (data.size() < limit) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(sizeof chunk, limit - data.size()));
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError(errno));
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (data.size() > refuseAbove) {
        bytes.clear();
        return ReadStatus::TooLarge;
    }
    bytes = std::move(data);
    return ReadStatus::Read;
}

} // namespace

std::optional<FileIdentity> identifyFile(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{path, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::optional<std::string> outputRefusal(const std::string& path, const WriteOptions& options)
{
    if (path == "-" && options.standardOutput)
        return std::nullopt;
    if (path.empty())
        return systemError(ENOENT);
    Target t;
    if (!resolveTarget(path, t))
        return systemError(errno);
    return targetRefusal(t, options);
}

bool writeFile(const std::string& path, std::string_view bytes, const WriteOptions& options, std::string& error)
{
    if (path == "-" && options.standardOutput)
        return writeStream(*options.standardOutput, bytes, error);
    if (path.empty()) {
        error = systemError(ENOENT);
        return false;
    }
    Target t;
    if (!resolveTarget(path, t)) {
        error = systemError(errno);
        return false;
    }
    if (const auto refusal = targetRefusal(t, options)) {
        error = *refusal;
        return false;
    }
    return replaceTarget(t, bytes, error);
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error)
{
    return writeFile(path, bytes, WriteOptions{}, error);
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error, std::uint64_t maxBytes)
{
    return readRegular(path, maxBytes, kNoReadLimit, bytes, error) == ReadStatus::Read;
}

ReadStatus readFileUpTo(const std::string& path, std::uint64_t maxBytes, std::string& bytes, std::string& error)
{
    const std::uint64_t limit = maxBytes == kNoReadLimit ? maxBytes : maxBytes + 1;
    return readRegular(path, limit, maxBytes, bytes, error);
}
