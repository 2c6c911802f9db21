/*
 * Builds each window of the program once, the main window first, and wires them together. The
 * update window goes into the main window, the credentials window into the device window, and
 * eight dialogs into the main window as one set. The members hold the windows in creation order,
 * so they are destroyed in reverse and the main window goes last.
 */
#include "app/OrvForms.h"

#include "forms/OrvDialogs.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmScanWizard.h"
#include "forms/TFrmUpdate.h"
#include "forms/TFrmWinAuth.h"

OrvForms::OrvForms(const TFrmMainORV::Services& services)
{
    LCLanguage* language = services.language;
    main_ = std::make_unique<TFrmMainORV>(services);
    group_ = std::make_unique<TFrmGroupProp>(nullptr, language);
    about_ = std::make_unique<TFrmAbout>(nullptr, language);
    device_ = std::make_unique<TFrmDeviceProp>(nullptr, language);
    monitor_ = std::make_unique<TFrmMonitorProp>(nullptr, language);
    action_ = std::make_unique<TFrmActionProp>(nullptr, language);
    options_ = std::make_unique<TFrmOptions>(nullptr, language);
    scanWizard_ = std::make_unique<TFrmScanWizard>(nullptr, language);
    find_ = std::make_unique<TFrmFindDevice>(nullptr, language);
    addRange_ = std::make_unique<TFrmAddRange>(nullptr, language);
    update_ = std::make_unique<TFrmUpdate>(nullptr, language);
    // The update window is handed over as soon as it exists, and the destructor takes it back
    // before the window is destroyed.
    main_->setUpdateWindow(update_.get());
    winAuth_ = std::make_unique<TFrmWinAuth>(nullptr, language);
    // The device window reaches the credentials window only through this pointer, which is valid
    // while both members live.
    device_->setCredentialsDialog(winAuth_.get());

    // The scan wizard, update and credentials windows are not in this set.
    OrvDialogs::Windows windows;
    windows.group = group_.get();
    windows.device = device_.get();
    windows.monitor = monitor_.get();
    windows.action = action_.get();
    windows.options = options_.get();
    windows.find = find_.get();
    windows.about = about_.get();
    windows.addRange = addRange_.get();
    main_->setDialogWindows(windows);
}

OrvForms::~OrvForms()
{
    // The update window goes before the main window, which must not reach
    // it on its way out.
    main_->setUpdateWindow(nullptr);
}

std::vector<std::string> OrvForms::creationOrder() const
{
    std::vector<std::string> names;
    // Listed in member order, which is the creation order, so the main window's object name comes
    // first.
    const QWidget* windows[] = {main_.get(), group_.get(), about_.get(), device_.get(),
                                monitor_.get(), action_.get(), options_.get(), scanWizard_.get(),
                                find_.get(), addRange_.get(), update_.get(), winAuth_.get()};
    for (const QWidget* window : windows)
        names.push_back(window->objectName().toStdString());
    return names;
}
