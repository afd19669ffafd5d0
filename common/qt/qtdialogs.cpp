#include "qtdialogs.h"

#include "readermessages.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

namespace {

/// The file dialog's list as the dialog shows it, with the dates of change
/// in the Russian way ("19.12.2026 05:33") whatever the system's locale:
/// Qt writes them in the system's language.
class RussianDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    /// The column of the dates in the dialog's model.
    static constexpr int kDateColumn = 3;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime changed = files->lastModified(mapToSource(index));
                if (changed.isValid())
                    return QLocale(QLocale::Russian, QLocale::Russia).toString(changed, QLocale::ShortFormat);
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
