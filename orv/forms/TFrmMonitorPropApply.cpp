// The monitor dialog's OK and Apply: the input checked against what each
// kind's check reads, a refusal shown on the field at fault, then the
// monitor written in one step.
#include "forms/TFrmMonitorProp.h"

#include "common/Cryptography.h"
#include "forms/DialogRows.h"
#include "forms/FieldRules.h"
#include "forms/MonitorPropRules.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "model/LNMonitorEdit.h"
#include "model/LNParamDefaults.h"
#include "monitoring/LEParamRules.h"
#include "project/LNMonitorXml.h"

#include <QAbstractSpinBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>

#include <map>
#include <utility>

void TFrmMonitorProp::showField(QWidget* field)
{
    if (!field)
        return;
    QWidget* page = field;
    while (page && page->parentWidget() != pgcMonitor)
        page = page->parentWidget();
    if (page)
        showPage(pgcMonitor->indexOf(page));
    // After the message: its box gives the focus back to where it was.
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
        box->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

bool TFrmMonitorProp::refuse(const char* key, QWidget* field)
{
    message(key);
    showField(field);
    return false;
}

bool TFrmMonitorProp::refuseText(const std::string& text, QWidget* field)
{
    say(text, text);
    showField(field);
    return false;
}

QWidget* TFrmMonitorProp::fieldOfParam(int row, const std::string& key) const
{
    // The parameters the checks' rules name, and the fields that write them.
    static const std::map<std::pair<int, std::string>, const char*> fields = {
        {{MonitorIcmp, "retryCount"}, "edtRetryCountICMP"}, {{MonitorIcmp, "ttl"}, "edtTTL"},
        {{MonitorIcmp, "packetSize"}, "edtPacketSize"},     {{MonitorEventLog, "from"}, "edtELFromDate"},
        {{MonitorFileCompare, "first"}, "cmbFCFirst"},      {{MonitorFileCompare, "second"}, "cmbFCSecond"},
        {{MonitorFileCrc, "value"}, "edtCRCValue"},         {{MonitorFileContent, "pattern"}, "edtFRPattern"},
        {{MonitorHttp, "request"}, "edtRequestURLHTTP"},    {{MonitorEventLog, "id"}, "edtELId"},
        {{MonitorFtp, "usrPassword"}, "edtUserPasswordFTP"}, {{MonitorFtp, "usrName"}, "edtUserNameFTP"},
        {{MonitorTcp, "serverPort"}, "cboServerPortTCP"},   {{MonitorSmtp, "serverPort"}, "edtServerPortSMTP"},
        {{MonitorPop3, "serverPort"}, "edtServerPortPOP"},  {{MonitorImap, "serverPort"}, "edtServerPortIMAP"},
        {{MonitorTelnet, "serverPort"}, "edtServerPortTelnet"}, {{MonitorEventLog, "value"}, "edtELValue"},
        {{MonitorEventLog, "last"}, "edtELLast"},           {{MonitorPerformance, "value"}, "edtSPValue"},
        {{MonitorFileSize, "more"}, "edtFSMore"},           {{MonitorFileSize, "less"}, "edtFSLess"},
        {{MonitorFileCount, "count"}, "edtFNCount"},        {{MonitorFileContent, "value"}, "edtFRValue"},
    };
    // The Authorization page's password serves every kind that takes one.
    if (key == "x_passwd" && usesCredentials(row))
        return edtAuthPassword;
    // The disk space's value is the percent or the megabytes, as picked.
    if (row == MonitorDiskSpace && key == "value")
        return control<QWidget>(control<QAbstractButton>("radDSPercent")->isChecked() ? "edtDSPercent" : "edtDSValue");
    const auto it = fields.find({row, key});
    if (it != fields.end())
        return control<QWidget>(it->second);
    return pgcMonitor->widget(kFirstKindPage + row);
}

bool TFrmMonitorProp::apply()
{
    LNMonitorEdit edit;
    if (!editedMonitor_ || !takeInput(edit))
        return false;
    takeBareTexts(this);
    const int timeout = MonitorPropRules::clampTimeout(intervalSeconds_, timeoutSeconds_);
    edit.name = storedText(edtMonitorName).toStdString();
    edit.description = storedText(edtDescription).toStdString();
    edit.interval = intervalSeconds_;
    edit.timeout = timeout;
    edit.applyTo(*editedMonitor_);
    // What the rows give now is what the monitor holds.
    if (edit.kind)
        rememberShown(*edit.kind);
    // The slider shows what the monitor holds, clamped or not.
    const bool wasLoading = std::exchange(loading_, true);
    setTimeoutSeconds(timeout);
    loading_ = wasLoading;
    wasApplied_ = true;
    btnApply->setEnabled(false);
    emit monitorApplied();
    return true;
}

bool TFrmMonitorProp::takeInput(LNMonitorEdit& edit)
{
    if (bareName(storedText(edtMonitorName)).isEmpty())
        return refuse("MonitorPropNoDeviceName", edtMonitorName);
    // A stored text the number rule does not read, until the slider is moved.
    if (unreadInterval_)
        return refuseText(LNMonitor::unreadSecondsText("interval", *unreadInterval_), sldInterval);
    if (unreadTimeout_)
        return refuseText(LNMonitor::unreadSecondsText("timeout", *unreadTimeout_), sldTimeout);
    const int row = kindless_ ? -1 : cboProbeType->currentIndex();
    // A name of blanks names nothing: the check would look for "   ".
    auto empty = [this](const char* name) { return control<QComboBox>(name)->currentText().trimmed().isEmpty(); };
    switch (row) {
    case MonitorServiceState:
        if (empty("cmbSSName"))
            return refuse("MonitorPropNoServiceName", control<QWidget>("cmbSSName"));
        break;
    case MonitorRegistry:
        if (control<QLineEdit>("edtRSSubkey")->text().trimmed().isEmpty())
            return refuse("MonitorPropNoRegistrySubkey", control<QWidget>("edtRSSubkey"));
        if (control<QLineEdit>("edtRSField")->text().trimmed().isEmpty())
            return refuse("MonitorPropNoRegistryField", control<QWidget>("edtRSField"));
        break;
    case MonitorFileCount:
        if (empty("cmbFNName"))
            return refuse("MonitorPropNoDirectoryName", control<QWidget>("cmbFNName"));
        break;
    case MonitorFileExists:
    case MonitorFileSize:
    case MonitorFileCompare:
    case MonitorFileCrc:
    case MonitorFileContent: {
        // The kind's own name boxes, not another page's leftover text.
        const std::vector<const char*>& own = fileBoxes().at(row);
        bool anyName = false;
        for (const char* name : own)
            anyName = anyName || !empty(name);
        if (!anyName)
            return refuse("MonitorPropNoFileName", control<QWidget>(own.front()));
        break;
    }
    case MonitorTcp:
        // Any other text is the check's to refuse, in its own words.
        if (tcpPortFromControls().empty())
            return refuse("MonitorPropBadPort", control<QWidget>("cboServerPortTCP"));
        break;
    case MonitorSmtp:
    case MonitorPop3:
    case MonitorImap:
    case MonitorTelnet: {
        // A typo would be saved and then look like a dead service.
        static const std::map<int, const char*> ports = {{MonitorSmtp, "edtServerPortSMTP"},
                                                         {MonitorPop3, "edtServerPortPOP"},
                                                         {MonitorImap, "edtServerPortIMAP"},
                                                         {MonitorTelnet, "edtServerPortTelnet"}};
        auto* port = control<QLineEdit>(ports.at(row));
        if (!MonitorPropRules::portFromText(port->text().toStdString()))
            return refuse("MonitorPropBadPort", port);
        break;
    }
    default:
        break;
    }

    // A path that leaves its share would be refused at every check.
    if (const auto it = fileBoxes().find(row); it != fileBoxes().end()) {
        for (const char* name : it->second)
            if (!MonitorPropRules::isFileNameInsideShare(control<QComboBox>(name)->currentText().toStdString()))
                return refuse("MonitorPropBadFileName", control<QWidget>(name));
    }

    // Everything is read from the page first, then written in one step.
    if (row >= 0 && row < kKindRows) {
        edit.params = shownParams();
        if (usesCredentials(row)) {
            edit.params.emplace_back("user", edtAuthUser->text().toStdString());
            edit.params.emplace_back("x_passwd", edtAuthPassword->text().toStdString());
        }
        edit.kind = row;
        // The project file could not hold it: refused here, where it is typed.
        if (const std::string key = unstorableSecret(edit.params, &LNMonitorXml::isStoredScrambled); !key.empty())
            return refuseText(unstorablePasswordText(), fieldOfParam(row, key));
        if (!passesChecksRules(row, edit.params))
            return false;
    }
    // What every field must hold, on the pages Apply writes.
    std::vector<QWidget*> pages{pgcMonitor->widget(0)};
    if (row >= 0 && row < kKindRows)
        pages.push_back(pgcMonitor->widget(kFirstKindPage + row));
    if (row >= 0 && usesCredentials(row))
        pages.push_back(pgcMonitor->widget(2));
    if (const std::optional<FieldFault> fault = fieldFault(pages))
        return refuseText(fault->text, fault->field);
    return true;
}

std::vector<std::pair<std::string, std::string>> TFrmMonitorProp::shownParams() const
{
    std::vector<std::pair<std::string, std::string>> shown;
    const int row = kindless_ ? -1 : cboProbeType->currentIndex();
    if (row < 0 || row >= kKindRows)
        return shown;
    for (const ParamRow& param : kindRows_[row])
        if (auto value = param.save()) {
            // Unchanged since the load: the monitor keeps its stored text.
            const auto loaded = loadedShown_.find(param.key);
            if (row == loadedKind_ && param.load && loaded != loadedShown_.end() && loaded->second == *value)
                continue;
            shown.emplace_back(param.key, *value);
        }
    return shown;
}

bool TFrmMonitorProp::passesChecksRules(int row, const std::vector<std::pair<std::string, std::string>>& written)
{
    // What Apply would leave in the monitor: the page's values over the
    // keys it keeps.
    const std::map<std::string, std::string> kept = editedMonitor_->params();
    const auto read = [&](const std::string& key) {
        for (const auto& [k, v] : written)
            if (k == key)
                return v;
        const auto it = kept.find(key);
        return it == kept.end() ? LNParamDefaults::of(row, key) : it->second;
    };
    const std::optional<LEParamRules::Fault> fault = LEParamRules::fault(row, read);
    if (!fault)
        return true;
    QWidget* field = fieldOfParam(row, fault->key);
    // The check names the parameter by its key; the dialog names the field
    // by the caption the user sees beside it.
    std::string text = fault->text;
    const std::string named = "Parameter \"" + fault->key + "\"";
    if (text.rfind(named, 0) == 0)
        for (QLabel* label : findChildren<QLabel*>())
            if (label->buddy() == field) {
                QString caption = label->text();
                caption.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QLatin1String("&&"), QLatin1String("&"));
                caption = caption.trimmed();
                if (caption.endsWith(QLatin1Char(':')))
                    caption.chop(1);
                if (!caption.isEmpty())
                    text = "The field \"" + caption.toStdString() + "\"" + text.substr(named.size());
                break;
            }
    return refuseText(text, field);
}

void TFrmMonitorProp::okClicked()
{
    // Nothing changed, nothing is written; but what the fields show and
    // what the monitor keeps pass the same rules as typed values, so a
    // stored value the rules refuse is refused here until it is changed.
    if (btnApply->isEnabled()) {
        if (!apply())
            return;
    } else if (editedMonitor_) {
        LNMonitorEdit unchanged;
        if (!takeInput(unchanged) || !passesChecksRules(kindless_ ? -1 : cboProbeType->currentIndex(), {}))
            return;
    }
    accept();
}
