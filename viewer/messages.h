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

// G-code programs: the closing note on what was met and not understood
// ("prefix name (строк: N, первая — L); name ...."), and the refusal of a
// program whose arcs give too many points.
inline const std::string kGcodeTitle = "Чтение G-кода";
inline const std::string kGcodeNotePrefix = "Не понято при чтении программы, нарисовано без учёта этого: ";
inline const std::string kGcodeNoteJoin = "; ";
inline const std::string kGcodeNoteLines = " (строк: ";
inline const std::string kGcodeNoteFirst = ", первая — ";
inline const std::string kGcodeCompensation = "коррекция на радиус инструмента G41, G42";
inline const std::string kGcodeRotation = "поворот системы координат G68";
inline const std::string kGcodeSubprograms = "подпрограммы";
inline const std::string kGcodeMacros = "макрокоманды";
inline const std::string kGcodeVariables = "переменные #";
inline const std::string kGcodeBadArcs = "дуги, конец которых не лежит на окружности, нарисованы отрезками";
inline const std::string kGcodeOther = "прочие команды и слова"; // followed by the list: " G92, A"
inline const std::string kGcodeUnreadable = "слова без числа";
inline const std::string kTooManyPoints1 = "Программа даёт больше ";  // limit
inline const std::string kTooManyPoints2 = " точек, её не нарисовать: "; // path

// The command line.
inline const std::string kUsage =
    "Запуск: skettan [ФАЙЛ1 [ФАЙЛ2]] или skettan --png ВЫХОД.png [--view xy|xz|yz] [--text] [--fit] ФАЙЛ1 [ФАЙЛ2]";
inline const std::string kTitleUsage = "Неверная командная строка";
inline const std::string kPngWriteFailed = "Не удалось записать рисунок в файл ";

} // namespace vmsg
