#pragma once

// The one way the Qt-free cores talk to the user: file dialog and message box.

#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

/// Kinds of message box: OK without icon, OK with the information icon, OK
/// with the critical icon, Yes and No with the question icon.
enum class MessageStyle { Plain, Information, Error, Question };

/// The user's answer to a box; OK for every box that is not a question.
enum class Answer { Ok, Yes, No };

/// What the file dialog chooses a file for: to be read (an "Открыть"
/// dialog) or to be written (a "Сохранить" dialog, which replaces an existing
/// file without a question). Both accept a name that does not exist yet and
/// an existing file.
enum class FileMode { Open, Save };

/// One showing of the file dialog: its mode and the folder it starts in
/// (empty: the platform's choice, the current folder).
struct FileRequest {
    FileMode mode = FileMode::Open;
    std::string startFolder;

    bool operator==(const FileRequest&) const = default;
};

/// Everything through which the computation talks to the user: the file
/// dialog and the modal message box. The windows pass a Qt implementation, the
/// command-line modes one that answers from the arguments, the tests a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// Shows the file dialog with an empty file name, in the folder of the
    /// last file chosen or remembered (rememberFile); the path chosen or
    /// typed (UTF-8), or the empty text when the user cancelled. A path
    /// chosen is remembered.
    std::string chooseFile(FileMode mode = FileMode::Open);

    /// The next file dialog starts in the folder of path (a file given on the
    /// command line, dropped on the window); a relative path counts from the
    /// current folder.
    void rememberFile(const std::string& path);

    /// The folder the next file dialog starts in; empty before any file.
    const std::string& startFolder() const { return startFolder_; }

    /// Shows a modal box. An empty title means the program's own name.
    virtual Answer message(const std::string& text, MessageStyle style, const std::string& title = {}) = 0;

    /// Asks for one line of text in a modal box with the prompt; nullopt when
    /// the user cancelled. Where no one can be asked (this default), cancelled.
    virtual std::optional<std::string> askText(const std::string& prompt, const std::string& title)
    {
        (void)prompt;
        (void)title;
        return std::nullopt;
    }

    /// Convenience for a question: true for Yes.
    bool ask(const std::string& text, const std::string& title) { return message(text, MessageStyle::Question, title) == Answer::Yes; }

protected:
    /// Shows the dialog as request says: the path, or empty for a cancel.
    virtual std::string showFileDialog(const FileRequest& request) = 0;

private:
    std::string startFolder_;
};

/// One message box as it was shown.
struct ShownMessage {
    std::string text;
    MessageStyle style = MessageStyle::Plain;
    std::string title;

    bool operator==(const ShownMessage&) const = default;
};

/// Dialogs for tests: file names and question answers come from queues,
/// every message box and every file dialog is recorded in order. An empty
/// file queue means cancel; an empty answer queue answers No.
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::string> files;
    std::deque<Answer> answers;
    std::vector<ShownMessage> shown;
    std::vector<FileRequest> fileRequests;
    int fileDialogsShown = 0;

    /// Answers of the text boxes, in order; an empty queue cancels. The
    /// prompts asked are recorded in `asked` (style Question).
    std::deque<std::string> inputs;
    std::vector<ShownMessage> asked;

    Answer message(const std::string& text, MessageStyle style, const std::string& title = {}) override;
    std::optional<std::string> askText(const std::string& prompt, const std::string& title) override;

    /// Texts of the recorded boxes, in order.
    std::vector<std::string> texts() const;

protected:
    std::string showFileDialog(const FileRequest& request) override;
};

/// Dialogs of the command-line modes: the file dialog answers the next path
/// of a queue (cancel when it is empty), every question gets a fixed answer,
/// and every other box becomes one line "title: text" on the error stream,
/// with the program's name where the box has no title.
class CommandLineDialogs : public Dialogs {
public:
    CommandLineDialogs(std::string programName, std::ostream& err);

    std::deque<std::string> files;
    Answer questionAnswer = Answer::No;

    Answer message(const std::string& text, MessageStyle style, const std::string& title = {}) override;

protected:
    std::string showFileDialog(const FileRequest& request) override;

private:
    std::string programName_;
    std::ostream& err_;
};
