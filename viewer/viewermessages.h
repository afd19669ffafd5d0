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
inline const std::string kGcodeArcNoCentre = "дуги без центра и радиуса, нарисованы отрезками";
inline const std::string kGcodePeckNoStep = "циклы G73, G83 без шага Q, нарисованы одним рабочим ходом";
inline const std::string kGcodeNoMotion = "координаты без команды перемещения";
inline const std::string kGcodeHome = "возврат в исходную точку станка G28, G30 не нарисован";
inline const std::string kGcodePolar = "полярные координаты @, ^, которые не задают точку";
inline const std::string kGcodeAfterEnd = "строки после конца программы (M2, M30, M99, %) не нарисованы";
inline const std::string kGcodeOther = "прочие команды и слова"; // followed by the list: " G92, A"
inline const std::string kGcodeUnreadable = "слова без числа";
inline const std::string kTooManyPoints1 = "Программа даёт больше ";  // limit
inline const std::string kTooManyPoints2 = " точек, её не нарисовать: "; // path
inline const std::string kEndlessProgram1 = "Программа не закончилась и за ";                  // limit
inline const std::string kEndlessProgram2 = " выполненных строк (цикл без конца?), её не нарисовать: "; // path

// The readout of a point after a right-click: "Файл №1, точка 12, строка 14",
// then the line's text and "X = ...   Y = ...   Z = ...".
inline const std::string kReadoutFile = "Файл №";
inline const std::string kReadoutPoint = ", точка ";
inline const std::string kReadoutLine = ", строка ";

// The walk along a file from a marked point: Ctrl+G asks for a line
// ("Номер строки файла №1:") and marks the first point of that line (or, for
// a line without a point, of the next one that has one).
inline const std::string kGotoTitle = "Перейти к строке";
inline const std::string kGotoPrompt1 = "Номер строки файла №";
inline const std::string kGotoPrompt2 = ":";
inline const std::string kGotoNotNumber = "Номер строки — целое число от 1 до 4294967295, а не: ";
// "В файле №1 нет точки ни на строке 40, ни после неё."
inline const std::string kGotoNoPoint1 = "В файле №";
inline const std::string kGotoNoPoint2 = " нет точки ни на строке ";
inline const std::string kGotoNoPoint3 = ", ни после неё.";

// The measure between the marked point and a Shift + right-clicked one:
// "От: Файл №1, точка 12, строка 14", "До: ...", then
// "ΔX = 1,000   ΔY = -2,500   ΔZ = 0,000" and "Расстояние = 2,693 мм".
inline const std::string kMeasureFrom = "От: ";
inline const std::string kMeasureTo = "До: ";
inline const std::string kMeasureDx = "ΔX = ";
inline const std::string kMeasureDy = "   ΔY = ";
inline const std::string kMeasureDz = "   ΔZ = ";
inline const std::string kMeasureDistance = "Расстояние = ";
inline const std::string kMillimetres = " мм";

// The figures of the files read (key S, and skettan --info): lines
// "name: value", a file's block after an empty line. Lengths in millimetres
// to 0,001, times as ч:мм:сс.
inline const std::string kFiguresTitle = "Сведения о файлах";
inline const std::string kFiguresNone = "Ни один файл не считан.";
inline const std::string kFiguresJoin = ": ";
inline const std::string kFigFile = "Файл №";                 // file number; the value is its path
inline const std::string kFigLines = "Строк (непустых)";
inline const std::string kFigPoints = "Точек";
inline const std::string kFigFrom = "от ";                    // "X: от -5,000 до 5,000 мм, размер 10,000 мм"
inline const std::string kFigTo = " до ";
inline const std::string kFigSize = " мм, размер ";
inline const std::string kFigNoExtents = "нет точек";
inline const std::string kFigPath = "Длина пути";
inline const std::string kFigFeedLength = "Длина перемещений на подаче (дуги по дуге)";
inline const std::string kFigRapidLength = "Длина ускоренных перемещений";
inline const std::string kFigFeedTime = "Время на подаче";
inline const std::string kFigRapidTime1 = "Время ускоренных перемещений при "; // rate
inline const std::string kFigRapidTime2 = " мм/мин";
inline const std::string kFigTotalTime = "Время всего, без учёта разгона и торможения";
// "Подача до первого F, не учтена во времени: 10,000 мм, с строки 3"
inline const std::string kFigUntimed = "Подача до первого F, не учтена во времени";
inline const std::string kFigUntimedLine = " мм, первая — строка ";
// "Подача на оборот (G95), не учтена во времени: 10,000 мм, первая — строка 3"
inline const std::string kFigPerRevolution = "Подача на оборот (G95), не учтена во времени";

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
    "  S — сведения о файлах: пределы, длины путей, время;\n"
    "  B — рамка пределов контуров;\n"
    "  → и ← — к следующей и предыдущей точке отмеченного файла;\n"
    "  PageDown и PageUp — на 100 точек вперёд и назад;\n"
    "  Home и End — к первой и последней точке (Home и без отметки);\n"
    "  Ctrl+G — перейти к строке;\n"
    "  Shift и щелчок правой кнопкой — расстояние от отмеченной точки;\n"
    "  F1 или ? — этот список.\n"
    "Изменённые на диске файлы перечитываются сами.";

// The command line.
inline const std::string kUsage =
    "Запуск: skettan [ФАЙЛ1 [ФАЙЛ2]] [--rapid ММ_В_МИН], skettan --info [--json] [--rapid ММ_В_МИН] ФАЙЛ1 [ФАЙЛ2] или "
    "skettan --png ВЫХОД.png [--view xy|xz|yz|iso|АЗ,ВОЗ] [--text] [--fit] ФАЙЛ1 [ФАЙЛ2]";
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
    "С --info он печатает сведения о файлах без окна, строками \"название: значение\", как\n"
    "их показывает клавиша S: строки и точки, пределы по X, Y и Z, длину пути, а для\n"
    "программ G-кода длины перемещений на подаче и ускоренных и время:\n"
    "  --json            по одному объекту JSON на файл (ключи по-английски, числа числами)\n"
    "  --rapid ММ_В_МИН  скорость ускоренных перемещений для расчёта времени, обычно 5000;\n"
    "                    действует и в окне\n"
    "\n"
    "Файл, в котором хотя бы одна строка начинается (после номера N) со слова G или M (G0,\n"
    "N10 G01, M3), читается как программа G-кода: комментарии, G0-G3 и дуги в G17/G18/G19,\n"
    "G20/G21, G90/G91, полярные координаты @ ^, смещения, циклы сверления G73 и G81-G89,\n"
    "параметры #, выражения в скобках [ ] и подпрограммы, циклы и ветвления O-слов,\n"
    "подпрограммы M98/M99; ускоренные перемещения рисуются тусклее. О том, что не понято,\n"
    "сообщает строка \"Чтение G-кода: ...\".\n"
    "\n"
    "Каждое сообщение выводится одной строкой в поток ошибок: заголовок, \": \", текст.\n"
    "Код завершения: 0 - рисунок записан (сведения выведены); 1 - файл не считан или рисунок\n"
    "не записан (и окно без дисплея); 2 - ошибка в командной строке.\n";

} // namespace vmsg
