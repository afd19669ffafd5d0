#pragma once

// Every text the generator shows to the user, in one place. They are matched
// character for character by the tests: mind the Cyrillic Х (U+0425) against
// the Latin X, the double spaces and the missing spaces.

#include <string>

namespace msg {

// Titles.
inline const std::string kTitleInfo = "Информация для пользователя.";
inline const std::string kTitleFix = "Исправьте контур!";
inline const std::string kTitleBadInput = "Недопустимая ошибка в исходных данных";
inline const std::string kTitleBoundary = "Граница корректной работы программы!";
inline const std::string kTitleQuestion = "Вопрос пользователю";
inline const std::string kTitleProgramFault = "Недопустимая ошибка в программе!";
inline const std::string kTitleProgramFaultNoMark = "Недопустимая ошибка в программе";
inline const std::string kTitleErrorMessage = "Сообщение об ошибке.";
inline const std::string kTitleProgramError = "Ошибка в программе";
inline const std::string kTitleBadWork = "Некорректная работа программы";
inline const std::string kTitleUserWarning = "Предупреждение пользователю";
inline const std::string kTitleContact = "Окно связи с разработчиком";

// Reading file no. 1 and file no. 2.
inline const std::string kOuterEmptyLines = "В первом файле было убрано ";
inline const std::string kInnerEmptyLines = "В файле внутреннего контара было убрано ";
inline const std::string kEmptyLinesEnd = " пустых строчек.";
inline const std::string kOuterFormed = "Сформированы массивы  XYZ  из наружного контура -  в нём имеется ";
inline const std::string kInnerFormed = "Сформированы массивы  XYZ  из внутреннего контура -  в нём имеется ";
inline const std::string kFormedEnd = " строчек.";

// Contour checks.
inline const std::string kNotClosed = "Первая точка и последняя не совпадают! Контур необходимо поправить.";
inline const std::string kTieMax = "Две соседние точки с одинаковой координатой по Х и они не максимальные. Выяснилось в строке номер ";
inline const std::string kTieMin = "Две соседние точки с одинаковой координатой по Х и они не минимальные. Выяснилось в строке номер ";
inline const std::string kOuterExtremes = "Количество экстремумов в наружном контуре - ";
inline const std::string kInnerExtremes = "Количество экстремумов во внутреннем контуре - ";
inline const std::string kLevelRuns = ". Кол-во пар точек с одинаковой координатой по X - ";
inline const std::string kExtremesRefusedEnd = ". Контур необходимо поправить.";
inline const std::string kExtremesPassedEnd = ".";

// Correction of the inner contour.
inline const std::string kNoSecondSectionPoint = "Неопределена вторая точка для построения! F = ";

// Export.
inline const std::string kExportQuestion = "Вы хотите сохранить преобразованный контур в отдельном файле?";

// Cross-section geometry and the generator.
inline const std::string kLookupFailed = "Неопределена вторая точка для построения! (Программа ВыдачаY1Z1Y2Z2)   F = ";
inline const std::string kDeflectionOutside = "Координата Х вышла за пределы контура! Это недопустимо.(Вычисление прогиба)";
inline const std::string kThirdPointZero = "Произошло деление на ноль в п/п Выч3Точки";
inline const std::string kCircleZero1 = "В программе ВычпарамОкружности произошло деление на 0. Это недопустимо(1)";
inline const std::string kCircleZero2 = "В программе ВычпарамОкружности произошло деление на 0. Это недопустимо(2)";
inline const std::string kDeflectionTooLarge = "Текущий прогиб больше максимального. Прогиб = ";
inline const std::string kSummary1 = "Тек. прогиб больше допустимого в ";
inline const std::string kSummary2 = " кадрах программы и имеет макс-ное знач. при Х = ";
inline const std::string kSummary3 = " , равное Vpro = ";

// Parameters.
inline const std::string kLabelStNah = "Величина отступа в начале следа = ";
inline const std::string kLabelStKon = "Величина отступа в конце следа = ";
inline const std::string kLabelProNah = "Величина прогиба в начале следа = ";
inline const std::string kLabelProKon = "Величина прогиба в конце следа = ";
inline const std::string kLabelVrez = "Глубина врезания в тело заготовки = ";
inline const std::string kLabelSagObr = "Шаг обработки = ";
inline const std::string kLabelSagDir = "Шаг в программе (max) = ";
inline const std::string kUnit = " мм";
inline const std::string kLimitSpusk = "Величина спуска не может быть меньше 3 мм";
inline const std::string kLimitProgib = "Величина прогиба не может быть меньше 0,2 мм";
inline const std::string kLimitVrez = "Величина врезания не может быть меньше 0 мм";
inline const std::string kLimitSagObr = "Шаг обработки не может быть меньше 0,1 мм";
inline const std::string kLimitSagDir = "Шаг программы ограничен расстоянием в 1 мм";
inline const std::string kContactMiddle = "при профилировании замкнутого контура по окружности и для дальнейшей обработки на станке с ЧПУ. ";
inline const std::string kIncrease = "Увеличить";
inline const std::string kDecrease = "Уменьшить";

// Window.
inline const std::string kWindowTitle = "Обработка следа";
inline const std::string kProgramName = "Korvel";
inline const std::string kCaptionStan = "Стандарт";
inline const std::string kCaptionSohr = "Сохранить параметры";
inline const std::string kCaptionVyhod = "Выход из программы";
inline const std::string kCaptionShFno1 = "Считывание файла № 1 (наружный контур)";
inline const std::string kCaptionShFno2 = "Считывание файла № 2 (внутренний контур)";
inline const std::string kCaptionVychPro = "Вычисление программы обработки и сохранение в отдельном файле";

// Texts of our own for cases the original program left without a message.

// @@ contour preparation and program file
// Offsets or depth of cut that are not finite numbers, which only a parameter
// file can bring; checked before file no. 2 is chosen (error style,
// kTitleBadInput).
inline const std::string kBadCorrectionParameters = "Величина отступа в начале или в конце следа или глубина врезания не является конечным числом. Исправьте параметры и считайте файл № 2 снова.";
// A contour of fewer than two points (error style, kTitleBadInput).
inline const std::string kTooFewPoints = "В контуре меньше двух точек! Контур необходимо поправить.";
// Two section points of the outer contour at one Y: "...номер 7 (X = 5, Y = 0,5) не определена..."
// (error style, kTitleBadInput).
inline const std::string kSameY = "Две точки сечения наружного контура имеют одинаковую координату по Y, высота под точкой внутреннего контура номер ";
inline const std::string kPointX = " (X = ";
inline const std::string kPointY = ", Y = ";
inline const std::string kSameYEnd = ") не определена. Контур необходимо поправить.";
// A height beyond the rounding range (error style, kTitleBoundary).
inline const std::string kHeightOutOfRange = "Высота под точкой внутреннего контура номер ";
inline const std::string kHeightOutOfRangeEnd = ") выходит за пределы ±2147483,647 мм. Контур необходимо поправить.";
// A coordinate that cannot be rounded to thousandths: "Координата Y в кадре номер 12 ..."
// (error style, kTitleBoundary).
inline const std::string kCoordinate = "Координата ";
inline const std::string kCoordinateFrame = " в кадре номер ";
inline const std::string kCoordinateNotRoundable = " не может быть записана: она не является числом или выходит за пределы ±2147483,647 мм. Файл не записан.";
// A file that cannot be written: "Не удалось записать файл /path: Permission denied"
// (error style, kTitleWriteFailed).
inline const std::string kTitleWriteFailed = "Ошибка записи файла";
inline const std::string kWriteFailed = "Не удалось записать файл ";
inline const std::string kWriteFailedReason = ": ";
// A program or an export that would replace a file this run has written or
// the window's parameter file, as the reason after "Не удалось записать файл
// PATH: ": "это тот же файл, что и файл параметров /opt/korvel/Sohrp.kzx".
inline const std::string kSameAsExport = "это тот же файл, что и файл преобразованного контура ";
inline const std::string kSameAsParams = "это тот же файл, что и файл параметров ";

// @@ cross-sections and generator
// The generator's refusals; each ends the run without a program or a file
// dialog (error style).
// Machining parameters that only a parameter file can bring (kTitleBadInput).
inline const std::string kGenBadSagObr = "Недопустимый шаг обработки: он должен быть конечным числом больше 0 мм. Программа обработки не вычислена.";
inline const std::string kGenBadSagDir = "Недопустимый шаг в программе: он должен быть конечным числом больше 0 мм. Программа обработки не вычислена.";
// "Шаг обработки 1E-20 мм слишком мал: ..." (kTitleBadInput).
inline const std::string kGenTinySagObr1 = "Шаг обработки ";
inline const std::string kGenTinySagObr2 = " мм слишком мал: координата Х сечений от него не меняется. Программа обработки не вычислена.";
inline const std::string kGenBadProgib = "Недопустимый прогиб в начале или в конце следа: он должен быть конечным числом. Программа обработки не вычислена.";
// "След слишком короткий для шага обработки 0,5 мм: от Х = 0 до Х = 0,6 не помещается ..." (kTitleBadInput).
inline const std::string kGenTooShort1 = "След слишком короткий для шага обработки ";
inline const std::string kGenTooShort2 = " мм: от Х = ";
inline const std::string kGenTooShort3 = " до Х = ";
inline const std::string kGenTooShort4 = " не помещается ни одного сечения. Программа обработки не вычислена.";
// More frames than 16-bit frame numbers can count (kTitleBoundary).
inline const std::string kGenTooManyFrames = "Программа обработки получается длиннее 32767 кадров (вместе с точкой отвода). Увеличьте шаг обработки или шаг в программе. Программа обработки не вычислена.";
// "Сечение при Х = 0,5 шириной 10 мм не делится на шаги по 0,0001 мм: ..." (kTitleBoundary).
inline const std::string kGenTooManySteps1 = "Сечение при Х = ";
inline const std::string kGenTooManySteps2 = " шириной ";
inline const std::string kGenTooManySteps3 = " мм не делится на шаги по ";
inline const std::string kGenTooManySteps4 = " мм: получается больше 32767 шагов. Увеличьте шаг в программе. Программа обработки не вычислена.";
// The arc of a cross-section cannot be formed (kTitleProgramFault).
inline const std::string kGenRootNegative1 = "Дуга сечения при Х = ";
inline const std::string kGenRootNegative2 = " не строится: под корнем отрицательное число. Программа обработки не вычислена.";
inline const std::string kGenArcUndefined1 = "Дуга сечения при Х = ";
inline const std::string kGenArcUndefined2 = " не строится: её точки вышли за пределы допустимых чисел. Программа обработки не вычислена.";

// @@ window, parameters, command line
// The contact box: author line (ends in a blank), kContactMiddle, contact line.
inline const std::string kContactAuthor = "Korvel, генератор программ обработки следа из проекта TraceMachining, создан для расчёта программ ";
inline const std::string kContactLine = "Вопросы и замечания направляйте в трекер задач проекта TraceMachining.";
// A value too large to be rounded to tenths through a 32-bit integer
// (kTitleUserWarning); it becomes 214748364,7.
inline const std::string kLimitMax = "Величина не может быть больше 214748364,7 мм";
// Caption value of a parameter read from the file that is no finite number.
inline const std::string kNotANumber = "не число";
// A parameter file of any other size than 58 bytes, shorter or longer (plain
// box); every value keeps its default:
// "Файл параметров /opt/korvel/Sohrp.kzx повреждён: в нём 20 байт вместо 58. ..."
inline const std::string kParamFileDamaged = "Файл параметров ";
inline const std::string kParamFileDamagedMiddle = " повреждён: в нём ";
inline const std::string kParamFileDamagedEnd = " байт вместо 58. Параметры остались по умолчанию.";
// The parameter file cannot be read or written (plain box):
// "Не удалось прочитать файл параметров /opt/korvel/Sohrp.kzx: Permission denied",
// "Не удалось сохранить параметры в файл /home/u/.config/korvel/Sohrp.kzx: Read-only file system".
inline const std::string kParamReadFailed = "Не удалось прочитать файл параметров ";
inline const std::string kParamSaveFailed = "Не удалось сохранить параметры в файл ";
inline const std::string kParamFailedReason = ": ";

// The command-line mode.
inline const std::string kCliParamsMissing = "Файл параметров не найден: ";
inline const std::string kCliWritten = "Программа обработки записана в файл ";
inline const std::string kCliWrittenFrames = ", кадров: ";
inline const std::string kCliUsagePrefix = "korvel: ";
inline const std::string kCliUnknownOption = "неизвестный параметр ";
inline const std::string kCliMissingValue = "нет значения у параметра ";
inline const std::string kCliRepeated = "параметр задан дважды: ";
inline const std::string kCliMissingOption = "не задан параметр ";
// A value that is no plain decimal number: "значение параметра --step не является десятичным числом: 1e5".
inline const std::string kCliBadNumber1 = "значение параметра ";
inline const std::string kCliBadNumber2 = " не является десятичным числом: ";
inline const std::string kCliBothStandardOutput = "--program и --export не могут оба писать в стандартный вывод (-)";
// The program named as the same file as the export, as the reason after
// "Не удалось записать файл PATH: " (kTitleWriteFailed).
inline const std::string kCliSameAsExport = "это тот же файл, что и файл преобразованного контура (--export) ";
// After a program written while error messages were shown (status 3).
inline const std::string kCliWrittenWithErrors =
    "Программа обработки записана, но при её вычислении были сообщения об ошибках: проверьте их.";
// One bare file name, as a file manager passes it; the window opens all the same.
inline const std::string kCliBareFile1 = "korvel: файл ";
inline const std::string kCliBareFile2 =
    " не считан: в окне файлы выбираются его кнопками, а работе без окна нужны --outer, --inner и --program "
    "(korvel --help)";
// The window without a display, one line on standard error (status 1).
inline const std::string kCliNoDisplay =
    "korvel: окну нужен графический дисплей, а подключиться к нему не удалось; работа без окна описана в "
    "korvel --help";
inline const std::string kCliUsage =
    "Использование:\n"
    "  korvel\n"
    "  korvel --outer ФАЙЛ --inner ФАЙЛ --program ФАЙЛ [--export ФАЙЛ] [--params ФАЙЛ.kzx]\n"
    "         [--start-offset ММ] [--end-offset ММ] [--start-deflection ММ] [--end-deflection ММ]\n"
    "         [--depth ММ] [--step ММ] [--max-step ММ]\n"
    "  korvel --help\n";
inline const std::string kCliHelp =
    "\n"
    "Без параметров korvel открывает окно \"Обработка следа\".\n"
    "\n"
    "С параметрами он работает без окна: считывает файл № 1 (наружный контур) и файл № 2\n"
    "(внутренний контур), проверяет и корректирует их, вычисляет программу обработки и\n"
    "записывает её, теми же шагами, что и кнопки окна.\n"
    "\n"
    "  --outer ФАЙЛ             файл № 1, наружный контур\n"
    "  --inner ФАЙЛ             файл № 2, внутренний контур\n"
    "  --program ФАЙЛ           файл программы обработки; имеющийся файл заменяется\n"
    "  --export ФАЙЛ            записать и преобразованный внутренний контур\n"
    "  --params ФАЙЛ.kzx        параметры из файла параметров (как Sohrp.kzx окна)\n"
    "  --start-offset ММ        величина отступа в начале следа (не меньше 3, обычно 15)\n"
    "  --end-offset ММ          величина отступа в конце следа (не меньше 3, обычно 20)\n"
    "  --start-deflection ММ    величина прогиба в начале следа (не меньше 0,2, обычно 2)\n"
    "  --end-deflection ММ      величина прогиба в конце следа (не меньше 0,2, обычно 3)\n"
    "  --depth ММ               глубина врезания в тело заготовки (не меньше 0, обычно 3)\n"
    "  --step ММ                шаг обработки (не меньше 0,1, обычно 0,5)\n"
    "  --max-step ММ            шаг в программе, max (не меньше 1, обычно 5)\n"
    "  --help                   эта справка\n"
    "\n"
    "Параметры берутся по умолчанию, затем из файла --params, затем из отдельных параметров.\n"
    "Число пишется цифрами с точкой или с запятой (\"0,5\", \"-3\", \"2.25\"); иное - ошибка в\n"
    "командной строке. Файл параметров, который не прочитан целиком, и значение меньше\n"
    "допустимого или больше 214748364,7 останавливают работу.\n"
    "\n"
    "Файл \"-\" у --program и --export - стандартный вывод. Символическая ссылка заменяет файл,\n"
    "на который указывает. Устройство, канал и входной файл той же работы не заменяются.\n"
    "\n"
    "Каждое сообщение выводится одной строкой в поток ошибок: заголовок, \": \", текст\n"
    "(заголовок \"Korvel\", если у сообщения его нет). На вопрос о сохранении преобразованного\n"
    "контура ответ \"Да\", если задан --export, иначе \"Нет\". После записи программы в поток\n"
    "вывода выводится строка с именем файла и числом кадров (если ни один файл не \"-\").\n"
    "\n"
    "Код завершения: 0 - программа записана; 1 - работа остановлена отказом, ошибкой или\n"
    "отменой (и окно без дисплея); 2 - ошибка в командной строке; 3 - программа записана, но\n"
    "при вычислении были сообщения об ошибках: проверьте сообщения.\n";

} // namespace msg
