// Writes refused or cleaned up: kept files as they are now, write-protected files, temporary files of killed writers.

#include "filewrite.h"

#include "ordinaryuser.h"
#include "readermessages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The names in a folder.
std::set<std::string> namesIn(const std::string& folder)
{
    // A set compares without regard to the order in which the system lists the folder. Links
    // appear under their own names, and subfolders are not entered.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

/// Runs body with the test's folder as the working folder, then goes back.
template <class Body>
void inFolder(const std::string& folder, Body body)
{
    // The working folder is shared by the whole process. A failed ASSERT inside a lambda returns
    // only from that lambda, so the way back still runs; an exception from body would skip it.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    body();
    fs::current_path(before);
}

// ---------------------------------------------------------------------------
// One file under two names.

TEST(SameFile, NamesOfOneFileMatchWhetherItExistsOrNot)
{
    TempDir dir;
    const std::string d = dir.path();
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", dir.file("sublink").c_str()), 0);
    // made.txt is never created, so dangling points at nothing and to-dangling reaches that same
    // missing name in two steps.
    ASSERT_EQ(::symlink("made.txt", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("dangling", dir.file("to-dangling").c_str()), 0);
    dir.write("old.txt", "old");
    ASSERT_EQ(::link(dir.file("old.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    // A missing file has no inode to compare, so its resolved folder and last name must decide.
    // "sub/new.txt" and "sublink/new.txt" match because sublink leads to sub. In
    // "sublink/../new.txt" the ".." goes up from sub, the link's target, and ends in the test's
    // folder.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        // Files that are not there yet.
        {"./new.txt", "new.txt", true},
        {d + "/new.txt", "new.txt", true},
        {d + "/./sub/../new.txt", "new.txt", true},
        {"sub/new.txt", d + "/sublink/new.txt", true},
        {d + "/dangling", d + "/made.txt", true},
        {"to-dangling", "made.txt", true},
        {"sublink/../new.txt", "new.txt", true},
        {"new.txt", "other.txt", false},
        {"sub/new.txt", "new.txt", false},
        {"dangling", "new.txt", false},
        // Files that are there: device and inode.
        {"old.txt", d + "/hard.txt", true},
        {"./old.txt", "old.txt", true},
        {"old.txt", "new.txt", false},
    };
    // Several names are relative and mean the intended files only while the test's folder is the
    // working folder.
    inFolder(d, [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
            // Asked both ways round, because one name may be a link or a missing file while the
            // other is not, and the answer must not depend on which comes first.
            EXPECT_EQ(sameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
        }
    });
    EXPECT_FALSE(sameFile("", ""));
}

// ---------------------------------------------------------------------------
// Kept files, looked at as they are when the write happens.

TEST(WriteFile, RefusesAKeptFileAsItIsAtTheMomentOfWriting)
{
    const std::string sameAs = "это тот же файл, что и файл параметров ";
    // One situation for the writer. The expected result holds for outputRefusal and writeFile
    // alike; replaced is used only together with keptExists.
    struct Case {
        const char* name;
        const char* kept;   // the kept file's name, in the test's folder
        const char* target; // the name written
        bool keptExists;    // the kept file is there when the write comes
        bool replaced;      // ... and was replaced by a rename after it was kept
        bool refused;
    };
    const Case cases[] = {
        {"the same name", "Sohrp.kzx", "Sohrp.kzx", true, false, true},
        {"replaced after it was kept", "Sohrp.kzx", "Sohrp.kzx", true, true, true},
        {"replaced, another spelling", "Sohrp.kzx", "./sub/../Sohrp.kzx", true, true, true},
        {"replaced, through a link", "Sohrp.kzx", "params-link", true, true, true},
        {"replaced, a hard link made after", "Sohrp.kzx", "hard.kzx", true, true, true},
        {"not there yet", "Sohrp.kzx", "./Sohrp.kzx", false, false, true},
        {"not there yet, through a dangling link", "Sohrp.kzx", "params-link", false, false, true},
        {"kept as a dangling link, written at its target", "params-link", "Sohrp.kzx", false, false, true},
        {"another file", "Sohrp.kzx", "program.txt", true, true, false},
        {"another new file", "Sohrp.kzx", "program.txt", false, false, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        // The link is made in each case, so it dangles exactly when Sohrp.kzx is not there.
        ASSERT_EQ(::symlink("Sohrp.kzx", dir.file("params-link").c_str()), 0);
        if (c.keptExists)
            dir.write("Sohrp.kzx", "old");
        WriteOptions options;
        // The file is registered before the replacement below. An inode remembered at this point
        // would be out of date when the write comes, so the check has to look the path up again.
        options.kept.push_back({dir.file(c.kept), sameAs});
        if (c.replaced) {
            // Saved again: a new file takes the name.
            dir.write("saved", "saved values");
            // The rename gives the name Sohrp.kzx to another inode, as programs do that save
            // through a temporary file.
            ASSERT_EQ(::rename(dir.file("saved").c_str(), dir.file("Sohrp.kzx").c_str()), 0);
            // The hard link is made after the rename so that it shares the new inode. Made
            // earlier, it would belong to the old file, which is no longer the kept one.
            ASSERT_EQ(::link(dir.file("Sohrp.kzx").c_str(), dir.file("hard.kzx").c_str()), 0);
        }
        // Taken after the set-up and before the write, so that later differences come from the
        // write alone.
        const auto before = namesIn(dir.path());
        const std::string keptBytes = readBytes(dir.file("Sohrp.kzx"));
        std::string target;
        std::string error;
        bool written = false;
        std::optional<std::string> refusal;
        inFolder(dir.path(), [&] {
            target = c.target;
            // The refusal is asked first, since a successful write would change the folder that
            // the question is about.
            refusal = outputRefusal(target, options);
            written = writeFile(target, "N      1 X0. Y0. Z0.\r\n", options, error);
        });
        if (c.refused) {
            // The reason ends with the path the file was kept under. For the case kept as
            // params-link it names the link, although the write went to Sohrp.kzx.
            EXPECT_EQ(refusal, sameAs + dir.file(c.kept)) << c.name;
            EXPECT_FALSE(written) << c.name;
            EXPECT_EQ(error, sameAs + dir.file(c.kept)) << c.name;
            // Equal names mean that no temporary file stayed and, where the kept file was missing,
            // that the refused write did not create it.
            EXPECT_EQ(namesIn(dir.path()), before) << c.name;
            EXPECT_EQ(readBytes(dir.file("Sohrp.kzx")), keptBytes) << c.name;
        } else {
            EXPECT_EQ(refusal, std::nullopt) << c.name;
            EXPECT_TRUE(written) << c.name << ": " << error;
        }
    }
}

TEST(WriteFile, RefusesAnInputReplacedSinceItWasRead)
{
    TempDir dir;
    const std::string input = dir.write("outer.txt", "X1 Y2 Z3\r\n");
    WriteOptions options;
    options.inputs.push_back(*identifyFile(input));
    // An editor saves the contour anew: another file under the same name.
    dir.write("saved", "X4 Y5 Z6\r\n");
    // The input's name now has a new inode, which the identity stored above does not match. The
    // refusal must therefore also come from looking up the input's path at the time of writing.
    ASSERT_EQ(::rename(dir.file("saved").c_str(), input.c_str()), 0);
    std::string error;
    EXPECT_FALSE(writeFile(dir.path() + "/./outer.txt", "program", options, error));
    EXPECT_EQ(error, readmsg::kSameAsInput + input);
    // The content saved after the input was identified is what has to survive.
    EXPECT_EQ(readBytes(input), "X4 Y5 Z6\r\n");
}

// ---------------------------------------------------------------------------
// Files without write permission: refused for a user, replaced for root.

enum class Owner { Writer, Other };

// owner is relative to the process that writes: Writer is root or the ordinary user, whichever the
// child runs as. The test for root does not use refused, since it expects each write to succeed.
struct ProtectionCase {
    const char* name;
    Owner owner;
    mode_t mode;
    bool throughLink;
    bool refused;
};

/// Writes "new" over the file made for c, in a child of the ordinary user
/// or of root (asRoot); 0 written, 1 refused as write-protected, 2 refused
/// otherwise, 3 when the child cannot become the ordinary user.
int writeAs(bool asRoot, const TempDir& dir, const ProtectionCase& c)
{
    const std::string file = dir.write("program.txt", "old");
    // Other is kOrdinaryId + 1, a user who is neither root nor kOrdinaryId. The number serves as
    // user and group alike.
    const uid_t owner = c.owner == Owner::Writer ? (asRoot ? 0 : ordinaryUserId()) : kOrdinaryId + 1;
    // Only root can give a file away. Without root the file already belongs to the user running
    // the test, which is what Owner::Writer needs. Code 4 means that the set-up failed.
    if (::geteuid() == 0 && ::chown(file.c_str(), owner, owner) != 0)
        return 4;
    // The folder is opened to all so that the ordinary user can create and rename files in it. A
    // refusal then comes from the file's own mode and not from the folder.
    if (::chmod(file.c_str(), c.mode) != 0 || ::chmod(dir.path().c_str(), 0777) != 0)
        return 4;
    const std::string target = c.throughLink ? dir.file("link") : file;
    if (c.throughLink && ::symlink("program.txt", target.c_str()) != 0)
        return 4;
    const pid_t child = ::fork();
    // The change of user happens in a child, so the test process keeps its rights for the checks
    // and for the cases that follow.
    if (child == 0) {
        if (!asRoot && !becomeOrdinaryUser())
            ::_exit(3);
        std::string error;
        // Code 1 needs the exact write-protection reason from both the write and outputRefusal; a
        // different reason from either gives 2.
        if (writeFile(target, "new", WriteOptions{}, error))
            ::_exit(0);
        ::_exit(error == readmsg::kWriteProtected && outputRefusal(target, {}) == readmsg::kWriteProtected ? 1 : 2);
    }
    // Code 5 covers a failed fork and a child that was ended by a signal, so neither is taken for
    // one of the child's own results.
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 5;
    return WEXITSTATUS(status);
}

TEST(WriteFile, AFileWithoutWritePermissionIsRefusedForAnOrdinaryUser)
{
    const ProtectionCase cases[] = {
        {"own file, read only", Owner::Writer, 0444, false, true},
        {"own file, read only, through a link", Owner::Writer, 0444, true, true},
        {"own file, writable by the owner only", Owner::Writer, 0644, false, false},
        {"another user's file, read for all", Owner::Other, 0644, false, true},
        {"another user's file, writable for all", Owner::Other, 0666, false, false},
    };
    for (const ProtectionCase& c : cases) {
        // Making another user's file needs chown, so these cases are passed over without root
        // while the others still run.
        if (c.owner == Owner::Other && ::geteuid() != 0) {
            std::printf("[  SKIPPED ] %s: needs root to make another user's file\n", c.name);
            continue;
        }
        TempDir dir;
        const int result = writeAs(false, dir, c);
        // Code 3 is an environment that does not allow the change of user and skips the test. It
        // has to be handled before the next check, which treats 3 and above as a failure.
        if (result == 3)
            GTEST_SKIP() << "a child of root cannot become uid " << kOrdinaryId;
        ASSERT_LT(result, 3) << c.name << ": the case could not be set up (" << result << ")";
        EXPECT_EQ(result, c.refused ? 1 : 0) << c.name << " (0 written, 1 refused as protected, 2 refused otherwise)";
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("program.txt").c_str(), &st), 0);
        EXPECT_EQ(readBytes(dir.file("program.txt")), c.refused ? "old" : "new") << c.name;
        // The mode must be the same whether the file was refused or replaced; for a replaced file
        // this means that the new one took it over.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(namesIn(dir.path()).size(), c.throughLink ? 2u : 1u) << c.name << ": no temporary file";
    }
}

TEST(WriteFile, AFileWithoutWritePermissionIsReplacedForRootKeepingItsModeAndOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "root's case needs root; running as uid " << ::geteuid();
    // Root is not held back by permission bits, so even a file with mode 0000 counts as writable
    // and must be replaced.
    const ProtectionCase cases[] = {
        {"root's file, read only", Owner::Writer, 0444, false, false},
        {"another user's file, read only, through a link", Owner::Other, 0444, true, false},
        {"another user's file, no permissions at all", Owner::Other, 0000, false, false},
    };
    for (const ProtectionCase& c : cases) {
        TempDir dir;
        EXPECT_EQ(writeAs(true, dir, c), 0) << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("program.txt").c_str(), &st), 0);
        EXPECT_EQ(readBytes(dir.file("program.txt")), "new") << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        // A file newly created by root belongs to user 0. Finding kOrdinaryId + 1 shows that the
        // owner was carried over to the replacement.
        EXPECT_EQ(st.st_uid, c.owner == Owner::Writer ? 0u : kOrdinaryId + 1) << c.name;
    }
}

// ---------------------------------------------------------------------------
// A writer killed between naming its temporary file and renaming it.

/// The names of the folder that start as the temporary files do.
std::vector<std::string> temporaryNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& n : namesIn(folder))
        if (n.starts_with(".trace-write-"))
            names.push_back(n);
    return names;
}

/// Resets the hooks when a test ends.
struct HooksReset {
    // The hooks are state shared by the whole process, so one left set would act on the writes of
    // later tests.
    ~HooksReset() { writeTestHooks() = WriteTestHooks{}; }
};

TEST(WriteFile, AWriterKilledJustBeforeItsRenameLeavesAFileTheNextWriteRemoves)
{
    const struct {
        const char* name;
        bool namedOnly;
    } cases[] = {{"unnamed temporary file, named at the end", false}, {"named temporary file", true}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.write("program.txt", "old program\r\n");
        const std::string newBytes(100000, 'n');
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hooks are set after the fork, in the child's own memory, so the parent's later
            // write runs without them.
            writeTestHooks().namedOnly = c.namedOnly;
            // SIGKILL cannot be caught, so no destructor or handler in the writer gets to remove
            // the temporary file.
            writeTestHooks().beforeRename = [](const std::string&) { ::raise(SIGKILL); };
            std::string error;
            (void)replaceFile(path, newBytes, error);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Had the hook not run, the child would have reached its _exit and ended normally, and the
        // checks below would be looking at a finished write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name << ": the hook was not reached";

        // The old file whole, and the whole new content left under a name
        // that tells the writer's process.
        EXPECT_EQ(readBytes(path), "old program\r\n") << c.name;
        const std::vector<std::string> left = temporaryNames(dir.path());
        ASSERT_EQ(left.size(), 1u) << c.name;
        // The process number in the name is what lets a later writer tell whether the file's maker
        // still runs.
        EXPECT_TRUE(left[0].starts_with(".trace-write-" + std::to_string(child) + "-")) << left[0];
        EXPECT_EQ(readBytes(dir.file(left[0])), newBytes) << c.name;

        // The next write into the folder, of another file, removes it.
        std::string error;
        // waitpid has already reaped the child, so its number no longer stands for a process. An
        // ended child that is not reaped still holds its number and could pass for a running one.
        ASSERT_TRUE(replaceFile(dir.file("export.txt"), "export\r\n", error)) << error;
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"export.txt", "program.txt"})) << c.name;
    }
}

TEST(WriteFile, LeavesTheTemporaryFileOfARunningWriterAndEveryOtherFile)
{
    HooksReset reset;
    TempDir dir;
    // The pipe carries the temporary file's name to the parent and also tells it that the writer
    // has reached the point before its rename.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A writer that stops just before its rename and waits there.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(pipeFds[0]);
        writeTestHooks().beforeRename = [&](const std::string& temporary) {
            const std::string name = fs::path(temporary).filename().string() + "\n";
            (void)!::write(pipeFds[1], name.data(), name.size());
            // pause returns after a handled signal, hence the loop: the writer must stay alive and
            // short of its rename until it is killed.
            for (;;)
                ::pause();
        };
        std::string error;
        (void)replaceFile(dir.file("program.txt"), "program of a running writer", error);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string running;
    char c = 0;
    // The parent has closed its own writing end, so if the child dies early this read reaches the
    // end of the pipe instead of waiting forever, and running stays empty.
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        running += c;
    ::close(pipeFds[0]);
    ASSERT_FALSE(running.empty()) << "the writer never reached its rename";

    // A process that has ended, and names like those of the temporary files.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    // Reaping frees the number, which gives a process number that was real a moment ago and now
    // belongs to no process.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // ".trace-write-PID-TAG-RANDOM": the tag of this machine, from the running writer's name.
    const std::string afterPid = running.substr(running.find('-', std::string(".trace-write-").size()));
    // For a rest such as "-0a1b2c3d-Xy12Zw" of 16 characters, the 7 is the second dash and the six
    // random letters. The substring from 1 with length 16 - 1 - 7 = 8 is "0a1b2c3d".
    const std::string tag = afterPid.substr(1, afterPid.size() - 1 - 7);
    const std::string endedPrefix = ".trace-write-" + std::to_string(ended) + "-";
    // Picks whichever of the two values this machine does not have, so the name surely carries a
    // foreign tag.
    const std::string otherTag = tag == "00000000" ? "ffffffff" : "00000000";
    const std::string removed = endedPrefix + tag + "-a1B2c3";
    // These names come close to the one to be removed but break its form or tag in one place. The
    // leading zero before the process number matters because a plain number conversion would read
    // it as the same process.
    const std::vector<std::string> others = {
        ".trace-write-a1B2c3",                   // no process in its name
        endedPrefix + otherTag + "-a1B2c3",      // of another machine
        endedPrefix + tag + "-a1B2c3d",          // not six letters
        endedPrefix + tag + "-a1B2",
        ".trace-write-0" + std::to_string(ended) + "-" + tag + "-a1B2c3",
        "trace-write-" + std::to_string(ended) + "-" + tag + "-a1B2c3",
        endedPrefix + tag + "-a1B2c3.txt",
    };
    dir.write(removed, "left by a killed writer");
    for (const std::string& name : others)
        dir.write(name, "someone else's");
    // The names of this folder and of the link below fit the pattern completely, six letters
    // included. They stay because of what they are: cleaning up may remove regular files only.
    ASSERT_EQ(::mkdir(dir.file(endedPrefix + tag + "-fOlder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("program.txt", dir.file(endedPrefix + tag + "-lInked").c_str()), 0);

    std::string error;
    ASSERT_TRUE(replaceFile(dir.file("export.txt"), "export\r\n", error)) << error;
    // program.txt is not expected, since the running writer has not renamed its file yet; its
    // temporary file must still be there for it.
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({running, endedPrefix + tag + "-fOlder", endedPrefix + tag + "-lInked", "export.txt"});
    EXPECT_EQ(namesIn(dir.path()), expected) << "only " << removed << " goes";

    // Once the writer has been killed, its file goes too.
    ::kill(writer, SIGKILL);
    // The writer is reaped before the next write, so that its process number is free when the
    // cleanup looks for it.
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    ASSERT_TRUE(replaceFile(dir.file("export.txt"), "export again\r\n", error)) << error;
    expected.erase(running);
    EXPECT_EQ(namesIn(dir.path()), expected);
    // The killed writer's file is removed, not renamed into place on its behalf, so its target
    // never appears.
    EXPECT_FALSE(fs::exists(dir.file("program.txt")));
}

} // namespace
