#pragma once

// Texts of the contour reader, shared by both programs; matched exactly by
// the tests.

#include <string>
#include <utility>

namespace readmsg {

// Conversion of a coordinate; the X message has the Cyrillic Х.
inline const std::string kConversionX = "Произошла ошибка преобразования по координате Х в строке под номером ";
inline const std::string kConversionY = "Произошла ошибка преобразования по координате Y в строке под номером ";
inline const std::string kConversionZ = "Произошла ошибка преобразования по координате Z в строке под номером ";
inline const std::string kRedefined = "Произошло дополнительное переопределение массивов X, Y и Z. Удалено ";
inline const std::string kRedefinedEnd = "строки.";
inline const std::string kTitleInfo = "Информация для пользователя.";

// Files the reader refuses before any point is formed.
inline const std::string kTitleRefused = "Ошибка чтения файла";
inline const std::string kCannotRead = "Не удалось прочитать файл ";               // path, ": ", reason
// The reason when the memory for a file's text or points could not be had:
// "Не удалось прочитать файл PATH: недостаточно памяти".
inline const std::string kNoMemory = "недостаточно памяти";
inline const std::string kEmptyFile = "Файл пуст, в нём нет ни одной строки: ";   // path
inline const std::string kNoNonEmptyLine = "В файле нет ни одной непустой строки: "; // path
inline const std::string kNoCoordinates = "В файле нет ни одной строки с координатами X, Y или Z: "; // path
inline const std::string kTooManyLines1 = "В файле больше ";                      // limit
inline const std::string kTooManyLines2 = " строк, программа не может его обработать: "; // path
inline const std::string kLineTooLong1 = "Строка под номером ";                   // line number in the file
inline const std::string kLineTooLong2 =
    " длиннее 32766 символов. Строки файла оканчиваются парой символов CR LF или, в файле без единой "
    "пары CR LF, одним символом LF.";
inline const std::string kOutOfRange1 = "Координата ";                            // letter
inline const std::string kOutOfRange2 = " в строке под номером ";                 // i
inline const std::string kOutOfRange3 = " выходит за пределы ±2147483,647 мм.";

// A system error outside the table of Russian texts (common/systemerror.cpp),
// by its number and the system's own text: "Системная ошибка 110 (Connection
// timed out)".
inline const std::string kSystemErrorNumber = "Системная ошибка ";

// The filters of the file dialog of both windows, the first one chosen.
inline const std::string kFilterContours = "Контуры и программы (*.txt *.prg *.nc)";
inline const std::string kFilterAll = "Все файлы (*)";
// Qt's texts for the kinds of entries in the file dialog's list, which its
// Russian translation lacks: the English text and ours.
inline constexpr std::pair<const char*, const char*> kQtFileKinds[] = {
    {"Folder", "Папка"},   {"Drive", "Диск"},         {"File", "Файл"},       {"%1 File", "Файл %1"},
    {"Shortcut", "Ярлык"}, {"Alias", "Псевдоним"},    {"Unknown", "Неизвестно"},
};

// The units of the sizes in the file dialog's list, by powers of 1024.
inline constexpr const char* kSizeUnits[] = {"байт", "КБ", "МБ", "ГБ", "ТБ"};

// The file dialog for a file to be written: its title and its button.
inline const std::string kSaveDialogTitle = "Сохранить";
inline const std::string kSaveDialogButton = "&Сохранить";

// Files that are not regular files, as the reason after "файл PATH: ", in
// reading and in writing alike: "это именованный канал (FIFO), а не обычный файл".
inline const std::string kNotRegular1 = "это ";
inline const std::string kKindCharDevice = "символьное устройство";
inline const std::string kKindBlockDevice = "блочное устройство";
inline const std::string kKindFifo = "именованный канал (FIFO)";
inline const std::string kKindSocket = "сокет";
inline const std::string kKindFolder = "каталог";
inline const std::string kKindOther = "особый файл";
inline const std::string kNotRegular2 = ", а не обычный файл";
// An output that is one of the files the same run reads, as the reason:
// "это тот же файл, что и входной файл /path/inner.txt".
inline const std::string kSameAsInput = "это тот же файл, что и входной файл ";
// An output this user may not write, as the shell's ">" refuses it (root may).
inline const std::string kWriteProtected = "файл защищён от записи";
// A file larger than the reader takes:
// "Файл больше 1049591808 байт, программа не может его обработать: /path".
inline const std::string kTooLarge1 = "Файл больше ";
inline const std::string kTooLarge2 = " байт, программа не может его обработать: ";

} // namespace readmsg
