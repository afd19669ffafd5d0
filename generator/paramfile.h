#pragma once

// Sohrp.kzx, the parameter file of the window.

#include "dialogs.h"
#include "parobr.h"

#include <cstddef>
#include <functional>
#include <string>

/// Size of the parameter file: a 16-bit mark and seven doubles.
inline constexpr std::size_t kParamFileSize = 58;

/// The parameter file Sohrp.kzx in the given folder (the program's own).
std::string parameterFilePath(const std::string& folder);

/// Where the window reads and writes its parameter file.
struct ParamFileLocation {
    std::string readPath;  ///< read once at window load
    std::string writePath; ///< replaced by Sohr
    /// The folder of writePath may not exist yet and is created on saving.
    bool createFolder = false;
};

/// Whether new files can be created in a folder (access(2) with W_OK|X_OK).
bool folderWritable(const std::string& folder);

/// The bin folder of the installation this program was built for
/// (CMAKE_INSTALL_PREFIX/bin).
std::string installBinFolder();

/// Whether programFolder is the bin folder of an installed program: the
/// folder installBin, or a folder named bin whose sibling
/// share/applications holds korvel.desktop, as every installation of the
/// program has (a package in /usr, cmake --install into any prefix). Links
/// and other spellings count as the folder they name.
bool installedProgramFolder(const std::string& programFolder, const std::string& installBin);

/// Chooses the parameter file of the window. An installed program (see
/// installedProgramFolder) reads and writes the file in userFolder (the
/// user's configuration folder) alone, whoever runs it, root included. Any
/// other copy uses the file beside the program (programFolder) where that
/// folder is writable, or where there is no user folder; otherwise the file
/// in userFolder is written, and read when it exists, with the file beside
/// the program read as the starting values until it does.
ParamFileLocation chooseParameterFile(const std::string& programFolder, const std::string& userFolder,
                                      const std::function<bool(const std::string&)>& writable = folderWritable,
                                      const std::string& installBin = installBinFolder());

/// The 58 bytes of the file: mark 1, then the seven values, little-endian.
std::string encodeParameters(const ParObr& par);

enum class ParamLoad {
    Missing,  ///< no such file: nothing read, nothing shown
    Loaded,   ///< all seven values read
    Failed,   ///< a message was shown; the values read before the failure are taken
};

/// Reads the file at path into par, if it exists; its mark and values are
/// taken unchecked. A file of any other size than 58 bytes is a failure that
/// takes none of its values ("Файл параметров PATH повреждён: в нём N байт
/// вместо 58. Параметры остались по умолчанию."). A successful read disables
/// Sohr; a file that cannot be read shows "Не удалось прочитать файл
/// параметров PATH: REASON" in a plain box.
ParamLoad Загрузить_параметры(const std::string& path, ParObr& par, bool& sohrEnabled, Dialogs& dialogs);

/// Replaces the file at path with the current values (creating its folder
/// first with createFolder); a failed write leaves the old file whole and
/// shows "Не удалось сохранить параметры в файл PATH: REASON" in a plain box.
/// Sohr is disabled in every case. Returns true when the file was written.
bool Сохранить_параметры(const std::string& path, const ParObr& par, bool& sohrEnabled, Dialogs& dialogs,
                         bool createFolder = false);
