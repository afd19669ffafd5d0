#pragma once

// The dialogs of both windows, over Qt Widgets.

#include "dialogs.h"

#include <QString>

class QWidget;

/// Dialogs over QFileDialog and QMessageBox, modal to a parent window.
class QtDialogs : public Dialogs {
public:
    QtDialogs(QWidget* parent, QString programName);

    Answer message(const std::string& text, MessageStyle style, const std::string& title = {}) override;
    std::optional<std::string> askText(const std::string& prompt, const std::string& title) override;

protected:
    std::string showFileDialog(const FileRequest& request) override;

private:
    QWidget* parent_;
    QString programName_;
};
