// The table of Russian texts of the system errors both programs can meet.

#include "systemerror.h"

#include "readermessages.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace {

// Turns a system error number into a text for the user. The number is looked up in a fixed table
// of Russian texts first; only when it is absent is a line built from the number and the system's
// own description. Error codes from the standard library join the same path when their category
// carries system error numbers, and otherwise give their own message.
struct ErrorText {
    int err;
    const char* text;
};

// The texts of the system's Russian translation, character for character.
constexpr ErrorText kTexts[] = {
    {EPERM, "Операция не позволена"},
    {ENOENT, "Нет такого файла или каталога"},
    {EINTR, "Прерван системный вызов"},
    {EIO, "Ошибка ввода/вывода"},
    {ENXIO, "Нет такого устройства или адреса"},
    {EBADF, "Неправильный дескриптор файла"},
    {EAGAIN, "Ресурс временно недоступен"},
    {ENOMEM, "Невозможно выделить память"},
    {EACCES, "Отказано в доступе"},
    {EFAULT, "Неправильный адрес"},
    {EBUSY, "Устройство или ресурс занято"},
    {EEXIST, "Файл существует"},
    {EXDEV, "Неверная ссылка между устройствами"},
    {ENODEV, "Нет такого устройства"},
    {ENOTDIR, "Это не каталог"},
    {EISDIR, "Это каталог"},
    {EINVAL, "Недопустимый аргумент"},
    {ENFILE, "Слишком много открытых файлов в системе"},
    {EMFILE, "Слишком много открытых файлов"},
    {ETXTBSY, "Текстовый файл занят"},
    {EFBIG, "Файл слишком велик"},
    {ENOSPC, "На устройстве не осталось свободного места"},
    {ESPIPE, "Недопустимая операция смещения"},
    {EROFS, "Файловая система доступна только для чтения"},
    {EMLINK, "Слишком много ссылок"},
    {EPIPE, "Обрыв канала"},
    {ENAMETOOLONG, "Слишком длинное имя файла"},
    {ENOLCK, "Нет доступных блокировок"},
    {ENOSYS, "Функция не реализована"},
    {ENOTEMPTY, "Каталог не пуст"},
    {ELOOP, "Слишком много уровней символьных ссылок"},
    {EOVERFLOW, "Значение слишком велико для такого типа данных"},
    {EOPNOTSUPP, "Неподдерживаемая операция"},
    {ETIMEDOUT, "Время ожидания соединения истекло"},
    {ESTALE, "Устаревший дескриптор файла"},
    {EREMOTEIO, "Ошибка удаленного ввода/вывода"},
    {EDQUOT, "Превышена дисковая квота"},
    {ENOMEDIUM, "Носитель не найден"},
    {ECANCELED, "Операция отменена"},
};

/// The system's own text of err, in whatever language the process runs.
std::string systemsOwnText(int err)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may not be in buffer.
    const auto result = ::strerror_r(err, buffer, sizeof buffer);
    // The GNU function returns a char*, which const auto makes char* const, the second type
    // tested. The text is copied into a string here, before buffer goes out of scope.
    if constexpr (std::is_same_v<decltype(result), const char* const> || std::is_same_v<decltype(result), char* const>)
        return result ? std::string(result) : std::string();
    else
        return result == 0 ? std::string(buffer) : std::string();
}

} // namespace

// Searches the table from the start and returns null for a number it lacks, 0 included. The
// pointer is to a string literal, so it stays valid for the whole run and must not be freed.
const char* russianSystemError(int err)
{
    for (const ErrorText& e : kTexts)
        if (e.err == err)
            return e.text;
    return nullptr;
}

std::string systemErrorText(int err)
{
    if (const char* text = russianSystemError(err))
        return text;
    // For example, 111 on Linux is not in the table and gives "Системная ошибка 111 (Connection
    // refused)" in an English locale; with no system text the brackets are left out.
    std::string out = readmsg::kSystemErrorNumber + std::to_string(err);
    const std::string own = systemsOwnText(err);
    if (!own.empty())
        out += " (" + own + ")";
    return out;
}

std::string systemErrorText(const std::error_code& ec)
{
    // Only these two categories number their values as errno does. Another category's value would
    // pick an unrelated text: std::io_errc::stream is 1, which the table would show as EPERM.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return systemErrorText(ec.value());
    return ec.message();
}
