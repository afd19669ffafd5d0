// Helpers of the fuzz targets: checks, input splitting, a scratch folder.
#include "fuzzsupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

void fuzzCheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

// The pieces are views into the caller's bytes, so those must outlive the result. With '|' and
// three parts, "a|b|c|d" gives "a", "b" and "c|d".
std::vector<std::string_view> splitInput(std::string_view bytes, char separator, std::size_t parts)
{
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        const std::size_t at = bytes.find(separator);
        if (at == std::string_view::npos)
            break;
        out.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at + 1);
    }
    out.push_back(bytes);
    // Pads with empty views, so callers may index every requested part unchecked; zero parts still
    // yields one piece, the whole input.
    out.resize(std::max<std::size_t>(parts, 1));
    return out;
}

ScratchFolder& ScratchFolder::get(const char* target)
{
    // Only the first call's target names the folder; later calls get the same one whatever they
    // pass. An abort skips the destructor and leaves the folder behind.
    static ScratchFolder folder(target);
    return folder;
}

ScratchFolder::ScratchFolder(const char* target)
{
    // FUZZ_SCRATCH names the base folder (scripts/fuzz.sh sets it and
    // removes it afterwards, also after a crash).
    std::string base;
    if (const char* scratch = std::getenv("FUZZ_SCRATCH"); scratch && *scratch) {
        base = scratch;
    } else if (::access("/dev/shm", W_OK) == 0) {
        base = "/dev/shm";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
    // the real path.
    std::string pattern = base + "/" + target + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::clear() const
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

void writeFileOrDie(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes buffered bytes, so the one test below catches failures to open, write
    // and flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

bool readFile(const std::string& path, std::string& bytes)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before the type check
    // could refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A failure above leaves the caller's bytes untouched; a read error below leaves a partial
    // content.
    bytes.clear();
    char chunk[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(chunk, std::size_t(n));
    }
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symlink counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}
