/*
 * Implements UserPrompts with Qt's own, non-native message boxes and file choosers. It also
 * provides openWebPage, which falls back to an information box when no browser opens. Each box is
 * a WholeTextBox run modally with exec(), and each chooser returns Qt's empty string when
 * cancelled.
 */
#include "forms/UserPrompts.h"
#include "forms/WholeTextBox.h"
#include "views/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>

namespace {

// Qt's own choosers: they look and work the same on every desktop (a
// platform's may ignore a filter), and offscreen as well.
constexpr QFileDialog::Options kChooserOptions = QFileDialog::DontUseNativeDialog;

// Folders and the files one may run. Qt's own listing filter for this
// (QDir::Executable) left the chooser empty, folders included: it asks
// before the model has read the files' permissions.
class ProgramsOnly final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Keeps folders, so the user can still navigate, and files marked executable. It reads each
    // file's information from the path at filter time.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With any other source model, every row is kept.
        if (!files)
            return true;
        const QFileInfo info(files->filePath(files->index(row, 0, parent)));
        return info.isDir() || info.isExecutable();
    }
};


QMessageBox::Icon boxIcon(UserPrompts::Icon icon)
{
    switch (icon) {
    case UserPrompts::Icon::Information:
        return QMessageBox::Information;
    case UserPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case UserPrompts::Icon::Critical:
        return QMessageBox::Critical;
    case UserPrompts::Icon::Question:
        return QMessageBox::Question;
    case UserPrompts::Icon::None:
        break;
    }
    // Icon::None, and any value the switch does not list, gives no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void openWebPage(UserPrompts& prompts, QWidget* owner, const std::string& url, const std::string& noBrowser)
{
    if (QDesktopServices::openUrl(QUrl(qt(url))))
        return;
    QString text = qt(noBrowser);
    // A text without "%s", the empty one included, is replaced by the English sentence, so the
    // address is always shown.
    if (!text.contains("%s"))
        text = "No web browser could be opened for %s. Open this address in a browser.";
    // Only the first "%s" is replaced, with the address in its display form.
    text.replace(text.indexOf("%s"), 2, qtShown(url));
    prompts.showMessage(owner, UserPrompts::Icon::Information, "Orvanta", text.toStdString());
}

UserPrompts& UserPrompts::standard()
{
    // A function-local static, built once on the first call and kept until the program exits.
    static QtUserPrompts prompts;
    return prompts;
}

void QtUserPrompts::showMessage(QWidget* owner, Icon icon, const std::string& title, const std::string& text)
{
    WholeTextBox box(boxIcon(icon), qt(title), qt(text), QMessageBox::Ok, owner);
    box.exec();
}

bool QtUserPrompts::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    WholeTextBox box(QMessageBox::Question, qt(title), qt(text), QMessageBox::Yes | QMessageBox::No, owner);
    // Yes is the default button, so Enter answers Yes; any result other than Yes returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

UserPrompts::Answer QtUserPrompts::askYesNoCancel(QWidget* owner, const std::string& title, const std::string& text)
{
    WholeTextBox box(QMessageBox::Question, qt(title), qt(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    owner);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel, closing the box and any other result all count as Cancel.
    default:
        return Answer::Cancel;
    }
}

std::string QtUserPrompts::chooseOpenFile(QWidget* owner, const std::string& title, const std::string& start,
                                          const std::string& filter)
{
    // Compared as an exact string; any other filter, even one that names the same files, takes the
    // plain chooser below.
    if (filter == kExecutablesFilter) {
        // Qt's own chooser, as the platform's may ignore a listing filter.
        QFileDialog chooser(owner, qt(title), qt(start), qt(filter));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::ExistingFile);
        // The proxy is parented to the chooser, so it is freed together with it.
        chooser.setProxyModel(new ProgramsOnly(&chooser));
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            return {};
        return chooser.selectedFiles().first().toStdString();
    }
    return QFileDialog::getOpenFileName(owner, qt(title), qt(start), qt(filter), nullptr, kChooserOptions).toStdString();
}

std::string QtUserPrompts::chooseSaveFile(QWidget* owner, const std::string& title, const std::string& start,
                                          const std::string& filter)
{
    return QFileDialog::getSaveFileName(owner, qt(title), qt(start), qt(filter), nullptr, kChooserOptions).toStdString();
}

std::string QtUserPrompts::chooseFileToWrite(QWidget* owner, const std::string& title, const std::string& start,
                                             const std::string& filter)
{
    // DontConfirmOverwrite: an existing file is returned without a replace prompt, for callers
    // that write on to it.
    return QFileDialog::getSaveFileName(owner, qt(title), qt(start), qt(filter), nullptr,
                                        kChooserOptions | QFileDialog::DontConfirmOverwrite)
        .toStdString();
}

std::string QtUserPrompts::chooseFolder(QWidget* owner, const std::string& title, const std::string& start)
{
    return QFileDialog::getExistingDirectory(owner, qt(title), qt(start), kChooserOptions | QFileDialog::ShowDirsOnly)
        .toStdString();
}
