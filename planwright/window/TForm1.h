// The project file tool's one window: loads a project file, copies monitors
// and actions between the elements of the document, edits its group
// structure and saves it. GUI thread; the program's main window.
#pragma once

#include "planwright/window/PWDialogs.h"
#include "planwright/core/PWCheckMarks.h"
#include "planwright/core/PWCopier.h"
#include "planwright/core/PWDocument.h"
#include "planwright/core/PWStructure.h"

#include "forms/ElidedLabel.h"

#include <QMainWindow>

#include <memory>

class PWSourceTree;
class PWTreeModel;
class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabBar;
class QTreeView;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // `dialogs` null: the Qt dialogs.
    explicit TForm1(std::unique_ptr<PWDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their names (also their objectName).
    QMenu* subitemProject;
    QAction* itemLoad;
    QAction* itemCopySave;
    QAction* itemSave;
    QAction* itemSaveAs;
    QTabBar* TabControl1;
    PWSourceTree* vtvSelect;
    QTreeView* vtvCheck;
    QListWidget* CheckListBox1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    // The status bar's text: one line, cut with "…" where the window is too
    // narrow for it, the whole text in its tooltip then.
    ElidedLabel* lblStatus;
    QMenu* popupRoot;
    QAction* itemAddGroup;
    QAction* itemRemoveGroup;

    // For tests: the document and the models.
    PWDocument& document() { return doc_; }
    PWTreeModel* sourceModel() const { return sourceModel_; }
    PWTreeModel* targetModel() const { return targetModel_; }
    // Loads a file as the load command does after its dialog; false, with
    // a message, when it is refused or the user keeps unsaved changes.
    bool loadFile(const QString& path);

public slots:
    void itemLoadClick();
    void TabControl1Change(int index);
    void vtvSelectChange();
    void CheckListBox1Click(QListWidgetItem* item);
    void vtvCheckChecked();
    void CheckBox2Click();
    void CheckAllow();
    void itemCopySaveClick();
    void vtvSelectMouseUp(const QPoint& pos);
    void itemAddGroupClick();
    void itemRemoveGroupClick();
    void CheckBox1Click();
    void itemSaveClick();
    void itemSaveAsClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void createControls();
    void createMenus();
    void setLoaded(bool loaded);
    // Saving the document to the file it was loaded from or last saved to;
    // false when declined or failed (the user has been told).
    bool saveDocument();
    // Saving to `path`, after one question when it is another existing file
    // or was changed on disk since; says "Saved to <file>." in the status
    // bar, or why it failed (a declined save clears it). It is the current
    // file from then on.
    bool saveTo(const QString& path);
    bool isCurrentFile(const QString& path) const;
    // Before changes would be lost: true when the caller may go on.
    bool mayDiscardChanges();
    void reinitialiseBoth();
    void warn(const QString& text);

    std::unique_ptr<PWDialogs> dialogs_;
    PWDocument doc_;
    PWCheckMarks marks_{doc_};
    PWCopier copier_{doc_, marks_};
    PWStructure structure_{doc_, marks_};
    PWTreeModel* sourceModel_;
    PWTreeModel* targetModel_;
    bool fillingList_ = false;
    QString currentPath_;  // loaded from or last saved to; what Save writes
    // The file last said in the status bar to let every user read its
    // passwords: said at each load, and at the first save that finds it
    // so; its mode is left as it is.
    QString everybodySaid_;
};
