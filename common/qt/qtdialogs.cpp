// The dialogs over QFileDialog and QMessageBox.
#include "qtdialogs.h"

#include "readermessages.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>

#include <iterator>

namespace {

/// A size in bytes as the file list shows it: "740 байт", "5,98 КБ" (powers
/// of 1024, two decimals as Qt shows them).
QString russianSize(qint64 bytes, const QLocale& russian)
{
    if (bytes < 1024)
        return russian.toString(bytes) + QLatin1Char(' ') + QString::fromUtf8(readmsg::kSizeUnits[0]);
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(readmsg::kSizeUnits)) {
        value /= 1024;
        ++unit;
    }
    return russian.toString(value, 'f', 2) + QLatin1Char(' ') + QString::fromUtf8(readmsg::kSizeUnits[unit]);
}

/// The file dialog's list as the dialog shows it, with the sizes and the
/// dates of change in the Russian way ("5,98 КБ", "19.12.2026 05:33")
/// whatever the system's locale: Qt writes them in the system's language.
class RussianDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    /// The columns of the sizes and of the dates in the dialog's model.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return russianSize(files->size(source), russian);
        if (index.column() == kDateColumn) {
            const QDateTime changed = files->lastModified(source);
            if (changed.isValid())
                return russian.toString(changed, QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QtDialogs::QtDialogs(QWidget* parent, QString programName)
    : parent_(parent)
    , programName_(std::move(programName))
{
}

std::string QtDialogs::showFileDialog(const FileRequest& request)
{
    // A name that does not exist yet is accepted in both modes, and an
    // existing file is replaced without a question, as the window always has.
    QFileDialog dialog(parent_);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the proxy below needs Qt's own
    dialog.setProxyModel(new RussianDates(&dialog));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (request.mode == FileMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setWindowTitle(QString::fromStdString(readmsg::kSaveDialogTitle));
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(readmsg::kSaveDialogButton));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    dialog.setNameFilters({QString::fromStdString(readmsg::kFilterContours), QString::fromStdString(readmsg::kFilterAll)});
    if (!request.startFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.startFolder));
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

std::optional<std::string> QtDialogs::askText(const std::string& prompt, const std::string& title)
{
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title.empty() ? programName_ : QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(prompt));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}
