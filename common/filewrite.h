#pragma once

#include <string>
#include <string_view>

/// Replaces the file at path with bytes: writes a temporary file in the same
/// folder and renames it over the old one, so that a failed write leaves any
/// old file whole. On failure returns false and sets error to the system's
/// description of what failed.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

/// Reads a whole file. On failure returns false and sets error to the
/// system's description.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error);
