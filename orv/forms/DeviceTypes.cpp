/*
 * Pairs each device type's caption with its picture name in two arrays indexed by type code, and
 * fills a combo box from them in that order, so that a row's index is the type code indexOf()
 * expects.
 */
#include "forms/DeviceTypes.h"

#include "views/OrvIcons.h"

#include <QComboBox>

namespace DeviceTypes {

namespace {

// Captions in type-code order, entry for entry with kPictures below.
const char* const kItems[kCount] = {
    "Workstation", "Laptop", "Mac", "Server", "Linux Server", "Router", "Switch",
    "Remote Host", "Modem", "Printer", "PDA", "Mobile", "Fax", "Satellite",
};

} // namespace

const char* const kPictures[kCount] = {
    "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL", "QPL_DEVICE_MAC_NORMAL",
    "QPL_DEVICE_SERVER_NORMAL",      "QPL_DEVICE_LINUX_NORMAL",  "QPL_DEVICE_ROUTER_NORMAL",
    "QPL_DEVICE_SWITCH_NORMAL",      "QPL_DEVICE_REMOTE_NORMAL", "QPL_DEVICE_MODEM_NORMAL",
    "QPL_DEVICE_PRINTER_NORMAL",     "QPL_DEVICE_PDA_NORMAL",    "QPL_DEVICE_MOBILE_NORMAL",
    "QPL_DEVICE_FAX_NORMAL",         "QPL_DEVICE_SATELLITE_NORMAL",
};

void fill(QComboBox* box)
{
    for (int i = 0; i < kCount; ++i)
        box->addItem(OrvIcons::icon(kPictures[i], 16), QString::fromUtf8(kItems[i]));
}

} // namespace DeviceTypes
