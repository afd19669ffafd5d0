// The scripted and the command-line dialogs.
#include "dialogs.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// A file or an answer is used up by the call that takes it. With nothing left, the file dialog
// cancels and a question is answered No, while an information box gives Ok without needing an
// answer. The cancelled dialog still counts in fileDialogsShown.
TEST(ScriptedDialogs, AnswersFromItsQueuesAndRecordsEveryBox)
{
    ScriptedDialogs d;
    d.files = {"/tmp/a.txt"};
    d.answers = {Answer::Yes};
    EXPECT_EQ(d.chooseFile(), "/tmp/a.txt");
    EXPECT_EQ(d.chooseFile(), ""); // an empty queue cancels
    EXPECT_EQ(d.message("q1", MessageStyle::Question, "t"), Answer::Yes);
    EXPECT_EQ(d.message("q2", MessageStyle::Question, "t"), Answer::No);
    EXPECT_EQ(d.message("info", MessageStyle::Information), Answer::Ok);
    EXPECT_EQ(d.fileDialogsShown, 2);
    const std::vector<ShownMessage> expected = {
        {"q1", MessageStyle::Question, "t"},
        {"q2", MessageStyle::Question, "t"},
        {"info", MessageStyle::Information, ""},
    };
    EXPECT_EQ(d.shown, expected);
}

// The question takes questionAnswer and leaves no line in the stream. The other boxes print
// "title: text", and a box without a title prints the program name given to the constructor in its
// place.
TEST(CommandLineDialogs, PrintsOneLinePerBoxAndAnswersQuestionsSilently)
{
    std::ostringstream err;
    CommandLineDialogs d("Korvel", err);
    d.files = {"in.txt"};
    d.questionAnswer = Answer::Yes;
    EXPECT_EQ(d.chooseFile(), "in.txt");
    EXPECT_EQ(d.chooseFile(), "");
    EXPECT_EQ(d.message("Вопрос?", MessageStyle::Question, "Вопрос пользователю"), Answer::Yes);
    d.message("Сформированы массивы", MessageStyle::Plain);
    d.message("Контур необходимо поправить.", MessageStyle::Error, "Недопустимая ошибка в исходных данных");
    EXPECT_EQ(err.str(), "Korvel: Сформированы массивы\n"
                         "Недопустимая ошибка в исходных данных: Контур необходимо поправить.\n");
}

} // namespace
