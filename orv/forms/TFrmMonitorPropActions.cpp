// The monitor dialog's actions page: the monitor's actions as a list whose
// commands act on the monitor at once, whatever Apply or Cancel do later.
#include "forms/TFrmMonitorProp.h"
#include "forms/WholeTextBox.h"
#include "views/NamedQuestion.h"

#include "forms/ActionPropRules.h"
#include "views/OrvIcons.h"
#include "views/QtText.h"
#include "common/LCLanguage.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "forms/MainWindowDialogs.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "model/LNMonitorEdit.h"

#include <QHBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <utility>
#include <vector>

void TFrmMonitorProp::buildActions(QWidget* page)
{
    page->setObjectName("tabActions");
    auto* bar = new QHBoxLayout;
    static_cast<QVBoxLayout*>(page->layout())->addLayout(bar);
    addToolButtons(page, bar, false,
                   {{&tiActionAdd, "tiActionAdd", "Add new action"},
                    {&tiActionEdit, "tiActionEdit", "Edit"},
                    {&tiActionDelete, "tiActionDelete", "Remove action"},
                    {&tiActionTest, "tiActionTest", "Test"}});
    setToolPictures({{tiActionAdd, "QPL_CONTROL_ADD"},
                     {tiActionEdit, "QPL_CONTROL_EDIT"},
                     {tiActionDelete, "QPL_CONTROL_REMOVE"},
                     {tiActionTest, "QPL_CONTROL_TEST"}},
                    16, Qt::ToolButtonTextBesideIcon);
    lstActions = new QTreeWidget(page);
    lstActions->setObjectName("lstActions");
    lstActions->setColumnCount(3);
    lstActions->setHeaderHidden(true);
    // The name takes what the conditions leave: no column runs past the list.
    lstActions->header()->setStretchLastSection(false);
    lstActions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstActions->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstActions->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstActions->hideColumn(2);
    lstActions->setRootIsDecorated(false);
    lstActions->setSelectionMode(QAbstractItemView::SingleSelection);
    lstActions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstActions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstActions->setSortingEnabled(true);
    lstActions->sortByColumn(0, Qt::AscendingOrder);
    page->layout()->addWidget(lstActions);
    // What the last Test did: the action's own log is behind this dialog.
    lblActionTest = new QLabel(page);
    lblActionTest->setObjectName("lblActionTest");
    lblActionTest->setWordWrap(true);
    lblActionTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    page->layout()->addWidget(lblActionTest);
    actionTestPoll_ = new QTimer(this);
    actionTestPoll_->setInterval(50);
    connect(actionTestPoll_, &QTimer::timeout, this, [this] { showActionTestEnd(); });
    connect(tiActionAdd, &QToolButton::clicked, this, [this] { addAction(); });
    connect(tiActionEdit, &QToolButton::clicked, this, [this] { editAction(); });
    connect(tiActionDelete, &QToolButton::clicked, this, [this] { removeAction(); });
    connect(tiActionTest, &QToolButton::clicked, this, [this] { testAction(); });
    connect(lstActions, &QTreeWidget::itemSelectionChanged, this, [this] { actionSelectionChanged(); });
    connect(lstActions, &QTreeWidget::itemDoubleClicked, this, [this] { editAction(); });
    connect(lstActions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row) { actionRowChanged(row); });
    actionSelectionChanged();
}

std::string TFrmMonitorProp::actionConditionText(const LNAction* action) const
{
    std::string text;
    const std::pair<bool, const char*> colours[] = {
        {action->green(), "MainWordGreen"}, {action->red(), "MainWordRed"}, {action->black(), "MainWordBlack"}};
    for (const auto& [on, key] : colours) {
        if (!on)
            continue;
        if (!text.empty())
            text += ' ';
        text += language_->getText(key);
    }
    return text.empty() ? language_->getText("MainWordNever") : text;
}

void TFrmMonitorProp::setActionRowTexts(QTreeWidgetItem* row, const LNAction* action)
{
    const bool wasFilling = std::exchange(fillingActions_, true);
    // The name as every row shows a text from the project: bounded, one
    // line, its direction its own.
    row->setText(0, qtShownLine(action->name()));
    row->setCheckState(0, action->enabled() ? Qt::Checked : Qt::Unchecked);
    row->setData(0, Qt::UserRole, action->type());
    row->setText(1, QString::fromStdString(actionConditionText(action)));
    row->setText(2, QString::number(action->id()));
    fillingActions_ = wasFilling;
}

void TFrmMonitorProp::fillActionList()
{
    const bool wasFilling = std::exchange(fillingActions_, true);
    lstActions->clear();
    if (editedMonitor_) {
        for (LNAction* action : editedMonitor_->actionList()) {
            auto* row = new QTreeWidgetItem(lstActions);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            setActionRowTexts(row, action);
            if (const char* picture = ActionPropRules::kindPicture(action->type()))
                row->setIcon(0, OrvIcons::icon(picture, 16));
        }
    }
    fillingActions_ = wasFilling;
    tiActionAdd->setEnabled(true);
    actionSelectionChanged();
}

LNAction* TFrmMonitorProp::selectedAction() const
{
    const QList<QTreeWidgetItem*> rows = lstActions->selectedItems();
    if (rows.isEmpty() || !editedMonitor_)
        return nullptr;
    return editedMonitor_->findAction(rows.front()->text(2).toInt());
}

void TFrmMonitorProp::actionSelectionChanged()
{
    const bool selected = !lstActions->selectedItems().isEmpty();
    for (QToolButton* button : {tiActionEdit, tiActionDelete, tiActionTest})
        button->setEnabled(selected);
}

void TFrmMonitorProp::actionRowChanged(QTreeWidgetItem* row)
{
    if (fillingActions_ || !editedMonitor_)
        return;
    LNAction* action = editedMonitor_->findAction(row->text(2).toInt());
    if (!action)
        return;
    // Live, like every change on this page: Apply is not involved.
    action->setEnabled(row->checkState(0) == Qt::Checked);
    setActionRowTexts(row, action);
}

void TFrmMonitorProp::addAction()
{
    if (!editedMonitor_ || !dialogs_)
        return;
    LNAction* action = dialogs_->newAction(editedMonitor_);
    if (action && !editedMonitor_->addAction(action))
        LNAction::dispose(action);
    fillActionList();
    lstActions->setFocus();
}

void TFrmMonitorProp::editAction()
{
    LNAction* action = selectedAction();
    if (!action || !dialogs_)
        return;
    if (dialogs_->editAction(editedMonitor_, action)) {
        // The dialog may have renamed or switched it, too.
        setActionRowTexts(lstActions->selectedItems().front(), action);
    }
    lstActions->setFocus();
}

void TFrmMonitorProp::removeAction()
{
    LNAction* action = selectedAction();
    if (!action)
        return;
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    if (prompts.askYesNo(this, "Orvanta",
                         namedQuestion(language_->getText("MonitorPropWantToDeleteAction"), {action->name()}))) {
        editedMonitor_->removeAction(action);
        fillActionList();
    }
    lstActions->setFocus();
}

void TFrmMonitorProp::testAction()
{
    LNAction* action = selectedAction();
    if (action && !testableFields())
        return;
    if (action) {
        const QString name = qtShown(action->name());
        if (action->running()) {
            setWholeText(lblActionTest,
                         QString("\"%1\" is still running; test it again when it has ended.").arg(name));
        } else {
            testedAction_ = action->id();
            setWholeText(lblActionTest, QString("Testing \"%1\"...").arg(name));
            action->fireWith(testSource(action));
            actionTestPoll_->start();
        }
    }
    lstActions->setFocus();
}

bool TFrmMonitorProp::testableFields()
{
    // The fields pass the very checks OK runs, each kind's rules with
    // them: an action never runs with a value OK would refuse (a name of
    // two lines, a port that is no number, a URL's port out of range).
    // Nothing is written; the edit read is thrown away.
    LNMonitorEdit edit;
    return takeInput(edit);
}

LNActionSource TFrmMonitorProp::testSource(const LNAction* action) const
{
    // What the dialog shows, applied or not: a monitor not yet applied has
    // no name, kind or colour of its own yet.
    LNActionSource source = editedMonitor_->actionSource();
    // The name as OK stores it: without the blanks around it.
    source.monitorName = bareName(storedText(edtMonitorName)).toStdString();
    source.description = storedText(edtDescription).toStdString();
    if (!kindless_) {
        // The kind and its parameters as the pages show them: the port
        // typed a moment ago, not the one last applied.
        const int row = cboProbeType->currentIndex();
        std::map<std::string, std::string> params = editedMonitor_->params();
        if (row >= 0 && row < kKindRows)
            for (const ParamRow& param : kindRows_[row])
                if (std::optional<std::string> value = param.save())
                    params[param.key] = *value;
        source.monitorKind = row;
        source.port = LNMonitor::servicePortOf(row, params);
    }
    // A monitor not checked yet has no colour: the first the action fires on.
    if (source.color != ColorGreen && source.color != ColorRed && source.color != ColorBlack) {
        if (action->green())
            source.color = ColorGreen;
        else if (action->red())
            source.color = ColorRed;
        else if (action->black())
            source.color = ColorBlack;
    }
    return source;
}

void TFrmMonitorProp::showActionTestEnd()
{
    // Looked up each time: the action may have been removed meanwhile.
    LNAction* action = editedMonitor_ ? editedMonitor_->findAction(testedAction_) : nullptr;
    if (!action) {
        actionTestPoll_->stop();
        lblActionTest->clear();
        return;
    }
    if (action->running())
        return;
    actionTestPoll_->stop();
    const QString name = qtShown(action->name());
    const QString result = qtShown(action->result());
    if (action->isError())
        setWholeText(lblActionTest, QString("Test of \"%1\" failed: %2").arg(name, result));
    else if (result.isEmpty())
        setWholeText(lblActionTest, QString("Test of \"%1\" done.").arg(name));
    else
        setWholeText(lblActionTest, QString("Test of \"%1\" done: %2").arg(name, result));
}

void TFrmMonitorProp::clearActionTest()
{
    actionTestPoll_->stop();
    testedAction_ = -1;
    lblActionTest->clear();
}

