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

// The readout of a point after a right-click: "Файл №1, точка 12, строка 14",
// then the line's text and "X = ...   Y = ...   Z = ...".
inline const std::string kReadoutFile = "Файл №";
inline const std::string kReadoutPoint = ", точка ";
inline const std::string kReadoutLine = ", строка ";

// A file shown that changed on disk and could not be read again: the window
// keeps its contour and its title begins with the file's prefix and what the
// read said (or the fallback when it said nothing), then the join and the
// window's name, so that a title shortened in its middle still names the file:
// "Файл №2 не перечитан: ... — Рисование непрерывного контура из файла".
inline const std::string kTitleJoin = " — ";
inline const std::string kReloadRefused1 = "Файл №1 не перечитан: ";
inline const std::string kReloadRefused2 = "Файл №2 не перечитан: ";
inline const std::string kReloadNoPoint = "файл не удалось прочитать";
// A file shown as it was read while it still changed (its writer never
// seemed to finish within the time waited), until it is read complete.
inline const std::string kUnfinished1 = "Файл №1 менялся во время чтения, показано прочитанное";
inline const std::string kUnfinished2 = "Файл №2 менялся во время чтения, показано прочитанное";

// The list of the mouse and keyboard actions (F1 and ?).
inline const std::string kTitleActions = "Управление";
inline const std::string kActions =
    "Мышь:\n"
    "  двойной щелчок — показать кнопки, остановить прорисовку;\n"
    "  щелчок — приостановить или продолжить прорисовку;\n"
    "  колесо — масштаб вокруг указателя;\n"
    "  перетаскивание левой кнопкой — сдвиг изображения;\n"
    "  перетаскивание правой кнопкой — поворот в объёмном виде;\n"
    "  щелчок правой кнопкой — сведения о ближайшей точке;\n"
    "  перетаскивание файлов в окно — чтение файлов №1 и №2.\n"
    "Клавиши:\n"
    "  F — вписать контуры в окно;\n"
    "  I — изометрический вид;\n"
    "  0 или Escape — вернуться к плоской проекции;\n"
    "  F1 или ? — этот список.\n"
    "Изменённые на диске файлы перечитываются сами.";

// The command line.
inline const std::string kUsage =
    "Запуск: skettan [ФАЙЛ1 [ФАЙЛ2]] или skettan --png ВЫХОД.png [--view xy|xz|yz|iso|АЗ,ВОЗ] [--text] [--fit] ФАЙЛ1 [ФАЙЛ2]";
inline const std::string kTitleUsage = "Неверная командная строка";
// A picture that cannot be written (error style, kTitleWriteFailed):
// "Не удалось записать рисунок в файл /path/p.png: No space left on device".
inline const std::string kTitleWriteFailed = "Ошибка записи файла";
inline const std::string kPngWriteFailed = "Не удалось записать рисунок в файл ";
inline const std::string kPngWriteFailedReason = ": ";
inline const std::string kPngEncodeFailed = "рисунок не удалось закодировать в формат PNG";
// The window without a display, one line on standard error (status 1).
inline const std::string kNoDisplay =
    "skettan: окну нужен графический дисплей, а подключиться к нему не удалось; рисунок без окна (--png) "
    "описан в skettan --help";
inline const std::string kHelp =
    "\n"
    "Без --png skettan открывает окно \"Рисование непрерывного контура из файла\" и считывает\n"
    "ФАЙЛ1 и ФАЙЛ2 так, как их считывают кнопки \"Загрузить файл №1 и нарисовать\" и\n"
    "\"Загрузить файл №2 и нарисовать\". Окну нужен графический дисплей.\n"
    "\n"
    "С --png он рисует ту же картину без окна и дисплея и записывает её в файл PNG\n"
    "(имеющийся файл заменяется):\n"
    "  --view xy|xz|yz   проекция, обычно xy\n"
    "  --view iso        трёхмерный вид, изометрия\n"
    "  --view АЗ,ВОЗ     трёхмерный вид: азимут и возвышение в градусах, например 30,20\n"
    "  --text            с текстом первых строк файла № 1\n"
    "  --fit             контуры вписаны в рисунок, как по клавише F\n"
    "  --help            эта справка\n"
    "\n"
    "Файл, в котором хотя бы одна строка начинается (после номера N) со слова G или M (G0,\n"
    "N10 G01, M3), читается как программа G-кода: комментарии, G0-G3 и дуги в G17/G18/G19,\n"
    "G20/G21, G90/G91, циклы сверления G81-G89; ускоренные перемещения рисуются тусклее.\n"
    "О том, что не понято, сообщает строка \"Чтение G-кода: ...\".\n"
    "\n"
    "Каждое сообщение выводится одной строкой в поток ошибок: заголовок, \": \", текст.\n"
    "Код завершения: 0 - рисунок записан; 1 - файл не считан или рисунок не записан (и окно\n"
    "без дисплея); 2 - ошибка в командной строке.\n";

} // namespace vmsg
