/*
 * Builds the options dialog and moves settings between its controls and the program's options.
 * Four toolbar items pick the first four pages of a stacked widget, and a list of rows binds each
 * control to an option key and an encoding. Each time the dialog is shown, its own keys are read
 * again from the options file into the live options and filled into the controls. While they fill,
 * a flag keeps the enabling rules from clearing stored ticks. OK and Apply both run three checks
 * in order (numbers in range, passwords storable, server names usable) before Apply writes the
 * rows and saves the file. The General page also installs or removes the program as a service
 * through a registrar.
 */
#include "forms/TFrmOptions.h"

#include "views/Mnemonics.h"
#include "views/OrvStrings.h"
#include "common/Cryptography.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "forms/MacroButton.h"
#include "forms/NumberSpin.h"
#include "forms/PathEdit.h"
#include "forms/ServiceRegistrar.h"
#include "forms/UserPrompts.h"
#include "platform/SystemErrorText.h"
#include "platform/ServiceUnit.h"
#include "views/MapCanvas.h"
#include "views/OrvIcons.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>
#include <optional>
#include <utility>

namespace {

// Spin boxes stop at 99 unless told; these are the settings' own bounds
// (INT_MAX where a setting has only a lowest value).
QSpinBox* spin(QWidget* parent, const char* name, int minimum, int maximum)
{
    // Made a NumberSpin so that eventFilter can later ask it whether it holds a number; callers
    // only see a QSpinBox.
    auto* box = new NumberSpin(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    return box;
}

// The caption is read as UTF-8, so captions with non-ASCII text show as typed.
QCheckBox* check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    return line;
}

QGroupBox* group(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// A null language falls back to the shared instance, both for the form helper and for the dialog's
// own pointer. The three calls must run in this order: createRows stores pointers to the controls,
// and connectControls walks those rows.
TFrmOptions::TFrmOptions(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmOptions");
    setWindowTitle("Options");
    setModal(true);
    createControls();
    createRows();
    connectControls();
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

void TFrmOptions::createControls()
{
    auto* layout = new QVBoxLayout(this);

    tlbOptions = new QToolBar(this);
    tlbOptions->setObjectName("tlbOptions");
    tlbOptions->setIconSize(QSize(32, 32));
    tlbOptions->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // An exclusive group, so checking one page item unchecks the others. showPage also sets every
    // item's check itself.
    auto* pages = new QActionGroup(this);
    pages->setExclusive(true);
    const auto pageItem = [this, pages](const char* name, const char* caption, const char* picture) {
        QAction* item = tlbOptions->addAction(OrvIcons::icon(picture, 32), QString::fromUtf8(caption));
        item->setObjectName(name);
        item->setCheckable(true);
        pages->addAction(item);
        return item;
    };
    // The image list's order is General, Email, Messengers, Logging.
    tiGeneral = pageItem("tiGeneral", "General", "QPL_OPTIONS_GENERAL");
    // The toolbar order here must match the stack order below: showPage(1) checks this item and
    // shows the logging page.
    tiLogging = pageItem("tiLogging", "Logging", "QPL_OPTIONS_LOGGING");
    tiEmail = pageItem("tiEmail", "Email", "QPL_OPTIONS_EMAIL");
    tiMessangers = pageItem("tiMessangers", "Messengers", "QPL_OPTIONS_IM");
    layout->addWidget(tlbOptions);

    pgcOptions = new QStackedWidget(this);
    pgcOptions->setObjectName("pgcOptions");
    pgcOptions->addWidget(createGeneralPage());
    pgcOptions->addWidget(createLoggingPage());
    pgcOptions->addWidget(createEmailPage());
    pgcOptions->addWidget(createMessengersPage());
    // The fifth page, index 4, has no toolbar item, so none of the page items leads to it.
    pgcOptions->addWidget(createHiddenPage());
    layout->addWidget(pgcOptions);

    // The buttons are kept as members so that connectControls can wire them and other methods can
    // enable Apply.
    DialogButtons buttons(this, true, true);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnApply = buttons.apply;
    btnHelp = buttons.help;
    layout->addLayout(buttons.row);
}

QWidget* TFrmOptions::createGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName("tabGeneral");
    auto* grid = new QGridLayout(page);

    auto* left = new QVBoxLayout;
    chbAutoStartup = check(page, "chbAutoStartup", "Start the program with the desktop session");
    chbStartMinimized = check(page, "chbStartMinimized", "Start program minimized");
    chbWelcomeScreen = check(page, "chbWelcomeScreen", "Show welcome screen on program startup");
    chbLoadData = check(page, "chbLoadData", "Load data from last opened file");
    chbCheckAllMonitors = check(page, "chbCheckAllMonitors", "Check all monitors on program startup");
    chbCheckUpdates = check(page, "chbCheckUpdates", "Check for updates on program startup");
    chbTrayIcon = check(page, "chbTrayIcon", "Use tray icon");
    chbMapMiddle = check(page, "chbMapMiddle", "Use middle button on map");
    // chbMapMiddle is left out of this loop and added after the tray group, so it sits below the
    // group.
    for (QCheckBox* box : {chbAutoStartup, chbStartMinimized, chbWelcomeScreen, chbLoadData, chbCheckAllMonitors,
                           chbCheckUpdates, chbTrayIcon})
        left->addWidget(box);

    QGroupBox* tray = group(page, "grpTrayIcon", "Tray icon options");
    auto* trayLayout = new QVBoxLayout(tray);
    chbMinimizeTray = check(tray, "chbMinimizeTray", "Minimize to tray");
    chbMinimizeClose = check(tray, "chbMinimizeClose", "Minimize on close");
    // Disabled until the tray box is first ticked.
    chbMinimizeTray->setEnabled(false);
    chbMinimizeClose->setEnabled(false);
    trayLayout->addWidget(chbMinimizeTray);
    trayLayout->addWidget(chbMinimizeClose);
    left->addWidget(tray);
    left->addWidget(chbMapMiddle);
    left->addStretch();
    grid->addLayout(left, 0, 0, 3, 1);

    QGroupBox* map = group(page, "grpMapSize", "Map size");
    auto* mapForm = new QGridLayout(map);
    // Both sides are bounded by MapCanvas::kMaxSide, the same limit the caption under them prints.
    edtMapWidth = spin(map, "edtMapWidth", 1, MapCanvas::kMaxSide);
    edtMapHeight = spin(map, "edtMapHeight", 1, MapCanvas::kMaxSide);
    mapForm->addWidget(fieldCaption(map, "lblMapWidth", "Map width:", edtMapWidth), 0, 0);
    mapForm->addWidget(edtMapWidth, 0, 1);
    mapForm->addWidget(captionLabel(map, "lblMapWidthPx", "px"), 0, 2);
    mapForm->addWidget(fieldCaption(map, "lblMapHeight", "Map height:", edtMapHeight), 1, 0);
    mapForm->addWidget(edtMapHeight, 1, 1);
    mapForm->addWidget(captionLabel(map, "lblMapHeightPx", "px"), 1, 2);
    QLabel* mapLimit = captionLabel(map, "lblMapSizeLimit", "");
    mapLimit->setText(QStringLiteral("At most %1 px a side.").arg(MapCanvas::kMaxSide));
    mapForm->addWidget(mapLimit, 2, 0, 1, 3);
    grid->addWidget(map, 0, 1);

    QGroupBox* monitoring = group(page, "grpMonitoring", "Monitoring options");
    auto* monForm = new QGridLayout(monitoring);
    // At least 5 probes at once; INT_MAX stands for no upper bound.
    edtMaxCheckNum = spin(monitoring, "edtMaxCheckNum", 5, INT_MAX);
    edtMaxCheckTime = spin(monitoring, "edtMaxCheckTime", 1, INT_MAX);
    // Read-only, disabled and hidden below, yet still bound to max_probe_time in createRows. Its
    // stored value is filled in, but the user can neither see nor edit it.
    edtMaxCheckTime->setReadOnly(true);
    edtMaxCheckTime->setEnabled(false);
    QLabel* maxTime = fieldCaption(monitoring, "lblMaxCheckTime", "Max monitor probe time:", edtMaxCheckTime);
    QLabel* maxTimeUnit = captionLabel(monitoring, "lblMaxCheckTimeSec", "sec.");
    monForm->addWidget(fieldCaption(monitoring, "lblMaxCheckNum", "Max # of probes at one time:", edtMaxCheckNum), 0, 0);
    monForm->addWidget(edtMaxCheckNum, 0, 1);
    monForm->addWidget(maxTime, 1, 0);
    monForm->addWidget(edtMaxCheckTime, 1, 1);
    monForm->addWidget(maxTimeUnit, 1, 2);
    for (QWidget* hidden : {static_cast<QWidget*>(maxTime), static_cast<QWidget*>(maxTimeUnit),
                            static_cast<QWidget*>(edtMaxCheckTime)})
        hidden->setVisible(false);
    grid->addWidget(monitoring, 1, 1);

    QGroupBox* service = group(page, "grpService", "Run program as a service");
    auto* serviceLayout = new QHBoxLayout(service);
    btnInstall = new QPushButton("Install", service);
    btnInstall->setObjectName("btnInstall");
    // Without auto-default, pressing Enter while one of the service buttons has focus does not
    // start an install or uninstall.
    btnInstall->setAutoDefault(false);
    btnUninstall = new QPushButton("Uninstall", service);
    btnUninstall->setObjectName("btnUninstall");
    btnUninstall->setAutoDefault(false);
    giveButtonMnemonic(btnInstall);
    giveButtonMnemonic(btnUninstall);
    serviceLayout->addWidget(btnInstall);
    serviceLayout->addWidget(btnUninstall);
    grid->addWidget(service, 2, 1);
    return page;
}

QWidget* TFrmOptions::createLoggingPage()
{
    auto* page = new QWidget;
    page->setObjectName("tabLogging");
    auto* layout = new QVBoxLayout(page);

    auto* top = new QGridLayout;
    // The limit starts at 100 records.
    edtLogRecordsLimit = spin(page, "edtLogRecordsLimit", 100, INT_MAX);
    top->addWidget(fieldCaption(page, "lblLogRecordsLimit", "Keep in memory up to log records:", edtLogRecordsLimit), 0, 0);
    top->addWidget(edtLogRecordsLimit, 0, 1);
    cmbLogStyle = new QComboBox(page);
    cmbLogStyle->setObjectName("cmbLogStyle");
    cmbLogStyle->addItems({"Text", "HTML", "XML"});
    QLabel* style = fieldCaption(page, "lblLogStyle", "Default log style:", cmbLogStyle);
    top->addWidget(style, 1, 0);
    top->addWidget(cmbLogStyle, 1, 1);
    // The style choice is hidden, but as the log_style row it still receives the stored index and
    // gives it back.
    style->setVisible(false);
    cmbLogStyle->setVisible(false);
    layout->addLayout(top);

    QGroupBox* file = group(page, "grpLogFile", "Log file");
    auto* fileLayout = new QVBoxLayout(file);
    radLogFileNo = new QRadioButton("No external logging", file);
    radLogFileNo->setObjectName("radLogFileNo");
    radLogFileProject = new QRadioButton("Create own log file for every project", file);
    radLogFileProject->setObjectName("radLogFileProject");
    radLogFileSingle = new QRadioButton("Log to single text file:", file);
    radLogFileSingle->setObjectName("radLogFileSingle");
    // The ids number the three choices. The group itself, not any of the buttons, is the control
    // of the log_type row.
    grpLogFile_ = new QButtonGroup(this);
    grpLogFile_->addButton(radLogFileNo, 0);
    grpLogFile_->addButton(radLogFileProject, 1);
    grpLogFile_->addButton(radLogFileSingle, 2);
    // Browsing offers a save dialog, so it can name a log file that does not exist yet.
    edtLogFileName = new PathEdit(PathEdit::Mode::SaveFile, file);
    edtLogFileName->setObjectName("edtLogFileName");
    edtLogFileName->setFilter("Text files (*.txt *.log);;All files (*)");
    fileLayout->addWidget(radLogFileNo);
    fileLayout->addWidget(radLogFileProject);
    fileLayout->addWidget(radLogFileSingle);
    fileLayout->addWidget(edtLogFileName);
    layout->addWidget(file);

    auto* states = new QHBoxLayout;
    states->addWidget(captionLabel(page, "lblLogStates", "Log following states:"));
    // Its items are checkable and not grouped, so any mix of green, red and black can be logged.
    // Each item is its own boolean row.
    auto* colours = new QToolBar(page);
    colours->setObjectName("tlbLogStates");
    colours->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto colour = [colours](const char* name, const char* caption, const char* picture) {
        QAction* item = colours->addAction(OrvIcons::icon(picture, 16), QString::fromUtf8(caption));
        item->setObjectName(name);
        item->setCheckable(true);
        return item;
    };
    tiLogGreen = colour("tiLogGreen", "Green", "QPL_LOG_GREEN");
    tiLogRed = colour("tiLogRed", "Red", "QPL_LOG_RED");
    tiLogBlack = colour("tiLogBlack", "Black", "QPL_LOG_BLACK");
    states->addWidget(colours);
    states->addStretch();
    layout->addLayout(states);

    chbLogUseArchive = check(page, "chbLogUseArchive", "Move logs to archive at reaching size limit");
    layout->addWidget(chbLogUseArchive);
    grpArchive = group(page, "grpArchive", "Archiving options");
    auto* archive = new QGridLayout(grpArchive);
    edtLogArchiveFolder = new PathEdit(PathEdit::Mode::Folder, grpArchive);
    edtLogArchiveFolder->setObjectName("edtLogArchiveFolder");
    // The archive limit starts at 100 KB.
    edtLogArchiveLimit = spin(grpArchive, "edtLogArchiveLimit", 100, INT_MAX);
    archive->addWidget(fieldCaption(grpArchive, "lblLogArchiveFolder", "Archive folder:", edtLogArchiveFolder), 0, 0);
    archive->addWidget(edtLogArchiveFolder, 0, 1, 1, 2);
    archive->addWidget(fieldCaption(grpArchive, "lblLogArchiveLimit", "Size limit:", edtLogArchiveLimit), 1, 0);
    archive->addWidget(edtLogArchiveLimit, 1, 1);
    archive->addWidget(captionLabel(grpArchive, "lblLogArchiveLimitKB", "KB"), 1, 2);
    layout->addWidget(grpArchive);

    auto* format = new QHBoxLayout;
    edtLogRecordFormat = edit(page, "edtLogRecordFormat");
    // Starts with the default format; the macro button's callback gives this same default text
    // back.
    edtLogRecordFormat->setText(kLogRecordFormat);
    tbtLogMacros = new MacroButton(page);
    tbtLogMacros->setObjectName("tbtLogMacros");
    tbtLogMacros->setTarget(edtLogRecordFormat);
    tbtLogMacros->setMacros({"%TIME_STAMP%", "%MONITOR_NAME%", "%MONITOR_COLOR%", "%DEVICE_NAME%", "%HOST_NAME%",
                             "%IP_ADDRESS%", "%PORT%", "%RESULT%"},
                            [] { return QString(kLogRecordFormat); });
    layout->addWidget(fieldCaption(page, "lblLogRecordFormat", "Format of monitor log record:", edtLogRecordFormat));
    format->addWidget(edtLogRecordFormat);
    format->addWidget(tbtLogMacros);
    layout->addLayout(format);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createEmailPage()
{
    auto* page = new QWidget;
    page->setObjectName("tabEmail");
    auto* layout = new QGridLayout(page);
    edtMailSmtp = edit(page, "edtMailSmtp");
    // The port range is 1 to 65535, the TCP port range.
    edtMailPort = spin(page, "edtMailPort", 1, 65535);
    layout->addWidget(fieldCaption(page, "lblMailSmtp", "SMTP server:", edtMailSmtp), 0, 0);
    layout->addWidget(edtMailSmtp, 0, 1);
    layout->addWidget(fieldCaption(page, "lblMailPort", "Port:", edtMailPort), 0, 2);
    layout->addWidget(edtMailPort, 0, 3);

    chbMailAuth = check(page, "chbMailAuth", "Server requires authorization");
    layout->addWidget(chbMailAuth, 1, 0, 1, 4);
    QGroupBox* auth = group(page, "grpMailAuth", "Authorization");
    auto* authLayout = new QGridLayout(auth);
    edtMailLogin = edit(auth, "edtMailLogin");
    // Both captions are kept as members so that chbMailAuthClick can enable or disable them
    // together with their fields.
    lblMailLogin = fieldCaption(auth, "lblMailLogin", "Login:", edtMailLogin);
    edtMailPasswd = edit(auth, "edtMailPasswd");
    lblMailPasswd = fieldCaption(auth, "lblMailPasswd", "Password:", edtMailPasswd);
    // The password echo mode marks this field as a secret for connectControls, which then leaves
    // its blanks unstripped.
    edtMailPasswd->setEchoMode(QLineEdit::Password);
    authLayout->addWidget(lblMailLogin, 0, 0);
    authLayout->addWidget(edtMailLogin, 0, 1);
    authLayout->addWidget(lblMailPasswd, 1, 0);
    authLayout->addWidget(edtMailPasswd, 1, 1);
    layout->addWidget(auth, 2, 0, 1, 4);

    edtMailSubject = edit(page, "edtMailSubject");
    layout->addWidget(fieldCaption(page, "lblMailSubject", "Default message subject:", edtMailSubject), 3, 0);
    layout->addWidget(edtMailSubject, 3, 1, 1, 3);
    memMailBody = new QPlainTextEdit(page);
    memMailBody->setObjectName("memMailBody");
    layout->addWidget(fieldCaption(page, "lblMailBody", "Default message body:", memMailBody), 4, 0);
    auto* macros = new QHBoxLayout;
    macros->addStretch();
    macros->addWidget(captionLabel(page, "lblMailMacros", "You can use macros:"));
    tbtMailMacros = new MacroButton(page);
    tbtMailMacros->setObjectName("tbtMailMacros");
    tbtMailMacros->setTarget(memMailBody);
    tbtMailMacros->setMacros({"%TIME_STAMP%", "%MONITOR_NAME%", "%MONITOR_COLOR%", "%IP_ADDRESS%", "%PORT%",
                              "%HOST_NAME%", "%DESCRIPTION%", "%RESULT%"},
                             [this] { return QString::fromStdString(language_->getText("ActionPropAlertMessage")); });
    macros->addWidget(tbtMailMacros);
    layout->addLayout(macros, 4, 1, 1, 3);
    layout->addWidget(memMailBody, 5, 0, 1, 4);
    return page;
}

QWidget* TFrmOptions::createMessengersPage()
{
    auto* page = new QWidget;
    page->setObjectName("tabMessangers");
    auto* layout = new QVBoxLayout(page);
    QGroupBox* jabber = group(page, "grpJabber", "Jabber");
    auto* grid = new QGridLayout(jabber);
    edtJid = edit(jabber, "edtJid");
    edtJPasswd = edit(jabber, "edtJPasswd");
    // Also a secret because of its echo mode: it is not stored bare, unlike edtJid.
    edtJPasswd->setEchoMode(QLineEdit::Password);
    edtJPort = spin(jabber, "edtJPort", 1, 65535);
    chbJManual = check(jabber, "chbJManual", "Manually specify connection host");
    edtJHost = edit(jabber, "edtJHost");
    QLabel* example = captionLabel(jabber, "lblJidExample", "user@example.org");
    example->setStyleSheet("color: gray;");
    grid->addWidget(fieldCaption(jabber, "lblJid", "Jid:", edtJid), 0, 0);
    grid->addWidget(edtJid, 0, 1);
    grid->addWidget(example, 1, 1);
    grid->addWidget(fieldCaption(jabber, "lblJPasswd", "Password:", edtJPasswd), 2, 0);
    grid->addWidget(edtJPasswd, 2, 1);
    grid->addWidget(fieldCaption(jabber, "lblJPort", "Port:", edtJPort), 3, 0);
    grid->addWidget(edtJPort, 3, 1);
    grid->addWidget(chbJManual, 4, 0, 1, 2);
    // The connection host has no caption of its own; chbJManual enables it.
    grid->addWidget(edtJHost, 5, 1);
    layout->addWidget(jabber);
    layout->addStretch();
    return page;
}

QWidget* TFrmOptions::createHiddenPage()
{
    auto* page = new QWidget;
    page->setObjectName("tabHidden");
    auto* layout = new QGridLayout(page);
    // The lowest value here is 0, unlike the other size fields. It is bound to log_size in
    // createRows.
    edtLoggingMaxSize = spin(page, "edtLoggingMaxSize", 0, INT_MAX);
    QLineEdit* maintainLog = edit(page, "edtLoggingFileName");
    // This name is not a row, so the text set here is never written to the options.
    maintainLog->setText("maintain.log");
    layout->addWidget(fieldCaption(page, "lblLoggingMaxSize", "Truncate maintain log to:", edtLoggingMaxSize), 0, 0);
    layout->addWidget(edtLoggingMaxSize, 0, 1);
    layout->addWidget(captionLabel(page, "lblLoggingMaxSizeKB", "KB"), 0, 2);
    layout->addWidget(fieldCaption(page, "lblLoggingFileName", "Maintain log file name:", maintainLog), 1, 0);
    layout->addWidget(maintainLog, 1, 1);
    page->setVisible(false);
    // No user reaches these fields: OK neither refuses them nor writes
    // them, and their options stay as the file has them.
    page->setEnabled(false);
    return page;
}

// Each row pairs a control with an option key and an encoding function. optionKeys and
// connectControls walk this list here, and fillRows and applyRows receive it. The order puts
// tray_icon before min_tray and min_close.
void TFrmOptions::createRows()
{
    using namespace RowEncodings;
    // In the order the controls are filled; rules bound to the controls'
    // change signals run as they fill.
    rows_ = {
        {chbAutoStartup, "auto_start", &boolean},
        {chbTrayIcon, "tray_icon", &boolean},
        {chbMinimizeTray, "min_tray", &boolean},
        {chbMinimizeClose, "min_close", &boolean},
        {chbWelcomeScreen, "welcome", &boolean},
        {chbCheckAllMonitors, "check_mon", &boolean},
        {chbLoadData, "load_data", &boolean},
        {chbMapMiddle, "map_middle", &boolean},
        {chbStartMinimized, "win_state", &minimized},
        {edtMaxCheckTime, "max_probe_time", &integer},
        {edtMaxCheckNum, "max_probe_num", &integer},
        {edtMapWidth, "map_width", &integer},
        {edtMapHeight, "map_height", &integer},
        {edtLoggingMaxSize, "log_size", &integer},
        {chbCheckUpdates, "check_updates", &boolean},
        {edtMailSubject, "mail_subject", &text},
        {memMailBody, "mail_body", &text},
        {edtMailSmtp, "mail_smtp", &text},
        {edtMailPort, "mail_port", &integer},
        {chbMailAuth, "mail_auth", &boolean},
        {edtMailLogin, "mail_login", &text},
        {edtMailPasswd, "mail_passwd", &text},
        {edtJid, "jabber_jid", &text},
        {edtJPasswd, "jabber_passwd", &text},
        {edtJPort, "jabber_port", &integer},
        {chbJManual, "jabber_manual", &boolean},
        {edtJHost, "jabber_host", &text},
        {grpLogFile_, "log_type", &logType},
        {edtLogRecordFormat, "log_monitor_format", &text},
        {edtLogRecordsLimit, "log_limit", &integer},
        {cmbLogStyle, "log_style", &RowEncodings::index},
        {tiLogGreen, "log_green", &boolean},
        {tiLogRed, "log_red", &boolean},
        {tiLogBlack, "log_black", &boolean},
        {chbLogUseArchive, "log_archive", &boolean},
        {edtLogArchiveFolder, "log_archive_folder", &text},
        {edtLogArchiveLimit, "log_archive_limit", &integer},
    };
}

void TFrmOptions::connectControls()
{
    // The options file keeps no blanks around a text: OK stores each bare,
    // as the field then shows it. Secrets are stored scrambled, blanks and all.
    for (const DialogRow& row : rows_) {
        // A row whose control is a QAction or a QButtonGroup gives null here and is never stored
        // bare.
        auto* line = qobject_cast<QLineEdit*>(row.control);
        const bool secret = line && line->echoMode() != QLineEdit::Normal;
        // For example, edtMailLogin is stored bare, while edtMailPasswd (password echo) and
        // edtMailPort (integer encoding) are not.
        if (row.encoding == &RowEncodings::text && !secret && (line || qobject_cast<QPlainTextEdit*>(row.control)))
            storeBare(static_cast<QWidget*>(row.control));
    }
    // The log file name has no row, so its bare storing is set up by hand.
    storeBare(edtLogFileName);
    // A number out of range is refused with its range at OK, not dropped.
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        spin->installEventFilter(this);
    // Signals that fire for values set in code as well: the enabling rules
    // must follow a fill exactly as they follow the user.
    for (const DialogRow& row : rows_) {
        QObject* control = row.control;
        // Buttons are tried first, so check boxes match here. The log_type row's control, a
        // QButtonGroup, matches none of these branches; its radios reach enableApply through
        // radLogFileSingleClick instead.
        if (auto* box = qobject_cast<QAbstractButton*>(control))
            connect(box, &QAbstractButton::toggled, this, &TFrmOptions::enableApply);
        else if (auto* line = qobject_cast<QLineEdit*>(control))
            connect(line, &QLineEdit::textChanged, this, &TFrmOptions::enableApply);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            connect(plain, &QPlainTextEdit::textChanged, this, &TFrmOptions::enableApply);
        else if (auto* number = qobject_cast<QSpinBox*>(control))
            connect(number, &QSpinBox::valueChanged, this, &TFrmOptions::enableApply);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::currentIndexChanged, this, &TFrmOptions::enableApply);
        else if (auto* item = qobject_cast<QAction*>(control))
            connect(item, &QAction::toggled, this, &TFrmOptions::enableApply);
    }
    // Also fires when code sets the text. loadFromOptions sets the name only when single is
    // already checked, so the selection it makes changes nothing then.
    connect(edtLogFileName, &QLineEdit::textChanged, this, &TFrmOptions::edtLogFileNameClick);
    connect(edtLogFileName, &PathEdit::browsed, this, &TFrmOptions::edtLogFileNameClick);
    connect(chbTrayIcon, &QCheckBox::toggled, this, &TFrmOptions::chbTrayIconClick);
    connect(chbMailAuth, &QCheckBox::toggled, this, &TFrmOptions::chbMailAuthClick);
    connect(chbJManual, &QCheckBox::toggled, this, &TFrmOptions::chbJManualClick);
    // Every radio is connected, because a change of choice toggles both the radio turned on and
    // the one turned off. The field's enabled state follows the single-file radio alone.
    for (QRadioButton* radio : {radLogFileNo, radLogFileProject, radLogFileSingle})
        connect(radio, &QRadioButton::toggled, this, &TFrmOptions::radLogFileSingleClick);
    connect(chbLogUseArchive, &QCheckBox::toggled, this, &TFrmOptions::chbLogUseArchiveClick);

    // These indexes 0 to 3 follow the order in which createControls added the pages.
    connect(tiGeneral, &QAction::triggered, this, [this] { showPage(0); });
    connect(tiLogging, &QAction::triggered, this, [this] { showPage(1); });
    connect(tiEmail, &QAction::triggered, this, [this] { showPage(2); });
    connect(tiMessangers, &QAction::triggered, this, [this] { showPage(3); });
    connect(btnOK, &QPushButton::clicked, this, &TFrmOptions::btnOKClick);
    // Cancel writes nothing, but what an earlier Apply saved stays saved.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TFrmOptions::btnApplyClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmOptions::btnHelpClick);
    connect(btnInstall, &QPushButton::clicked, this, &TFrmOptions::btnInstallClick);
    connect(btnUninstall, &QPushButton::clicked, this, &TFrmOptions::btnUninstallClick);
}

void TFrmOptions::setPrompts(UserPrompts* prompts)
{
    prompts_ = prompts;
    // The path fields get the same prompts, so their browse dialogs go through it too.
    edtLogFileName->setPrompts(prompts);
    edtLogArchiveFolder->setPrompts(prompts);
}

LCOptions& TFrmOptions::options() const
{
    // Uses options_ when it is set and the shared instance otherwise. prompts() and registrar()
    // fall back in the same way.
    return options_ ? *options_ : *LCOptions::instance();
}

UserPrompts& TFrmOptions::prompts() const
{
    return prompts_ ? *prompts_ : UserPrompts::standard();
}

ServiceRegistrar& TFrmOptions::registrar() const
{
    return registrar_ ? *registrar_ : ServiceRegistrar::standard();
}

std::vector<std::string> TFrmOptions::optionKeys() const
{
    std::vector<std::string> keys;
    for (const DialogRow& row : rows_)
        keys.push_back(row.key);
    // log_file has no row: loadFromOptions and applyToOptions handle it by hand. It is listed here
    // so that a reload still copies it from the file into the live options.
    keys.push_back("log_file");
    return keys;
}

int TFrmOptions::shownPage() const
{
    return pgcOptions->currentIndex();
}

void TFrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloads on every show, so edits left by a Cancel are gone the next time the dialog opens.
    loadFromOptions();
    showPage(0);
    focusFirstField(chbAutoStartup);
    // This must come last: filling the rows fires change signals, and each of them enables Apply.
    btnApply->setEnabled(false);
}

void TFrmOptions::loadFromOptions()
{
    // Only the dialog's own options come back from the file: the others
    // ("last_opened", "language", the window's layout) are the program's
    // present state, and an Apply must not write them back stale.
    LCOptions& live = options();
    // A second options object just for the file, built from the live current_dir, so that reading
    // the file does not touch live settings outside optionKeys.
    LCOptions stored(live.getString("current_dir"));
    // A file that cannot be read gives defaults, not the stored options.
    // The file was read at the start and said then what it holds that
    // reads as no value: read again quietly.
    if (stored.loadOptions(true))
        for (const std::string& key : optionKeys()) {
            live.setString(key, stored.getString(key));
            // Shown as the file has it, and kept so until changed here.
            if (const std::optional<std::string> unread = stored.unreadValue(key))
                live.keepUnreadValue(key, *unread);
        }

    // Emptied first: a change of the file name selects the single-file
    // choice, which the stored choice then overrides.
    edtLogFileName->clear();
    // While filling_ is set, chbTrayIconClick keeps the stored minimize ticks. std::exchange
    // restores the earlier value, so a nested fill leaves the flag as it found it.
    const bool wasFilling = std::exchange(filling_, true);
    fillRows(rows_, live);
    // With any other log choice the field stays empty, and no text change selects the single-file
    // choice.
    if (radLogFileSingle->isChecked())
        edtLogFileName->setText(QString::fromStdString(live.getString("log_file")));
    // The rules ran with each change; once more for controls whose value
    // did not change.
    chbTrayIconClick();
    chbMailAuthClick();
    chbJManualClick();
    radLogFileSingleClick();
    chbLogUseArchiveClick();
    filling_ = wasFilling;
}

void TFrmOptions::applyToOptions()
{
    LCOptions& live = options();
    // The rows are written first; the overrides below replace some of them. Example: auth ticked,
    // login empty, password "x". applyRows writes mail_passwd "x", and then the block below sets
    // mail_auth to false and both texts to "".
    applyRows(rows_, live);
    // A ticked box with an empty login means no authorisation. Without
    // the tick the login and password fields cannot be edited: their
    // stored values stay.
    if (edtMailLogin->text().isEmpty() && chbMailAuth->isChecked()) {
        live.setBool("mail_auth", false);
        live.setString("mail_login", "");
        live.setString("mail_passwd", "");
    }
    // The file name is the single file's; with a log file of each project
    // the field is empty and the stored name stays as the file has it.
    if (radLogFileSingle->isChecked())
        live.setString("log_file", edtLogFileName->text().toStdString());
    // In force now, but not in the file: the user must know before the
    // next start takes the file's options again.
    if (live.saveOptions() != 0)
        prompts().showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName, live.saveFailure());
}

void TFrmOptions::enableApply()
{
    btnApply->setEnabled(true);
}

void TFrmOptions::showPage(int page)
{
    QAction* items[] = {tiGeneral, tiLogging, tiEmail, tiMessangers};
    // Only indexes 0 to 3 have items. For any other index all four items end unchecked while the
    // stack still switches.
    for (int i = 0; i < 4; ++i)
        items[i]->setChecked(i == page);
    pgcOptions->setCurrentIndex(page);
}

bool TFrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Only the last number field left without a number is remembered. The event is always passed
    // on to the base filter.
    if (event->type() == QEvent::FocusOut)
        if (auto* spin = qobject_cast<NumberSpin*>(watched); spin && !spin->holdsNumber())
            refusedNumber_ = spin;
    return QDialog::eventFilter(watched, event);
}

bool TFrmOptions::numbersInRange()
{
    // The number field left last out of range first: it is the one the
    // user was at.
    QSpinBox* left = std::exchange(refusedNumber_, nullptr);
    std::optional<FieldFault> fault;
    // A disabled field is skipped here. fieldFault on the whole dialog below still covers every
    // field, so trying left first only decides which field gets the message.
    if (left && left->isEnabled())
        fault = fieldFault({left});
    if (!fault)
        fault = fieldFault({this});
    if (!fault)
        return true;
    refuseField(fault->field, fault->text);
    return false;
}

bool TFrmOptions::passwordsStorable()
{
    // Written empty, a longer one would be gone at the next start. The mail
    // password counts only where it is kept (see applyToOptions).
    const bool mailKept = chbMailAuth->isChecked() && !edtMailLogin->text().isEmpty();
    // Example: with the auth box unticked, only the Jabber password is checked. The first
    // unstorable one found is refused, and the rest are not looked at.
    for (QLineEdit* edit : {edtMailPasswd, edtJPasswd})
        if ((edit != edtMailPasswd || mailKept) && !isStorablePassword(edit->text().toStdString())) {
            refuseField(edit, unstorablePasswordText());
            return false;
        }
    return true;
}

void TFrmOptions::refuseField(QWidget* field, const std::string& text)
{
    // Switches to the page holding the field before the message, so the refused field is in view
    // when focus returns.
    for (int page = 0; page < pgcOptions->count(); ++page)
        if (pgcOptions->widget(page)->isAncestorOf(field))
            showPage(page);
    refuseOnField(this, &prompts(), field, text);
}

namespace {

// Why a server field's text is no host name the connection can take: mail
// and XMPP resolve it whole, so a port or a blank in it would name no host.
std::string serverFault(const QString& text, const char* what)
{
    // Empty or blank text is not refused here: an empty server passes. The message quotes the text
    // as typed, blanks included.
    const QString name = text.trimmed();
    if (name.isEmpty())
        return {};
    // Example: "mail.example.org:25" is refused at the ':', and "smtp host" at the blank;
    // "mail.example.org" passes.
    for (const QChar c : name)
        if (c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char('/') || c.unicode() < 0x20)
            return std::string("The ") + what + " " + quotedValue(text.toStdString()) +
                   " is to be a host name or address alone: its port goes in the Port field.";
    return {};
}

} // namespace

bool TFrmOptions::namesReadAsTyped()
{
    // Blanks around a name are no part of it, and the lookup would fail on
    // them: what is stored is what the field shows once they are gone.
    takeBareTexts(this);
    // Only the first failing check is reported, in this order: JID, SMTP server, connection host.
    std::string fault;
    QLineEdit* field = nullptr;
    const QString jid = edtJid->text();
    // at is -1 without an '@' and 0 when nothing comes before it; the test below refuses both.
    const int at = jid.indexOf(QLatin1Char('@'));
    const QString domain = at < 0 ? QString() : jid.mid(at + 1).section(QLatin1Char('/'), 0, 0);
    // Without a connection host the domain is the host looked up, whole: a
    // port typed behind it would name no host.
    const bool portInDomain = domain.contains(QLatin1Char(':')) && !domain.startsWith(QLatin1Char('['));
    // An empty or blank JID passes untested. A blank anywhere inside a JID refuses it.
    if (!jid.trimmed().isEmpty() && (at <= 0 || domain.isEmpty() || portInDomain || jid.contains(QLatin1Char(' ')))) {
        fault = "The JID " + quotedValue(jid.toStdString()) + " is not of the form user@server.";
        field = edtJid;
    } else if (std::string why = serverFault(edtMailSmtp->text(), "SMTP server"); !why.empty()) {
        fault = why;
        field = edtMailSmtp;
    } else if (std::string host = chbJManual->isChecked() ? serverFault(edtJHost->text(), "connection host") : "";
               !host.empty()) {
        fault = host;
        field = edtJHost;
    }
    if (!field)
        return true;
    refuseField(field, fault);
    return false;
}

void TFrmOptions::btnApplyClick()
{
    // Any refusal returns before anything is written, and Apply stays enabled.
    if (!numbersInRange() || !passwordsStorable() || !namesReadAsTyped())
        return;
    applyToOptions();
    btnApply->setEnabled(false);
    emit optionsApplied();
}

void TFrmOptions::btnOKClick()
{
    // The checks run even when nothing changed, so values the rules refuse cannot be closed with
    // OK. btnApplyClick then runs the same checks again on unchanged fields.
    if (!numbersInRange() || !passwordsStorable() || !namesReadAsTyped())
        return;
    if (btnApply->isEnabled())
        btnApplyClick();
    // Reached even when saving failed: applyToOptions has already shown its warning by then.
    accept();
}

void TFrmOptions::btnHelpClick()
{
    static const char* const anchors[] = {"anchor1", "anchor2", "anchor3", "anchor4"};
    const int page = shownPage();
    // Pages 0 to 3 each have an anchor; any other index opens the options topic with an empty
    // anchor.
    language_->showHelpTopic("options", page >= 0 && page < 4 ? anchors[page] : "");
}

void TFrmOptions::chbTrayIconClick()
{
    // Example: the user unticks the tray icon, and both minimize boxes are disabled and unticked.
    // During a fill with the icon off and min_tray on, the tick stays, shown disabled.
    const bool on = chbTrayIcon->isChecked();
    chbMinimizeTray->setEnabled(on);
    chbMinimizeClose->setEnabled(on);
    // Cleared when the user turns the icon off; a file's ticks shown with
    // the icon off stay as stored.
    if (!on && !filling_) {
        chbMinimizeTray->setChecked(false);
        chbMinimizeClose->setChecked(false);
    }
    // Also fires during a fill; showEvent disables Apply again afterwards.
    enableApply();
}

void TFrmOptions::chbMailAuthClick()
{
    const bool on = chbMailAuth->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(lblMailLogin), static_cast<QWidget*>(edtMailLogin),
                             static_cast<QWidget*>(lblMailPasswd), static_cast<QWidget*>(edtMailPasswd)})
        control->setEnabled(on);
    enableApply();
}

void TFrmOptions::chbJManualClick()
{
    const bool on = chbJManual->isChecked();
    edtJHost->setEnabled(on);
    QPalette palette = edtJHost->palette();
    // Enabled, the field has a white background; disabled, it takes the palette's button colour so
    // it reads as inactive.
    palette.setColor(QPalette::Base, on ? QColor(Qt::white) : palette.color(QPalette::Button));
    edtJHost->setPalette(palette);
    enableApply();
}

void TFrmOptions::radLogFileSingleClick()
{
    edtLogFileName->setEnabled(radLogFileSingle->isChecked());
    enableApply();
}

void TFrmOptions::edtLogFileNameClick()
{
    // Any change of the text selects the single-file choice, an emptying by code included.
    radLogFileSingle->setChecked(true);
    enableApply();
}

void TFrmOptions::chbLogUseArchiveClick()
{
    const bool on = chbLogUseArchive->isChecked();
    // Every widget inside the group follows the box, the captions and the path field's parts
    // included. The group itself stays enabled.
    for (QWidget* control : grpArchive->findChildren<QWidget*>())
        control->setEnabled(on);
    enableApply();
}

std::string TFrmOptions::serviceQuestion(const std::string& account)
{
    // The account comes from the registrar for the program folder, and the platform gives the text
    // about that account's rights.
    return "Running this application as a service lets it monitor without a logged on user. The service program "
           "orvservice runs it as a systemd service under the " +
           account +
           " account, the owner of the program folder, " + platform::serviceRightsText(account) +
           ": that account could put any program in orv's place. Read \"Running as a service\" in the help before using it."
           "\r\nDo you want to continue installing application as a service?";
}

void TFrmOptions::btnInstallClick()
{
    const std::string folder = options().getString("current_dir");
    // Answering no installs nothing and shows nothing.
    if (!prompts().askYesNo(this, OrvStrings::kProductName, serviceQuestion(registrar().account(folder))))
        return;
    // On failure registerService has already shown the error, so only success gets a message here.
    if (registerService())
        prompts().showMessage(this, UserPrompts::Icon::None, OrvStrings::kProductName,
                              registrar().installedText(folder));
}

void TFrmOptions::btnUninstallClick()
{
    if (unregisterService())
        prompts().showMessage(this, UserPrompts::Icon::None, OrvStrings::kProductName, registrar().removedText());
}

bool TFrmOptions::registerService()
{
    // Installs for the folder in current_dir, the same folder whose account the question named.
    const ServiceRegistrar::Result result = registrar().install(options().getString("current_dir"));
    if (!result.ok())
        showServiceFailure(result.error, result.detail);
    return result.ok();
}

bool TFrmOptions::unregisterService()
{
    const ServiceRegistrar::Result result = registrar().uninstall();
    if (!result.ok())
        showServiceFailure(result.error, result.detail);
    return result.ok();
}

void TFrmOptions::showServiceFailure(int error, const std::string& detail)
{
    // The system's text first; the registrar's detail names the file.
    std::string text = platform::errnoText(error);
    if (!detail.empty())
        text += "\n" + detail;
    prompts().showMessage(this, UserPrompts::Icon::None, OrvStrings::kProductName, text);
}
