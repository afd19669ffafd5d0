#pragma once

// The one way both programs read and write their files.

#include <cstdint>
#include <functional>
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

/// Whether two names name one file: the same device and inode where both
/// exist, else the same absolute name with "." and ".." taken out and every
/// link followed (a dangling link names the file it would create).
bool sameFile(const std::string& a, const std::string& b);

/// A file of the run that a write must leave alone, looked at anew at each
/// write: the file at path as it is then (through links, under any name), or,
/// while there is none, the file path would create.
struct KeptFile {
    std::string path;   ///< the name as the user gave it
    std::string sameAs; ///< the reason's start: "это тот же файл, что и входной файл "
};

/// What a write must respect besides the path.
struct WriteOptions {
    /// Files the same run reads: the output may be none of them, neither as
    /// they were when read nor as they are at their names now.
    std::vector<FileIdentity> inputs;
    /// Other files the output may not be: those the run has written, say.
    std::vector<KeptFile> kept;
    /// Where "-" writes (standard output of a command-line mode); without it
    /// "-" is an ordinary file name.
    std::ostream* standardOutput = nullptr;
};

/// Why path cannot be written, checked before anything is written: the reason
/// as it follows "файл PATH: " in a message (not a regular file, one of the
/// inputs or kept files, a folder, a file this user may not write...), or
/// nullopt when the write may be tried. A symbolic link is judged by its
/// final target.
std::optional<std::string> outputRefusal(const std::string& path, const WriteOptions& options);

/// Replaces the file at path with bytes, through symbolic links (the final
/// target is replaced and the link stays; a dangling link gets its target
/// created). The bytes go to a temporary file in the target's folder, unnamed
/// where the file system allows it, are checked written and synced, and the
/// file is then renamed over the target, so that the old file or the new one
/// is always whole. The temporary file is named only just before the rename,
/// with the writer's process id in its name; a writer killed in between
/// leaves it behind, and the next write into that folder removes it, as it
/// removes every temporary file of a writer of this machine that no longer
/// runs. An existing target keeps its mode; a new file gets 0666 minus the
/// umask. Anything outputRefusal names is refused, checked at the moment of
/// writing, and left as it is; a file without write permission for this user
/// is refused as the shell refuses it ("файл защищён от записи"), so root
/// replaces it. On failure returns false and sets error to the reason (the
/// system's description, or one of the texts of outputRefusal).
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

/// Hooks of the tests into writeFile; nothing else sets them.
struct WriteTestHooks {
    /// Called with the temporary file's name once it holds the whole new
    /// content, just before it is renamed over the target.
    std::function<void(const std::string& temporary)> beforeRename;
    /// Writes a named temporary file from the start, as where the system has
    /// no unnamed ones.
    bool namedOnly = false;
};
WriteTestHooks& writeTestHooks();
