// Sohrp.kzx, the parameter file: where it lives, its bytes, loading and saving.
#include "paramfile.h"

#include "filewrite.h"
#include "korvelmessages.h"
#include "systemerror.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMarkSize = 2;
constexpr std::size_t kValueSize = 8;

void putLittleEndian(std::string& out, std::uint64_t bits, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k)
        out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

std::uint64_t getLittleEndian(std::string_view in, std::size_t offset, std::size_t size)
{
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < size; ++k)
        bits |= std::uint64_t(static_cast<unsigned char>(in[offset + k])) << (8 * k);
    return bits;
}

} // namespace

std::string parameterFilePath(const std::string& folder)
{
    if (folder.empty())
        return "Sohrp.kzx";
    if (folder.back() == '/')
        return folder + "Sohrp.kzx";
    return folder + "/Sohrp.kzx";
}

bool folderWritable(const std::string& folder)
{
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string installBinFolder()
{
    return KORVEL_INSTALL_BIN;
}

namespace {

/// The folder with every link, "." and ".." resolved; empty when it is not there.
std::string realFolder(const std::string& folder)
{
    char real[PATH_MAX] = {};
    return ::realpath(folder.empty() ? "." : folder.c_str(), real) ? std::string(real) : std::string();
}

} // namespace

bool installedProgramFolder(const std::string& programFolder, const std::string& installBin)
{
    const std::string real = realFolder(programFolder);
    if (real.empty())
        return false;
    if (!installBin.empty() && real == realFolder(installBin))
        return true;
    const std::filesystem::path bin(real);
    if (bin.filename() != "bin")
        return false;
    struct stat st {};
    const std::string desktop = (bin.parent_path() / "share/applications/korvel.desktop").string();
    return ::stat(desktop.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ParamFileLocation chooseParameterFile(const std::string& programFolder, const std::string& userFolder,
                                      const std::function<bool(const std::string&)>& writable,
                                      const std::string& installBin)
{
    const std::string beside = parameterFilePath(programFolder);
    const std::string own = parameterFilePath(userFolder);
    // An installed program's folder belongs to the system, whoever runs it.
    if (!userFolder.empty() && installedProgramFolder(programFolder, installBin))
        return {own, own, true};
    if (userFolder.empty() || writable(programFolder))
        return {beside, beside, false};
    std::error_code ec;
    const bool ownExists = std::filesystem::exists(std::filesystem::path(own), ec);
    // A user file that cannot even be looked for is read, so that its
    // failure is reported rather than silently replaced by the other file.
    return {(ownExists || ec) ? own : beside, own, true};
}

std::string encodeParameters(const ParObr& par)
{
    std::string bytes;
    bytes.reserve(kParamFileSize);
    putLittleEndian(bytes, 1, kMarkSize);
    for (int i = 0; i < ParObr::kCount; ++i)
        putLittleEndian(bytes, std::bit_cast<std::uint64_t>(par[i]), kValueSize);
    return bytes;
}

ParamLoad Загрузить_параметры(const std::string& path, ParObr& par, bool& sohrEnabled, Dialogs& dialogs)
{
    std::error_code ec;
    const bool present = std::filesystem::exists(std::filesystem::path(path), ec);
    if (ec) {
        // The folder cannot be searched: a failure, not a missing file.
        dialogs.message(msg::kParamReadFailed + path + msg::kParamFailedReason + systemErrorText(ec), MessageStyle::Plain);
        return ParamLoad::Failed;
    }
    if (!present)
        return ParamLoad::Missing;

    std::string bytes;
    std::string error;
    // One byte more than the file's size tells a longer file.
    if (!readWholeFile(path, bytes, error, kParamFileSize + 1)) {
        dialogs.message(msg::kParamReadFailed + path + msg::kParamFailedReason + error, MessageStyle::Plain);
        return ParamLoad::Failed;
    }
    // A file of another size is no parameter file (a program saved over it,
    // say): none of its bytes is taken.
    if (bytes.size() != kParamFileSize) {
        std::uint64_t size = bytes.size();
        struct stat st {};
        if (size > kParamFileSize && ::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_size) > size)
            size = std::uint64_t(st.st_size);
        dialogs.message(msg::kParamFileDamaged + path + msg::kParamFileDamagedMiddle + std::to_string(size)
                            + msg::kParamFileDamagedEnd,
                        MessageStyle::Plain);
        return ParamLoad::Failed;
    }
    // The mark is read and ignored.
    for (int i = 0; i < ParObr::kCount; ++i) {
        const std::size_t offset = kMarkSize + kValueSize * static_cast<std::size_t>(i);
        par[i] = std::bit_cast<double>(getLittleEndian(bytes, offset, kValueSize));
    }
    sohrEnabled = false;
    return ParamLoad::Loaded;
}

bool Сохранить_параметры(const std::string& path, const ParObr& par, bool& sohrEnabled, Dialogs& dialogs,
                         bool createFolder)
{
    sohrEnabled = false;
    std::string error;
    if (createFolder) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        if (ec)
            error = systemErrorText(ec);
    }
    if (error.empty() && replaceFile(path, encodeParameters(par), error))
        return true;
    dialogs.message(msg::kParamSaveFailed + path + msg::kParamFailedReason + error, MessageStyle::Plain);
    return false;
}
