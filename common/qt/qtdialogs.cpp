// The dialogs over QFileDialog and QMessageBox.
#include "qtdialogs.h"

#include "readermessages.h"

#include <QFileDialog>
#include <QMessageBox>

QtDialogs::QtDialogs(QWidget* parent, QString programName)
    : parent_(parent)
    , programName_(std::move(programName))
{
}

std::string QtDialogs::chooseFile()
{
    // One dialog for reading and writing alike: a name that does not exist
    // yet must be accepted.
    QFileDialog dialog(parent_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QString::fromStdString(readmsg::kFilterContours), QString::fromStdString(readmsg::kFilterAll)});
    dialog.selectFile(QString());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return chosen.first().toStdString();
}

Answer QtDialogs::message(const std::string& text, MessageStyle style, const std::string& title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (style) {
    case MessageStyle::Plain:
        break;
    case MessageStyle::Information:
        icon = QMessageBox::Information;
        break;
    case MessageStyle::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageStyle::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    const QString caption = title.empty() ? programName_ : QString::fromStdString(title);
    QMessageBox box(icon, caption, QString::fromStdString(text), buttons, parent_);
    const int pressed = box.exec();
    if (style != MessageStyle::Question)
        return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
