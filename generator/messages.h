/*
 * Holds the fixed wording of titles, message boxes, parameter captions and window buttons as
 * strings shared by all translation units. Sentences that carry a number are cut into pieces to be
 * joined around the value, so spaces and punctuation at the cut ends belong to the text. The table
 * in parameters.cpp keeps references to the labels and limit messages, valid because these strings
 * live as long as the program. It also holds the limits actually applied; the figures quoted here
 * are wording only.
 */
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
// Differs from the next title only by the closing exclamation mark. The exact comparison in the
// tests means the two cannot be merged.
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
// Fits both beginnings above: they end in a space and this starts with one, so the count goes in
// bare.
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
// Opens with the full stop that ends the sentence about extremes, so nothing belongs between the
// first count and this piece. The X is Latin here, unlike the Cyrillic Х of the two tie messages.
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
// Together with kSummary1 and kSummary3 this forms one sentence around three values: a number of
// frames, an X and the deflection there.
inline const std::string kSummary2 = " кадрах программы и имеет макс-ное знач. при Х = ";
inline const std::string kSummary3 = " , равное Vpro = ";

// Parameters.
inline const std::string kLabelStNah = "Величина отступа в начале следа = ";
// parameterCaption joins label, number and kUnit with nothing between; the default 20 gives
// "Величина отступа в конце следа = 20 мм".
inline const std::string kLabelStKon = "Величина отступа в конце следа = ";
inline const std::string kLabelProNah = "Величина прогиба в начале следа = ";
inline const std::string kLabelProKon = "Величина прогиба в конце следа = ";
inline const std::string kLabelVrez = "Глубина врезания в тело заготовки = ";
inline const std::string kLabelSagObr = "Шаг обработки = ";
inline const std::string kLabelSagDir = "Шаг в программе (max) = ";
inline const std::string kUnit = " мм";
inline const std::string kLimitSpusk = "Величина спуска не может быть меньше 3 мм";
inline const std::string kLimitProgib = "Величина прогиба не может быть меньше 0,2 мм";
// Zero itself is accepted, because keyPress tests value < limit. From the default 3, three presses
// of step 1 downwards reach 0 silently; the fourth gives -1, shows this text and puts 0 back.
inline const std::string kLimitVrez = "Величина врезания не может быть меньше 0 мм";
inline const std::string kLimitSagObr = "Шаг обработки не может быть меньше 0,1 мм";
inline const std::string kLimitSagDir = "Шаг программы ограничен расстоянием в 1 мм";
// Middle piece of contactText; its trailing space separates it from kContactLine.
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
// Follows the button for file no. 1: in a new Obrabotka only shFno1Enabled is true.
inline const std::string kCaptionShFno2 = "Считывание файла № 2 (внутренний контур)";
inline const std::string kCaptionVychPro = "Вычисление программы обработки и сохранение в отдельном файле";

// Texts of our own for cases the original program left without a message.

// @@ contour preparation and program file

// @@ cross-sections and generator

// @@ window, parameters, command line

} // namespace msg
