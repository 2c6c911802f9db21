// The pages of the Windows kinds: event log, service state, registry and
// system performance.
#include "forms/MonitorPages.h"
#include "forms/TFrmMonitorProp.h"

#include "forms/MonitorPropRules.h"
#include "common/LCUtils.h"
#include "model/LNEnums.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <utility>

namespace MonitorPages {

namespace {

// The stored words of the type list, by position: item i of cmbELEventType reads and writes
// kEventTypes[i]. Both lists must keep the same six entries in the same order.
const std::vector<std::string> kEventTypes = {"error", "information", "warning", "audit_success",
                                              "audit_failure", "success"};

void buildEventLog(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorEventLog, "tabEventLog");
    title(p, "lblELTitle", "Event log probe");
    auto* source = listOf(p, "cmbELSource", {}, true);
    auto* journal = listOf(p, "cmbELJournal", {"Application", "System"}, true);
    kit.line(p, {"lblELSource", "Source:"},
             {source, lineLabel(p, "lblELAt", "@"), journal,
              toolOf(p, "tiELRefresh", "Refresh", hooks.refreshEventSources)});
    auto* rule = comparisonList(p, "cmbELRule");
    // The count has no practical upper bound: INT_MAX is the largest value the spin box takes.
    auto* value = spinOf(p, "edtELValue", INT_MAX);
    ParamRow status = statusLine(p, "EL", {lineLabel(p, "lblELIf", "if number of events is"), rule, value});

    kit.label(p, "lblELFilter", "Event filter", true);
    auto* chbLast = checkOf(p, "chbELLast", "For the last:");
    auto* last = spinOf(p, "edtELLast", INT_MAX);
    kit.line(p, chbLast, {last, lineLabel(p, "lblELHours", "hours")});
    auto* chbFrom = checkOf(p, "chbELFrom", "From:");
    auto* fromDate = new QDateEdit(p);
    fromDate->setObjectName("edtELFromDate");
    auto* fromTime = new QTimeEdit(p);
    fromTime->setObjectName("edtELFromTime");
    // The seconds are shown because the "from" reader keeps them.
    fromTime->setDisplayFormat("HH:mm:ss");
    kit.line(p, chbFrom, {fromDate, fromTime});
    auto* chbId = checkOf(p, "chbELId", "ID:");
    // Digits only, as a spin field without buttons, but may be empty.
    auto* id = new QLineEdit(p);
    id->setObjectName("edtELId");
    // Accepts zero to ten digits and nothing else, so the field can also be left empty.
    id->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), id));
    kit.line(p, chbId, {id});
    auto* chbMessage = checkOf(p, "chbELMessage", "Message:");
    auto* messageEdit = new QLineEdit(p);
    messageEdit->setObjectName("edtELMessage");
    kit.line(p, chbMessage, {messageEdit});
    auto* chbType = checkOf(p, "chbELEventType", "Type:");
    auto* type = listOf(p, "cmbELEventType",
                        {"Error", "Information", "Warning", "Audit success", "Audit failure", "Success"});
    kit.line(p, chbType, {type});

    // Each filter's controls start disabled and follow their check box. QCheckBox emits toggled
    // only when its state changes, so a box that is loaded unchecked leaves its controls disabled,
    // as set here.
    const std::pair<QCheckBox*, std::vector<QWidget*>> filters[] = {
        {chbLast, {last}}, {chbFrom, {fromDate, fromTime}}, {chbId, {id}},
        {chbMessage, {messageEdit}}, {chbType, {type}}};
    for (const auto& [box, controls] : filters) {
        for (QWidget* w : controls)
            w->setEnabled(false);
        // The lambda keeps its own copy of the control list. Because p is the context object, the
        // connection is dropped when the page is destroyed.
        QObject::connect(box, &QCheckBox::toggled, p, [controls](bool on) {
            for (QWidget* w : controls)
                w->setEnabled(on);
        });
    }
    // Each row pairs a stored key with a writer that fills the controls and a reader that gives
    // the value back.
    rows[MonitorEventLog] = {
        status, comparisonParam("rule", rule), spinParam("value", value),
        optionalParam("last", chbLast, last, ""), textParam("journal", journal), textParam("source", source),
        // The picked date and time are counted as though they were UTC,
        // so the stored number is the same under any zone.
        {"from",
         [chbFrom, fromDate, fromTime](const std::string& v) {
             // A value that does not parse as an integer (an empty one included) unchecks the box
             // and fills in the current local date and time. Otherwise the box is checked; e.g.
             // "3600" shows the time 01:00:00.
             bool ok = false;
             const qint64 seconds = QString::fromStdString(v).toLongLong(&ok);
             chbFrom->setChecked(ok);
             const QDateTime at = ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                                     : QDateTime::currentDateTime();
             fromDate->setDate(at.date());
             fromTime->setTime(at.time());
         },
         [chbFrom, fromDate, fromTime]() -> std::optional<std::string> {
             // An unchecked filter is stored as an empty string, not as no value.
             if (!chbFrom->isChecked())
                 return std::string();
             const QTime t = fromTime->time();
             // Rebuilding the time from hour, minute and second drops any milliseconds, so the
             // stored count is whole seconds.
             const QDateTime at(fromDate->date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
             return std::to_string(at.toSecsSinceEpoch());
         }},
        optionalParam("id", chbId, id, ""),
        optionalParam("message", chbMessage, messageEdit, ""),
        {"type",
         [chbType, type](const std::string& v) {
             // An empty value unchecks the box and selects item 0. A known word, e.g. "warning",
             // checks the box and selects item 2. An unknown non-empty word checks the box but
             // leaves the selection where it was.
             chbType->setChecked(!v.empty());
             if (v.empty())
                 type->setCurrentIndex(0);
             for (std::size_t i = 0; i < kEventTypes.size(); ++i)
                 if (kEventTypes[i] == v)
                     type->setCurrentIndex(static_cast<int>(i));
         },
         [chbType, type]() -> std::optional<std::string> {
             // An unchecked box, or no selection (index -1), gives an empty string. That also
             // keeps the index inside kEventTypes.
             if (!chbType->isChecked() || type->currentIndex() < 0)
                 return std::string();
             return kEventTypes[static_cast<std::size_t>(type->currentIndex())];
         }},
    };
}

void buildServiceState(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorServiceState, "tabServiceState");
    title(p, "lblSSTitle", "Service state probe");
    // A hint, not an entry: taken as the service's name it was saved as one.
    auto* service = listOf(p, "cmbSSName", {}, true);
    // lineEdit() returns null unless the combo box is editable, so this line relies on the last
    // listOf argument making it editable.
    service->lineEdit()->setPlaceholderText("Select or enter the name of the service");
    kit.line(p, {"lblSSName", "Service:"}, {service, toolOf(p, "tiSSRefresh", "Refresh", hooks.refreshServices)});
    auto* state = listOf(p, "cmbSSStatus", {"Running", "Paused", "Stopped", "Other status"});
    ParamRow status = statusLine(p, "SS", {lineLabel(p, "lblSSIf", "if service state is"), state});
    rows[MonitorServiceState] = {
        status,
        {"service", [service](const std::string& v) { service->setEditText(QString::fromStdString(v)); },
         [service]() -> std::optional<std::string> {
             return MonitorPropRules::serviceNameFromText(service->currentText().toStdString());
         }},
        wordsParam("state", state, {"running", "paused", "stopped", "other"}, 0, "running"),
    };
}

void buildRegistry(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorRegistry, "tabRegistry");
    title(p, "lblRSTitle", "Registry probe");
    auto* key = kit.list(p, "cmbRSKey", {"lblRSKey", "Key:"},
                         {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                          "HKEY_PERFORMANCE_DATA"});
    auto* subkey = kit.text(p, "edtRSSubkey", {"lblRSSubkey", "Subkey:"});
    auto* field = kit.text(p, "edtRSField", {"lblRSField", "Field:"});
    // The six rule items pair by position with the six words of the "rule" row below.
    auto* rule = listOf(p, "cmbRSRule",
                        {"Exists", "Does not exist", "Equal", "Not equal", "Contain any of words", "Contain all words"});
    ParamRow status = statusLine(p, "RS", {lineLabel(p, "lblRSIf", "if field"), rule});
    auto* value = kit.text(p, "edtRSValue", {"lblRSValue", "Enter data to find here:"});
    kit.label(p, "lblRSHintHex", "Hint: Use hex \"0x\" notation for binary data");
    kit.label(p, "lblRSHintLines", "Hint: Use \"\\n\" for multiline");
    // Said before OK: the check of such a device can only end black.
    QLabel* noRegistry = kit.label(p, "lblRSNoRegistry",
                              "Only a Windows computer has a registry: on a Linux device, this computer "
                              "included, the check ends black.");
    // Wrapping lets the long warning take several lines instead of one long line.
    noRegistry->setWordWrap(true);
    rows[MonitorRegistry] = {
        status,
        wordsParam("key", key,
                   {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                    "HKEY_PERFORMANCE_DATA"},
                   2),
        textParam("subkey", subkey), textParam("field", field),
        wordsParam("rule", rule, {"exist", "not_exist", "equal", "not_equal", "any_word", "all_words"}, 0),
        textParam("value", value),
    };
}

void buildPerformance(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    // The page object name is used exactly as written here.
    QWidget* p = hooks.page(MonitorPerformance, "tabSysPerfomance");
    title(p, "lblSPTitle", "System performance");
    auto* what = kit.list(p, "cmbSPParameter", {"lblSPParameter", "Parameter:"},
                          {"CPU load percentage", "Used physical memory percentage",
                           "Used virtual memory percentage ", "Number of processes", "Number of users"});
    auto* rule = comparisonList(p, "cmbSPRule");
    // The starting maximum of 100 matches item 0, a percentage.
    auto* value = spinOf(p, "edtSPValue", 100);
    auto* percent = lineLabel(p, "lblSysPercent", "%");
    ParamRow status = statusLine(p, "SP", {lineLabel(p, "lblSPIf", "if parameter value is"), rule, value, percent});
    // Items 0 to 2 are percentages: "%" is shown and the maximum is 100. Items 3 and 4 are counts:
    // "%" is hidden and the maximum is 100000. QSpinBox clamps its value when the maximum drops,
    // so 500 processes becomes 100 on switching to CPU load.
    QObject::connect(what, &QComboBox::currentIndexChanged, p, [value, percent](int row) {
        const bool counts = row >= 3;
        percent->setVisible(!counts);
        value->setMaximum(counts ? 100000 : 100);
    });
    rows[MonitorPerformance] = {
        status,
        // Shown by the "index" row's item; kept as stored until the item
        // is changed.
        {"what", [](const std::string&) {},
         [what]() -> std::optional<std::string> {
             // The five words pair with the five parameter items by position.
             static const char* words[] = {"cpu", "physical", "virtual", "process", "user"};
             const int row = what->currentIndex();
             // With no selection (-1), or any row outside 0 to 4, the reader gives no value
             // instead of indexing outside words.
             if (row < 0 || row > 4)
                 return std::nullopt;
             return std::string(words[row]);
         }},
        {"index",
         [what](const std::string& v) {
             // The number given by writtenNumber, or 0 if it gives none, is clamped to 0..4. For
             // example "7" selects item 4 and "-1" selects item 0.
             what->setCurrentIndex(static_cast<int>(std::clamp(writtenNumber(v).value_or(0), 0L, 4L)));
         },
         [what]() -> std::optional<std::string> { return std::to_string(what->currentIndex()); }},
        comparisonParam("rule", rule), spinParam("value", value),
    };
}

} // namespace

void buildWindows(const Hooks& hooks, KindRows& rows)
{
    // The Windows group's page comes first. The four kinds' pages follow in this order.
    hooks.page(TFrmMonitorProp::WindowsRow, "tabWindows");
    buildEventLog(hooks, rows);
    buildServiceState(hooks, rows);
    buildRegistry(hooks, rows);
    buildPerformance(hooks, rows);
}

} // namespace MonitorPages
