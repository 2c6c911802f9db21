/*
 * Builds and runs the modal dialog for editing one monitor's properties. A bar of four tool
 * buttons switches a stacked widget. Pages 0, 1 and 2 are common settings, actions and
 * authorization, and from kFirstKindPage on there is one page per probe-type combo row. The
 * constructor builds every page and then connects the change signal of each editing control it can
 * find to enableApply. enableApply is silent while loading_ is set, so filling the controls
 * programmatically leaves Apply disabled. The interval and timeout sliders map positions to
 * seconds through MonitorPropRules and keep the chosen values in intervalSeconds_ and
 * timeoutSeconds_. Showing and hiding reset the per-use state: share lists, pending list reads and
 * refresh buttons.
 */
#include "forms/TFrmMonitorProp.h"
#include "forms/FieldRules.h"
#include "forms/WholeTextBox.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/ListReader.h"
#include "forms/MonitorPages.h"
#include "forms/MonitorPropRules.h"
#include "views/Mnemonics.h"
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
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

// Index-aligned with kKindPictures and with the probe-type combo rows: row r gets kKindTexts[r]
// and kKindPictures[r], and its page is kFirstKindPage + r. The capitalised texts are family
// headings.
const std::array<const char*, TFrmMonitorProp::kKindRows> kKindTexts = {
    "INTERNET probes", "ICMP", "TCP/IP", "HTTP", "FTP", "SMTP", "POP", "IMAP", "Telnet",
    "SYSTEM probes", "Event log", "Service state", "Registry state", "System performance",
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

// The picture beside a slider.
QLabel* sliderPicture(QWidget* page, const char* name, const char* picture)
{
    // A 24-pixel picture, parented to the page so the page owns it.
    auto* label = new QLabel(page);
    label->setObjectName(name);
    label->setPixmap(OrvIcons::icon(picture, 24).pixmap(24, 24));
    return label;
}

} // namespace

// Both the language form and language_ fall back to LCLanguage::instance() when no language is
// given, so language_ is never taken from a null argument.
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
    // The probe button has no fixed page; it opens the page of whichever combo row is current,
    // e.g. row 3 shows page kFirstKindPage + 3.
    connect(tiCommon, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(tiActions, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(tiAuth, &QToolButton::clicked, this, [this] { showPage(2); });
    connect(tiProbe, &QToolButton::clicked, this,
            [this] { showPage(kFirstKindPage + cboProbeType->currentIndex()); });

    pgcMonitor = new QStackedWidget(this);
    pgcMonitor->setObjectName("pgcMonitor");
    layout->addWidget(pgcMonitor);
    // Every combo row gets a page, family headings included, so the page index stays
    // kFirstKindPage plus the row with no gaps.
    for (int i = 0; i < kFirstKindPage + kKindRows; ++i) {
        auto* page = new QWidget(pgcMonitor);
        // The actions page is a bar over a list; the others are rows.
        if (i == 1)
            new QVBoxLayout(page);
        else
            new QFormLayout(page);
        pgcMonitor->addWidget(page);
    }
    // The pages must exist before the build functions run, because they fill pgcMonitor's pages
    // through their layouts.
    buildCommon(pgcMonitor->widget(0));

    buildActions(pgcMonitor->widget(1));
    buildAuth(pgcMonitor->widget(2));
    buildKindPages();

    // The two true flags appear to request Apply and Help, since all four buttons are read from
    // the row.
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
    // This wiring sees only controls that already exist, so it must stay after every build call; a
    // control added later would not enable Apply.
    for (auto* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentTextChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* spin : findChildren<QSpinBox*>())
        connect(spin, &QSpinBox::valueChanged, this, &TFrmMonitorProp::enableApply);
    // Tool buttons are skipped because the page bar's buttons are checkable and showPage toggles
    // them, which would enable Apply on a mere page switch.
    for (auto* button : findChildren<QAbstractButton*>())
        if (button->isCheckable() && !qobject_cast<QToolButton*>(button))
            connect(button, &QAbstractButton::toggled, this, &TFrmMonitorProp::enableApply);
    for (auto* memo : findChildren<QPlainTextEdit*>())
        connect(memo, &QPlainTextEdit::textChanged, this, &TFrmMonitorProp::enableApply);
    for (auto* picker : findChildren<QDateTimeEdit*>())
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, &TFrmMonitorProp::enableApply);

    kindListEntered_ = false;
    // setCurrentIndex does not emit activated, and emits nothing when the index is already 0, so
    // kindChanged is called directly to apply row 0's state without the renaming done by
    // pickKindRow.
    cboProbeType->setCurrentIndex(0);
    kindChanged(0);
    showPage(0);
    storeBare(edtMonitorName);
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

TFrmMonitorProp::~TFrmMonitorProp() = default;

void TFrmMonitorProp::buildCommon(QWidget* page)
{
    // The page's form layout, set up in the constructor, receives the rows RowKit adds.
    RowKit rows;
    page->setObjectName("tabCommon");
    edtMonitorName = rows.text(page, "edtMonitorName", {"lblMonitorName", "Name:"});
    edtDescription = rows.text(page, "edtDescription", {"lblDescription", "Description:"});
    cboProbeType = new QComboBox(page);
    QFont heading = cboProbeType->font();
    heading.setBold(true);
    // A family row stays selectable but is drawn bold in a darkened highlight colour, so it reads
    // as a heading.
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
    // Positions start at 1; MonitorPropRules translates each position into a number, a unit letter
    // and seconds.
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
        // "%d %c" gives e.g. number 5 and unit 'm' as "5 m"; the tooltip is cleared because
        // showUnreadTimings may have put a stored text there.
        lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
        lblInterval->setToolTip(QString());
        intervalSeconds_ = v.seconds;
        // Moved by the user, the slider's value replaces a stored text.
        if (!loading_)
            unreadInterval_.reset();
        enableApply();
    });
    connect(sldTimeout, &QSlider::valueChanged, this, [this](int p) {
        const MonitorPropRules::SliderValue v = MonitorPropRules::timeoutAt(p);
        lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
        lblTimeout->setToolTip(QString());
        timeoutSeconds_ = v.seconds;
        if (!loading_)
            unreadTimeout_.reset();
        enableApply();
    });
    // The checkbox needs no label of its own, so the label part is empty.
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
    giveButtonMnemonic(tiAuthCheck);
    rows.add(page, "tiAuthCheck", {}, tiAuthCheck);
    lblAuthCorrectness = rows.add(page, "lblAuthCorrectness", {}, new QLabel(page));
    lblAuthCorrectness->setWordWrap(true);
    connect(tiAuthCheck, &QToolButton::clicked, this, [this] { checkCredentials(); });
    // New credentials are untested again.
    for (QLineEdit* edit : {edtAuthUser, edtAuthPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // Grey 128,128,128 marks a check result as not yet known; it replaces any earlier
            // verdict once either field changes.
            showAuthText(language_->getText("MonitorPropPressToCheck"), 128, 128, 128);
        });
}

void TFrmMonitorProp::buildKindPages()
{
    MonitorPages::Hooks hooks;
    // MonitorPages gets the kind page for a row through this hook, which also names it; the page
    // was created by the constructor.
    hooks.page = [this](int row, const char* name) {
        QWidget* w = pgcMonitor->widget(kFirstKindPage + row);
        w->setObjectName(name);
        return w;
    };
    hooks.refreshServices = [this] { refreshServices(); };
    hooks.refreshEventSources = [this] { refreshEventSources(); };
    hooks.refreshShares = [this] { refreshShares(); };
    hooks.browseLocal = [this](QComboBox* box, bool folder) { browseLocal(box, folder); };
    hooks.insertPattern = [this](const std::string& caption) { insertPattern(caption); };
    // Lets the page builders tell a programmatic fill from a user edit, as enableApply does.
    hooks.loading = [this] { return loading_; };
    MonitorPages::buildNetwork(hooks, kindRows_);
    MonitorPages::buildWindows(hooks, kindRows_);
    MonitorPages::buildFile(hooks, kindRows_);
    // Looked up by name because MonitorPages creates it and the dialog holds no other pointer to
    // it.
    tlbFRRegular = control<QToolButton>("tlbFRRegular");
    for (const auto& [row, names] : fileBoxes())
        for (const char* name : names)
            connect(control<QComboBox>(name), &QComboBox::editTextChanged, this, &TFrmMonitorProp::updateShareRefresh);
    // Run once so the refresh buttons match the still-empty file boxes before any text is typed.
    updateShareRefresh();
}

void TFrmMonitorProp::showPage(int page)
{
    // An out-of-range index falls back to the common page instead of leaving the stack unchanged.
    if (page < 0 || page >= pgcMonitor->count())
        page = 0;
    pgcMonitor->setCurrentIndex(page);
    // The bar's checked state mirrors the page: exactly one button is checked, the probe button
    // for every kind page.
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
    // Loading fills controls, and their change signals must not count as edits.
    if (!loading_)
        btnApply->setEnabled(true);
}

void TFrmMonitorProp::setIntervalSeconds(int seconds)
{
    // The seconds are snapped to a slider position and read back from it, so intervalSeconds_
    // holds the position's value, which need not equal the argument.
    const int p = MonitorPropRules::intervalPosition(seconds);
    sldInterval->setValue(p);
    const MonitorPropRules::SliderValue v = MonitorPropRules::intervalAt(p);
    // Set here as well because setValue emits valueChanged only when the position actually
    // changes.
    lblInterval->setText(QString::asprintf("%d %c", v.number, v.unit));
    intervalSeconds_ = v.seconds;
}

void TFrmMonitorProp::setTimeoutSeconds(int seconds)
{
    // Same snapping as the interval, using the timeout positions.
    const int p = MonitorPropRules::timeoutPosition(seconds);
    sldTimeout->setValue(p);
    const MonitorPropRules::SliderValue v = MonitorPropRules::timeoutAt(p);
    lblTimeout->setText(QString::asprintf("%d %c", v.number, v.unit));
    timeoutSeconds_ = v.seconds;
}

void TFrmMonitorProp::showUnreadTimings()
{
    // As the file has it, on one line; a long text is cut with "…" and
    // whole in the tooltip, so the window keeps its width.
    const auto show = [](QLabel* value, const std::optional<std::string>& unread) {
        if (!unread)
            return;
        const QString text = qtShownLine(*unread);
        // Three times the width reserved for "55 m" beside the slider.
        const int room = value->fontMetrics().horizontalAdvance(QStringLiteral("55 m")) * 3;
        value->setText(value->fontMetrics().elidedText(text, Qt::ElideRight, room));
        value->setToolTip(text);
    };
    show(lblInterval, unreadInterval_);
    show(lblTimeout, unreadTimeout_);
}

std::string TFrmMonitorProp::tcpPortFromControls() const
{
    // The port text is read from the TCP page's port combo by MonitorPages.
    return MonitorPages::tcpPortOf(control<QComboBox>("cboServerPortTCP"));
}

void TFrmMonitorProp::selectTcpPort(const std::string& stored)
{
    MonitorPages::selectTcpPort(control<QComboBox>("cboServerPortTCP"), stored);
}

void TFrmMonitorProp::message(const std::string& key)
{
    // The sink, if set, receives the untranslated key; only the message box shows the translated
    // text.
    say(key, language_->getText(key));
}

void TFrmMonitorProp::say(const std::string& sinkText, const std::string& text)
{
    // With a sink set, no box is shown and the text goes only to the sink.
    if (messageSink_) {
        messageSink_(sinkText);
        return;
    }
    WholeTextBox(QMessageBox::Warning, "Orvanta", qt(text), QMessageBox::Ok, this).exec();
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
        // std::exchange keeps an outer loading state: if loading_ was already true it stays true
        // afterwards, and clearing the lists does not enable Apply.
        const bool wasLoading = std::exchange(loading_, true);
        setItemsKeepingText(control<QComboBox>(name), {});
        loading_ = wasLoading;
    }
    // The first field is focused after the base event, once the dialog is being shown.
    QDialog::showEvent(event);
    // Made once and reused: each showing opens as the first did.
    focusFirstField(edtMonitorName);
}

void TFrmMonitorProp::hideEvent(QHideEvent* event)
{
    // A list still being read belongs to this use of the dialog.
    if (lists_)
        lists_->drop();
    // With no read pending, every refresh button is enabled again; updateShareRefresh then adjusts
    // the share refresh to the typed names.
    listing_ = false;
    for (QToolButton* refresh : refreshButtons())
        refresh->setEnabled(true);
    updateShareRefresh();
    QDialog::hideEvent(event);
}

void TFrmMonitorProp::insertPattern(const std::string& caption)
{
    const std::optional<std::string> text = MonitorPropRules::patternInsertion(caption);
    // A caption with no insertion leaves the pattern and the regular-expression box unchanged.
    if (!text)
        return;
    auto* pattern = control<QLineEdit>("edtFRPattern");
    pattern->insert(qt(*text));
    // A pair to be filled in leaves the cursor between its brackets.
    if (*text == "()" || *text == "[]" || *text == "{}")
        pattern->cursorBackward(false);
    // Any inserted pattern piece is regular-expression syntax, so the option is switched on with
    // it.
    control<QCheckBox>("chbFRUseRegExpr")->setChecked(true);
    enableApply();
}

void TFrmMonitorProp::showHelp()
{
    // Only pages with a help topic open help; on the others the button does nothing.
    if (const std::optional<MonitorPropRules::HelpTopic> help = MonitorPropRules::helpTopicOfPage(currentPage()))
        language_->showHelpTopic(help->topic, help->anchor);
}
