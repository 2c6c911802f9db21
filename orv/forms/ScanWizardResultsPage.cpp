/*
 * Shows the scan's live answers as checkable rows, lets the user edit each row's type, name and
 * description, and at Finish puts the ticked devices into the project. fill() turns answers into
 * DeviceItem rows. Each row either owns a fresh LNDevice or points at the project device that has
 * the same address. As the current row changes, select() and writeBack() move values between the
 * selected row and the parameter box. addToProject() checks names and the target group, inserts
 * the new devices, each with an ICMP monitor, and then applies the held edits to project devices.
 * selected_ tracks the row whose values the box shows, and it is reset to null before rows go, so
 * no write-back reaches a deleted row.
 */
#include "forms/ScanWizardPages.h"

#include "discovery/LSIPRange.h"
#include "discovery/LSIPResult.h"
#include "forms/DeviceTypes.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Creates a named line edit under parent; a read-only one is also passed to showReadOnly.
QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (readOnly)
        showReadOnly(edit);
    return edit;
}

} // namespace

// A device row: a new device (owned until Finish inserts it) or a device
// of the project, whose edits wait here for Finish.
class ScanWizardResultsPage::DeviceItem final : public QTreeWidgetItem
{
public:
    // Orders rows by the column the tree sorts on. The address column is compared through
    // LSAddress::lessByAddress instead of by text, and the other columns use Qt's comparison.
    // Outside a tree, the address column is used.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : DeviceAddress;
        if (column == DeviceAddress)
            return LSAddress::lessByAddress(text(column).toStdString(), other.text(column).toStdString());
        return QTreeWidgetItem::operator<(other);
    }
    // A row is new while it still owns its device. Once addToProject moves the device into the
    // tree, or deleteNewDevices frees it, the row counts as a project row.
    bool isNew() const { return owned != nullptr; }

    std::unique_ptr<LNDevice> owned;  // a new device
    LNDevice* device = nullptr;       // the new one or the project's
    // The parameter box's values; for a project device applied at Finish.
    int type = 0;
    std::string name;
    std::string description;
    // Set by writeBack once values were taken from the box; only edited project rows are
    // name-checked and written at Finish.
    bool edited = false;
};

ScanWizardResultsPage::ScanWizardResultsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("page3_Results");
    auto* layout = new QVBoxLayout(this);

    edtToGroup = lineEdit(this, "edtToGroup", true);
    // The network root's name until fill() reads it from the project.
    edtToGroup->setText("My Network");
    edtGroupName = lineEdit(this, "edtGroupName");
    edtGroupName->setText("Workgroup");
    auto* target = new QGridLayout;
    target->addWidget(fieldCaption(this, "lblToGroup", "Add to:", edtToGroup), 0, 0);
    target->addWidget(edtToGroup, 0, 1);
    target->addWidget(fieldCaption(this, "lblGroupName", "Group name:", edtGroupName), 1, 0);
    target->addWidget(edtGroupName, 1, 1);
    layout->addLayout(target);

    lstDevices = new QTreeWidget(this);
    lstDevices->setObjectName("lstDevices");
    lstDevices->setRootIsDecorated(false);
    lstDevices->setHeaderLabels({"", "IP Address", "Host Name", "Existence"});
    lstDevices->header()->setSectionsClickable(true);
    lstDevices->header()->setStretchLastSection(true);
    for (int column : {DeviceCheck, DeviceAddress, DeviceHostName})
        lstDevices->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    chkSelectAllDevices = new QCheckBox("Select all", this);
    chkSelectAllDevices->setObjectName("chkSelectAllDevices");
    layout->addWidget(lstDevices, 1);
    layout->addWidget(chkSelectAllDevices);

    grpDeviceParams = new QWidget(this);
    grpDeviceParams->setObjectName("grpDeviceParams");
    cboDeviceType = new QComboBox(grpDeviceParams);
    cboDeviceType->setObjectName("cboDeviceType");
    DeviceTypes::fill(cboDeviceType);
    edtDeviceName = lineEdit(grpDeviceParams, "edtDeviceName");
    edtHostName = lineEdit(grpDeviceParams, "edtHostName", true);
    edtMACAddress = lineEdit(grpDeviceParams, "edtMACAddress", true);
    edtDescription = lineEdit(grpDeviceParams, "edtDescription");
    auto* params = new QGridLayout(grpDeviceParams);
    params->addWidget(fieldCaption(grpDeviceParams, "lblDeviceType", "Type:", cboDeviceType), 0, 0);
    params->addWidget(cboDeviceType, 0, 1);
    params->addWidget(fieldCaption(grpDeviceParams, "lblDeviceName", "Name:", edtDeviceName), 1, 0);
    params->addWidget(edtDeviceName, 1, 1);
    params->addWidget(fieldCaption(grpDeviceParams, "lblHostName", "Host name:", edtHostName), 2, 0);
    params->addWidget(edtHostName, 2, 1);
    params->addWidget(fieldCaption(grpDeviceParams, "lblMACAddress", "MAC address:", edtMACAddress), 3, 0);
    params->addWidget(edtMACAddress, 3, 1);
    params->addWidget(fieldCaption(grpDeviceParams, "lblDescription", "Description:", edtDescription), 4, 0);
    params->addWidget(edtDescription, 4, 1);
    // The box stays off until a row that may be edited is selected; updateParameterBox decides.
    grpDeviceParams->setEnabled(false);
    layout->addWidget(grpDeviceParams);
    chkPrevDevUpdate = new QCheckBox("Update properties of previously found devices", this);
    chkPrevDevUpdate->setObjectName("chkPrevDevUpdate");
    layout->addWidget(chkPrevDevUpdate);
    // The new monitors are not started: without a word they would sit grey.
    lblMonitorsStopped = captionLabel(this, "lblMonitorsStopped",
                                      "Each new device gets an ICMP monitor, added stopped (grey): start it with "
                                      "Check now or Check all in the Monitor menu.");
    lblMonitorsStopped->setWordWrap(true);
    layout->addWidget(lblMonitorsStopped);

    // Switching rows first saves the box into the row being left (see select).
    connect(lstDevices, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { select(current); });
    // Ticking or unticking the selected row can enable or disable the box, so it is rechecked.
    // During fill the list's signals are blocked, so this does not run once per added row.
    connect(lstDevices, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == selected_)
            updateParameterBox();
        // "Select all" stays ticked only while every row is.
        bool all = lstDevices->topLevelItemCount() > 0;
        for (int i = 0; i < lstDevices->topLevelItemCount() && all; ++i)
            all = lstDevices->topLevelItem(i)->checkState(DeviceCheck) == Qt::Checked;
        chkSelectAllDevices->setChecked(all);
    });
    // Any header click sorts ascending by that column; the address column sorts through
    // DeviceItem::operator<.
    connect(lstDevices->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { lstDevices->sortItems(c, Qt::AscendingOrder); });
    connect(chkSelectAllDevices, &QCheckBox::clicked, this, &ScanWizardResultsPage::selectAll);
    // Turning the update option on or off decides whether project rows may be edited.
    connect(chkPrevDevUpdate, &QCheckBox::clicked, this, &ScanWizardResultsPage::updateParameterBox);
    // Tells the wizard whether the bare group name is empty (true) or not.
    connect(edtGroupName, &QLineEdit::textChanged, this,
            [this](const QString& name) { emit groupNameChanged(bareName(name).isEmpty()); });
}

ScanWizardResultsPage::~ScanWizardResultsPage() = default;

void ScanWizardResultsPage::fill(const std::vector<const LSIPResult*>& answers, LNTreeInterface* tree, bool newOnly)
{
    // Null before the list is cleared: if clearing changes the current item, select() then finds
    // no row to write the box into.
    selected_ = nullptr;
    deleteNewDevices();
    lstDevices->clear();
    // newOnly turns the update option off and locks it, so every answer becomes a new device even
    // when the project already has its address.
    chkPrevDevUpdate->setEnabled(!newOnly);
    chkPrevDevUpdate->setChecked(!newOnly);
    // New devices go below the network root, under the name it has in
    // this project.
    if (tree != nullptr)
        if (const LNTreeInterface::iterator root = tree->findById(1); root != LNTreeInterface::iterator())
            edtToGroup->setText(QString::fromStdString(static_cast<const LNGroup*>(*root)->name()));
    // Blocking keeps itemChanged from firing for each row as it is added and ticked; Select all is
    // set directly after the loop instead.
    const QSignalBlocker quiet(lstDevices);
    for (const LSIPResult* answer : answers) {
        const LSIPResult& r = *answer;
        // Without a tree, every answer is new.
        LNDevice* known = tree != nullptr ? tree->findDeviceByIp(r.ip) : nullptr;
        auto* row = new DeviceItem;
        // A new device is made unless the update option is ticked and the project has a device
        // with this address. Example: with the option ticked, an address found in the project
        // points the row at that device. With it unticked, the same address gets a new device, and
        // the row still shows Exists.
        if (!chkPrevDevUpdate->isChecked() || known == nullptr) {
            // Named by its host name, or its address when it has none.
            row->owned = std::make_unique<LNDevice>(0, nullptr, r.hostName.empty() ? r.ip : r.hostName, r.ip);
            row->owned->setDevType(0);
            row->owned->setHostName(r.hostName);
            row->owned->setMacAddress(r.mac);
            row->owned->setAutoResolve(false);
            row->device = row->owned.get();
        } else {
            row->device = known;
        }
        // The row starts from the device's current values, which the box edits from then on.
        row->type = row->device->devType();
        row->name = row->device->name();
        row->description = row->device->description();
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(DeviceCheck, Qt::Checked);
        row->setText(DeviceAddress, QString::fromStdString(r.ip));
        row->setText(DeviceHostName, QString::fromStdString(r.hostName));
        row->setText(DeviceExists, known != nullptr ? "Exists" : "");
        lstDevices->addTopLevelItem(row);
    }
    chkSelectAllDevices->setChecked(true);
    // No row is selected after a fill, so the box starts off.
    grpDeviceParams->setEnabled(false);
}

void ScanWizardResultsPage::writeBack()
{
    // Copies the box into the selected row only when it may be edited: new rows always, project
    // rows only while the update option is ticked.
    DeviceItem* row = selected_;
    if (row == nullptr || !(row->isNew() || chkPrevDevUpdate->isChecked()))
        return;
    row->type = cboDeviceType->currentIndex();
    // The blanks around a name are no part of it, as in the device dialog.
    row->name = bareName(edtDeviceName->text()).toStdString();
    row->description = edtDescription->text().toStdString();
    row->edited = true;
    // A new device takes the values at once. A project device gets them only in addToProject, so
    // Back or Cancel leave it unchanged.
    if (row->isNew()) {
        row->owned->setDevType(row->type);
        row->owned->setName(row->name);
        row->owned->setDescription(row->description);
    }
}

void ScanWizardResultsPage::select(QTreeWidgetItem* item)
{
    // The row being left keeps what was typed before the box shows the next row.
    writeBack();
    selected_ = static_cast<DeviceItem*>(item);
    showParameters(selected_);
}

void ScanWizardResultsPage::showParameters(DeviceItem* row)
{
    // With no current row, as after a clear, the box is disabled.
    if (row == nullptr) {
        grpDeviceParams->setEnabled(false);
        return;
    }
    cboDeviceType->setCurrentIndex(DeviceTypes::indexOf(row->type));
    edtDeviceName->setText(QString::fromStdString(row->name));
    edtHostName->setText(QString::fromStdString(row->device->hostName()));
    edtMACAddress->setText(QString::fromStdString(row->device->macAddress()));
    edtDescription->setText(QString::fromStdString(row->description));
    updateParameterBox();
}

void ScanWizardResultsPage::updateParameterBox()
{
    // Enabled only for a selected, ticked row that is new or may be updated.
    DeviceItem* row = selected_;
    grpDeviceParams->setEnabled(row != nullptr && row->checkState(DeviceCheck) == Qt::Checked
                                && (row->isNew() || chkPrevDevUpdate->isChecked()));
}

void ScanWizardResultsPage::selectAll()
{
    // Follows the box's state after the click. setCheckState emits itemChanged for each row, and
    // that handler keeps the box ticked only while every row is ticked.
    const Qt::CheckState state = chkSelectAllDevices->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i)
        lstDevices->topLevelItem(i)->setCheckState(DeviceCheck, state);
    updateParameterBox();
}

void ScanWizardResultsPage::deleteNewDevices()
{
    // After this, isNew() is false for every row and those rows must not be used, so clear() and
    // fill() empty the list straight after.
    selected_ = nullptr;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i)
        static_cast<DeviceItem*>(lstDevices->topLevelItem(i))->owned.reset();
}

void ScanWizardResultsPage::clear()
{
    deleteNewDevices();
    lstDevices->clear();
}

// Returns null when everything went in. Otherwise it returns a refusal: kBadName (with
// refusalText_ set and focus on the faulty field), "ScanWizardBadGroup", kTooDeep, or an empty
// string when there are new devices but no tree. Only ticked rows count.
const char* ScanWizardResultsPage::addToProject(LNTreeInterface* tree)
{
    std::vector<DeviceItem*> fresh;
    std::vector<DeviceItem*> known;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i) {
        auto* row = static_cast<DeviceItem*>(lstDevices->topLevelItem(i));
        if (row->checkState(DeviceCheck) != Qt::Checked)
            continue;
        (row->isNew() ? fresh : known).push_back(row);
    }
    // Names as every dialog takes them: bare, not blank, on one line.
    refusalText_.clear();
    // New rows are checked before project rows, so a bad name among the new rows is reported
    // first. A project row is checked only if it was edited, since an unedited row keeps its
    // project name.
    std::vector<DeviceItem*> named = fresh;
    named.insert(named.end(), known.begin(), known.end());
    for (DeviceItem* row : named) {
        std::string why = nameFault(QString::fromStdString(row->name));
        if (why.empty() || (!row->isNew() && !row->edited))
            continue;
        refusalText_ = "Device " + row->text(DeviceAddress).toStdString() + ": " + why;
        lstDevices->setCurrentItem(row);
        edtDeviceName->setFocus(Qt::OtherFocusReason);
        edtDeviceName->selectAll();
        return kBadName;
    }
    // Group checks run only when there are new devices to place; edits to project devices alone
    // need no group.
    if (!fresh.empty()) {
        if (tree == nullptr)
            return "";
        if (std::string why = nameFault(edtGroupName->text()); !why.empty()) {
            refusalText_ = why;
            edtGroupName->setFocus(Qt::OtherFocusReason);
            edtGroupName->selectAll();
            return kBadName;
        }
        takeBareName(edtGroupName);
        // The devices go into a group of devices (or an empty one) below
        // the network root; a root group, a group of groups, or a network
        // root that holds devices cannot take them.
        const std::string name = edtGroupName->text().toStdString();
        // An existing group with this name becomes the target; otherwise a new group with this
        // name is made below the root.
        LNTreeInterface::iterator target =
            tree->isGroupNameUsed(name) ? tree->findGroupByName(name) : LNTreeInterface::iterator();
        bool fits;
        if (target != LNTreeInterface::iterator()) {
            const auto* group = static_cast<const LNGroup*>(*target);
            const bool empty = tree->tree()->child_begin(target) == tree->tree()->child_end(target);
            // Example: an existing group with id 7 that holds only groups is refused, while the
            // same group with no children fits. A group with id 4 or below is never taken.
            fits = group->id() > 4 && (group->groupType() == GroupOfDevices || empty);
        } else {
            // With no such group, a new one can be made only if the root holds groups.
            const LNTreeInterface::iterator root = tree->findById(1);
            fits = root != LNTreeInterface::iterator()
                   && static_cast<const LNGroup*>(*root)->groupType() == GroupOfGroups;
        }
        if (!fits)
            return "ScanWizardBadGroup";
        // Refused later, one device at a time, they went missing unsaid.
        if (target != LNTreeInterface::iterator() && !tree->hasRoomBelow(target))
            return kTooDeep;
        // The group is created only after every check passed, so a refusal never leaves an empty
        // new group in the project.
        if (target == LNTreeInterface::iterator()) {
            auto group = std::make_unique<LNGroup>(0, name);
            target = tree->insertGroup(std::move(group), tree->findById(1));
            if (target == LNTreeInterface::iterator())
                return "ScanWizardBadGroup";
        }
        auto* group = static_cast<LNGroup*>(*target);
        // Each device gets its parent group before insertion. A device the tree refuses gets no
        // monitor, and the loop goes on with the next one.
        for (DeviceItem* row : fresh) {
            LNDevice* device = row->owned.get();
            device->setParentGroup(group);
            const LNTreeInterface::iterator at = tree->insertDevice(std::move(row->owned), target);
            if (at == LNTreeInterface::iterator())
                continue;
            // Each inserted device gets one ICMP monitor with these settings, below the device's
            // place in the tree; the constructor's label tells the user these monitors are added
            // stopped.
            auto monitor = std::make_unique<LNMonitor>(0, device, "ICMP", -1, 0);
            monitor->setMonitorKind(MonitorIcmp);
            monitor->setInterval(60);
            monitor->setTimeout(1);
            monitor->setParam("retryCount", "2");
            monitor->setParam("ttl", "64");
            monitor->setParam("packetSize", "32");
            tree->insertMonitor(std::move(monitor), at, false);
            // The target is looked up again from the group before the next device is inserted.
            target = tree->find(group);
        }
    }
    // Edits of project devices were held until now: Back and Cancel leave
    // those devices as they were.
    for (DeviceItem* row : known) {
        // Unedited project rows are left as the project has them.
        if (!row->edited)
            continue;
        row->device->setDevType(row->type);
        row->device->setName(row->name);
        row->device->setDescription(row->description);
    }
    // Null means success.
    return nullptr;
}
