#include "filewrite.h"

#include "testfiles.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWholeKeepingItsMode)
{
    TempDir dir;
    const std::string path = dir.file("программа.txt");
    std::string error;
    ASSERT_TRUE(replaceFile(path, "a long first content\r\n", error)) << error;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replaceFile(path, "new\r\n", error)) << error;
    EXPECT_EQ(readBytes(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), 1u); // no temporary file left behind
}

TEST(ReplaceFile, NameNearTheLengthLimitStillWorks)
{
    TempDir dir;
    const std::string path = dir.file(std::string(250, 'p') + ".txt");
    std::string error;
    EXPECT_TRUE(replaceFile(path, "N      1 X0. Y0. Z0.\r\n", error)) << error;
    EXPECT_EQ(readBytes(path), "N      1 X0. Y0. Z0.\r\n");
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplaceFile, FailureNamesTheReasonAndLeavesNothingBehind)
{
    TempDir dir;
    const struct {
        std::string path;
        int errnum;
    } cases[] = {
        {dir.file("нет/program.txt"), ENOENT},
        {dir.path(), EISDIR},
        {dir.file(std::string(300, 'n')), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(replaceFile(c.path, "x", error)) << c.path;
        EXPECT_EQ(error, std::strerror(c.errnum)) << c.path;
    }
    EXPECT_EQ(dir.entries(), 0u);
}

} // namespace
