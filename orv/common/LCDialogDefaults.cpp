/*
 * Holds a fixed table of starting texts for property-dialog controls and looks them up by key.
 * Each key is a dialog prefix followed by a control name. Numbers and the flags "true" and "false"
 * are kept as text, and the message caption takes the product name.
 */
#include "common/LCDialogDefaults.h"

#include "common/ProductName.h"

LCDialogDefaults::LCDialogDefaults()
    : entries_{
          {"MPedtMonitorName", "New Monitor"},
          {"MPedtRetryCountICMP", "2"},
          {"MPedtTTL", "64"},
          {"MPedtPacketSize", "32"},
          {"MPedtServerPortSMTP", "25"},
          {"MPedtServerPortPOP", "110"},
          {"MPedtServerPortIMAP", "143"},
          {"MPedtServerPortSmtpSMTP_POP", "25"},
          {"MPedtServerPortPopSMTP_POP", "110"},
          {"MPedtServerPortTelnet", "23"},
          {"MPedtServerPortNNTP", "119"},
          {"MPedtServerPortDNS", "53"},
          {"MPchbCheckOnCreation", "true"},
          {"MPradDSPercent", "true"},
          {"MPtiFEUp", "true"},
          {"MPtiFSUp", "true"},
          {"MPtiFNUp", "true"},
          {"MPtiFCUp", "true"},
          {"MPtiDSUp", "true"},
          {"MPtiCRCUp", "true"},
          {"MPtiFRUp", "true"},
          {"MPtiSPUp", "true"},
          {"MPtiELUp", "true"},
          {"MPtiSSUp", "true"},
          {"MPtiRSUp", "true"},
          {"APedtMessageCaption", kProductName},
          {"APedtPopupTimeout", "10"},
          {"APedtRCTimeout", "10"},
          {"APedtESTimeout", "10"},
          {"APradRCRestart", "true"},
          {"APradESJScript", "true"},
          {"APtiRed", "true"},
          {"APtiGreen", "false"},
          {"APradMailAuto", "true"},
          {"APchbRunsRepeatedly", "false"},
          {"APchbRunsOnStartup", "false"},
          {"DPedtDeviceName", "New Device"},
          {"DPedtIPAddress", "0.0.0.0"},
          {"DPchbStaticIP", "false"},
          {"GPedtGroupName", "New Group"},
      }
{
}

// Uses find rather than operator[], so a lookup never adds an entry and the method can stay const.
std::string LCDialogDefaults::value(const std::string& key) const
{
    const auto it = entries_.find(key);
    return it == entries_.end() ? std::string() : it->second;
}
