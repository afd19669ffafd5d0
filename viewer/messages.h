#pragma once

// Every text the viewer shows to the user, in one place. The tests match them
// character for character: mind the Cyrillic Х (U+0425) in the caption of
// PerX against the Latin X, Y and Z elsewhere.

#include <string>

namespace vmsg {

inline const std::string kProgramName = "Skettan";
inline const std::string kWindowCaption = "Рисование непрерывного контура из файла";

// Button captions.
inline const std::string kZagF1 = "Загрузить файл №1 и нарисовать";
inline const std::string kZagF2 = "Загрузить файл №2 и нарисовать";
inline const std::string kPerY = "Переместить по оси Y";
inline const std::string kPerX = "Переместить по оси Х";
inline const std::string kMash = "Масштаб";
inline const std::string kSkrytKn = "Скрыть кнопки";
inline const std::string kTekstOff = "Без текста";
inline const std::string kTekstOn = "Вывод текста";
inline const std::string kOsiXY = "Координаты XY";
inline const std::string kOsiXZ = "Координаты XZ";
inline const std::string kOsiYZ = "Координаты YZ";
inline const std::string kVrZamPrefix = "Время замедления = ";
inline const std::string kVklZam = "Прорисовка с замедлением";
inline const std::string kHagPrefix = "Шаг = ";
inline const std::string kNaprUp = "Увеличение";
inline const std::string kNaprDown = "Уменьшение";

// Loading: the start of the information on dropped empty lines (the reader
// appends the count and " пустых строчек.").
inline const std::string kEmptyLines1 = "В первом файле было убрано ";
inline const std::string kEmptyLines2 = "Во втором файле было убрано ";

// A file read without a single point (the reader refuses those itself; this
// is the last guard before the renderer relies on a first point); titled
// like the reader's own refusals.
inline const std::string kNoPoint = "В файле нет ни одной точки, он не считан: ";

// The readout of a point after a right-click: "Файл №1, точка 12, строка 14",
// then the line's text and "X = ...   Y = ...   Z = ...".
inline const std::string kReadoutFile = "Файл №";
inline const std::string kReadoutPoint = ", точка ";
inline const std::string kReadoutLine = ", строка ";

// The command line.
inline const std::string kUsage =
    "Запуск: skettan [ФАЙЛ1 [ФАЙЛ2]] или skettan --png ВЫХОД.png [--view xy|xz|yz|iso|АЗИМУТ,ВОЗВЫШЕНИЕ] [--text] [--fit] ФАЙЛ1 [ФАЙЛ2]";
inline const std::string kTitleUsage = "Неверная командная строка";
inline const std::string kPngWriteFailed = "Не удалось записать рисунок в файл ";

} // namespace vmsg
