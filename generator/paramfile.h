#pragma once

#include "dialogs.h"
#include "parobr.h"

#include <cstddef>
#include <string>

/// Size of the parameter file: a 16-bit mark and seven doubles.
inline constexpr std::size_t kParamFileSize = 58;

/// The parameter file Sohrp.kzx in the given folder (the program's own).
std::string parameterFilePath(const std::string& folder);

/// The 58 bytes of the file: mark 1, then the seven values, little-endian.
std::string encodeParameters(const ParObr& par);

enum class ParamLoad {
    Missing,  ///< no such file: nothing read, nothing shown
    Loaded,   ///< all seven values read
    Failed,   ///< a message was shown; the values read before the failure are taken
};

/// Reads the file at path into par, if it exists; its mark and values are
/// taken unchecked. A file shorter than 58 bytes is a failure: the values
/// it holds whole are taken, the others keep what they were. A successful
/// read disables Sohr; a failure shows the reason in a plain box.
ParamLoad Загрузить_параметры(const std::string& path, ParObr& par, bool& sohrEnabled, Dialogs& dialogs);

/// Replaces the file at path with the current values; a failed write leaves
/// the old file whole and shows the system's description in a plain box.
/// Sohr is disabled in every case. Returns true when the file was written.
bool Сохранить_параметры(const std::string& path, const ParObr& par, bool& sohrEnabled, Dialogs& dialogs);
