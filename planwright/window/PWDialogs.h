// What the tool's window asks of the user: file dialogs, the input box and
// message boxes. The window uses the Qt dialogs; tests script the answers.
// GUI thread.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

class PWDialogs
{
public:
    virtual ~PWDialogs() = default;
    // The chosen path, or empty when cancelled. Filter "*.xml", default
    // extension "xml"; the window, not the save dialog, asks before
    // replacing a file. The
    // open dialog starts in `folder` (the loaded file's; empty: the working
    // folder), the save dialog proposes `proposed` (the loaded file).
    virtual QString openFile(QWidget* owner, const QString& folder) = 0;
    virtual QString saveFile(QWidget* owner, const QString& proposed) = 0;
    // InputTextDialog: true on OK, `value` then holding the text.
    virtual bool inputText(QWidget* owner, const QString& title, const QString& prompt, QString& value) = 0;
    // ShowMessageBox: the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons) = 0;
};

class PWQtDialogs : public PWDialogs
{
public:
    QString openFile(QWidget* owner, const QString& folder) override;
    QString saveFile(QWidget* owner, const QString& proposed) override;
    bool inputText(QWidget* owner, const QString& title, const QString& prompt, QString& value) override;
    QMessageBox::StandardButton message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
};
