#include "app/OrvForms.h"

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

TFrmMainORV* FrmMainORV = nullptr;
TFrmGroupProp* FrmGroupProp = nullptr;
TFrmAbout* FrmAbout = nullptr;
TFrmDeviceProp* FrmDeviceProp = nullptr;
TFrmMonitorProp* FrmMonitorProp = nullptr;
TFrmActionProp* FrmActionProp = nullptr;
TFrmOptions* FrmOptions = nullptr;
TFrmScanWizard* FrmScanWizard = nullptr;
TFrmFindDevice* FrmFindDevice = nullptr;
TFrmAddRange* FrmAddRange = nullptr;
TFrmUpdate* FrmUpdate = nullptr;
TFrmWinAuth* FrmWinAuth = nullptr;

namespace {

template <class T, class... Args>
T* create(std::vector<std::unique_ptr<QWidget>>& windows, T*& global, Args&&... args)
{
    auto window = std::make_unique<T>(std::forward<Args>(args)...);
    global = window.get();
    windows.push_back(std::move(window));
    return global;
}

} // namespace

OrvForms::OrvForms(const TFrmMainORV::Services& services)
{
    LCLanguage* language = services.language;
    create(windows_, FrmMainORV, services);
    create(windows_, FrmGroupProp, nullptr, language);
    create(windows_, FrmAbout, nullptr, language);
    create(windows_, FrmDeviceProp, nullptr, language);
    create(windows_, FrmMonitorProp, nullptr, language);
    create(windows_, FrmActionProp, nullptr, language);
    create(windows_, FrmOptions, nullptr, language);
    create(windows_, FrmScanWizard, nullptr, language);
    create(windows_, FrmFindDevice, nullptr, language);
    create(windows_, FrmAddRange, nullptr, language);
    create(windows_, FrmUpdate, nullptr, language);
    FrmMainORV->setUpdateWindow(FrmUpdate);
    create(windows_, FrmWinAuth, nullptr, language);
}

OrvForms::~OrvForms()
{
    while (!windows_.empty())
        windows_.pop_back();
    FrmMainORV = nullptr;
    FrmGroupProp = nullptr;
    FrmAbout = nullptr;
    FrmDeviceProp = nullptr;
    FrmMonitorProp = nullptr;
    FrmActionProp = nullptr;
    FrmOptions = nullptr;
    FrmScanWizard = nullptr;
    FrmFindDevice = nullptr;
    FrmAddRange = nullptr;
    FrmUpdate = nullptr;
    FrmWinAuth = nullptr;
}

std::vector<std::string> OrvForms::creationOrder() const
{
    std::vector<std::string> names;
    for (const auto& window : windows_)
        names.push_back(window->objectName().toStdString());
    return names;
}
