#include "forms/TFrmMonitorProp.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "forms/ActionPropRules.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/MainWindowDialogs.h"
#include "forms/MonitorPropLists.h"
#include "forms/MonitorPropRules.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "model/LNMonitorEdit.h"
#include "views/OrvIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>
#include <climits>
#include <initializer_list>
#include <utility>

using namespace MonitorPropRules;
using Row = TFrmMonitorProp::ParamRow;

namespace {

// One tool button of a bar: where it is kept, its object name, its text.
struct ToolButtonSpec
{
    QToolButton** slot;
    const char* objectName;
    const char* text;
};

void addToolButtons(QWidget* parent, QBoxLayout* bar, bool checkable, std::initializer_list<ToolButtonSpec> specs)
{
    for (const ToolButtonSpec& spec : specs) {
        auto* button = new QToolButton(parent);
        button->setObjectName(spec.objectName);
        button->setText(spec.text);
        button->setCheckable(checkable);
        bar->addWidget(button);
        *spec.slot = button;
    }
}

const std::array<const char*, TFrmMonitorProp::kKindRows> kKindTexts = {
    "INTERNET probes", "ICMP", "TCP/IP", "HTTP", "FTP", "SMTP", "POP", "IMAP", "Telnet",
    "WINDOWS probes", "Event log", "Service state", "Registry state", "System performance",
    "FILE probes", "File existence", "File size", "File count", "File compare", "Disk space",
    "File CRC32", "File content",
};

bool isGroupRow(int row)
{
    return row == 0 || row == 9 || row == 14;
}

std::string text(const QComboBox* box)
{
    return box->currentText().toStdString();
}


// A box's list replaced, what it shows kept: typed names outlive a refresh.
void setItemsKeepingText(QComboBox* box, const std::vector<std::string>& items)
{
    const QString typed = box->currentText();
    box->clear();
    for (const std::string& item : items)
        box->addItem(qt(item));
    box->setEditText(typed);
}

// A control whose text is the value, as typed.
Row textRow(const char* key, QObject* control)
{
    return {key,
            [control](const std::string& v) {
                // An editable list's text, not its row.
                if (auto* box = qobject_cast<QComboBox*>(control))
                    box->setEditText(qt(v));
                else
                    setControlValue(control, qt(v));
            },
            [control]() -> std::optional<std::string> {
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    return spin->text().toStdString();
                if (auto* box = qobject_cast<QComboBox*>(control))
                    return text(box);
                return controlValue(control).toString().toStdString();
            }};
}

// A spin edit: loads the stored number, writes its shown text.
Row spinRow(const char* key, QSpinBox* spin)
{
    return {key, [spin](const std::string& v) { spin->setValue(static_cast<int>(leadingNumber(v))); },
            [spin]() -> std::optional<std::string> { return spin->text().toStdString(); }};
}

// A list whose rows are stored as words; nothing written without a row
// (unless `none` is given); a word of no row loads as row `fallback`.
Row wordsRow(const char* key, QComboBox* box, std::vector<std::string> words, int fallback,
             std::optional<std::string> none = std::nullopt)
{
    return {key,
            [box, words, fallback](const std::string& v) {
                int row = fallback;
                for (size_t i = 0; i < words.size(); ++i)
                    if (words[i] == v)
                        row = static_cast<int>(i);
                box->setCurrentIndex(row);
            },
            [box, words, none]() -> std::optional<std::string> {
                const int row = box->currentIndex();
                if (row < 0 || row >= static_cast<int>(words.size()))
                    return none;
                return words[row];
            }};
}

Row comparisonRowOf(const char* key, QComboBox* box)
{
    return {key, [box](const std::string& v) { box->setCurrentIndex(comparisonRow(v)); },
            [box]() -> std::optional<std::string> {
                const int row = box->currentIndex();
                if (row < 0 || row > 3)
                    return std::nullopt;
                return std::string(kComparisonWords[row]);
            }};
}

// A check box stored as two words; only `on` ticks it.
Row tickRow(const char* key, QAbstractButton* box, const char* on, const char* off)
{
    return {key, [box, on](const std::string& v) { box->setChecked(v == on); },
            [box, on, off]() -> std::optional<std::string> { return std::string(box->isChecked() ? on : off); }};
}

// A value that only stands while its check box is ticked; `empty` is
// written (and loads as cleared) otherwise.
Row optionalRow(const char* key, QCheckBox* box, QObject* control, const char* empty)
{
    return {key,
            [box, control, empty](const std::string& v) {
                const bool set = v != empty;
                box->setChecked(set);
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    spin->setValue(set ? static_cast<int>(leadingNumber(v)) : 0);
                else
                    setControlValue(control, set ? qt(v) : QString());
            },
            [box, control, empty]() -> std::optional<std::string> {
                if (!box->isChecked())
                    return std::string(empty);
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    return spin->text().toStdString();
                return controlValue(control).toString().toStdString();
            }};
}

Row fixedRow(const char* key, const char* value)
{
    return {key, [](const std::string&) {}, [value]() -> std::optional<std::string> { return std::string(value); }};
}

QComboBox* comboOf(QWidget* page, const char* name, std::initializer_list<const char*> items, bool editable = false)
{
    auto* box = new QComboBox(page);
    box->setObjectName(name);
    box->setEditable(editable);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    page->layout()->addWidget(box);
    return box;
}

QLineEdit* editOf(QWidget* page, const char* name, bool hidden = false)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    page->layout()->addWidget(edit);
    if (hidden)
        edit->hide();
    return edit;
}

QSpinBox* spinOf(QWidget* page, const char* name, int maximum = INT_MAX, int step = 1)
{
    auto* spin = new QSpinBox(page);
    spin->setObjectName(name);
    spin->setRange(0, maximum);
    spin->setSingleStep(step);
    page->layout()->addWidget(spin);
    return spin;
}

template <class T>
T* buttonOf(QWidget* page, const char* name, const char* caption)
{
    auto* button = new T(QString::fromUtf8(caption), page);
    button->setObjectName(name);
    page->layout()->addWidget(button);
    return button;
}

QToolButton* toolOf(QWidget* page, const char* name, const char* caption)
{
    auto* button = new QToolButton(page);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(caption));
    page->layout()->addWidget(button);
    return button;
}

// The "Monitor goes:" up/down pair; "status" is "up" or "down".
Row statusRow(QWidget* page, const char* prefix)
{
    const std::string up = std::string("ti") + prefix + "Up";
    const std::string down = std::string("ti") + prefix + "Down";
    auto* upItem = buttonOf<QRadioButton>(page, up.c_str(), "up");
    auto* downItem = buttonOf<QRadioButton>(page, down.c_str(), "down");
    auto* group = new QButtonGroup(page);
    group->addButton(upItem);
    group->addButton(downItem);
    return {"status",
            [upItem, downItem](const std::string& v) { (v == "up" ? upItem : downItem)->setChecked(true); },
            [upItem]() -> std::optional<std::string> { return std::string(upItem->isChecked() ? "up" : "down"); }};
}

const std::vector<std::string> kEventTypes = {"error", "information", "warning", "audit_success",
                                              "audit_failure", "success"};

} // namespace

TFrmMonitorProp::TFrmMonitorProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance()),
      kindRows_(kKindRows)
{
    setObjectName("FrmMonitorProp");
    setWindowTitle("Monitor properties");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    addToolButtons(this, bar, true,
                   {{&tiCommon, "tiCommon", "Common"},
                    {&tiProbe, "tiProbe", "Probe"},
                    {&tiActions, "tiActions", "Actions"},
                    {&tiAuth, "tiAuth", "Authorization"}});
    connect(tiCommon, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(tiActions, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(tiAuth, &QToolButton::clicked, this, [this] { showPage(2); });
    connect(tiProbe, &QToolButton::clicked, this,
            [this] { showPage(kFirstKindPage + cboProbeType->currentIndex()); });

    pgcMonitor = new QStackedWidget(this);
    pgcMonitor->setObjectName("pgcMonitor");
    layout->addWidget(pgcMonitor);
    for (int i = 0; i < kFirstKindPage + kKindRows; ++i) {
        auto* page = new QWidget(pgcMonitor);
        new QVBoxLayout(page);
        pgcMonitor->addWidget(page);
    }
    buildCommon(pgcMonitor->widget(0));

    buildActions(pgcMonitor->widget(1));
    buildAuth(pgcMonitor->widget(2));
    buildKindPages();

    DialogButtons row(this, true, true);
    layout->addLayout(row.row);
    btnOK = row.ok;
    btnCancel = row.cancel;
    btnApply = row.apply;
    btnHelp = row.help;
    connect(btnApply, &QPushButton::clicked, this, [this] { apply(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { showHelp(); });

    // Every editing control's change enables Apply.
    for (auto* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentTextChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* spin : findChildren<QSpinBox*>())
        connect(spin, &QSpinBox::valueChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* button : findChildren<QAbstractButton*>())
        if (button->isCheckable() && !qobject_cast<QToolButton*>(button))
            connect(button, &QAbstractButton::toggled, this, &TFrmMonitorProp::enableApply);
    for (auto* memo : findChildren<QPlainTextEdit*>())
        connect(memo, &QPlainTextEdit::textChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* picker : findChildren<QDateTimeEdit*>())
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, &TFrmMonitorProp::enableApply);

    kindListEntered_ = false;
    cboProbeType->setCurrentIndex(0);
    kindChanged(0);
    showPage(0);
}

TFrmMonitorProp::~TFrmMonitorProp() = default;

void TFrmMonitorProp::buildCommon(QWidget* page)
{
    page->setObjectName("tabCommon");
    edtMonitorName = editOf(page, "edtMonitorName");
    edtDescription = editOf(page, "edtDescription");
    cboProbeType = new QComboBox(page);
    cboProbeType->setObjectName("cboProbeType");
    for (const char* kind : kKindTexts)
        cboProbeType->addItem(QString::fromUtf8(kind));
    page->layout()->addWidget(cboProbeType);
    // A row picked by the user renames the monitor; rows set by the
    // preparations do not.
    connect(cboProbeType, &QComboBox::activated, this, [this](int row) { pickKindRow(row); });

    sldInterval = new QSlider(Qt::Horizontal, page);
    sldInterval->setObjectName("sldInterval");
    sldInterval->setRange(1, kIntervalPositions);
    lblInterval = new QLabel(page);
    lblInterval->setObjectName("lblInterval");
    lblTimeoutName = new QLabel("Timeout:", page);
    lblTimeoutName->setObjectName("lblTimeoutName");
    sldTimeout = new QSlider(Qt::Horizontal, page);
    sldTimeout->setObjectName("sldTimeout");
    sldTimeout->setRange(1, kTimeoutPositions);
    lblTimeout = new QLabel(page);
    lblTimeout->setObjectName("lblTimeout");
    for (QWidget* w : {static_cast<QWidget*>(sldInterval), static_cast<QWidget*>(lblInterval),
                       static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                       static_cast<QWidget*>(lblTimeout)})
        page->layout()->addWidget(w);
    connect(sldInterval, &QSlider::valueChanged, this, [this](int p) {
        const SliderValue v = intervalAt(p);
        lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
        intervalSeconds_ = v.seconds;
        enableApply();
    });
    connect(sldTimeout, &QSlider::valueChanged, this, [this](int p) {
        const SliderValue v = timeoutAt(p);
        lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
        timeoutSeconds_ = v.seconds;
        enableApply();
    });
    chbCheckOnCreation = buttonOf<QCheckBox>(page, "chbCheckOnCreation", "Check monitor on creation");
}

void TFrmMonitorProp::buildActions(QWidget* page)
{
    page->setObjectName("tabActions");
    auto* bar = new QHBoxLayout;
    static_cast<QVBoxLayout*>(page->layout())->addLayout(bar);
    addToolButtons(page, bar, false,
                   {{&tiActionAdd, "tiActionAdd", "Add new action"},
                    {&tiActionEdit, "tiActionEdit", "Edit"},
                    {&tiActionDelete, "tiActionDelete", "Remove action"},
                    {&tiActionTest, "tiActionTest", "Test"}});
    lstActions = new QTreeWidget(page);
    lstActions->setObjectName("lstActions");
    lstActions->setColumnCount(3);
    lstActions->setHeaderHidden(true);
    lstActions->setColumnWidth(0, 250);
    lstActions->setColumnWidth(1, 212);
    lstActions->hideColumn(2);
    lstActions->setRootIsDecorated(false);
    lstActions->setSelectionMode(QAbstractItemView::SingleSelection);
    lstActions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstActions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstActions->setSortingEnabled(true);
    lstActions->sortByColumn(0, Qt::AscendingOrder);
    page->layout()->addWidget(lstActions);
    connect(tiActionAdd, &QToolButton::clicked, this, [this] { addAction(); });
    connect(tiActionEdit, &QToolButton::clicked, this, [this] { editAction(); });
    connect(tiActionDelete, &QToolButton::clicked, this, [this] { removeAction(); });
    connect(tiActionTest, &QToolButton::clicked, this, [this] { testAction(); });
    connect(lstActions, &QTreeWidget::itemSelectionChanged, this, [this] { actionSelectionChanged(); });
    connect(lstActions, &QTreeWidget::itemDoubleClicked, this, [this] { editAction(); });
    connect(lstActions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row) { actionRowChanged(row); });
    actionSelectionChanged();
}

void TFrmMonitorProp::buildAuth(QWidget* page)
{
    page->setObjectName("tabAuth");
    edtAuthUser = editOf(page, "edtAuthUser");
    edtAuthPassword = editOf(page, "edtAuthPassword");
    edtAuthPassword->setEchoMode(QLineEdit::Password);
    tiAuthCheck = toolOf(page, "tiAuthCheck", "Check");
    lblAuthCorrectness = new QLabel(page);
    lblAuthCorrectness->setObjectName("lblAuthCorrectness");
    page->layout()->addWidget(lblAuthCorrectness);
    connect(tiAuthCheck, &QToolButton::clicked, this, [this] { checkCredentials(); });
    // New credentials are untested again.
    for (QLineEdit* edit : {edtAuthUser, edtAuthPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
        });
}

void TFrmMonitorProp::buildKindPages()
{
    auto page = [this](int row, const char* name) {
        QWidget* w = pgcMonitor->widget(kFirstKindPage + row);
        w->setObjectName(name);
        return w;
    };
    page(0, "tabInternet");
    page(9, "tabWindows");
    page(14, "tabMisc");

    QWidget* p = page(1, "tabICMP");
    kindRows_[1] = {textRow("retryCount", editOf(p, "edtRetryCountICMP")), textRow("ttl", editOf(p, "edtTTL")),
                    textRow("packetSize", editOf(p, "edtPacketSize"))};

    p = page(2, "tabTCP");
    auto* tcp = new QComboBox(p);
    tcp->setObjectName("cboServerPortTCP");
    tcp->setEditable(true);
    for (const auto& port : kTcpPorts)
        tcp->addItem(port.text);
    p->layout()->addWidget(tcp);
    kindRows_[2] = {{"serverPort", [this](const std::string& v) { selectTcpPort(v); },
                     [this]() -> std::optional<std::string> { return tcpPortFromControls(); }}};

    p = page(3, "tabHTTP");
    auto* httpPort = editOf(p, "edtServerPortHTTP", true);
    auto* request = editOf(p, "edtRequestURLHTTP");
    auto* search = new QPlainTextEdit(p);
    search->setObjectName("edtSearchHTTP");
    p->layout()->addWidget(search);
    auto* contain = comboOf(p, "cmbContainHTTP", {"contains", "not contains"});
    auto* all = comboOf(p, "cmbAllHTTP", {"all", "any"});
    kindRows_[3] = {
        textRow("serverPort", httpPort),
        textRow("request", request),
        {"searchString", [search](const std::string& v) { search->setPlainText(qt(v)); },
         [search]() -> std::optional<std::string> {
             return search->toPlainText().split('\n').join("\r\n").toStdString();
         }},
        {"contain", [contain](const std::string& v) { contain->setCurrentIndex(v == "true" ? 0 : 1); },
         [contain]() -> std::optional<std::string> { return std::string(contain->currentIndex() == 0 ? "true" : "false"); }},
        {"all", [all](const std::string& v) { all->setCurrentIndex(v == "true" ? 0 : 1); },
         [all]() -> std::optional<std::string> { return std::string(all->currentIndex() == 0 ? "true" : "false"); }},
    };

    p = page(4, "tabFTP");
    auto* ftpPort = editOf(p, "edtServerPortFTP", true);
    auto* ftpUser = editOf(p, "edtUserNameFTP");
    auto* ftpPassword = editOf(p, "edtUserPasswordFTP");
    ftpPassword->setEchoMode(QLineEdit::Password);
    // The password lives under a scrambled key; the old clear key is read
    // when the new one is empty and emptied by Apply.
    kindRows_[4] = {
        textRow("serverPort", ftpPort),
        textRow("usrName", ftpUser),
        {"x_usrPassword", [ftpPassword](const std::string& v) { ftpPassword->setText(qt(v)); },
         [ftpPassword]() -> std::optional<std::string> { return ftpPassword->text().toStdString(); }},
        fixedRow("usrPassword", ""),
    };

    const char* mailKinds[] = {"SMTP", "POP", "IMAP", "Telnet"};
    for (int i = 0; i < 4; ++i) {
        const std::string k = mailKinds[i];
        p = page(5 + i, ("tab" + k).c_str());
        auto* port = editOf(p, ("edtServerPort" + k).c_str());
        auto* login = editOf(p, ("edtLogin" + k).c_str(), true);
        auto* pass = editOf(p, ("edtPass" + k).c_str(), true);
        kindRows_[5 + i] = {textRow("serverPort", port), textRow("login", login), textRow("password", pass)};
    }

    // Event log.
    p = page(10, "tabEventLog");
    {
        Row status = statusRow(p, "EL");
        auto* source = comboOf(p, "cmbELSource", {}, true);
        auto* journal = comboOf(p, "cmbELJournal", {"Application", "System"}, true);
        connect(toolOf(p, "tiELRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshEventSources(); });
        auto* rule = comboOf(p, "cmbELRule", {">=", "<=", "=", "<>"});
        auto* value = spinOf(p, "edtELValue");
        auto* chbLast = buttonOf<QCheckBox>(p, "chbELLast", "For the last:");
        auto* last = spinOf(p, "edtELLast");
        auto* chbFrom = buttonOf<QCheckBox>(p, "chbELFrom", "From:");
        auto* fromDate = new QDateEdit(p);
        fromDate->setObjectName("edtELFromDate");
        auto* fromTime = new QTimeEdit(p);
        fromTime->setObjectName("edtELFromTime");
        fromTime->setDisplayFormat("HH:mm:ss");
        p->layout()->addWidget(fromDate);
        p->layout()->addWidget(fromTime);
        auto* chbId = buttonOf<QCheckBox>(p, "chbELId", "ID:");
        auto* id = editOf(p, "edtELId");
        auto* chbMessage = buttonOf<QCheckBox>(p, "chbELMessage", "Message:");
        auto* messageEdit = editOf(p, "edtELMessage");
        auto* chbType = buttonOf<QCheckBox>(p, "chbELEventType", "Type:");
        auto* type = comboOf(p, "cmbELEventType",
                             {"Error", "Information", "Warning", "Audit success", "Audit failure", "Success"});
        const std::pair<QCheckBox*, std::vector<QWidget*>> filters[] = {
            {chbLast, {last}}, {chbFrom, {fromDate, fromTime}}, {chbId, {id}},
            {chbMessage, {messageEdit}}, {chbType, {type}}};
        for (const auto& [box, controls] : filters) {
            for (QWidget* w : controls)
                w->setEnabled(false);
            connect(box, &QCheckBox::toggled, this, [controls](bool on) {
                for (QWidget* w : controls)
                    w->setEnabled(on);
            });
        }
        kindRows_[10] = {
            status, comparisonRowOf("rule", rule), spinRow("value", value),
            optionalRow("last", chbLast, last, ""), textRow("journal", journal), textRow("source", source),
            // The picked date and time are counted as though they were UTC,
            // so the stored number is the same under any zone.
            {"from",
             [chbFrom, fromDate, fromTime](const std::string& v) {
                 bool ok = false;
                 const qint64 seconds = qt(v).toLongLong(&ok);
                 chbFrom->setChecked(ok);
                 const QDateTime at = ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                                         : QDateTime::currentDateTime();
                 fromDate->setDate(at.date());
                 fromTime->setTime(at.time());
             },
             [chbFrom, fromDate, fromTime]() -> std::optional<std::string> {
                 if (!chbFrom->isChecked())
                     return std::string();
                 const QTime t = fromTime->time();
                 const QDateTime at(fromDate->date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
                 return std::to_string(at.toSecsSinceEpoch());
             }},
            optionalRow("id", chbId, id, ""),
            optionalRow("message", chbMessage, messageEdit, ""),
            {"type",
             [chbType, type](const std::string& v) {
                 chbType->setChecked(!v.empty());
                 if (v.empty())
                     type->setCurrentIndex(0);
                 for (size_t i = 0; i < kEventTypes.size(); ++i)
                     if (kEventTypes[i] == v)
                         type->setCurrentIndex(static_cast<int>(i));
             },
             [chbType, type]() -> std::optional<std::string> {
                 if (!chbType->isChecked() || type->currentIndex() < 0)
                     return std::string();
                 return kEventTypes[type->currentIndex()];
             }},
        };
    }

    p = page(11, "tabServiceState");
    {
        Row status = statusRow(p, "SS");
        auto* service = comboOf(p, "cmbSSName", {"Select or enter name of service to restart"}, true);
        connect(toolOf(p, "tiSSRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshServices(); });
        auto* state = comboOf(p, "cmbSSStatus", {"Running", "Paused", "Stopped", "Other status"});
        kindRows_[11] = {
            status,
            {"service", [service](const std::string& v) { service->setEditText(qt(v)); },
             [service]() -> std::optional<std::string> { return serviceNameFromText(text(service)); }},
            wordsRow("state", state, {"running", "paused", "stopped", "other"}, 0, "running"),
        };
    }

    p = page(12, "tabRegistry");
    {
        Row status = statusRow(p, "RS");
        auto* key = comboOf(p, "cmbRSKey", {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS", "HKEY_PERFORMANCE_DATA"});
        auto* subkey = editOf(p, "edtRSSubkey");
        auto* field = editOf(p, "edtRSField");
        auto* rule = comboOf(p, "cmbRSRule", {"Exists", "Not exists", "Equal", "Not equal",
                                              "Contain any of words", "Contain all words"});
        auto* value = editOf(p, "edtRSValue");
        kindRows_[12] = {
            status,
            wordsRow("key", key, {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                  "HKEY_PERFORMANCE_DATA"}, 2),
            textRow("subkey", subkey), textRow("field", field),
            wordsRow("rule", rule, {"exist", "not_exist", "equal", "not_equal", "any_word", "all_words"}, 0),
            textRow("value", value),
        };
    }

    p = page(13, "tabSysPerfomance");
    {
        Row status = statusRow(p, "SP");
        auto* what = comboOf(p, "cmbSPParameter", {"CPU load percentage", "Used physical memory percentage",
                                                   "Used virtual memory percentage ", "Number of processes",
                                                   "Number of users"});
        auto* rule = comboOf(p, "cmbSPRule", {">=", "<=", "=", "<>"});
        auto* value = spinOf(p, "edtSPValue", 100);
        auto* percent = new QLabel("%", p);
        percent->setObjectName("lblSysPercent");
        p->layout()->addWidget(percent);
        connect(what, &QComboBox::currentIndexChanged, this, [value, percent](int row) {
            const bool counts = row >= 3;
            percent->setVisible(!counts);
            value->setMaximum(counts ? 100000 : 100);
        });
        kindRows_[13] = {
            status,
            {"what", [](const std::string&) {},
             [what]() -> std::optional<std::string> {
                 static const char* words[] = {"cpu", "physical", "virtual", "process", "user"};
                 const int row = what->currentIndex();
                 if (row < 0 || row > 4)
                     return std::nullopt;
                 return std::string(words[row]);
             }},
            {"index", [what](const std::string& v) { what->setCurrentIndex(std::clamp(static_cast<int>(leadingNumber(v)), 0, 4)); },
             [what]() -> std::optional<std::string> { return std::to_string(what->currentIndex()); }},
            comparisonRowOf("rule", rule), spinRow("value", value),
        };
    }

    // File kinds: "status" right after the first name.
    p = page(15, "tabFileEx");
    {
        auto* name = comboOf(p, "cmbFEName", {}, true);
        connect(toolOf(p, "tiFERefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "FE");
        auto* what = comboOf(p, "cmbFEWhat", {"Exist", "Not exist"});
        kindRows_[15] = {textRow("name", name), status, wordsRow("what", what, {"exist", "not_exist"}, 1)};
    }
    p = page(16, "tabFileSize");
    {
        auto* name = comboOf(p, "cmbFSName", {}, true);
        connect(toolOf(p, "tiFSRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "FS");
        auto* chbMore = buttonOf<QCheckBox>(p, "chbFSMore", "is more than");
        auto* more = spinOf(p, "edtFSMore");
        auto* chbLess = buttonOf<QCheckBox>(p, "chbFSLess", "is less than");
        auto* less = spinOf(p, "edtFSLess");
        for (auto [box, spin] : {std::pair{chbMore, more}, std::pair{chbLess, less}}) {
            spin->setEnabled(false);
            connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
        }
        kindRows_[16] = {textRow("name", name), status, optionalRow("less", chbLess, less, "0"),
                         optionalRow("more", chbMore, more, "0")};
    }
    p = page(17, "tabFileCount");
    {
        auto* name = comboOf(p, "cmbFNName", {}, true);
        connect(toolOf(p, "tiFNRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "FN");
        auto* rule = comboOf(p, "cmbFNWhat", {">=", "<=", "=", "<>"});
        auto* count = spinOf(p, "edtFNCount");
        auto* look = buttonOf<QCheckBox>(p, "chbFNLook", "Look for files in subfolders");
        auto* sub = buttonOf<QCheckBox>(p, "chbFNSubfolders", "Count subfolders");
        kindRows_[17] = {textRow("name", name), status, comparisonRowOf("rule", rule), spinRow("count", count),
                         tickRow("look", look, "set", "unset"), tickRow("subfolders", sub, "set", "unset")};
    }
    p = page(18, "tabFileCmp");
    {
        auto* first = comboOf(p, "cmbFCFirst", {}, true);
        auto* second = comboOf(p, "cmbFCSecond", {}, true);
        connect(toolOf(p, "tiFCRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "FC");
        auto* content = buttonOf<QCheckBox>(p, "chbFCContent", "Compare content of files");
        auto* what = comboOf(p, "cmbFCWhat", {"Equal", "Not equal"});
        kindRows_[18] = {textRow("first", first), textRow("second", second), status,
                         tickRow("content", content, "set", "unset"),
                         wordsRow("what", what, {"equal", "not_equal"}, 1)};
    }
    p = page(19, "pgcDiskSpace");
    {
        auto* name = comboOf(p, "cmbDSName", {}, true);
        connect(toolOf(p, "tiDSRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "DS");
        auto* what = comboOf(p, "cmbDSWhat", {"Amount of free space is less than", "Amount of used space is more than"});
        auto* radPercent = buttonOf<QRadioButton>(p, "radDSPercent", "%");
        auto* percent = spinOf(p, "edtDSPercent", 100, 5);
        auto* radValue = buttonOf<QRadioButton>(p, "radDSValue", "mb");
        auto* megabytes = spinOf(p, "edtDSValue");
        auto* group = new QButtonGroup(p);
        group->addButton(radPercent);
        group->addButton(radValue);
        // Changing a spin picks its own size.
        connect(percent, &QSpinBox::valueChanged, radPercent, [this, radPercent] { if (!loading_) radPercent->setChecked(true); });
        connect(megabytes, &QSpinBox::valueChanged, radValue, [this, radValue] { if (!loading_) radValue->setChecked(true); });
        kindRows_[19] = {
            textRow("name", name), status, wordsRow("what", what, {"less", "more"}, 1),
            {"size", [radPercent, radValue](const std::string& v) { (v == "percent" ? radPercent : radValue)->setChecked(true); },
             [radPercent]() -> std::optional<std::string> { return std::string(radPercent->isChecked() ? "percent" : "value"); }},
            {"value",
             [radPercent, percent, megabytes](const std::string& v) {
                 (radPercent->isChecked() ? percent : megabytes)->setValue(static_cast<int>(leadingNumber(v)));
             },
             [radPercent, percent, megabytes]() -> std::optional<std::string> {
                 return (radPercent->isChecked() ? percent : megabytes)->text().toStdString();
             }},
        };
    }
    p = page(20, "pgcCRC");
    {
        auto* name = comboOf(p, "cmbCRCName", {}, true);
        connect(toolOf(p, "tiCRCRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "CRC");
        auto* what = comboOf(p, "cmbCRCWhat", {"Changes", "Equal to", "Not equal to"});
        auto* value = editOf(p, "edtCRCValue");
        kindRows_[20] = {
            textRow("name", name), status, wordsRow("what", what, {"change", "equal", "not_equal"}, 2),
            {"value", [value](const std::string& v) { value->setText(qt(v)); },
             [what, value]() -> std::optional<std::string> {
                 if (what->currentIndex() < 0)
                     return std::nullopt;
                 return what->currentIndex() == 0 ? std::string() : value->text().toStdString();
             }},
            // The probe keeps its last CRC here; an edit starts it afresh.
            {"crc32", [](const std::string&) {}, []() -> std::optional<std::string> { return std::string(); }},
        };
    }
    p = page(21, "pgcFileContent");
    {
        auto* name = comboOf(p, "cmbFRName", {}, true);
        connect(toolOf(p, "tiFRRefresh", "Refresh"), &QToolButton::clicked, this, [this] { refreshShares(); });
        Row status = statusRow(p, "FR");
        auto* rule = comboOf(p, "cmbFRWhat", {">=", "<=", "=", "<>"});
        auto* value = spinOf(p, "edtFRValue");
        auto* pattern = editOf(p, "edtFRPattern");
        tlbFRRegular = toolOf(p, "tlbFRRegular", "Pattern");
        tlbFRRegular->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(tlbFRRegular);
        for (const PatternMenu& group : kPatternMenus) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(group.title));
            for (const char* item : group.items)
                connect(sub->addAction(QString::fromUtf8(item)), &QAction::triggered, this,
                        [this, item] { insertPattern(item); });
        }
        tlbFRRegular->setMenu(menu);
        auto* use = buttonOf<QCheckBox>(p, "chbFRUseRegExpr", "Use regular expression");
        kindRows_[21] = {textRow("name", name), status, comparisonRowOf("rule", rule), spinRow("value", value),
                         textRow("pattern", pattern), tickRow("use", use, "true", "false")};
    }
}

bool TFrmMonitorProp::kindHasRow(int kind) const
{
    return kind >= 0 && kind < kKindRows;
}

void TFrmMonitorProp::kindChanged(int row)
{
    tiProbe->setEnabled(true);
    tiActions->setEnabled(true);
    tiAuth->setVisible(false);
    tiAuth->setEnabled(false);
    btnOK->setEnabled(true);
    btnApply->setEnabled(true);
    if (row < 0)
        row = 0;
    bool timeoutShown = true;
    if (isGroupRow(row)) {
        if (kindListEntered_) {
            row += 1;
            cboProbeType->setCurrentIndex(row);
        } else {
            tiProbe->setEnabled(false);
            tiActions->setEnabled(false);
            btnOK->setEnabled(false);
            btnApply->setEnabled(false);
            timeoutShown = false;
        }
    }
    if (row >= 9)
        timeoutShown = false;
    for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                       static_cast<QWidget*>(lblTimeout)})
        w->setVisible(timeoutShown);
    if (row >= 10) {
        tiAuth->setVisible(true);
        tiAuth->setEnabled(true);
    }
    if (kindListEntered_)
        edtMonitorName->setText(cboProbeType->itemText(row));
}

void TFrmMonitorProp::pickKindRow(int row)
{
    kindListEntered_ = true;
    cboProbeType->setCurrentIndex(row);
    kindChanged(row);
}

void TFrmMonitorProp::showPage(int page)
{
    if (page < 0 || page >= pgcMonitor->count())
        page = 0;
    pgcMonitor->setCurrentIndex(page);
    tiCommon->setChecked(page == 0);
    tiActions->setChecked(page == 1);
    tiAuth->setChecked(page == 2);
    tiProbe->setChecked(page >= kFirstKindPage);
}

int TFrmMonitorProp::currentPage() const
{
    return pgcMonitor->currentIndex();
}

void TFrmMonitorProp::enableApply()
{
    if (!loading_)
        btnApply->setEnabled(true);
}

void TFrmMonitorProp::setIntervalSeconds(int seconds)
{
    const int p = intervalPosition(seconds);
    sldInterval->setValue(p);
    const SliderValue v = intervalAt(p);
    lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
    intervalSeconds_ = v.seconds;
}

void TFrmMonitorProp::setTimeoutSeconds(int seconds)
{
    const int p = timeoutPosition(seconds);
    sldTimeout->setValue(p);
    const SliderValue v = timeoutAt(p);
    lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
    timeoutSeconds_ = v.seconds;
}

std::string TFrmMonitorProp::tcpPortFromControls() const
{
    auto* box = control<QComboBox>("cboServerPortTCP");
    // A typed text that is no row's leaves no row selected.
    int row = box->currentIndex();
    if (row >= 0 && box->itemText(row) != box->currentText())
        row = -1;
    return tcpPortFromText(text(box), row);
}

void TFrmMonitorProp::selectTcpPort(const std::string& stored)
{
    auto* box = control<QComboBox>("cboServerPortTCP");
    const long long port = leadingNumber(stored);
    const int row = port > 0 && port <= 65535 ? tcpRowOfPort(static_cast<int>(port)) : -1;
    if (row >= 0)
        box->setCurrentIndex(row);
    else {
        box->setCurrentIndex(-1);
        box->setEditText(qt(stored));
    }
}

std::unique_ptr<LNMonitor> TFrmMonitorProp::newMonitor(LNDevice* device)
{
    loading_ = true;
    language_->applyDefaults(languageForm_, "MP");
    wasApplied_ = false;
    kindless_ = false;
    auto monitor = std::make_unique<LNMonitor>(0, device, "", -1, 0);
    editedMonitor_ = monitor.get();
    kindListEntered_ = false;
    cboProbeType->setEnabled(true);
    cboProbeType->setCurrentIndex(1);
    kindChanged(1);
    setIntervalSeconds(60);
    setTimeoutSeconds(1);
    chbCheckOnCreation->setVisible(true);
    fillActionList();
    // Values the defaults table cannot give: hidden ports, list choices.
    control<QLineEdit>("edtServerPortHTTP")->setText("80");
    control<QLineEdit>("edtServerPortFTP")->setText("21");
    control<QComboBox>("cboServerPortTCP")->setCurrentIndex(0);
    control<QComboBox>("cmbContainHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbAllHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbELJournal")->setCurrentIndex(0);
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
    kindless_ = !kindHasRow(kind) || isGroupRow(kind);
    cboProbeType->setEnabled(false);
    if (kindless_) {
        // No page fits: the common settings only, the kind list empty.
        cboProbeType->setCurrentIndex(-1);
        kindChanged(0);
        tiProbe->setEnabled(false);
        tiActions->setEnabled(true);
        btnOK->setEnabled(true);
        lblTimeoutName->setVisible(true);
        sldTimeout->setVisible(true);
        lblTimeout->setVisible(true);
    } else {
        cboProbeType->setCurrentIndex(kind);
        kindChanged(kind);
    }
    edtMonitorName->setText(qt(monitor->name()));
    edtDescription->setText(qt(monitor->description()));
    setIntervalSeconds(monitor->interval());
    setTimeoutSeconds(monitor->timeout());
    chbCheckOnCreation->setVisible(false);
    setItemsKeepingText(control<QComboBox>("cmbSSName"), {});
    lblAuthCorrectness->setText(qt(language_->getText("MonitorPropPressToCheck")));
    if (!kindless_)
        loadKind(kind);
    if (kind >= 10 && kind < kKindRows) {
        edtAuthUser->setText(qt(monitor->getParam("user")));
        edtAuthPassword->setText(qt(monitor->getParam("x_passwd")));
    }
    // The typed credentials reset the label: it says "untested" again.
    showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
    fillActionList();
    showPage(0);
    loading_ = false;
    btnApply->setEnabled(false);
}

void TFrmMonitorProp::loadKind(int row)
{
    for (const ParamRow& param : kindRows_[row]) {
        std::string value = editedMonitor_->getParam(param.key);
        if (row == 4 && std::string(param.key) == "x_usrPassword" && value.empty())
            value = editedMonitor_->getParam("usrPassword");
        param.load(value);
    }
}

void TFrmMonitorProp::message(const std::string& key)
{
    if (messageSink_) {
        messageSink_(key);
        return;
    }
    QMessageBox::warning(this, "Orvanta", qt(language_->getText(key)));
}

bool TFrmMonitorProp::apply()
{
    if (!editedMonitor_)
        return false;
    if (edtMonitorName->text().isEmpty()) {
        message("MonitorPropNoDeviceName");
        return false;
    }
    const int row = kindless_ ? -1 : cboProbeType->currentIndex();
    auto empty = [this](const char* name) { return control<QComboBox>(name)->currentText().isEmpty(); };
    switch (row) {
    case 11:
        if (empty("cmbSSName")) {
            message("MonitorPropNoServiceName");
            return false;
        }
        break;
    case 12:
        if (control<QLineEdit>("edtRSSubkey")->text().isEmpty()) {
            message("MonitorPropNoRegistrySubkey");
            return false;
        }
        if (control<QLineEdit>("edtRSField")->text().isEmpty()) {
            message("MonitorPropNoRegistryField");
            return false;
        }
        break;
    case 17:
        if (empty("cmbFNName")) {
            message("MonitorPropNoDirectoryName");
            return false;
        }
        break;
    case 15: case 16: case 20: case 21: case 18: {
        // The kind's own name boxes, not another page's leftover text.
        static const std::map<int, std::vector<const char*>> own = {
            {15, {"cmbFEName"}}, {16, {"cmbFSName"}}, {18, {"cmbFCFirst", "cmbFCSecond"}},
            {20, {"cmbCRCName"}}, {21, {"cmbFRName"}}};
        bool anyName = false;
        for (const char* name : own.at(row))
            anyName = anyName || !empty(name);
        if (!anyName) {
            message("MonitorPropNoFileName");
            return false;
        }
        break;
    }
    case 2:
        if (tcpPortFromControls().empty()) {
            message("MonitorPropBadPort");
            return false;
        }
        break;
    default:
        break;
    }

    // Everything is read from the page first, then written in one step.
    LNMonitorEdit edit;
    if (row >= 0 && row < kKindRows) {
        for (const ParamRow& param : kindRows_[row])
            if (auto value = param.save())
                edit.params.emplace_back(param.key, *value);
        if (row >= 10) {
            edit.params.emplace_back("user", edtAuthUser->text().toStdString());
            edit.params.emplace_back("x_passwd", edtAuthPassword->text().toStdString());
        }
        edit.kind = row;
    }
    const int timeout = clampTimeout(intervalSeconds_, timeoutSeconds_);
    edit.name = edtMonitorName->text().toStdString();
    edit.description = edtDescription->text().toStdString();
    edit.interval = intervalSeconds_;
    edit.timeout = timeout;
    edit.applyTo(*editedMonitor_);
    timeoutSeconds_ = timeout;
    wasApplied_ = true;
    btnApply->setEnabled(false);
    return true;
}

void TFrmMonitorProp::okClicked()
{
    if (btnApply->isEnabled() && !apply())
        return;
    accept();
}

bool TFrmMonitorProp::checkOnCreation() const
{
    return chbCheckOnCreation->isChecked();
}

void TFrmMonitorProp::showEvent(QShowEvent* event)
{
    showPage(0);
    // The share lists belong to the last use's device; typed names stay.
    for (const char* name : {"cmbCRCName", "cmbDSName", "cmbFCFirst", "cmbFCSecond", "cmbFEName", "cmbFNName",
                             "cmbFRName", "cmbFSName"}) {
        const bool wasLoading = std::exchange(loading_, true);
        setItemsKeepingText(control<QComboBox>(name), {});
        loading_ = wasLoading;
    }
    QDialog::showEvent(event);
}

// ---- Actions page

std::string TFrmMonitorProp::actionConditionText(const LNAction* action) const
{
    std::string text;
    const std::pair<bool, const char*> colours[] = {
        {action->green(), "MainWordGreen"}, {action->red(), "MainWordRed"}, {action->black(), "MainWordBlack"}};
    for (const auto& [on, key] : colours) {
        if (!on)
            continue;
        if (!text.empty())
            text += ' ';
        text += language_->getText(key);
    }
    return text.empty() ? language_->getText("MainWordNever") : text;
}

void TFrmMonitorProp::setActionRowTexts(QTreeWidgetItem* row, const LNAction* action)
{
    const bool wasFilling = std::exchange(fillingActions_, true);
    row->setText(0, qt(action->name()));
    row->setCheckState(0, action->enabled() ? Qt::Checked : Qt::Unchecked);
    row->setData(0, Qt::UserRole, action->type());
    row->setText(1, qt(actionConditionText(action)));
    row->setText(2, QString::number(action->id()));
    fillingActions_ = wasFilling;
}

void TFrmMonitorProp::fillActionList()
{
    const bool wasFilling = std::exchange(fillingActions_, true);
    lstActions->clear();
    if (editedMonitor_) {
        for (LNAction* action : editedMonitor_->actionList()) {
            auto* row = new QTreeWidgetItem(lstActions);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            setActionRowTexts(row, action);
            if (const char* picture = ActionPropRules::kindPicture(action->type()))
                row->setIcon(0, OrvIcons::icon(picture, 16));
        }
    }
    fillingActions_ = wasFilling;
    tiActionAdd->setEnabled(true);
    actionSelectionChanged();
}

LNAction* TFrmMonitorProp::selectedAction() const
{
    const QList<QTreeWidgetItem*> rows = lstActions->selectedItems();
    if (rows.isEmpty() || !editedMonitor_)
        return nullptr;
    return editedMonitor_->findAction(rows.front()->text(2).toInt());
}

void TFrmMonitorProp::actionSelectionChanged()
{
    const bool selected = !lstActions->selectedItems().isEmpty();
    for (QToolButton* button : {tiActionEdit, tiActionDelete, tiActionTest})
        button->setEnabled(selected);
}

void TFrmMonitorProp::actionRowChanged(QTreeWidgetItem* row)
{
    if (fillingActions_ || !editedMonitor_)
        return;
    LNAction* action = editedMonitor_->findAction(row->text(2).toInt());
    if (!action)
        return;
    // Live, like every change on this page: Apply is not involved.
    action->setEnabled(row->checkState(0) == Qt::Checked);
    setActionRowTexts(row, action);
}

void TFrmMonitorProp::addAction()
{
    if (!editedMonitor_ || !dialogs_)
        return;
    LNAction* action = dialogs_->newAction(editedMonitor_);
    if (action && !editedMonitor_->addAction(action))
        LNAction::dispose(action);
    fillActionList();
    lstActions->setFocus();
}

void TFrmMonitorProp::editAction()
{
    LNAction* action = selectedAction();
    if (!action || !dialogs_)
        return;
    if (dialogs_->editAction(editedMonitor_, action)) {
        // The dialog may have renamed or switched it, too.
        setActionRowTexts(lstActions->selectedItems().front(), action);
    }
    lstActions->setFocus();
}

void TFrmMonitorProp::removeAction()
{
    LNAction* action = selectedAction();
    if (!action)
        return;
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    if (prompts.askYesNo(this, "Orvanta", language_->getText("MonitorPropWantToDeleteAction"))) {
        editedMonitor_->removeAction(action);
        fillActionList();
    }
    lstActions->setFocus();
}

void TFrmMonitorProp::testAction()
{
    if (LNAction* action = selectedAction())
        action->fire();
    lstActions->setFocus();
}

// ---- Authorization and the lists of the device

void TFrmMonitorProp::showAuthText(const std::string& text, int red, int green, int blue)
{
    lblAuthCorrectness->setText(qt(text));
    QPalette palette = lblAuthCorrectness->palette();
    palette.setColor(QPalette::WindowText, QColor(red, green, blue));
    lblAuthCorrectness->setPalette(palette);
}

void TFrmMonitorProp::checkCredentials()
{
    const std::string user = edtAuthUser->text().toStdString();
    const std::string password = edtAuthPassword->text().toStdString();
    if (user.empty() || password.empty() || !editedMonitor_)
        return;
    const LNDevice* device = editedMonitor_->device();
    const MonitorPropLists::Logon logon =
        MonitorPropLists::checkLogon(device ? device->uncRoot() : std::string(), user, password);
    if (logon.code == 0)
        showAuthText(language_->getText("MonitorPropAuthOk"), 0, 183, 0);
    else
        showAuthText(logon.text, 223, 0, 0);
}

namespace {

std::string rootOf(const LNMonitor* monitor)
{
    const LNDevice* device = monitor ? monitor->device() : nullptr;
    return device ? device->uncRoot() : std::string();
}

} // namespace

void TFrmMonitorProp::refreshServices()
{
    const std::vector<std::string> items = MonitorPropLists::services(
        rootOf(editedMonitor_), edtAuthUser->text().toStdString(), edtAuthPassword->text().toStdString());
    if (!items.empty())
        setItemsKeepingText(control<QComboBox>("cmbSSName"), items);
}

void TFrmMonitorProp::refreshEventSources()
{
    auto* journal = control<QComboBox>("cmbELJournal");
    const std::vector<std::string> sources =
        MonitorPropLists::eventSources(rootOf(editedMonitor_), journal->currentText().toStdString());
    if (!sources.empty())
        setItemsKeepingText(control<QComboBox>("cmbELSource"), sources);
}

void TFrmMonitorProp::refreshShares()
{
    static const std::map<int, std::vector<const char*>> boxes = {
        {15, {"cmbFEName"}}, {16, {"cmbFSName"}}, {17, {"cmbFNName"}}, {18, {"cmbFCFirst", "cmbFCSecond"}},
        {19, {"cmbDSName"}}, {20, {"cmbCRCName"}}, {21, {"cmbFRName"}}};
    const auto it = boxes.find(cboProbeType->currentIndex());
    if (it == boxes.end())
        return;
    const std::vector<std::string> names = MonitorPropLists::shares(
        rootOf(editedMonitor_), edtAuthUser->text().toStdString(), edtAuthPassword->text().toStdString());
    if (names.empty())
        return;
    for (const char* name : it->second) {
        auto* box = control<QComboBox>(name);
        box->clear();
        for (const std::string& share : names)
            box->addItem(qt(share));
        box->setCurrentIndex(0);
    }
    enableApply();
}

void TFrmMonitorProp::insertPattern(const std::string& caption)
{
    const std::optional<std::string> text = patternInsertion(caption);
    if (!text)
        return;
    auto* pattern = control<QLineEdit>("edtFRPattern");
    pattern->insert(qt(*text));
    // A pair to be filled in leaves the cursor between its brackets.
    if (*text == "()" || *text == "[]" || *text == "{}")
        pattern->cursorBackward(false);
    control<QCheckBox>("chbFRUseRegExpr")->setChecked(true);
    enableApply();
}

void TFrmMonitorProp::showHelp()
{
    if (const std::optional<HelpTopic> help = helpTopicOfPage(currentPage()))
        language_->showHelpTopic(help->topic, help->anchor);
}
