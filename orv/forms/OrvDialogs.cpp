/*
 * Serves the tree's and the main window's dialog requests with windows handed over from outside.
 * Each call follows the same order: it gives the window the tree interface, prompts or dialogs it
 * needs, loads a new or an existing element, runs `exec` modally, and then reads the result from
 * the window. The same window object serves every call of its kind, so whatever a call sets on it
 * stays until the next call sets it again. A window that is null gives the same result as Cancel,
 * and the scan wizard is built on the stack for each run.
 */
#include "forms/OrvDialogs.h"

#include "forms/TFrmAddRange.h"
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

#include <QObject>

#include <functional>

std::unique_ptr<LNGroup> OrvDialogs::newGroup(LNTreeInterface* treeInterface, LNGroup* parent)
{
    // With no group window, the caller gets the same nullptr as after Cancel.
    if (!w_.group)
        return nullptr;
    w_.group->setTreeInterface(treeInterface);
    w_.group->setPrompts(prompts_);
    // The group is made before the dialog runs so the dialog fills it in; on Cancel the unique_ptr
    // goes out of scope and deletes it.
    std::unique_ptr<LNGroup> group = w_.group->newGroup(0, parent);
    if (w_.group->exec() == QDialog::Accepted)
        return group;
    return nullptr;
}

LNElementDialogs::Edit OrvDialogs::editGroup(LNTreeInterface* treeInterface, LNGroup* group)
{
    if (!w_.group)
        return NotAccepted;
    w_.group->setTreeInterface(treeInterface);
    w_.group->setPrompts(prompts_);
    w_.group->editGroup(group);
    if (w_.group->exec() != QDialog::Accepted)
        return NotAccepted;
    // An accepted dialog that changed nothing reports Unchanged, so the caller can skip marking
    // the tree as modified.
    return w_.group->isModified() ? Changed : Unchanged;
}

std::unique_ptr<LNDevice> OrvDialogs::newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType)
{
    if (!w_.device)
        return nullptr;
    w_.device->setTreeInterface(treeInterface);
    w_.device->setPrompts(prompts_);
    // The device is made before the dialog runs, as with groups, and is deleted when the dialog is
    // not accepted.
    std::unique_ptr<LNDevice> device = w_.device->newDevice(0, parent, deviceType);
    if (w_.device->exec() == QDialog::Accepted)
        return device;
    return nullptr;
}

LNElementDialogs::Edit OrvDialogs::editDevice(LNTreeInterface* treeInterface, LNDevice* device)
{
    if (!w_.device)
        return NotAccepted;
    w_.device->setTreeInterface(treeInterface);
    w_.device->setPrompts(prompts_);
    w_.device->editDevice(device);
    if (w_.device->exec() != QDialog::Accepted)
        return NotAccepted;
    return w_.device->isModified() ? Changed : Unchanged;
}

LNElementDialogs::NewMonitor OrvDialogs::newMonitor(LNDevice* device)
{
    if (!w_.monitor)
        return {};
    // After Cancel, or an OK that never wrote it, the new monitor goes.
    w_.monitor->setDialogs(this);
    w_.monitor->setPrompts(prompts_);
    std::unique_ptr<LNMonitor> monitor = w_.monitor->newMonitor(device);
    // Only an accepted dialog that also wrote the monitor returns it; otherwise the unique_ptr
    // deletes it here.
    if (w_.monitor->exec() != QDialog::Accepted || !w_.monitor->isApplied())
        return {};
    // The check-on-creation choice is read from the window after it closes.
    return {std::move(monitor), w_.monitor->checkOnCreation()};
}

LNElementDialogs::MonitorEdit OrvDialogs::editMonitor(LNMonitor* monitor, const std::function<void()>& applied)
{
    if (!w_.monitor)
        return {};
    w_.monitor->setDialogs(this);
    w_.monitor->setPrompts(prompts_);
    w_.monitor->editMonitor(monitor);
    // Only for this showing: the dialog is reused for new monitors, which
    // are not in the engine.
    const QMetaObject::Connection written = QObject::connect(w_.monitor, &TFrmMonitorProp::monitorApplied, [&] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (applied)
            applied();
    });
    const bool accepted = w_.monitor->exec() == QDialog::Accepted;
    // The lambda captures `applied` by reference, so the connection must be cut before this frame
    // ends; later showings would otherwise call a dangling callback.
    QObject::disconnect(written);
    // Acceptance and whether the monitor was written are reported apart, and the caller reads
    // both.
    return {accepted, w_.monitor->isApplied()};
}

std::optional<std::string> OrvDialogs::findText()
{
    // The short-circuit keeps `exec` from running on a null window.
    if (!w_.find || w_.find->exec() != QDialog::Accepted)
        return std::nullopt;
    return w_.find->searchText().toStdString();
}

void OrvDialogs::showOptions()
{
    // Without an options window, nothing is shown and nothing is reported.
    if (w_.options) {
        w_.options->setPrompts(prompts_);
        w_.options->exec();
    }
}

void OrvDialogs::showAbout()
{
    if (w_.about) {
        w_.about->setPrompts(prompts_);
        w_.about->exec();
    }
}

bool OrvDialogs::runScanWizard(LNTreeInterface* treeInterface)
{
    // A wizard of its own for each use, translated once: its scan, ranges
    // and found devices never outlive it.
    TFrmScanWizard wizard;
    wizard.setTreeInterface(treeInterface);
    // The range dialog may be null, and the wizard then makes its own.
    wizard.setRangeDialog(w_.addRange);
    LCLanguage* language = LCLanguage::instance();
    // The wizard is translated into the language stored in the options before it runs.
    language->translateWindow(LCOptions::instance()->getString("language"), wizard.languageForm(),
                              TFrmScanWizard::kWindowKey);
    return wizard.exec() == QDialog::Accepted;
}

bool OrvDialogs::addActions(const std::vector<LNMonitor*>& monitors)
{
    // With no monitors there is no controls page to fill, so nothing is asked.
    if (!w_.action || monitors.empty())
        return false;
    w_.action->setPrompts(prompts_);
    // The dialog is shown for the first monitor alone.
    w_.action->setMonitor(monitors.front());
    w_.action->newAction();
    // An OK that produced no action counts as a refusal.
    if (w_.action->exec() != QDialog::Accepted || !w_.action->action())
        return false;
    // Asked once: each further monitor gets one more action made from the
    // unchanged controls, with its own credentials where the kind uses them.
    auto add = [](LNMonitor* monitor, LNAction* action) {
        // A null action is skipped, and one the monitor refuses is disposed of here.
        if (action && !monitor->addAction(action))
            LNAction::dispose(action);
    };
    add(monitors.front(), w_.action->action());
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        // The window is pointed at each monitor before `applyToAction`, so that monitor's
        // credentials are used.
        w_.action->setMonitor(monitors[i]);
        add(monitors[i], w_.action->applyToAction());
    }
    return true;
}

LNAction* OrvDialogs::newAction(LNMonitor* monitor)
{
    if (!w_.action || !monitor)
        return nullptr;
    w_.action->setPrompts(prompts_);
    w_.action->setMonitor(monitor);
    w_.action->newAction();
    if (w_.action->exec() != QDialog::Accepted)
        return nullptr;
    // The action made by the dialog is returned as a raw pointer; the caller handles adding it.
    return w_.action->action();
}

bool OrvDialogs::editAction(LNMonitor* monitor, LNAction* action)
{
    if (!w_.action || !monitor || !action)
        return false;
    w_.action->setPrompts(prompts_);
    w_.action->setMonitor(monitor);
    w_.action->editAction(action);
    // Only acceptance is reported; the dialog edits the given action itself.
    return w_.action->exec() == QDialog::Accepted;
}
