#include "app/OrvDialogs.h"

#include "app/OrvForms.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"

LNGroup* OrvDialogs::newGroup(LNTreeInterface* treeInterface, LNGroup* parent)
{
    if (!FrmGroupProp)
        return nullptr;
    FrmGroupProp->setTreeInterface(treeInterface);
    FrmGroupProp->setPrompts(prompts_);
    LNGroup* group = FrmGroupProp->newGroup(0, parent);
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
    return FrmGroupProp->isModified() ? Changed : Unchanged;
}

LNDevice* OrvDialogs::newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType)
{
    if (!FrmDeviceProp)
        return nullptr;
    FrmDeviceProp->setTreeInterface(treeInterface);
    LNDevice* device = FrmDeviceProp->newDevice(0, parent, deviceType);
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

LNElementDialogs::NewMonitor OrvDialogs::newMonitor(LNDevice*)
{
    return {};
}

LNElementDialogs::MonitorEdit OrvDialogs::editMonitor(LNMonitor*)
{
    return {};
}

std::optional<std::string> OrvDialogs::findText()
{
    if (!FrmFindDevice || FrmFindDevice->exec() != QDialog::Accepted)
        return std::nullopt;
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

bool OrvDialogs::runScanWizard(LNTreeInterface*)
{
    return false;
}

bool OrvDialogs::addActions(const std::vector<LNMonitor*>&)
{
    return false;
}
