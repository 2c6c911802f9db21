#include "planwright/window/TForm1.h"

#include "common/LCProjectAccess.h"
#include "forms/PlainTips.h"
#include "views/Mnemonics.h"
#include "views/QtText.h"
#include "views/OrvIcons.h"
#include "planwright/window/PWSourceTree.h"
#include "planwright/window/PWTreeView.h"
#include "planwright/window/PWStrings.h"
#include "planwright/window/PWTreeModel.h"
#include "platform/AtomicFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QStatusBar>
#include <QLayout>
#include <QCollator>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>

namespace {

QString t(int id)
{
    return QString::fromUtf8(PWStrings::text(id));
}

// The tree images in the tool's order: the root (also device type 7), the
// group, then device types 0 to 6 and 8 to 13.
std::vector<QIcon> treeImages()
{
    return OrvIcons::list({"QPL_DEVICE_REMOTE_NORMAL", "QPL_WORKGROUP_NORMAL", "QPL_DEVICE_WORKSTATION_NORMAL",
                           "QPL_DEVICE_LAPTOP_NORMAL", "QPL_DEVICE_MAC_NORMAL", "QPL_DEVICE_SERVER_NORMAL",
                           "QPL_DEVICE_LINUX_NORMAL", "QPL_DEVICE_ROUTER_NORMAL", "QPL_DEVICE_SWITCH_NORMAL",
                           "QPL_DEVICE_MODEM_NORMAL", "QPL_DEVICE_PRINTER_NORMAL", "QPL_DEVICE_PDA_NORMAL",
                           "QPL_DEVICE_MOBILE_NORMAL", "QPL_DEVICE_FAX_NORMAL", "QPL_DEVICE_SATELLITE_NORMAL"},
                          16);
}

// Rows of the copy list no wider than the list: a long name is cut with
// "…" where the list ends (the pointer resting on it shows it), and the
// list never lays out a row the width of the whole name.
class WithinViewDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            size.setWidth(std::min(size.width(), view->viewport()->width()));
        return size;
    }
};

bool sameGroupName(const std::string& a, const std::string& b)
{
    QCollator collator;  // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) == 0;
}

} // namespace

TForm1::TForm1(std::unique_ptr<PWDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<PWQtDialogs>())
{
    // The picture orv's Tools menu shows for this program.
    setWindowIcon(OrvIcons::icon("QPW_MAINICON", 32));
    // Every tooltip reads names as plain text and wraps them.
    PlainTips::install();
    createControls();
    createMenus();
    FormCreate();
    TabControl1Change(0);
    setLoaded(false);
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    setObjectName("TForm1");
    setWindowTitle(PWStrings::kTitle);
    // A fixed border with system menu and minimise button: the controls
    // have their places in a client area of one size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->setFixedSize(665, 473);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Messages go to a label of the status bar, not its own message: that
    // one ran past the window's fixed width, its end out of reach.
    lblStatus = new ElidedLabel(Qt::ElideRight, this);
    lblStatus->setObjectName("lblStatus");
    statusBar()->addWidget(lblStatus, 1);
    const std::vector<QIcon> images = treeImages();
    sourceModel_ = new PWTreeModel(doc_, nullptr, images, this);
    targetModel_ = new PWTreeModel(doc_, &marks_, images, this);

    TabControl1 = new QTabBar(client);
    TabControl1->setObjectName("TabControl1");
    for (int i = 0; i < 3; ++i)
        TabControl1->addTab(QString());
    TabControl1->setGeometry(0, 0, 665, 26);

    Label1 = new QLabel(client);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 32, 313, 16);
    vtvSelect = new PWSourceTree(sourceModel_, &structure_, client);
    vtvSelect->setObjectName("vtvSelect");
    vtvSelect->move(8, 50);
    vtvSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    // One row height for all: a group of many thousand rows is laid out
    // without measuring each.
    vtvSelect->setUniformRowHeights(true);
    Label2 = new QLabel(client);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 264, 313, 16);
    CheckListBox1 = new QListWidget(client);
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setGeometry(8, 282, 313, 160);
    CheckListBox1->setItemDelegate(new WithinViewDelegate(CheckListBox1));
    CheckBox2 = new QCheckBox(client);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setGeometry(8, 447, 313, 20);
    CheckBox1 = new QCheckBox(client);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(8, 447, 313, 20);
    Label3 = new QLabel(client);
    Label3->setObjectName("Label3");
    Label3->setGeometry(336, 32, 321, 16);
    vtvCheck = new PWTreeView(client);
    vtvCheck->setObjectName("vtvCheck");
    vtvCheck->setModel(targetModel_);
    vtvCheck->setUniformRowHeights(true);
    vtvCheck->setGeometry(336, 50, 321, 415);
    // The captions above the lists name them for the keyboard too.
    tieCaption(Label1, vtvSelect);
    tieCaption(Label2, CheckListBox1);
    tieCaption(Label3, vtvCheck);
    Label4 = new QLabel(client);
    Label4->setObjectName("Label4");
    Label4->setWordWrap(true);
    Label4->setGeometry(336, 50, 321, 200);

    connect(TabControl1, &QTabBar::currentChanged, this, &TForm1::TabControl1Change);
    connect(vtvSelect->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { vtvSelectChange(); });
    connect(vtvSelect, &QWidget::customContextMenuRequested, this, &TForm1::vtvSelectMouseUp);
    connect(vtvSelect, &PWSourceTree::dropRefused, this,
            [this](const QString& why) { warn(tr("The rows were not moved: this move puts %1.").arg(why)); });
    connect(vtvSelect, &PWSourceTree::structureChanged, this, [this] {
        // The target tree shows the moved rows in their new places too.
        targetModel_->reinitialise(vtvCheck);
        vtvSelectChange();
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TForm1::CheckListBox1Click);
    connect(targetModel_, &PWTreeModel::checksChanged, this, &TForm1::vtvCheckChecked);
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
}

void TForm1::createMenus()
{
    subitemProject = menuBar()->addMenu(QString());
    subitemProject->setObjectName("subitemProject");
    itemLoad = subitemProject->addAction(QString(), this, &TForm1::itemLoadClick);
    itemLoad->setObjectName("itemLoad");
    itemCopySave = subitemProject->addAction(QString(), this, &TForm1::itemCopySaveClick);
    itemCopySave->setObjectName("itemCopySave");
    itemSave = subitemProject->addAction(QString(), this, &TForm1::itemSaveClick);
    itemSave->setObjectName("itemSave");
    itemSave->setShortcut(QKeySequence::Save);
    itemSaveAs = subitemProject->addAction(QString(), this, &TForm1::itemSaveAsClick);
    itemSaveAs->setObjectName("itemSaveAs");
    popupRoot = new QMenu(this);
    popupRoot->setObjectName("popupRoot");
    itemAddGroup = popupRoot->addAction(QString(), this, &TForm1::itemAddGroupClick);
    itemAddGroup->setObjectName("itemAddGroup");
    itemRemoveGroup = popupRoot->addAction(QString(), this, &TForm1::itemRemoveGroupClick);
    itemRemoveGroup->setObjectName("itemRemoveGroup");
    // The entries' texts change with the tab; their letters are given as
    // the menu opens.
    for (QMenu* menu : {subitemProject, popupRoot})
        connect(menu, &QMenu::aboutToShow, menu, [menu] { giveMenuMnemonics(menu); });
}

void TForm1::FormCreate()
{
    subitemProject->setTitle(t(1));
    itemLoad->setText(t(2));
    itemCopySave->setText(t(3));
    itemSave->setText(t(4));
    itemSaveAs->setText(t(15));
    for (int i = 0; i < 3; ++i)
        TabControl1->setTabText(i, t(5 + i));
    Label1->setText(t(8));
    Label2->setText(t(9));
    Label3->setText(t(10));
    Label4->setText(t(25));
    CheckBox1->setText(t(24));
    CheckBox2->setText(t(26));
    itemAddGroup->setText(t(19));
    itemRemoveGroup->setText("Remove");
    giveMenuBarMnemonics(menuBar());
}

void TForm1::setLoaded(bool loaded)
{
    for (QWidget* w : std::initializer_list<QWidget*>{vtvSelect, vtvCheck, CheckListBox1, Label1, Label2, Label3, Label4})
        w->setEnabled(loaded);
    itemSave->setEnabled(loaded);
    itemSaveAs->setEnabled(loaded);
    if (!loaded) {
        itemCopySave->setEnabled(false);
        CheckBox2->setEnabled(false);
    }
}

void TForm1::warn(const QString& text)
{
    dialogs_->message(this, QMessageBox::Warning, PWStrings::kTitle, text, QMessageBox::Ok);
}

void TForm1::itemLoadClick()
{
    if (!mayDiscardChanges())
        return;
    const QString loaded = QString::fromStdString(doc_.loadedPath());
    const QString path = dialogs_->openFile(this, loaded.isEmpty() ? QString() : QFileInfo(loaded).absolutePath());
    if (path.isEmpty())
        return;
    loadFile(path);
}

bool TForm1::loadFile(const QString& path)
{
    std::string error;
    // The models forget their rows before the document they refer to goes.
    PWDocument next;
    if (!next.load(path.toStdString(), error)) {
        warn(tr("The project could not be loaded from %1: %2.").arg(qtShown(path), QString::fromStdString(error)));
        return false;
    }
    sourceModel_->reset();
    targetModel_->reset();
    copier_.reset();
    marks_.clear();
    doc_ = std::move(next);
    currentPath_ = path;
    everybodySaid_.clear();
    if (LCProjectAccess::passwordsForEverybody(path.toStdString(), doc_.root())) {
        everybodySaid_ = path;
        lblStatus->setTextAround(tr("Every user may read %1, and it holds passwords."), qtShown(path));
    } else {
        lblStatus->clear();
    }
    CheckListBox1->clear();
    setLoaded(true);
    sourceModel_->reinitialise(vtvSelect);
    targetModel_->reinitialise(vtvCheck);
    vtvSelectChange();
    return true;
}

void TForm1::reinitialiseBoth()
{
    sourceModel_->reinitialise(vtvSelect);
    targetModel_->reinitialise(vtvCheck);
}

void TForm1::TabControl1Change(int index)
{
    const PWTab tab = static_cast<PWTab>(std::clamp(index, 0, 2));
    const bool editing = tab == PWTab::EditStructure;
    itemSave->setVisible(editing);
    itemSaveAs->setVisible(editing);
    itemCopySave->setVisible(!editing);
    vtvSelect->resize(313, editing ? 380 : 209);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, CheckListBox1, vtvCheck})
        w->setVisible(!editing);
    Label4->setVisible(editing);
    CheckBox1->setVisible(editing);
    CheckBox2->setVisible(!editing);
    vtvSelect->setEditing(editing);
    copier_.setTab(tab);
    sourceModel_->setRules({tab, CheckBox1->isChecked()});
    targetModel_->setRules({tab, false});
    if (editing) {
        // The hidden target tree too, so that its rows follow its rules.
        reinitialiseBoth();
    } else {
        Label1->setText(t(tab == PWTab::CopyMonitors ? 8 : 11));
        Label2->setText(t(tab == PWTab::CopyMonitors ? 9 : 12));
        Label3->setText(t(tab == PWTab::CopyMonitors ? 10 : 13));
        giveCaptionMnemonics(this);
        itemCopySave->setText(t(tab == PWTab::CopyMonitors ? 3 : 14));
        reinitialiseBoth();
    }
    vtvSelectChange();
}

void TForm1::vtvSelectChange()
{
    fillingList_ = true;
    CheckListBox1->clear();
    copier_.chooseSource(sourceModel_->element(vtvSelect->currentIndex()));
    for (const std::string& name : copier_.items()) {
        // A name of any length: the list lays out what a row shows at most.
        // A row is one line: a name of many lines shows its first with "…"
        // and all of them (as a view shows at most) in its tooltip.
        auto* item = new QListWidgetItem(qtShownLine(name), CheckListBox1);
        if (shownLineEnd(name) != std::string::npos)
            item->setToolTip(qt(name.substr(0, shownEnd(name))));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    fillingList_ = false;
    CheckBox2->setEnabled(static_cast<bool>(copier_.source()));
    CheckBox2->setChecked(false);
    CheckAllow();
}

void TForm1::CheckListBox1Click(QListWidgetItem* item)
{
    if (fillingList_ || !item)
        return;
    copier_.setItemChecked(static_cast<std::size_t>(CheckListBox1->row(item)), item->checkState() == Qt::Checked);
    CheckAllow();
}

void TForm1::vtvCheckChecked()
{
    CheckAllow();
}

void TForm1::CheckBox2Click()
{
    const bool all = CheckBox2->isChecked();
    copier_.setAllChecked(all);
    fillingList_ = true;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    fillingList_ = false;
    CheckAllow();
}

void TForm1::CheckAllow()
{
    itemCopySave->setEnabled(doc_.isLoaded() && copier_.canCopy());
}

void TForm1::itemCopySaveClick()
{
    if (!itemCopySave->isEnabled())
        return;
    const QString path = dialogs_->saveFile(this, currentPath_);
    if (path.isEmpty())
        return;
    const PWCopier::Result r = copier_.copyToTargets();
    if (r.refused) {
        warn(tr("The copies would need ids beyond %1; nothing was copied.").arg(PWDocument::kMaxId));
        return;
    }
    // A copy lands only with its save: after a declined or refused one the
    // document is as it was, so the command tried again copies once. The
    // copies are no rows of either tree in the copy tabs.
    if (!saveTo(path))
        copier_.undo(r);
    vtvCheck->viewport()->update();
}

void TForm1::vtvSelectMouseUp(const QPoint& pos)
{
    if (TabControl1->currentIndex() != 2 || !doc_.isLoaded())
        return;
    const QModelIndex under = vtvSelect->indexAt(pos);
    if (under.isValid() && !vtvSelect->selectionModel()->isSelected(under))
        vtvSelect->setCurrentIndex(under);
    const std::vector<LCXmlElement> chosen = vtvSelect->selectedElements();
    if (chosen.empty())
        return;
    const bool root = chosen.front() == doc_.root();
    itemAddGroup->setVisible(root);
    itemRemoveGroup->setVisible(!root);
    popupRoot->popup(vtvSelect->viewport()->mapToGlobal(pos));
}

void TForm1::itemAddGroupClick()
{
    QString name;
    if (!dialogs_->inputText(this, t(19), t(20), name))
        return;
    switch (structure_.addGroup(name.left(255).toStdString(), sameGroupName)) {
    case PWStructure::NameExists:
        warn(t(21));
        return;
    case PWStructure::NoId:
        warn(tr("A new group would need an id beyond %1; nothing was added.").arg(PWDocument::kMaxId));
        return;
    case PWStructure::Added:
        break;
    }
    reinitialiseBoth();
}

void TForm1::itemRemoveGroupClick()
{
    const std::vector<LCXmlElement> chosen = vtvSelect->selectedElements();
    if (chosen.empty())
        return;
    if (dialogs_->message(this, QMessageBox::Question, t(23), t(22), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // What the trees had expanded stays so, less what goes. The rows go
    // before their elements, so no row is left on a freed element.
    PWTreeModel::ViewState source = sourceModel_->viewState(vtvSelect);
    PWTreeModel::ViewState target = targetModel_->viewState(vtvCheck);
    source.forgetBelow(chosen);
    target.forgetBelow(chosen);
    sourceModel_->reset();
    targetModel_->reset();
    structure_.remove(chosen);
    copier_.reset();
    sourceModel_->reinitialise(vtvSelect, source);
    targetModel_->reinitialise(vtvCheck, target);
    vtvSelectChange();
}

void TForm1::CheckBox1Click()
{
    sourceModel_->setRules({PWTab::EditStructure, CheckBox1->isChecked()});
    sourceModel_->reinitialise(vtvSelect);
}

void TForm1::itemSaveClick()
{
    if (doc_.isLoaded())
        saveDocument();
}

void TForm1::itemSaveAsClick()
{
    if (!doc_.isLoaded())
        return;
    const QString path = dialogs_->saveFile(this, currentPath_);
    if (!path.isEmpty())
        saveTo(path);
}

bool TForm1::saveDocument()
{
    // The file being worked on is written without a dialog; saveTo still
    // asks when another program changed it since.
    return saveTo(currentPath_);
}

bool TForm1::isCurrentFile(const QString& path) const
{
    if (currentPath_.isEmpty())
        return false;
    const QFileInfo chosen(path);
    const QFileInfo current(currentPath_);
    return chosen.canonicalFilePath().isEmpty() ? chosen.absoluteFilePath() == current.absoluteFilePath()
                                                 : chosen.canonicalFilePath() == current.canonicalFilePath();
}

bool TForm1::saveTo(const QString& path)
{
    const auto refuse = [&](const platform::SaveResult& r) {
        const QString failure = tr("The project could not be saved to %1: %2.").arg(qtShown(path), QString::fromStdString(r.reason));
        lblStatus->setText(failure);
        warn(failure);
        return false;
    };
    // What can never be replaced (a folder, a FIFO, a device, a
    // write-protected file) is refused at once: no question offers it.
    if (const platform::SaveResult refused = platform::saveRefusal(path.toStdString()); !refused.ok())
        return refuse(refused);
    // One question at most: another program's changes would otherwise be
    // lost without a word; another existing file is replaced only when the
    // user says so (the save dialog leaves this question to the window).
    QString question;
    if (doc_.changedOnDisk(path.toStdString()))
        question = tr("The file %1 has changed on disk since it was loaded. Do you want to replace it?").arg(qtShown(path));
    else if (!isCurrentFile(path) && QFileInfo::exists(path))
        question = tr("The file %1 already exists. Do you want to replace it?").arg(qtShown(path));
    // What the status bar said of an earlier save is no answer for this
    // one: a save declined or failed takes it away.
    if (!question.isEmpty() &&
        dialogs_->message(this, QMessageBox::Question, PWStrings::kTitle, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes) {
        lblStatus->clear();
        return false;
    }
    if (const platform::SaveResult r = doc_.save(path.toStdString()); !r.ok())
        return refuse(r);
    currentPath_ = path;
    if (path != everybodySaid_ && LCProjectAccess::passwordsForEverybody(path.toStdString(), doc_.root())) {
        everybodySaid_ = path;
        lblStatus->setTextAround(tr("Saved to %1. Every user may read it, and it holds passwords."), qtShown(path));
    } else {
        lblStatus->setTextAround(tr("Saved to %1."), qtShown(path));
    }
    return true;
}

bool TForm1::mayDiscardChanges()
{
    if (!doc_.isLoaded() || !doc_.isChanged())
        return true;
    const QMessageBox::StandardButton b = dialogs_->message(this, QMessageBox::Question, PWStrings::kTitle, t(27),
                                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (b == QMessageBox::No)
        return true;
    if (b == QMessageBox::Yes)
        return saveDocument();
    return false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (mayDiscardChanges())
        event->accept();
    else
        event->ignore();
}
