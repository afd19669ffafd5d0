// The dialogs that answer from a script (tests) or from the command line.
#include "dialogs.h"

#include <filesystem>
#include <ostream>
#include <system_error>

// Keeps the start folder shared by all dialogs and answers them without a window, from queues.
// chooseFile hands the remembered folder to the subclass's showFileDialog and remembers where a
// chosen path lies, so subclasses only supply paths. An empty path means cancel and leaves the
// folder unchanged.
std::string Dialogs::chooseFile(FileMode mode)
{
    std::string path = showFileDialog({mode, startFolder_});
    if (!path.empty())
        rememberFile(path);
    return path;
}

void Dialogs::rememberFile(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    // Made absolute first because a bare file name has no parent folder: "a.txt" chosen in /work
    // gives /work. On an error the earlier folder stays.
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        return;
    const std::filesystem::path folder = p.lexically_normal().parent_path();
    if (!folder.empty())
        startFolder_ = folder.string();
}

std::string ScriptedDialogs::showFileDialog(const FileRequest& request)
{
    ++fileDialogsShown;
    // Recorded before the queue is checked, so cancelled dialogs count too.
    fileRequests.push_back(request);
    if (files.empty())
        return {};
    std::string path = std::move(files.front());
    files.pop_front();
    return path;
}

Answer ScriptedDialogs::message(const std::string& text, MessageStyle style, const std::string& title)
{
    shown.push_back({text, style, title});
    // Only questions use up a queued answer; other boxes need no entry in the script.
    if (style != MessageStyle::Question)
        return Answer::Ok;
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedDialogs::askText(const std::string& prompt, const std::string& title)
{
    // The prompt is recorded even when the empty queue then cancels.
    asked.push_back({prompt, MessageStyle::Question, title});
    if (inputs.empty())
        return std::nullopt;
    std::string text = std::move(inputs.front());
    inputs.pop_front();
    return text;
}

std::vector<std::string> ScriptedDialogs::texts() const
{
    std::vector<std::string> out;
    for (const auto& m : shown)
        out.push_back(m.text);
    return out;
}

CommandLineDialogs::CommandLineDialogs(std::string programName, std::ostream& err)
    : programName_(std::move(programName))
    , err_(err)
{
}

std::string CommandLineDialogs::showFileDialog(const FileRequest&)
{
    if (files.empty())
        return {};
    std::string path = std::move(files.front());
    files.pop_front();
    return path;
}

Answer CommandLineDialogs::message(const std::string& text, MessageStyle style, const std::string& title)
{
    // A question is answered without writing its text to the stream.
    if (style == MessageStyle::Question)
        return questionAnswer;
    err_ << (title.empty() ? programName_ : title) << ": " << text << '\n';
    // Flushed at once so that the line appears even if the stream is buffered.
    err_.flush();
    return Answer::Ok;
}
