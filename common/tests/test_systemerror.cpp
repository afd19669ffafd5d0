// The Russian texts of system errors: the table, the fallback by number, and
// the system's own Russian translation where it is installed.

#include "systemerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <future>
#include <locale.h>
#include <string>

namespace {

// Checks the Russian texts that systemErrorText gives for errno values and error codes. The
// expected texts stand in a table here and are compared in three ways: directly, under several
// process locales, and against the C library's own Russian messages where those are installed.
// russianSystemError returns null for a number it has no text for, and systemErrorText then falls
// back to the number with the system's message. Tests that change the process locale restore it at
// the end.
struct Expected {
    int err;
    const char* name;
    const char* text;
};

// What a Russian desktop shows for each error the programs can meet.
constexpr Expected kExpected[] = {
    {ENOENT, "ENOENT", "Нет такого файла или каталога"},
    {EACCES, "EACCES", "Отказано в доступе"},
    {EPERM, "EPERM", "Операция не позволена"},
    {EROFS, "EROFS", "Файловая система доступна только для чтения"},
    {ENOSPC, "ENOSPC", "На устройстве не осталось свободного места"},
    {EDQUOT, "EDQUOT", "Превышена дисковая квота"},
    {EISDIR, "EISDIR", "Это каталог"},
    {ENOTDIR, "ENOTDIR", "Это не каталог"},
    {ELOOP, "ELOOP", "Слишком много уровней символьных ссылок"},
    {ENAMETOOLONG, "ENAMETOOLONG", "Слишком длинное имя файла"},
    {EIO, "EIO", "Ошибка ввода/вывода"},
    {ENOMEM, "ENOMEM", "Невозможно выделить память"},
    {EMFILE, "EMFILE", "Слишком много открытых файлов"},
    {ENFILE, "ENFILE", "Слишком много открытых файлов в системе"},
    {EFBIG, "EFBIG", "Файл слишком велик"},
    {ETXTBSY, "ETXTBSY", "Текстовый файл занят"},
    {EBUSY, "EBUSY", "Устройство или ресурс занято"},
    {EXDEV, "EXDEV", "Неверная ссылка между устройствами"},
    {ENXIO, "ENXIO", "Нет такого устройства или адреса"},
    {EINVAL, "EINVAL", "Недопустимый аргумент"},
    {EEXIST, "EEXIST", "Файл существует"},
    {EINTR, "EINTR", "Прерван системный вызов"},
    {EAGAIN, "EAGAIN", "Ресурс временно недоступен"},
    {EPIPE, "EPIPE", "Обрыв канала"},
    {ESTALE, "ESTALE", "Устаревший дескриптор файла"},
    {ENODEV, "ENODEV", "Нет такого устройства"},
    {ENOTEMPTY, "ENOTEMPTY", "Каталог не пуст"},
};

TEST(SystemErrorText, EachErrorTheProgramsMeetIsRussian)
{
    for (const Expected& e : kExpected) {
        EXPECT_EQ(systemErrorText(e.err), e.text) << e.name;
        // On Linux both the generic and the system category carry errno values, so the same number
        // must give the same text through either.
        EXPECT_EQ(systemErrorText(std::error_code(e.err, std::generic_category())), e.text) << e.name;
        EXPECT_EQ(systemErrorText(std::error_code(e.err, std::system_category())), e.text) << e.name;
    }
}

TEST(SystemErrorText, WhateverTheLocaleOfTheProcess)
{
    // Kept as a copy, since the setlocale calls below may overwrite the string that the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8", "ru_RU.UTF-8"}) {
        // A locale that is not installed is passed over. "C" exists everywhere, so at least one
        // round is checked.
        if (!std::setlocale(LC_ALL, locale))
            continue;
        EXPECT_EQ(systemErrorText(ENOENT), "Нет такого файла или каталога") << locale;
        EXPECT_EQ(systemErrorText(EROFS), "Файловая система доступна только для чтения") << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SystemErrorText, AnErrorOutsideTheTableGivesItsNumberAndTheSystemsText)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The fallback text ends with strerror's message, which follows the locale. "C" fixes it to
    // the English wording that the literal below expects.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(russianSystemError(ECONNREFUSED), nullptr);
    EXPECT_EQ(systemErrorText(ECONNREFUSED),
              "Системная ошибка " + std::to_string(ECONNREFUSED) + " (" + std::strerror(ECONNREFUSED) + ")");
    // Spelled out as well, because the check above builds its expectation from the same parts; 111
    // is the Linux number.
    EXPECT_EQ(systemErrorText(ECONNREFUSED), "Системная ошибка 111 (Connection refused)");
    std::setlocale(LC_ALL, saved.c_str());
    // A code of another category keeps its own message.
    const std::error_code other = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(systemErrorText(other), other.message());
}

TEST(SystemErrorText, TheTableMatchesTheSystemsRussianTranslation)
{
    // Where the system's Russian messages are installed, every text of the
    // table is theirs, character for character.
    const locale_t ru = ::newlocale(LC_ALL_MASK, "ru_RU.UTF-8", locale_t(0));
    if (ru == locale_t(0))
        GTEST_SKIP() << "no ru_RU.UTF-8 locale";
    // The locale can exist without its message catalogue, and strerror_l then answers in English.
    // ENOENT serves as the probe, and the locale is freed first because GTEST_SKIP returns from
    // the test.
    if (std::string(::strerror_l(ENOENT, ru)) == "No such file or directory") {
        ::freelocale(ru);
        GTEST_SKIP() << "the system's Russian messages are not installed";
    }
    int compared = 0;
    // Walks the errno numbers rather than kExpected, so that texts russianSystemError has beyond
    // that list are compared too. Numbers without a text give null and are passed over.
    for (int err = 1; err < 200; ++err) {
        if (const char* text = russianSystemError(err)) {
            // One side is made a std::string so that characters are compared and not two pointers.
            EXPECT_EQ(text, std::string(::strerror_l(err, ru))) << "errno " << err;
            ++compared;
        }
    }
    ::freelocale(ru);
    // Guards against a loop that passes by comparing nothing: at least the 27 errors of kExpected
    // must have been seen.
    EXPECT_GE(compared, int(std::size(kExpected)));
}

} // namespace
