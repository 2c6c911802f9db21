#include "planwright/window/PWDialogs.h"

#include "planwright/window/PWStrings.h"
#include "forms/WholeTextBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace {

QString xmlDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& folder, const QString& proposed)
{
    QFileDialog dialog(owner, QString(), folder.isEmpty() ? QDir::currentPath() : folder, "*.xml");
    dialog.setObjectName(mode == QFileDialog::AcceptOpen ? "OpenDialog1" : "SaveDialog1");
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix("xml");
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The window asks the one question about replacing a file itself (it
    // also knows whether another program changed it); Qt's own dialog, so
    // it looks the same on every desktop.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QString PWQtDialogs::openFile(QWidget* owner, const QString& folder)
{
    return xmlDialog(owner, QFileDialog::AcceptOpen, folder, QString());
}

QString PWQtDialogs::saveFile(QWidget* owner, const QString& proposed)
{
    return xmlDialog(owner, QFileDialog::AcceptSave, proposed.isEmpty() ? QString() : QFileInfo(proposed).absolutePath(),
                     proposed);
}

bool PWQtDialogs::inputText(QWidget* owner, const QString& title, const QString& prompt, QString& value)
{
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(PWStrings::text(16));
    dialog.setCancelButtonText(PWStrings::text(17));
    // The dialog makes its line edit when the mode is set; 255 characters at most.
    dialog.setInputMode(QInputDialog::TextInput);
    if (QLineEdit* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QMessageBox::StandardButton PWQtDialogs::message(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                                 const QString& text, QMessageBox::StandardButtons buttons)
{
    // Texts name files and elements ("<html>"): plain, and shown whole.
    WholeTextBox box(icon, title, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
