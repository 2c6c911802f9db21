// The monitor dialog's preparations: a new monitor from the defaults, or a
// monitor of the tree shown for editing.
#include "forms/TFrmMonitorProp.h"
#include "forms/FieldRules.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

std::unique_ptr<LNMonitor> TFrmMonitorProp::newMonitor(LNDevice* device)
{
    loading_ = true;
    language_->applyDefaults(languageForm_, "MP");
    wasApplied_ = false;
    kindless_ = false;
    auto monitor = std::make_unique<LNMonitor>(0, device, "", -1, 0);
    editedMonitor_ = monitor.get();
    // Nothing stored yet: every row writes what it shows.
    rememberShown(-1);
    kindListEntered_ = false;
    cboProbeType->setEnabled(true);
    cboProbeType->setCurrentIndex(1);
    kindChanged(1);
    unreadInterval_.reset();
    unreadTimeout_.reset();
    setIntervalSeconds(60);
    setTimeoutSeconds(1);
    chbCheckOnCreation->setVisible(true);
    clearActionTest();
    fillActionList();
    // Values the defaults table cannot give: hidden ports, list choices.
    control<QLineEdit>("edtServerPortHTTP")->setText("80");
    control<QLineEdit>("edtServerPortFTP")->setText("21");
    control<QComboBox>("cboServerPortTCP")->setCurrentIndex(0);
    control<QComboBox>("cmbContainHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbAllHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbELJournal")->setCurrentIndex(0);
    // Not among the defaults: the search strings, and the event sources
    // listed for the last monitor's device.
    control<QPlainTextEdit>("edtSearchHTTP")->clear();
    setItemsKeepingText(control<QComboBox>("cmbELSource"), {});
    control<QComboBox>("cmbELSource")->setEditText(QString());
    auto* service = control<QComboBox>("cmbSSName");
    const QString firstService = service->count() > 0 ? service->itemText(0) : QString();
    service->clear();
    service->setEditText(firstService);
    for (const char* name : {"cmbELRule", "cmbSPRule", "cmbFNWhat", "cmbFRWhat"})
        control<QComboBox>(name)->setCurrentIndex(0);
    control<QRadioButton>("radDSPercent")->setChecked(true);
    if (device) {
        edtAuthUser->setText(qt(device->user()));
        edtAuthPassword->setText(qt(device->password()));
    }
    showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
    showPage(0);
    loading_ = false;
    btnApply->setEnabled(true);
    return monitor;
}

void TFrmMonitorProp::editMonitor(LNMonitor* monitor)
{
    loading_ = true;
    wasApplied_ = false;
    editedMonitor_ = monitor;
    kindListEntered_ = false;
    const int kind = monitor->monitorKind();
    kindless_ = !kindHasRow(kind) || isFamilyRow(kind);
    cboProbeType->setEnabled(false);
    if (kindless_) {
        // No page fits: the common settings only, the kind list empty.
        cboProbeType->setCurrentIndex(-1);
        kindChanged(0);
        tiProbe->setEnabled(false);
        tiActions->setEnabled(true);
        btnOK->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                           static_cast<QWidget*>(lblTimeout), timeoutLine})
            w->setVisible(true);
    } else {
        cboProbeType->setCurrentIndex(kind);
        kindChanged(kind);
    }
    // Bounded before the fields lay them out; the whole stays for OK.
    showStoredText(edtMonitorName, qt(monitor->name()));
    showStoredText(edtDescription, qt(monitor->description()));
    setIntervalSeconds(monitor->interval());
    setTimeoutSeconds(monitor->timeout());
    unreadInterval_ = monitor->unreadInterval();
    unreadTimeout_ = monitor->unreadTimeout();
    showUnreadTimings();
    // A kept timeout is shown where the user can set it, whatever the kind.
    if (unreadTimeout_)
        for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                           static_cast<QWidget*>(lblTimeout), timeoutLine})
            w->setVisible(true);
    chbCheckOnCreation->setVisible(false);
    setItemsKeepingText(control<QComboBox>("cmbSSName"), {});
    lblAuthCorrectness->setText(qt(language_->getText("MonitorPropPressToCheck")));
    if (!kindless_)
        loadKind(kind);
    else
        rememberShown(-1);
    if (usesCredentials(kind)) {
        edtAuthUser->setText(qt(monitor->getParam("user")));
        edtAuthPassword->setText(qt(monitor->getParam("x_passwd")));
    }
    // The typed credentials reset the label: it says "untested" again.
    showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
    clearActionTest();
    fillActionList();
    showPage(0);
    loading_ = false;
    btnApply->setEnabled(false);
}

void TFrmMonitorProp::loadKind(int row)
{
    // Only reads: a monitor opened and cancelled saves as it was.
    for (const ParamRow& param : kindRows_[row]) {
        if (!param.load)
            continue;
        param.load(editedMonitor_->getParam(param.key));
    }
    rememberShown(row);
}

void TFrmMonitorProp::rememberShown(int row)
{
    loadedKind_ = row;
    loadedShown_.clear();
    if (row < 0 || row >= kKindRows)
        return;
    // Once every row is loaded: a row may give what another one shows.
    const std::map<std::string, std::string> stored = editedMonitor_->params();
    for (const ParamRow& param : kindRows_[row])
        if (param.load && stored.count(param.key) != 0)
            if (const std::optional<std::string> value = param.save())
                loadedShown_[param.key] = *value;
}
