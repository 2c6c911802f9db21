#include "forms/TFrmMonitorProp.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/MonitorPages.h"
#include "forms/ListReader.h"
#include "forms/MonitorPropLists.h"
#include "forms/MonitorPropRules.h"
#include "forms/NumberSpin.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "model/LNMonitorEdit.h"
#include "monitoring/LEParamRules.h"
#include "views/OrvIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <utility>

namespace {

const std::array<const char*, TFrmMonitorProp::kKindRows> kKindTexts = {
    "INTERNET probes", "ICMP", "TCP/IP", "HTTP", "FTP", "SMTP", "POP", "IMAP", "Telnet",
    "WINDOWS probes", "Event log", "Service state", "Registry state", "System performance",
    "FILE probes", "File existence", "File size", "File count", "File compare", "Disk space",
    "File CRC32", "File content",
};

// The family rows show their family's picture, the kinds their own.
const std::array<const char*, TFrmMonitorProp::kKindRows> kKindPictures = {
    "QPL_TYPE_INTERNET", "QPL_KIND_ICMP", "QPL_KIND_TCP", "QPL_KIND_HTTP", "QPL_KIND_FTP", "QPL_KIND_SMTP",
    "QPL_KIND_POP", "QPL_KIND_IMAP", "QPL_KIND_TELNET",
    "QPL_TYPE_WINDOWS", "QPL_KIND_EVENT_LOG", "QPL_KIND_SERVICE", "QPL_KIND_REGISTRY", "QPL_KIND_PERFORMANCE",
    "QPL_TYPE_MISC", "QPL_KIND_FILE_EXISTS", "QPL_KIND_FILE_SIZE", "QPL_KIND_FILE_COUNT", "QPL_KIND_FILE_COMPARE",
    "QPL_KIND_DISK_SPACE", "QPL_KIND_FILE_CRC", "QPL_KIND_FILE_CONTENT",
};

// The name boxes of each file kind.
const std::map<int, std::vector<const char*>> kFileBoxes = {
    {MonitorFileExists, {"cmbFEName"}}, {MonitorFileSize, {"cmbFSName"}}, {MonitorFileCount, {"cmbFNName"}},
    {MonitorFileCompare, {"cmbFCFirst", "cmbFCSecond"}}, {MonitorDiskSpace, {"cmbDSName"}},
    {MonitorFileCrc, {"cmbCRCName"}}, {MonitorFileContent, {"cmbFRName"}}};

bool isFamilyRow(int row)
{
    return row == TFrmMonitorProp::InternetRow || row == TFrmMonitorProp::WindowsRow ||
           row == TFrmMonitorProp::FileRow;
}

// The network kinds carry the time-out.
bool isNetworkRow(int row)
{
    return row < TFrmMonitorProp::WindowsRow;
}

// The Windows and file kinds check with the authorization page's credentials.
bool usesCredentials(int row)
{
    return row > TFrmMonitorProp::WindowsRow && row < TFrmMonitorProp::kKindRows;
}

// The picture beside a slider.
QLabel* sliderPicture(QWidget* page, const char* name, const char* picture)
{
    auto* label = new QLabel(page);
    label->setObjectName(name);
    label->setPixmap(OrvIcons::icon(picture, 24).pixmap(24, 24));
    return label;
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
    setToolPictures({{tiCommon, "QPL_MONITOR_COMMON"},
                     {tiProbe, "QPL_MONITOR_PROBE"},
                     {tiActions, "QPL_MONITOR_ACTIONS"},
                     {tiAuth, "QPL_MONITOR_AUTH"}},
                    32, Qt::ToolButtonTextUnderIcon);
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
        // The actions page is a bar over a list; the others are rows.
        if (i == 1)
            new QVBoxLayout(page);
        else
            new QFormLayout(page);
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
    RowKit rows;
    page->setObjectName("tabCommon");
    edtMonitorName = rows.text(page, "edtMonitorName", {"lblMonitorName", "Name:"});
    edtDescription = rows.text(page, "edtDescription", {"lblDescription", "Description:"});
    cboProbeType = new QComboBox(page);
    QFont heading = cboProbeType->font();
    heading.setBold(true);
    for (int row = 0; row < kKindRows; ++row) {
        const auto at = static_cast<std::size_t>(row);
        cboProbeType->addItem(OrvIcons::icon(kKindPictures[at], 16), QString::fromUtf8(kKindTexts[at]));
        // A family row is a heading over its kinds, not one of them.
        if (isFamilyRow(row)) {
            cboProbeType->setItemData(row, heading, Qt::FontRole);
            cboProbeType->setItemData(row, cboProbeType->palette().color(QPalette::Highlight).darker(140),
                                      Qt::ForegroundRole);
        }
    }
    rows.add(page, "cboProbeType", {"lblProbeType", "Probe type:"}, cboProbeType);
    // A row picked by the user renames the monitor; rows set by the
    // preparations do not.
    connect(cboProbeType, &QComboBox::activated, this, [this](int row) { pickKindRow(row); });

    sldInterval = new QSlider(Qt::Horizontal, page);
    sldInterval->setObjectName("sldInterval");
    sldInterval->setRange(1, MonitorPropRules::kIntervalPositions);
    lblInterval = lineLabel(page, "lblInterval", "");
    rows.line(page, {"lblIntervalName", "Interval:"},
              {sliderPicture(page, "imgInterval", "QPL_MONITOR_INTERVAL"), sldInterval, lblInterval});
    lblTimeoutName = lineLabel(page, "lblTimeoutName", "Timeout:");
    sldTimeout = new QSlider(Qt::Horizontal, page);
    sldTimeout->setObjectName("sldTimeout");
    sldTimeout->setRange(1, MonitorPropRules::kTimeoutPositions);
    lblTimeoutName->setBuddy(sldTimeout);
    lblTimeout = lineLabel(page, "lblTimeout", "");
    timeoutLine = rows.line(page, lblTimeoutName,
                            {sliderPicture(page, "imgTimeout", "QPL_MONITOR_TIMEOUT"), sldTimeout, lblTimeout});
    // The value beside its slider keeps its place whatever it shows.
    const int valueWidth = lblInterval->fontMetrics().horizontalAdvance(QStringLiteral("55 m"));
    for (QLabel* value : {lblInterval, lblTimeout})
        value->setMinimumWidth(valueWidth);
    for (QSlider* slider : {sldInterval, sldTimeout})
        slider->setMinimumWidth(200);
    connect(sldInterval, &QSlider::valueChanged, this, [this](int p) {
        const MonitorPropRules::SliderValue v = MonitorPropRules::intervalAt(p);
        lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
        intervalSeconds_ = v.seconds;
        enableApply();
    });
    connect(sldTimeout, &QSlider::valueChanged, this, [this](int p) {
        const MonitorPropRules::SliderValue v = MonitorPropRules::timeoutAt(p);
        lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
        timeoutSeconds_ = v.seconds;
        enableApply();
    });
    chbCheckOnCreation = rows.add(page, "chbCheckOnCreation", {}, new QCheckBox("Check monitor on creation", page));
}

void TFrmMonitorProp::buildAuth(QWidget* page)
{
    RowKit rows;
    page->setObjectName("tabAuth");
    edtAuthUser = rows.text(page, "edtAuthUser", {"lblAuthUser", "User:"});
    edtAuthPassword = rows.text(page, "edtAuthPassword", {"lblAuthPassword", "Password:"});
    edtAuthPassword->setEchoMode(QLineEdit::Password);
    tiAuthCheck = new QToolButton(page);
    tiAuthCheck->setText("Check");
    rows.add(page, "tiAuthCheck", {}, tiAuthCheck);
    lblAuthCorrectness = rows.add(page, "lblAuthCorrectness", {}, new QLabel(page));
    lblAuthCorrectness->setWordWrap(true);
    connect(tiAuthCheck, &QToolButton::clicked, this, [this] { checkCredentials(); });
    // New credentials are untested again.
    for (QLineEdit* edit : {edtAuthUser, edtAuthPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
        });
}

void TFrmMonitorProp::buildKindPages()
{
    MonitorPages::Hooks hooks;
    hooks.page = [this](int row, const char* name) {
        QWidget* w = pgcMonitor->widget(kFirstKindPage + row);
        w->setObjectName(name);
        return w;
    };
    hooks.refreshServices = [this] { refreshServices(); };
    hooks.refreshEventSources = [this] { refreshEventSources(); };
    hooks.refreshShares = [this] { refreshShares(); };
    hooks.insertPattern = [this](const std::string& caption) { insertPattern(caption); };
    hooks.loading = [this] { return loading_; };
    MonitorPages::buildNetwork(hooks, kindRows_);
    MonitorPages::buildWindows(hooks, kindRows_);
    MonitorPages::buildFile(hooks, kindRows_);
    tlbFRRegular = control<QToolButton>("tlbFRRegular");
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
    if (isFamilyRow(row)) {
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
    if (!isNetworkRow(row))
        timeoutShown = false;
    for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                       static_cast<QWidget*>(lblTimeout), timeoutLine})
        w->setVisible(timeoutShown);
    if (usesCredentials(row)) {
        tiAuth->setVisible(true);
        tiAuth->setEnabled(true);
    }
    if (kindListEntered_)
        edtMonitorName->setText(cboProbeType->itemText(row));
    kindRow_ = row;
}

void TFrmMonitorProp::pickKindRow(int row)
{
    // Up or the wheel from a family's first kind: the family row is passed
    // upwards, to the last kind of the family above, not back down.
    if (isFamilyRow(row) && row > InternetRow && row < kindRow_)
        row -= 1;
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
    const int p = MonitorPropRules::intervalPosition(seconds);
    sldInterval->setValue(p);
    const MonitorPropRules::SliderValue v = MonitorPropRules::intervalAt(p);
    lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
    intervalSeconds_ = v.seconds;
}

void TFrmMonitorProp::setTimeoutSeconds(int seconds)
{
    const int p = MonitorPropRules::timeoutPosition(seconds);
    sldTimeout->setValue(p);
    const MonitorPropRules::SliderValue v = MonitorPropRules::timeoutAt(p);
    lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
    timeoutSeconds_ = v.seconds;
}

std::string TFrmMonitorProp::tcpPortFromControls() const
{
    return MonitorPages::tcpPortOf(control<QComboBox>("cboServerPortTCP"));
}

void TFrmMonitorProp::selectTcpPort(const std::string& stored)
{
    MonitorPages::selectTcpPort(control<QComboBox>("cboServerPortTCP"), stored);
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
    clearActionTest();
    fillActionList();
    // Values the defaults table cannot give: hidden ports, list choices.
    control<QLineEdit>("edtServerPortHTTP")->setText("80");
    control<QLineEdit>("edtServerPortFTP")->setText("21");
    control<QComboBox>("cboServerPortTCP")->setCurrentIndex(0);
    control<QComboBox>("cmbContainHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbAllHTTP")->setCurrentIndex(0);
    control<QComboBox>("cmbELJournal")->setCurrentIndex(0);
    // Not among the defaults: the search strings, and the event sources
    // listed for the last monitor's device.
    control<QPlainTextEdit>("edtSearchHTTP")->clear();
    setItemsKeepingText(control<QComboBox>("cmbELSource"), {});
    control<QComboBox>("cmbELSource")->setEditText(QString());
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
    kindless_ = !kindHasRow(kind) || isFamilyRow(kind);
    cboProbeType->setEnabled(false);
    if (kindless_) {
        // No page fits: the common settings only, the kind list empty.
        cboProbeType->setCurrentIndex(-1);
        kindChanged(0);
        tiProbe->setEnabled(false);
        tiActions->setEnabled(true);
        btnOK->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(lblTimeoutName), static_cast<QWidget*>(sldTimeout),
                           static_cast<QWidget*>(lblTimeout), timeoutLine})
            w->setVisible(true);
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
    if (usesCredentials(kind)) {
        edtAuthUser->setText(qt(monitor->getParam("user")));
        edtAuthPassword->setText(qt(monitor->getParam("x_passwd")));
    }
    // The typed credentials reset the label: it says "untested" again.
    showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
    clearActionTest();
    fillActionList();
    showPage(0);
    loading_ = false;
    btnApply->setEnabled(false);
}

void TFrmMonitorProp::loadKind(int row)
{
    for (const ParamRow& param : kindRows_[row]) {
        // Read even when the page does not show it: loading adds a missing key.
        std::string value = editedMonitor_->getParam(param.key);
        if (row == MonitorFtp && std::string(param.key) == "x_usrPassword" && value.empty())
            value = editedMonitor_->getParam("usrPassword");
        if (param.load)
            param.load(value);
    }
}

void TFrmMonitorProp::message(const std::string& key)
{
    say(key, language_->getText(key));
}

void TFrmMonitorProp::say(const std::string& sinkText, const std::string& text)
{
    if (messageSink_) {
        messageSink_(sinkText);
        return;
    }
    QMessageBox::warning(this, "Orvanta", qt(text));
}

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
    };
    const auto it = fields.find({row, key});
    if (it != fields.end())
        return control<QWidget>(it->second);
    return pgcMonitor->widget(kFirstKindPage + row);
}

bool TFrmMonitorProp::apply()
{
    if (!editedMonitor_)
        return false;
    if (edtMonitorName->text().trimmed().isEmpty())
        return refuse("MonitorPropNoDeviceName", edtMonitorName);
    const int row = kindless_ ? -1 : cboProbeType->currentIndex();
    auto empty = [this](const char* name) { return control<QComboBox>(name)->currentText().isEmpty(); };
    switch (row) {
    case MonitorServiceState:
        if (empty("cmbSSName"))
            return refuse("MonitorPropNoServiceName", control<QWidget>("cmbSSName"));
        break;
    case MonitorRegistry:
        if (control<QLineEdit>("edtRSSubkey")->text().isEmpty())
            return refuse("MonitorPropNoRegistrySubkey", control<QWidget>("edtRSSubkey"));
        if (control<QLineEdit>("edtRSField")->text().isEmpty())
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
        const std::vector<const char*>& own = kFileBoxes.at(row);
        bool anyName = false;
        for (const char* name : own)
            anyName = anyName || !empty(name);
        if (!anyName)
            return refuse("MonitorPropNoFileName", control<QWidget>(own.front()));
        break;
    }
    case MonitorTcp:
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
    if (const auto it = kFileBoxes.find(row); it != kFileBoxes.end()) {
        for (const char* name : it->second)
            if (!MonitorPropRules::isFileNameInsideShare(control<QComboBox>(name)->currentText().toStdString()))
                return refuse("MonitorPropBadFileName", control<QWidget>(name));
    }

    // Everything is read from the page first, then written in one step.
    LNMonitorEdit edit;
    if (row >= 0 && row < kKindRows) {
        for (const ParamRow& param : kindRows_[row])
            if (auto value = param.save())
                edit.params.emplace_back(param.key, *value);
        if (usesCredentials(row)) {
            edit.params.emplace_back("user", edtAuthUser->text().toStdString());
            edit.params.emplace_back("x_passwd", edtAuthPassword->text().toStdString());
        }
        edit.kind = row;
        if (!passesChecksRules(row, edit.params))
            return false;
    }
    const int timeout = MonitorPropRules::clampTimeout(intervalSeconds_, timeoutSeconds_);
    edit.name = edtMonitorName->text().toStdString();
    edit.description = edtDescription->text().toStdString();
    edit.interval = intervalSeconds_;
    edit.timeout = timeout;
    edit.applyTo(*editedMonitor_);
    // The slider shows what the monitor holds, clamped or not.
    const bool wasLoading = std::exchange(loading_, true);
    setTimeoutSeconds(timeout);
    loading_ = wasLoading;
    wasApplied_ = true;
    btnApply->setEnabled(false);
    return true;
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
        return it == kept.end() ? std::string() : it->second;
    };
    if (const std::optional<LEParamRules::Fault> fault = LEParamRules::fault(row, read))
        return refuseText(fault->text, fieldOfParam(row, fault->key));
    // A number field no rule reads still holds only what it can mean.
    for (NumberSpin* spin : pgcMonitor->widget(kFirstKindPage + row)->findChildren<NumberSpin*>()) {
        if (!spin->isEnabled() || spin->holdsNumber())
            continue;
        return refuseText("The value \"" + spin->cleanText().toStdString() + "\" is not a whole number from " +
                              std::to_string(spin->minimum()) + " to " + std::to_string(spin->maximum()) + ".",
                          spin);
    }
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

bool TFrmMonitorProp::listed(const char* what, const MonitorPropLists::Listing& listing)
{
    if (listing.error.empty())
        return !listing.items.empty();
    // A wrong password and a host that does not answer both leave the list
    // empty: the reason tells them apart.
    const std::string text = MonitorPropLists::notListedText(what, rootOf(editedMonitor_), listing.error);
    ORV_LOG(LM_ERROR, ACE_TEXT("%T  %C\n"), text.c_str());
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(this, UserPrompts::Icon::Warning, "Orvanta", text);
    return false;
}

void TFrmMonitorProp::readList(std::function<MonitorPropLists::Listing()> work,
                               std::function<void(const MonitorPropLists::Listing&)> done)
{
    if (!lists_)
        lists_ = new ListReader(this);
    // Asking a computer may take seconds: the refresh buttons wait for the
    // answer, one list at a time; the rest of the window does not.
    for (QToolButton* refresh : refreshButtons())
        refresh->setEnabled(false);
    lists_->read(std::move(work), [this, done = std::move(done)](const MonitorPropLists::Listing& listing) {
        for (QToolButton* refresh : refreshButtons())
            refresh->setEnabled(true);
        done(listing);
    });
}

QList<QToolButton*> TFrmMonitorProp::refreshButtons() const
{
    QList<QToolButton*> buttons;
    for (QToolButton* button : pgcMonitor->findChildren<QToolButton*>())
        if (button->objectName().endsWith(QLatin1String("Refresh")))
            buttons << button;
    return buttons;
}

void TFrmMonitorProp::refreshServices()
{
    const std::string root = rootOf(editedMonitor_);
    const std::string user = edtAuthUser->text().toStdString();
    const std::string password = edtAuthPassword->text().toStdString();
    readList([root, user, password] { return MonitorPropLists::services(root, user, password); },
             [this](const MonitorPropLists::Listing& listing) {
                 if (listed("The services", listing))
                     setItemsKeepingText(control<QComboBox>("cmbSSName"), listing.items);
             });
}

void TFrmMonitorProp::hideEvent(QHideEvent* event)
{
    // A list still being read belongs to this use of the dialog.
    if (lists_)
        lists_->drop();
    for (QToolButton* refresh : refreshButtons())
        refresh->setEnabled(true);
    QDialog::hideEvent(event);
}

void TFrmMonitorProp::refreshEventSources()
{
    const std::string root = rootOf(editedMonitor_);
    const std::string log = control<QComboBox>("cmbELJournal")->currentText().toStdString();
    readList([root, log] { return MonitorPropLists::eventSources(root, log); },
             [this](const MonitorPropLists::Listing& listing) {
                 if (listed("The event sources", listing))
                     setItemsKeepingText(control<QComboBox>("cmbELSource"), listing.items);
             });
}

void TFrmMonitorProp::refreshShares()
{
    const auto it = kFileBoxes.find(cboProbeType->currentIndex());
    if (it == kFileBoxes.end())
        return;
    const std::string root = rootOf(editedMonitor_);
    const std::string user = edtAuthUser->text().toStdString();
    const std::string password = edtAuthPassword->text().toStdString();
    const auto boxes = it->second;
    readList([root, user, password] { return MonitorPropLists::shares(root, user, password); },
             [this, boxes](const MonitorPropLists::Listing& listing) {
                 if (!listed("The shares", listing))
                     return;
                 for (const char* name : boxes) {
                     auto* box = control<QComboBox>(name);
                     box->clear();
                     for (const std::string& share : listing.items)
                         box->addItem(qt(share));
                     box->setCurrentIndex(0);
                 }
                 enableApply();
             });
}

void TFrmMonitorProp::insertPattern(const std::string& caption)
{
    const std::optional<std::string> text = MonitorPropRules::patternInsertion(caption);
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
    if (const std::optional<MonitorPropRules::HelpTopic> help = MonitorPropRules::helpTopicOfPage(currentPage()))
        language_->showHelpTopic(help->topic, help->anchor);
}
