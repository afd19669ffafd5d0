#pragma once

// The reasons the system gives for a failed file operation, in Russian
// whatever the locale of the process.

#include <string>
#include <system_error>

/// The Russian text of the system error err ("Нет такого файла или каталога"
/// for ENOENT), as a Russian desktop shows it. An error outside the table
/// gives its number with the system's own text:
/// "Системная ошибка 110 (Connection timed out)".
std::string systemErrorText(int err);

/// The same for an error code of the standard library: a system or generic
/// error by its number, any other by its own message.
std::string systemErrorText(const std::error_code& ec);

/// The Russian text of err from the table, or nullptr for an error outside it.
const char* russianSystemError(int err);
