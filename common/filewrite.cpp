// Safe replacement of files and bounded reads that never block.
#include "filewrite.h"

#include "readermessages.h"
#include "systemerror.h"

#include <algorithm>
#include <new>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Name of a temporary file beside the target: ".trace-write-", the
/// writer's process id, "-", the tag of its machine, "-" and six letters or
/// digits, as ".trace-write-4711-1f3a9c02-Ab3dE9"; short, so that a target
/// name near the length limit still works.
constexpr const char* kTempPrefix = ".trace-write-";
constexpr std::size_t kTempRandomLength = 6;
constexpr char kTempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

/// Writes go out in pieces of at most this size.
constexpr std::size_t kWriteChunk = std::size_t(1) << 20;

/// Most symbolic links followed from the path given to the final target.
constexpr int kMaxLinks = 40;

std::string systemError(int err)
{
    return systemErrorText(err);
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

/// The reason for a file that exists but is not a regular file.
std::string notRegularReason(mode_t mode)
{
    const std::string* kind = &readmsg::kKindOther;
    if (S_ISDIR(mode))
        kind = &readmsg::kKindFolder;
    else if (S_ISCHR(mode))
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

/// The absolute name of a final target (no link at its end): its folder
/// with every link, "." and ".." resolved, then its own name; where the
/// folder is not there, the name made absolute and normalised as text.
std::string absoluteName(const std::string& finalPath)
{
    const std::size_t slash = finalPath.rfind('/');
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    const bool plainName = !name.empty() && name != "." && name != "..";
    char real[PATH_MAX] = {};
    if (::realpath(plainName ? folderOf(finalPath).c_str() : finalPath.c_str(), real) != nullptr) {
        const std::string folder = real;
        if (!plainName)
            return folder;
        return folder == "/" ? "/" + name : folder + "/" + name;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(finalPath, ec);
    return ec ? std::string() : absolute.lexically_normal().string();
}

/// Whether two resolved targets are one file: by device and inode where both
/// exist, by their absolute names where neither does.
bool sameTarget(const Target& a, const Target& b)
{
    if (a.exists && b.exists)
        return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
    if (a.exists || b.exists)
        return false;
    const std::string name = absoluteName(a.path);
    return !name.empty() && name == absoluteName(b.path);
}

/// Whether target t is the file at path as it is now.
bool isFileAt(const Target& t, const std::string& path)
{
    Target other;
    return !path.empty() && resolveTarget(path, other) && sameTarget(t, other);
}

/// Whether this user may not write the existing target t, as the shell's
/// ">" would find it: no write permission (root has it always), or an
/// immutable file.
bool writeProtected(const Target& t)
{
    return ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

/// The refusal of the target, or nullopt.
std::optional<std::string> targetRefusal(const Target& t, const WriteOptions& options)
{
    if (t.exists && !S_ISREG(t.st.st_mode))
        return notRegularReason(t.st.st_mode);
    for (const FileIdentity& input : options.inputs) {
        const bool asRead =
            t.exists && input.device == std::uint64_t(t.st.st_dev) && input.inode == std::uint64_t(t.st.st_ino);
        if (asRead || isFileAt(t, input.path))
            return readmsg::kSameAsInput + input.path;
    }
    for (const KeptFile& kept : options.kept)
        if (isFileAt(t, kept.path))
            return kept.sameAs + kept.path;
    if (t.exists && writeProtected(t))
        return readmsg::kWriteProtected;
    return std::nullopt;
}

/// Eight hex digits naming this machine and its process-id space (host
/// name and pid namespace): a process id means something only there, so
/// temporary files of writers elsewhere (a shared folder, another container)
/// are never taken for those of a writer that has ended.
const std::string& machineTag()
{
    static const std::string tag = [] {
        char host[256] = {};
        (void)::gethostname(host, sizeof host - 1);
        char space[64] = {};
        (void)!::readlink("/proc/self/ns/pid", space, sizeof space - 1);
        const std::string what = std::string(host) + '\n' + space;
        std::uint32_t hash = 2166136261u; // FNV-1a
        for (unsigned char c : what) {
            hash ^= c;
            hash *= 16777619u;
        }
        char text[9] = {};
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
        return std::string(text);
    }();
    return tag;
}

/// ".trace-write-PID-TAG-" of this process.
std::string tempPrefixOfThisProcess()
{
    return kTempPrefix + std::to_string(::getpid()) + "-" + machineTag() + "-";
}

/// The process id in the name of a temporary file written on this machine,
/// or 0 for any other name.
pid_t writerOfTempName(std::string_view name)
{
    const std::string_view prefix = kTempPrefix;
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    std::size_t digits = 0;
    long long pid = 0;
    while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
        pid = pid * 10 + (name[digits++] - '0');
    if (digits == 0 || name[0] == '0' || pid > INT_MAX)
        return 0;
    name.remove_prefix(digits);
    const std::string tail = "-" + machineTag() + "-";
    if (!name.starts_with(tail))
        return 0;
    name.remove_prefix(tail.size());
    if (name.size() != kTempRandomLength)
        return 0;
    for (char c : name)
        if (std::strchr(kTempLetters, c) == nullptr || c == '\0')
            return 0;
    return static_cast<pid_t>(pid);
}

/// Whether process pid has ended (a process of another user still runs).
bool processEnded(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

/// Removes from folder the temporary files that writers of this machine left
/// when they were killed between naming and replacing: regular files named
/// as ours whose process no longer runs. Files of a running process and all
/// other files stay; a failure here only leaves the file.
void removeTempFilesOfEndedWriters(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = writerOfTempName(e->d_name);
        if (pid <= 0 || pid == ::getpid() || !processEnded(pid))
            continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            (void)::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

/// A name for a temporary file in folder that is free now.
std::string randomTempName(const std::string& folder)
{
    unsigned char random[kTempRandomLength] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
        // Only a missing random source brings us here: time and process are
        // enough, as a taken name is tried again.
        const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL
                                   ^ static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&random));
        for (std::size_t k = 0; k < sizeof random; ++k)
            random[k] = static_cast<unsigned char>(seed >> (k * 5));
    }
    std::string name = folder + "/" + tempPrefixOfThisProcess();
    for (unsigned char r : random)
        name += kTempLetters[r % (sizeof kTempLetters - 1)];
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

WriteTestHooks& hooks()
{
    static WriteTestHooks h;
    return h;
}

/// The last moment before the whole temporary file replaces the target.
void beforeRename(const std::string& temp)
{
    if (hooks().beforeRename)
        hooks().beforeRename(temp);
}

/// The mode of the new file: the old file's, or 0666 minus the umask.
mode_t modeOfNewFile(const Target& t)
{
    if (t.exists)
        return t.st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

enum class UnnamedWrite { Done, Failed, Unavailable };

/// Writes an unnamed file in folder, names it once it is whole and renames it
/// over the target; Unavailable where the system has no such files or no way
/// to name them (no /proc).
UnnamedWrite replaceByUnnamedFile(const Target& t, const std::string& folder, mode_t mode, std::string_view bytes,
                                  std::string& error)
{
    if (hooks().namedOnly)
        return UnnamedWrite::Unavailable;
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return UnnamedWrite::Unavailable;
    std::string temp;
    const bool filled = fillTemp(fd, t, mode, bytes);
    int err = errno;
    if (!filled || !nameUnnamedFile(fd, folder, temp)) {
        ::close(fd);
        if (filled)
            return UnnamedWrite::Unavailable;
        error = systemError(err);
        return UnnamedWrite::Failed;
    }
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        error = systemError(err);
        return UnnamedWrite::Failed;
    }
    beforeRename(temp);
    if (::rename(temp.c_str(), t.path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        error = systemError(err);
        return UnnamedWrite::Failed;
    }
    return UnnamedWrite::Done;
}

/// Writes a named temporary file in folder and renames it over the target.
bool replaceByNamedFile(const Target& t, const std::string& folder, mode_t mode, std::string_view bytes,
                        std::string& error)
{
    std::string temp = folder + "/" + tempPrefixOfThisProcess() + std::string(kTempRandomLength, 'X');
    const int fd = ::mkstemp(temp.data());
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
    if (ok)
        beforeRename(temp);
    if (ok && ::rename(temp.c_str(), t.path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = systemError(err);
        return false;
    }
    return true;
}

bool replaceTarget(const Target& t, std::string_view bytes, std::string& error)
{
    const std::string folder = folderOf(t.path);
    removeTempFilesOfEndedWriters(folder);
    const mode_t mode = modeOfNewFile(t);
    // First an unnamed file, named only once it is whole.
    switch (replaceByUnnamedFile(t, folder, mode, bytes, error)) {
    case UnnamedWrite::Done:
        syncFolder(folder);
        return true;
    case UnnamedWrite::Failed:
        return false;
    case UnnamedWrite::Unavailable:
        break;
    }
    if (!replaceByNamedFile(t, folder, mode, bytes, error))
        return false;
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
        const int err = errno;
        // A socket cannot be opened at all, nor a device without its driver:
        // the reason is what the file is.
        struct stat what {};
        if ((err == ENXIO || err == ENODEV) && ::stat(path.c_str(), &what) == 0 && !S_ISREG(what.st_mode))
            error = notRegularReason(what.st_mode);
        else
            error = systemError(err);
        return -1;
    }
    auto fail = [&](std::string reason) {
        ::close(fd);
        error = std::move(reason);
        return -1;
    };
    if (::fstat(fd, &st) != 0)
        return fail(systemError(errno));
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
    try {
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
    } catch (const std::bad_alloc&) {
        // No room for the file's bytes: a refusal like any other.
        return fail(readmsg::kNoMemory);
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

bool sameFile(const std::string& a, const std::string& b)
{
    Target ta, tb;
    return !a.empty() && !b.empty() && resolveTarget(a, ta) && resolveTarget(b, tb) && sameTarget(ta, tb);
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

WriteTestHooks& writeTestHooks()
{
    return hooks();
}
