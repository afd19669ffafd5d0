#pragma once

// Helpers shared by the fuzz targets: checks that stop the run, a private
// scratch folder, whole-file reading and writing, and the splitting of an
// input into parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Stops the run with a message naming the failed condition: libFuzzer
/// reports the abort as a crash and keeps the input.
[[noreturn]] void fuzzCheckFailed(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition)                                                                                    \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            fuzzCheckFailed(#condition, __FILE__, __LINE__);                                                     \
    } while (false)

/// The bytes of a fuzz input.
inline std::string_view fuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// Splits bytes at every separator into at most parts pieces; the last piece
/// keeps any further separators. Missing pieces are empty.
std::vector<std::string_view> splitInput(std::string_view bytes, char separator, std::size_t parts);

/// A folder of the process's own, in $FUZZ_SCRATCH or on a memory file system
/// where there is one (so that fsync costs nothing), removed at exit.
class ScratchFolder {
public:
    /// Creates the folder once per process, named after the target.
    static ScratchFolder& get(const char* target);

    const std::string& path() const { return path_; }
    /// path/name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    /// Removes everything inside the folder.
    void clear() const;
    /// The names of the entries inside the folder, sorted.
    std::vector<std::string> entries() const;

    ~ScratchFolder();

private:
    explicit ScratchFolder(const char* target);
    std::string path_;
};

/// Writes bytes to path, replacing it; aborts when that fails.
void writeFileOrDie(const std::string& path, std::string_view bytes);
/// The whole regular file at path; false when there is none or it cannot be read.
bool readFile(const std::string& path, std::string& bytes);
/// True when something (of any type) exists at path.
bool exists(const std::string& path);
