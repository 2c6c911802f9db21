// The monitor dialog's kind list: the family rows between the kinds, and
// what a kind change shows (the probe and authorization pages, the time-out).
#include "forms/TFrmMonitorProp.h"
#include "views/QtText.h"

#include "model/LNEnums.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <map>

namespace {

// The network kinds carry the time-out.
bool isNetworkRow(int row)
{
    return row < TFrmMonitorProp::WindowsRow;
}

} // namespace

bool TFrmMonitorProp::isFamilyRow(int row)
{
    return row == InternetRow || row == WindowsRow || row == FileRow;
}

bool TFrmMonitorProp::usesCredentials(int row)
{
    return row > WindowsRow && row < kKindRows;
}

const std::map<int, std::vector<const char*>>& TFrmMonitorProp::fileBoxes()
{
    static const std::map<int, std::vector<const char*>> boxes = {
        {MonitorFileExists, {"cmbFEName"}}, {MonitorFileSize, {"cmbFSName"}}, {MonitorFileCount, {"cmbFNName"}},
        {MonitorFileCompare, {"cmbFCFirst", "cmbFCSecond"}}, {MonitorDiskSpace, {"cmbDSName"}},
        {MonitorFileCrc, {"cmbCRCName"}}, {MonitorFileContent, {"cmbFRName"}}};
    return boxes;
}

void TFrmMonitorProp::setItemsKeepingText(QComboBox* box, const std::vector<std::string>& items)
{
    const QString typed = box->currentText();
    box->clear();
    for (const std::string& item : items)
        box->addItem(qt(item));
    box->setEditText(typed);
}

bool TFrmMonitorProp::kindHasRow(int kind) const
{
    return kind >= 0 && kind < kKindRows;
}

void TFrmMonitorProp::kindChanged(int row)
{
    tiProbe->setEnabled(true);
    tiActions->setEnabled(true);
    tiAuth->setVisible(false);
    tiAuth->setEnabled(false);
    btnOK->setEnabled(true);
    btnApply->setEnabled(true);
    if (row < 0)
        row = 0;
    bool timeoutShown = true;
    if (isFamilyRow(row)) {
        if (kindListEntered_) {
            row += 1;
            cboProbeType->setCurrentIndex(row);
        } else {
            tiProbe->setEnabled(false);
            tiActions->setEnabled(false);
            btnOK->setEnabled(false);
            btnApply->setEnabled(false);
            timeoutShown = false;
        }
    }
    if (!isNetworkRow(row))
        timeoutShown = false;
    for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                       static_cast<QWidget*>(lblTimeout), timeoutLine})
        w->setVisible(timeoutShown);
    if (usesCredentials(row)) {
        tiAuth->setVisible(true);
        tiAuth->setEnabled(true);
    }
    if (kindListEntered_)
        edtMonitorName->setText(cboProbeType->itemText(row));
    kindRow_ = row;
}

void TFrmMonitorProp::pickKindRow(int row)
{
    // Up or the wheel from a family's first kind: the family row is passed
    // upwards, to the last kind of the family above, not back down.
    if (isFamilyRow(row) && row > InternetRow && row < kindRow_)
        row -= 1;
    kindListEntered_ = true;
    cboProbeType->setCurrentIndex(row);
    kindChanged(row);
}
