#pragma once

// The one way both programs read and write their files.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A file as the system knows it: links and different spellings of one file
/// have the same device and inode. path is the name the user gave.
struct FileIdentity {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

/// The identity of the file at path, following links; nullopt when it does
/// not exist or cannot be examined.
std::optional<FileIdentity> identifyFile(const std::string& path);

/// What a write must respect besides the path.
struct WriteOptions {
    /// Files the same run reads: the output may be none of them.
    std::vector<FileIdentity> inputs;
    /// Where "-" writes (standard output of a command-line mode); without it
    /// "-" is an ordinary file name.
    std::ostream* standardOutput = nullptr;
};

/// Why path cannot be written, checked before anything is written: the reason
/// as it follows "файл PATH: " in a message (not a regular file, one of the
/// inputs, a folder...), or nullopt when the write may be tried. A symbolic
/// link is judged by its final target.
std::optional<std::string> outputRefusal(const std::string& path, const WriteOptions& options);

/// Replaces the file at path with bytes, through symbolic links (the final
/// target is replaced and the link stays; a dangling link gets its target
/// created). The bytes go to a temporary file in the target's folder, unnamed
/// where the file system allows it, are checked written and synced, and the
/// file is then renamed over the target, so that the old file or the new one
/// is always whole and a killed run leaves no temporary file behind. An
/// existing target keeps its mode; a new file gets 0666 minus the umask.
/// Anything but a regular file or a missing one is refused and left as it is.
/// On failure returns false and sets error to the reason (the system's
/// description, or one of the texts of outputRefusal).
bool writeFile(const std::string& path, std::string_view bytes, const WriteOptions& options, std::string& error);

/// writeFile without inputs and without standard output.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

struct stat;

/// Opens path for reading as readWholeFile does: without ever blocking on it,
/// a regular file only (its status in st). The descriptor, to be closed by
/// the caller, or -1 with the reason in error.
int openRegularForReading(const std::string& path, struct stat& st, std::string& error);

inline constexpr std::uint64_t kNoReadLimit = UINT64_MAX;

/// Reads a regular file without ever blocking on it: a FIFO, a device, a
/// socket or a folder is refused with the reason in error. At most maxBytes
/// bytes are read; a longer file gives its first maxBytes bytes (ask for one
/// byte more than the format can use to tell a longer file). On failure
/// returns false and sets error to the reason.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::uint64_t maxBytes = kNoReadLimit);

enum class ReadStatus {
    Read,     ///< bytes hold the whole file
    TooLarge, ///< the file holds more than the limit; bytes are empty
    Failed,   ///< error holds the reason
};

/// As readWholeFile, but a file of more than maxBytes bytes is not read at all.
ReadStatus readFileUpTo(const std::string& path, std::uint64_t maxBytes, std::string& bytes, std::string& error);
