/*
 * Puts the program's single dialog windows behind the element and main-window dialog interfaces.
 * Each method answers as Cancel when its global form is missing. Otherwise it hands the form what
 * it needs, loads it with a new or existing element, runs it modally and turns the result into the
 * interface's answer. New groups, devices and monitors are made by the form before it runs and are
 * deleted here unless the run is accepted.
 */
#include "app/OrvDialogs.h"

#include "app/OrvForms.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmScanWizard.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/TFrmOptions.h"
#include "model/LNDevice.h"
#include "model/LNAction.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

LNGroup* OrvDialogs::newGroup(LNTreeInterface* treeInterface, LNGroup* parent)
{
    if (!FrmGroupProp)
        return nullptr;
    FrmGroupProp->setTreeInterface(treeInterface);
    FrmGroupProp->setPrompts(prompts_);
    // The form makes the group before it runs, and this method holds it until it is returned, so
    // every path that does not return it deletes it.
    LNGroup* group = FrmGroupProp->newGroup(0, parent);
    // Both tests must pass, the dialog's result and the form's isAccepted; either one failing
    // counts as Cancel.
    if (FrmGroupProp->exec() == QDialog::Accepted && FrmGroupProp->isAccepted())
        return group;
    delete group;
    return nullptr;
}

LNElementDialogs::Edit OrvDialogs::editGroup(LNTreeInterface* treeInterface, LNGroup* group)
{
    if (!FrmGroupProp)
        return NotAccepted;
    FrmGroupProp->setTreeInterface(treeInterface);
    FrmGroupProp->setPrompts(prompts_);
    FrmGroupProp->editGroup(group);
    if (FrmGroupProp->exec() != QDialog::Accepted || !FrmGroupProp->isAccepted())
        return NotAccepted;
    // An accepted run is Changed only where the form reports a modification, else Unchanged.
    return FrmGroupProp->isModified() ? Changed : Unchanged;
}

LNDevice* OrvDialogs::newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType)
{
    if (!FrmDeviceProp)
        return nullptr;
    FrmDeviceProp->setTreeInterface(treeInterface);
    LNDevice* device = FrmDeviceProp->newDevice(0, parent, deviceType);
    // Unlike a group, a device needs only the dialog's Accepted result.
    if (FrmDeviceProp->exec() == QDialog::Accepted)
        return device;
    delete device;
    return nullptr;
}

LNElementDialogs::Edit OrvDialogs::editDevice(LNTreeInterface* treeInterface, LNDevice* device)
{
    if (!FrmDeviceProp)
        return NotAccepted;
    FrmDeviceProp->setTreeInterface(treeInterface);
    FrmDeviceProp->editDevice(device);
    if (FrmDeviceProp->exec() != QDialog::Accepted)
        return NotAccepted;
    return FrmDeviceProp->isModified() ? Changed : Unchanged;
}

LNElementDialogs::NewMonitor OrvDialogs::newMonitor(LNDevice* device)
{
    if (!FrmMonitorProp)
        return {};
    // The new monitor is ours until the caller takes it: after Cancel, or an
    // OK that never wrote it, it goes.
    FrmMonitorProp->setDialogs(this);
    FrmMonitorProp->setPrompts(prompts_);
    LNMonitor* monitor = FrmMonitorProp->newMonitor(device);
    if (FrmMonitorProp->exec() != QDialog::Accepted || !FrmMonitorProp->isApplied()) {
        delete monitor;
        return {};
    }
    return {monitor, FrmMonitorProp->checkOnCreation()};
}

LNElementDialogs::MonitorEdit OrvDialogs::editMonitor(LNMonitor* monitor)
{
    if (!FrmMonitorProp)
        return {};
    FrmMonitorProp->setDialogs(this);
    FrmMonitorProp->setPrompts(prompts_);
    FrmMonitorProp->editMonitor(monitor);
    const bool accepted = FrmMonitorProp->exec() == QDialog::Accepted;
    // isApplied is reported whatever exec returned, beside the accepted flag, so a run that was
    // not accepted can still come back as applied.
    return {accepted, FrmMonitorProp->isApplied()};
}

std::optional<std::string> OrvDialogs::findText()
{
    if (!FrmFindDevice || FrmFindDevice->exec() != QDialog::Accepted)
        return std::nullopt;
    // Empty text on an accepted find is still returned; only a missing form or a Cancel gives no
    // value.
    return FrmFindDevice->searchText().toStdString();
}

void OrvDialogs::showOptions()
{
    if (FrmOptions) {
        FrmOptions->setPrompts(prompts_);
        FrmOptions->exec();
    }
}

void OrvDialogs::showAbout()
{
    if (FrmAbout)
        FrmAbout->exec();
}

bool OrvDialogs::runScanWizard(LNTreeInterface* treeInterface)
{
    // A wizard of its own for each use, translated once: its scan, ranges
    // and found devices never outlive it.
    TFrmScanWizard wizard;
    wizard.setTreeInterface(treeInterface);
    LCLanguage* language = LCLanguage::instance();
    // The wizard is translated under its own window key into the language that the "language"
    // option names.
    language->translateWindow(LCOptions::instance()->getString("language"), wizard.languageForm(),
                              TFrmScanWizard::kWindowKey);
    return wizard.exec() == QDialog::Accepted;
}

bool OrvDialogs::addActions(const std::vector<LNMonitor*>& monitors)
{
    // An empty list asks nothing and reports false.
    if (!FrmActionProp || monitors.empty())
        return false;
    FrmActionProp->setPrompts(prompts_);
    FrmActionProp->setMonitor(monitors.front());
    FrmActionProp->newAction();
    // A Cancel, or an OK that left the form without an action, adds nothing to any monitor.
    if (FrmActionProp->exec() != QDialog::Accepted || !FrmActionProp->action())
        return false;
    // Asked once: each further monitor gets one more action made from the
    // unchanged controls, with its own credentials where the kind uses them.
    auto add = [](LNMonitor* monitor, LNAction* action) {
        // An action the monitor refuses is disposed of here; a null action is skipped.
        if (action && !monitor->addAction(action))
            LNAction::dispose(action);
    };
    add(monitors.front(), FrmActionProp->action());
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        FrmActionProp->setMonitor(monitors[i]);
        // The form is pointed at the next monitor before applyToAction builds that monitor's
        // action from the same controls.
        add(monitors[i], FrmActionProp->applyToAction());
    }
    // True once the dialog was accepted, even where some monitors refused their action.
    return true;
}

LNAction* OrvDialogs::newAction(LNMonitor* monitor)
{
    if (!FrmActionProp || !monitor)
        return nullptr;
    FrmActionProp->setPrompts(prompts_);
    FrmActionProp->setMonitor(monitor);
    FrmActionProp->newAction();
    if (FrmActionProp->exec() != QDialog::Accepted)
        return nullptr;
    // Returns whatever action the form holds after an OK, which can be null.
    return FrmActionProp->action();
}

bool OrvDialogs::editAction(LNMonitor* monitor, LNAction* action)
{
    if (!FrmActionProp || !monitor || !action)
        return false;
    FrmActionProp->setPrompts(prompts_);
    FrmActionProp->setMonitor(monitor);
    FrmActionProp->editAction(action);
    return FrmActionProp->exec() == QDialog::Accepted;
}
