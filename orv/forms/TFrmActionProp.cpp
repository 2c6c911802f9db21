/*
 * Builds and runs the modal dialog that creates or edits one action of a monitor. A stacked widget
 * holds a common page (name, kind, monitor colours, repeat count, alert text) and one page per
 * kind, and two toolbar buttons switch between them. Each kind page registers rows in kindRows_: a
 * parameter key with an optional loader and a saver bound to its widgets. editAction feeds stored
 * parameters to the loaders, applyToAction collects the savers into one LNAction::Edit, and
 * newAction or editAction must run before each showing to set the mode. loading_ keeps the OK
 * state from being recomputed while a preparation fills the fields.
 */
#include "forms/TFrmActionProp.h"
#include "views/Mnemonics.h"
#include "views/QtText.h"

#include "common/Cryptography.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/ActionPropRules.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/FieldRules.h"
#include "forms/ListReader.h"
#include "forms/MacroButton.h"
#include "forms/MonitorPropLists.h"
#include "forms/MonitorPropRules.h"
#include "forms/NumberSpin.h"
#include "forms/PathEdit.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "project/LNXmlValue.h"
#include "views/OrvIcons.h"
#include "views/OrvStrings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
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
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <optional>
#include <utility>

namespace {

// Stored texts end their lines with CR LF; the memos show plain lines.
QString fromStored(const std::string& s)
{
    // Only CR LF pairs are replaced, so a lone CR stays in the shown text.
    return qt(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Every line of the memo followed by CR LF. A text ending in a line break
// has no further empty line, so the stored code reads back unchanged.
std::string memoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    // An empty memo stores an empty string; splitting it would give one empty line and store a
    // lone "\r\n".
    if (text.isEmpty())
        return {};
    QStringList lines = text.split('\n');
    // Example: "x\ny\n" splits into "x", "y" and "", the empty tail is dropped, and it stores
    // "x\r\ny\r\n"; "x\ny" stores the same.
    if (text.endsWith('\n'))
        lines.removeLast();
    std::string joined;
    for (const QString& line : lines)
        joined += line.toStdString() + "\r\n";
    return joined;
}

QFormLayout* formOf(QWidget* page)
{
    return RowKit::formOf(page);
}

// A whole-second spin edit with "sec" beside it.
QSpinBox* secondsOf(QWidget* page, const char* name, const char* caption)
{
    // The range starts at 0, so zero seconds is a valid entry.
    auto* spin = new NumberSpin(page);
    spin->setObjectName(name);
    spin->setRange(0, INT_MAX);
    // Skipping the first three characters swaps the prefix: "edtPopupTimeout" gives
    // "lblPopupTimeout" and the unit label "lblPopupTimeoutSec".
    const std::string label = std::string("lbl") + (name + 3);
    RowKit().line(page, {label.c_str(), caption}, {spin, lineLabel(page, (label + "Sec").c_str(), "sec")});
    return spin;
}

// Two exclusive choices in a titled group.
std::pair<QRadioButton*, QRadioButton*> choiceOf(QWidget* page, const char* groupName, const char* title,
                                                 std::pair<const char*, const char*> first,
                                                 std::pair<const char*, const char*> second)
{
    // Qt makes radio buttons that share a parent exclusive, so the group box is what ties the two
    // choices together.
    auto* group = new QGroupBox(QString::fromUtf8(title), page);
    auto* layout = new QHBoxLayout(group);
    auto* a = new QRadioButton(QString::fromUtf8(first.second), group);
    a->setObjectName(first.first);
    auto* b = new QRadioButton(QString::fromUtf8(second.second), group);
    b->setObjectName(second.first);
    layout->addWidget(a);
    layout->addWidget(b);
    // The group takes a whole row with no caption and is registered under groupName.
    RowKit().add(page, groupName, {}, group);
    return {a, b};
}

} // namespace

// A null language or options falls back to the process instance; kindRows_ holds one row list per
// page, so index 0, the common page, stays empty.
TFrmActionProp::TFrmActionProp(QWidget* parent, LCLanguage* language, LCOptions* options)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance()),
      options_(options ? options : LCOptions::instance()),
      kindRows_(ActionPropRules::kKinds + 1)
{
    setObjectName("FrmActionProp");
    setWindowTitle("Action properties");
    setModal(true);
    // FormCreate must run first: the loop below finds the address fields by name among the widgets
    // it builds.
    FormCreate();
    for (const char* name : {"edtSender", "edtRecipient", "edtJabberId"})
        if (auto* address = findChild<QLineEdit*>(name))
            storeBare(address);
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

TFrmActionProp::~TFrmActionProp() = default;

void TFrmActionProp::FormCreate()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName("tbPages");
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(bar);
    // Image 0 is the Common button's; setActionImage picks the Action button's icon from the same
    // list.
    for (const char* image : ActionPropRules::kToolbarImages)
        toolbarImages_.push_back(OrvIcons::icon(image, 32));
    tiCommon = bar->addAction(toolbarImages_[0], "Common");
    tiCommon->setObjectName("tiCommon");
    tiCommon->setCheckable(true);
    tiAction = bar->addAction(toolbarImages_[1], "Action");
    tiAction->setObjectName("tiAction");
    tiAction->setCheckable(true);
    connect(tiCommon, &QAction::triggered, this, &TFrmActionProp::tiCommonClick);
    connect(tiAction, &QAction::triggered, this, &TFrmActionProp::tiActionClick);

    pgcAction = new QStackedWidget(this);
    pgcAction->setObjectName("pgcAction");
    layout->addWidget(pgcAction);
    // Page 0 is the common page and pages 1 to kKinds belong to the kinds; each needs its form
    // layout before buildCommon and buildKindPages add rows to it.
    for (int i = 0; i <= ActionPropRules::kKinds; ++i) {
        auto* page = new QWidget(pgcAction);
        new QFormLayout(page);
        pgcAction->addWidget(page);
    }
    buildCommon(pgcAction->widget(0));
    buildKindPages();

    DialogButtons buttons(this, true);
    layout->addLayout(buttons.row);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;
    btnOK->setText("&OK");
    connect(btnOK, &QPushButton::clicked, this, &TFrmActionProp::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmActionProp::btnHelpClick);

    // The texts a kind may need before OK.
    for (const char* name : {"edtActionName", "edtMessageCaption", "edtLFName", "edtPSFile", "edtRAName",
                             "edtRecipient", "edtSender", "edtJabberId", "edtESMain"})
        connect(control<QLineEdit>(name), &QLineEdit::textChanged, this, &TFrmActionProp::refreshBtnOKState);
    connect(control<QComboBox>("cmbRSService"), &QComboBox::editTextChanged, this,
            &TFrmActionProp::refreshBtnOKState);
    connect(control<QPlainTextEdit>("memESSource"), &QPlainTextEdit::textChanged, this,
            &TFrmActionProp::refreshBtnOKState);

    // The Action page stays unreachable until a kind is chosen or an action is loaded.
    tiAction->setEnabled(false);
    showPage(0);
}

void TFrmActionProp::buildCommon(QWidget* page)
{
    RowKit rows;
    page->setObjectName("tabCommon");
    edtActionName = rows.text(page, "edtActionName", {"lblActionName", "Name:"});
    // The label is made inside rows.text and fetched by its name so editAction can enable and
    // disable it.
    lblActionName = control<QLabel>("lblActionName");
    cmbActionType = new QComboBox(page);
    cmbActionType->setIconSize(QSize(16, 16));
    // The item index equals the kind number; editAction, refreshBtnOKState and applyToAction all
    // rely on currentIndex being the kind.
    for (int i = 0; i <= ActionPropRules::kKinds; ++i)
        cmbActionType->addItem(OrvIcons::icon(ActionPropRules::kListImages[i], 16),
                               QString::fromUtf8(ActionPropRules::kKindTexts[i]));
    rows.add(page, "cmbActionType", {"lblActionType", "Type:"}, cmbActionType);
    // Only the user's choice renames and refills; the preparations select
    // kinds without that.
    connect(cmbActionType, &QComboBox::activated, this, &TFrmActionProp::chooseKind);

    formOf(page)->addRow(captionLabel(page, "lblExecuteWhen", "Execute when monitor becomes:"));
    auto* colours = new QToolBar(page);
    colours->setObjectName("tbColors");
    const std::vector<QIcon> colourImages =
        OrvIcons::list({"QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK"}, 16);
    // Each entry points at a member, so the loop stores every new toolbar action in its own field.
    const std::pair<QAction**, const char*> items[] = {{&tiGreen, "Green"}, {&tiRed, "Red"}, {&tiBlack, "Black"}};
    const char* itemNames[] = {"tiGreen", "tiRed", "tiBlack"};
    for (int i = 0; i < 3; ++i) {
        QAction* item = colours->addAction(colourImages[i], items[i].second);
        item->setObjectName(itemNames[i]);
        item->setCheckable(true);
        *items[i].first = item;
    }
    colours->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    formOf(page)->addRow(colours);
    // A fresh dialog starts with only red ticked.
    tiRed->setChecked(true);

    edtAfter = new NumberSpin(page);
    edtAfter->setObjectName("edtAfter");
    // The count starts at 1, so "after" is never zero.
    edtAfter->setRange(1, INT_MAX);
    edtAfter->setValue(1);
    rows.line(page, {"lblAfterName", "After:"}, {edtAfter, lineLabel(page, "lblAfter", "time(s) in a row")});
    chbRunsRepeatedly = rows.add(page, "chbRunsRepeatedly", {}, new QCheckBox("repeatedly", page));
    chbRunsOnStartup = rows.add(page, "chbRunsOnStartup", {}, new QCheckBox("on startup", page));

    memAlertText = new QPlainTextEdit(page);
    memAlertText->setObjectName("memAlertText");
    tbtMacros = new MacroButton(page);
    tbtMacros->setObjectName("tbtMacros");
    tbtMacros->setTarget(memAlertText);
    QStringList macros;
    for (const char* macro : ActionPropRules::kMacros)
        macros << QString::fromUtf8(macro);
    // The lambda fetches the default alert text through language_ each time it is called rather
    // than once here.
    tbtMacros->setMacros(macros, [this] { return fromStored(language_->getText("ActionPropAlertMessage")); });
    auto* alertRow = new QHBoxLayout;
    alertRow->addWidget(memAlertText);
    alertRow->addWidget(tbtMacros, 0, Qt::AlignTop);
    formOf(page)->addRow(alertRow);
}

QWidget* TFrmActionProp::credentialsGroup(QWidget* page, const char* prefix, ParamRows& params)
{
    RowKit rows;
    const std::string p(prefix);
    // The prefix builds every name: "RC" gives chbRCAuth, edtRCUser, edtRCPasswd and grpRCAuth,
    // the names loadCredentials and secretsStorable look up later.
    auto* auth = rows.add(page, ("chb" + p + "Auth").c_str(), {}, new QCheckBox("Use these credentials", page));
    auto* group = new QGroupBox(page);
    new QFormLayout(group);
    auto* user = rows.text(group, ("edt" + p + "User").c_str(), {("lbl" + p + "User").c_str(), "User:"});
    auto* password = rows.text(group, ("edt" + p + "Passwd").c_str(), {("lbl" + p + "Passwd").c_str(), "Password:"});
    password->setEchoMode(QLineEdit::Password);
    rows.add(page, ("grp" + p + "Auth").c_str(), {}, group);
    // The group starts disabled and follows the check box from then on.
    group->setEnabled(false);
    connect(auth, &QCheckBox::toggled, group, &QWidget::setEnabled);
    // Only clicked is connected here, so a programmatic tick from loadCredentials does not refresh
    // OK.
    connect(auth, &QCheckBox::clicked, this, &TFrmActionProp::refreshBtnOKState);

    // Unticked, the action takes its monitor's own credentials as they are
    // when OK is pressed. Loading is loadCredentials's: the three keys
    // decide together.
    auto pick = [this, auth](QLineEdit* edit, const char* key) {
        return [this, auth, edit, key] { return auth->isChecked() ? edit->text().toStdString() : monitorParam(key); };
    };
    // These rows have no loader; loadCredentials fills them, because the stored auth value decides
    // whether user and password are shown at all.
    params.push_back({"user", nullptr, pick(user, "user")});
    params.push_back({"x_passwd", nullptr, pick(password, "x_passwd")});
    // Stored as "true" or "false"; loadCredentials treats any other value as unticked.
    params.push_back({"auth", nullptr, [auth] { return std::string(auth->isChecked() ? "true" : "false"); }});
    return group;
}

void TFrmActionProp::buildKindPages()
{
    RowKit rows;
    auto page = [this](int kind, const char* name) {
        QWidget* w = pgcAction->widget(kind);
        w->setObjectName(name);
        return w;
    };
    // One row bound to the common page's memo, stored as "message", shared by every kind that
    // carries alert text.
    const ParamRow alert = memoParam("message", memAlertText);

    QWidget* p = page(1, "tabAlertMsg");
    auto* caption = rows.text(p, "edtMessageCaption", {"lblMessageCaption", "Caption:"});
    auto* messageType = rows.list(p, "cmbMessageType", {"lblMessageType", "Type:"}, {"Warning", "Error", "Information", "Confirmation"});
    // Index 2 of the list is "information", the same word passed last.
    kindRows_[1] = {alert, textParam("caption", caption),
                    wordsParam("type", messageType, {"warning", "error", "information", "confirmation"}, 2, "information")};

    p = page(2, "tabAlertFile");
    // The action makes the file when it is missing and appends to it: a file
    // to write, new or existing.
    auto* logFile = rows.add(p, "edtLFName", {"lblLFName", "Write to file:"}, new PathEdit(PathEdit::Mode::SaveFile, p));
    kindRows_[2] = {alert, textParam("file", logFile)};

    p = page(3, "tabAlertPopup");
    auto* popupTimeout = secondsOf(p, "edtPopupTimeout", "Show message for:");
    kindRows_[3] = {alert, spinParam("timeout", popupTimeout)};

    p = page(4, "tabAlertSound");
    auto* sound = rows.add(p, "edtPSFile", {"lblPSFile", "File name:"}, new PathEdit(PathEdit::Mode::OpenFile, p));
    sound->setFilter("Sounds (*.wav)");
    // The sound kind stores no message, so it has no alert row.
    kindRows_[4] = {textParam("sound", sound)};

    p = page(5, "tabExecApp");
    auto* application = rows.add(p, "edtRAName", {"lblRAName", "File name:"}, new PathEdit(PathEdit::Mode::OpenFile, p));
    application->setFilter(UserPrompts::kExecutablesFilter);
    auto* commandLine = rows.text(p, "edtRACmdLine", {"lblRACmdLine", "Command line:"});
    auto* workingPath = rows.add(p, "edtRAWorkingPath", {"lblRAWorkingPath", "Working path:"}, new PathEdit(PathEdit::Mode::Folder, p));
    kindRows_[5] = {textParam("application", application), textParam("cmd_line", commandLine),
                    textParam("path", workingPath)};
    // Kept so setPrompts can hand its prompts to each path editor.
    pathEdits_ = {logFile, sound, application, workingPath};

    p = page(6, "tabMsgEmail");
    auto* subject = rows.text(p, "edtSubject", {"lblSubject", "Subject:"});
    auto* sender = rows.text(p, "edtSender", {"lblSender", "Sender:"});
    auto* recipient = rows.text(p, "edtRecipient", {"lblRecipient", "Recipient:"});
    auto [mailAuto, mailOptions] =
        choiceOf(p, "grpMailSMTP", "SMTP", {"radMailAuto", "Detect automatically"}, {"radMailOptions", "Use from Options"});
    kindRows_[6] = {alert, textParam("subject", subject), textParam("from", sender), textParam("to", recipient),
                    choiceParam("transport", mailAuto, mailOptions, "auto", "options")};

    p = page(7, "tabMsgJabber");
    auto* jabberId = rows.text(p, "edtJabberId", {"lblJabberId", "Jabber ID: "});
    auto* jabberSubject = rows.text(p, "edtJabberSubject", {"lblJabberSubject", "Subject:"});
    kindRows_[7] = {alert, textParam("to", jabberId), textParam("subject", jabberSubject)};

    p = page(8, "tabEventLog");
    auto* eventType = rows.list(p, "cmbELType", {"lblELType", "Event type: "},
                              {"Information", "Warning", "Error", "Success", "Audit failure", "Audit success"});
    kindRows_[8] = {alert, wordsParam("type", eventType,
                                      {"information", "warning", "error", "success", "audit_failure", "audit_success"},
                                      0, "information")};

    p = page(9, "tabRestartComp");
    // The three credential rows come first in kind 9's list, ahead of the rows pushed below.
    credentialsGroup(p, "RC", kindRows_[9]);
    auto* restartTimeout = secondsOf(p, "edtRCTimeout", "Timeout:");
    auto [restart, shutdown] =
        choiceOf(p, "grpRCOperation", "Operation", {"radRCRestart", "Restart"}, {"radRCShutdown", "Shutdown"});
    auto* force = rows.add(p, "chbRCForce", {}, new QCheckBox("Force computer shutdown", p));
    kindRows_[9].push_back(spinParam("timeout", restartTimeout));
    kindRows_[9].push_back(alert);
    // The shutdown radio is passed first, so it pairs with "set" and restart with "unset".
    kindRows_[9].push_back(choiceParam("shutdown", shutdown, restart, "set", "unset"));
    // A single check box with no second button; the same row helper serves it.
    kindRows_[9].push_back(choiceParam("force", force, nullptr, "set", "unset"));

    p = page(10, "tabRestartServ");
    credentialsGroup(p, "RS", kindRows_[10]);
    auto* service = new QComboBox(p);
    setTyped(service, true);
    service->lineEdit()->setPlaceholderText("Select or enter name of service to restart");
    rows.add(p, "cmbRSService", {"lblRSService", "Service:"}, service);
    auto* refresh = new QToolButton(p);
    refresh->setText("Refresh");
    giveButtonMnemonic(refresh);
    rows.add(p, "tiRSRefresh", {}, refresh);
    connect(refresh, &QToolButton::clicked, this, &TFrmActionProp::tiRSRefreshClick);
    // The restart-service kind always stores an empty message and loads none.
    kindRows_[10].push_back({"message", nullptr, [] { return std::string(); }});
    // The edit text is loaded as stored, but saved through serviceNameFromText, so what is stored
    // may differ from what is shown.
    kindRows_[10].push_back({"service", [service](const std::string& v) { service->setEditText(qt(v)); },
                             [service] { return MonitorPropRules::serviceNameFromText(service->currentText().toStdString()); }});

    p = page(11, "tabExecScript");
    auto* scriptTimeout = secondsOf(p, "edtESTimeout", "Timeout:");
    auto [vbscript, jscript] =
        choiceOf(p, "grpESType", "Script type", {"radESVBScript", "VBScript"}, {"radESJScript", "JScript"});
    // VBScript cannot run here: it is shown only for an action that names
    // it, as the project keeps it, with the reason beside it.
    vbscript->setEnabled(false);
    // Hidden as well as disabled; showScriptTypes shows it again only when a loaded action has it
    // checked.
    vbscript->hide();
    auto* notRunnable = rows.label(p, "lblESNotRunnable",
                                   "VBScript cannot run on this computer: the action fails when it runs. "
                                   "Choose JScript and write the script again.");
    notRunnable->setWordWrap(true);
    QPalette warning = notRunnable->palette();
    warning.setColor(QPalette::WindowText, QColor(223, 0, 0));
    notRunnable->setPalette(warning);
    notRunnable->hide();
    // The warning is visible exactly while VBScript is the checked type.
    connect(vbscript, &QRadioButton::toggled, notRunnable, &QWidget::setVisible);
    auto* source = rows.add(p, "memESSource", {"lblESSource", "Script code:"}, new QPlainTextEdit(p));
    auto* mainFunction = rows.text(p, "edtESMain", {"lblESMain", "Main script function:"});
    mainFunction->setText("Main");
    // Only a click by the user loads the template, and it replaces whatever script and main
    // function are in the fields.
    connect(jscript, &QRadioButton::clicked, this, &TFrmActionProp::loadScriptTemplate);
    // The source row loads through fromStored and saves through memoLines, so stored CR LF line
    // ends survive a round trip.
    kindRows_[11] = {spinParam("timeout", scriptTimeout), choiceParam("type", vbscript, jscript, "vbscript", "jscript"),
                     {"source", [source](const std::string& v) { source->setPlainText(fromStored(v)); },
                      [source]() -> std::optional<std::string> { return memoLines(source); }},
                     textParam("main", mainFunction)};
}

void TFrmActionProp::setPrompts(UserPrompts* prompts)
{
    // Each path editor gets the same prompts, so its boxes go through the same object as the
    // dialog's own.
    prompts_ = prompts;
    for (PathEdit* edit : pathEdits_)
        edit->setPrompts(prompts);
}

std::string TFrmActionProp::monitorParam(const char* key) const
{
    // Without a monitor every monitor parameter reads empty.
    if (!monitor_)
        return {};
    // Read without getParam, which would add the key to the monitor.
    return LNAction::value(monitor_->params(), key);
}

void TFrmActionProp::showPage(int page)
{
    // Any out-of-range page falls back to the common page.
    if (page < 0 || page >= pgcAction->count())
        page = 0;
    pgcAction->setCurrentIndex(page);
}

int TFrmActionProp::currentPage() const
{
    return pgcAction->currentIndex();
}

void TFrmActionProp::tiCommonClick()
{
    // The two toolbar actions are checkable but not grouped, so each click sets both by hand.
    tiCommon->setChecked(true);
    tiAction->setChecked(false);
    showPage(0);
}

void TFrmActionProp::tiActionClick()
{
    tiAction->setChecked(true);
    tiCommon->setChecked(false);
    // The page index equals the kind; with kind 0 this shows the common page.
    showPage(cmbActionType->currentIndex());
}

void TFrmActionProp::setActionImage(int image)
{
    // Out-of-range values fall back to 1; kinds pass kind + 1, so kind 5 shows image 6.
    if (image < 0 || image > ActionPropRules::kKinds + 1)
        image = 1;
    actionImage_ = image;
    tiAction->setIcon(toolbarImages_[static_cast<std::size_t>(image)]);
}

void TFrmActionProp::setAlertText(bool enabled, const QString& text)
{
    // The text is set even when disabled, so kinds without alert text still show the explanatory
    // text.
    memAlertText->setPlainText(text);
    memAlertText->setEnabled(enabled);
    // The macro menu writes only into an alert text the kind uses.
    tbtMacros->setEnabled(enabled);
}

void TFrmActionProp::showScriptTypes()
{
    // Offered once the action names it; never a new choice.
    auto* vbscript = control<QRadioButton>("radESVBScript");
    // The VBScript choice appears only when it is already checked, which only a loaded action can
    // cause.
    if (vbscript->isChecked())
        vbscript->show();
    else
        vbscript->hide();
    control<QLabel>("lblESNotRunnable")->setVisible(vbscript->isChecked());
}

void TFrmActionProp::loadScriptTemplate()
{
    // The template follows the checked script type: JScript unless the VBScript radio is checked.
    const ActionPropRules::ScriptTemplate& t = control<QRadioButton>("radESVBScript")->isChecked()
                                                   ? ActionPropRules::kVBScriptTemplate
                                                   : ActionPropRules::kJScriptTemplate;
    control<QPlainTextEdit>("memESSource")->setPlainText(fromStored(t.source));
    control<QLineEdit>("edtESMain")->setText(t.main);
}

void TFrmActionProp::newAction()
{
    // Every step below changes fields whose signals call refreshBtnOKState; loading_ makes those
    // calls return at once.
    loading_ = true;
    // Defaults are applied before the template and texts below, so those are not overwritten by
    // them.
    language_->applyDefaults(languageForm_, "AP");
    loadScriptTemplate();
    // Kept for cmbActionType1Change, which fills the alert text from it when a kind is chosen.
    defaultAlertText_ = language_->getText("ActionPropAlertMessage");
    newMode_ = true;
    // With no action, applyToAction creates one through the factory.
    action_ = nullptr;
    cmbActionType->setEnabled(true);
    edtActionName->setEnabled(true);
    lblActionName->setEnabled(true);
    btnOK->setEnabled(false);
    setAlertText(false, qt(language_->getText("ActionPropNoAlertMessage")));
    showPage(0);
    tiCommon->setChecked(true);
    tiAction->setChecked(false);
    setActionImage(1);
    tiAction->setEnabled(false);
    auto* service = control<QComboBox>("cmbRSService");
    // Services listed during an earlier use are dropped, and the typed name with them.
    service->clear();
    service->setEditText(QString());
    showScriptTypes();
    loading_ = false;
    // Called after loading_ is cleared so OK reflects the fields as they now stand.
    refreshBtnOKState();
}

void TFrmActionProp::editAction(LNAction* action)
{
    // A null action leaves the dialog as it was.
    if (!action)
        return;
    loading_ = true;
    // A stored type outside 1 to kKinds is treated as kind 0, which has no rows.
    const int kind = action->type() >= 1 && action->type() <= ActionPropRules::kKinds ? action->type() : 0;
    btnOK->setEnabled(true);
    newMode_ = false;
    tiCommon->setChecked(false);
    tiAction->setChecked(true);
    tiAction->setEnabled(true);
    edtActionName->setEnabled(false);
    lblActionName->setEnabled(false);
    action_ = action;
    cmbActionType->setEnabled(false);
    // The kind cannot be changed for an existing action, only shown.
    cmbActionType->setCurrentIndex(kind);

    edtActionName->setText(qt(action->name()));
    // A stored count the number rule does not read is shown as it stands,
    // for OK to refuse until it is changed.
    if (const std::optional<std::string> unread = action->unreadAfter())
        showStoredNumber(edtAfter, *unread);
    else
        edtAfter->setValue(action->after());
    tiRed->setChecked(action->red());
    tiGreen->setChecked(action->green());
    tiBlack->setChecked(action->black());
    chbRunsRepeatedly->setChecked(action->repeatedly());
    chbRunsOnStartup->setChecked(action->onstartup());
    // The kind's page is shown although the fields below are still being filled.
    showPage(kind);

    // A copy: a missing key reads empty without being added to the action.
    const LNAction::Params params = action->params();
    if (ActionPropRules::hasAlertText(kind))
        setAlertText(true, fromStored(LNAction::value(params, "message")));
    else
        setAlertText(false, qt(language_->getText("ActionPropNoAlertMessage")));
    // Rows without a loader, such as the credential rows, are skipped here.
    for (const ParamRow& row : kindRows_[kind])
        if (row.load)
            row.load(LNAction::value(params, row.key));
    // Runs after the rows so the credential fields end up as the stored auth value says.
    loadCredentials(kind, params);
    showScriptTypes();
    setActionImage(kind + 1);
    // No refresh follows: OK was enabled outright for an existing action.
    loading_ = false;
}

void TFrmActionProp::loadCredentials(int kind, const std::map<std::string, std::string>& params)
{
    // Only kinds 9 and 10 carry credentials.
    if (kind != 9 && kind != 10)
        return;
    const std::string p = kind == 9 ? "RC" : "RS";
    auto* auth = control<QCheckBox>(("chb" + p + "Auth").c_str());
    auto* user = control<QLineEdit>(("edt" + p + "User").c_str());
    auto* password = control<QLineEdit>(("edt" + p + "Passwd").c_str());
    // Only the stored text "true" counts as own credentials.
    const bool own = LNAction::value(params, "auth") == "true";
    auth->setChecked(own);
    control<QGroupBox>(("grp" + p + "Auth").c_str())->setEnabled(own);
    // When unticked, the stored user and password are not shown; saving then takes the monitor's
    // values.
    user->setText(own ? qt(LNAction::value(params, "user")) : QString());
    password->setText(own ? qt(LNAction::value(params, "x_passwd")) : QString());
}

void TFrmActionProp::chooseKind(int kind)
{
    // An index outside the combo's range is ignored.
    if (kind < 0 || kind > ActionPropRules::kKinds)
        return;
    cmbActionType->setCurrentIndex(kind);
    // Called directly because the activated signal passes the index without changing the current
    // item here.
    cmbActionType1Change(kind);
}

void TFrmActionProp::cmbActionType1Change(int kind)
{
    // Kind 0 is the empty choice: nothing can be saved, and the Action button returns to its first
    // image.
    if (kind == 0) {
        btnOK->setEnabled(false);
        tiAction->setEnabled(false);
        setActionImage(1);
    } else {
        btnOK->setEnabled(true);
        tiAction->setEnabled(true);
        setActionImage(kind + 1);
        // Picking a kind replaces any typed name with a default that is free on the monitor.
        edtActionName->setText(qt(makeDefaultActionName()));
    }
    if (kind == 6) {
        // Without texts of the options' own a mail still says which monitor
        // changed to what.
        const std::string body = options_->getString("mail_body");
        const std::string subject = options_->getString("mail_subject");
        setAlertText(true, fromStored(body.empty() ? defaultAlertText_ : body));
        auto* edtSubject = control<QLineEdit>("edtSubject");
        edtSubject->setText(qt(subject.empty() ? language_->getText("ActionPropMailSubject") : subject));
        widenToText(edtSubject);
    } else if (ActionPropRules::hasAlertText(kind)) {
        setAlertText(true, fromStored(defaultAlertText_));
    } else {
        // Every choice of a kind without alert text reloads the script template, so script edits
        // made before are replaced.
        setAlertText(false, qt(language_->getText("ActionPropNoAlertMessage")));
        // The template of the script type shown (JScript for a new action).
        loadScriptTemplate();
    }
    refreshBtnOKState();
}

std::string TFrmActionProp::makeDefaultActionName() const
{
    const std::string kindText = cmbActionType->currentText().toStdString();
    // The predicate reports a name as taken when the monitor already has an action of that name;
    // without a monitor no name is taken.
    return ActionPropRules::defaultActionName(kindText, [this](const std::string& name) {
        return monitor_ && monitor_->hasActionNamed(name);
    });
}

void TFrmActionProp::refreshBtnOKState()
{
    if (loading_)
        return;
    // Fields are read by name: a combo box gives its current text, a line edit its text, and an
    // unknown name an empty string.
    const bool ok = ActionPropRules::okAllowed(edtActionName->text().toStdString(), cmbActionType->currentIndex(),
                              [this](const char* name) -> std::string {
                                  if (auto* box = control<QComboBox>(name))
                                      return box->currentText().toStdString();
                                  if (auto* edit = control<QLineEdit>(name))
                                      return edit->text().toStdString();
                                  return {};
                              });
    btnOK->setEnabled(ok);
}

LNAction* TFrmActionProp::applyToAction()
{
    // Without a monitor nothing is created or changed.
    if (!monitor_)
        return nullptr;
    LNAction* target = action_;
    if (newMode_) {
        // The combo index is the kind passed to the factory; a null result means nothing is saved.
        target = LNActionFactory::create(cmbActionType->currentIndex(), monitor_);
        if (!target)
            return nullptr;
    }
    if (!target)
        return nullptr;
    // The kind comes from the target's own type, so an edited action saves the rows of the kind it
    // was loaded with.
    const int kind = target->type() >= 1 && target->type() <= ActionPropRules::kKinds ? target->type() : 0;
    // Everything is read from the page first, then written in one step.
    LNAction::Edit edit;
    for (const ParamRow& row : kindRows_[kind])
        if (std::optional<std::string> value = row.save())
            edit.params.emplace_back(row.key, *value);
    edit.name = edtActionName->text().toStdString();
    edit.green = tiGreen->isChecked();
    edit.red = tiRed->isChecked();
    edit.black = tiBlack->isChecked();
    edit.after = edtAfter->value();
    edit.repeatedly = chbRunsRepeatedly->isChecked();
    edit.onstartup = chbRunsOnStartup->isChecked();
    target->applyEdit(edit);
    // Remembered so that a later apply in the same showing reaches the same action.
    action_ = target;
    return target;
}

void TFrmActionProp::tiRSRefreshClick()
{
    if (!monitor_)
        return;
    const bool own = control<QCheckBox>("chbRSAuth")->isChecked();
    // The same rule as saving: typed credentials when ticked, otherwise the monitor's own.
    const std::string user = own ? control<QLineEdit>("edtRSUser")->text().toStdString() : monitorParam("user");
    const std::string password =
        own ? control<QLineEdit>("edtRSPasswd")->text().toStdString() : monitorParam("x_passwd");
    const LNDevice* device = monitor_->device();
    // Without a device the root is empty.
    const std::string root = device ? device->uncRoot() : std::string();
    if (!services_)
        services_ = new ListReader(this);
    // Asking a computer may take seconds: the button waits for the answer,
    // the rest of the window does not.
    auto* refresh = control<QToolButton>("tiRSRefresh");
    refresh->setEnabled(false);
    // The first function builds the listing from copied values; the second receives the result,
    // and captures nothing from the fields it might read late.
    services_->read([root, user, password] { return MonitorPropLists::services(root, user, password); },
                    [this, refresh, root](const MonitorPropLists::Listing& listing) {
                        refresh->setEnabled(true);
                        // On an error the list is left as it was and a warning names the root.
                        if (!listing.error.empty()) {
                            UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
                            prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                                                MonitorPropLists::notListedText("The services", root, listing.error));
                            return;
                        }
                        auto* box = control<QComboBox>("cmbRSService");
                        // Read before clear, which would empty the edit text.
                        const QString typed = box->currentText();
                        box->clear();
                        for (const std::string& item : listing.items)
                            box->addItem(qt(item));
                        // What the user typed stays, as a picker's edit did.
                        box->setEditText(typed);
                    });
}

void TFrmActionProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Made once and reused: each showing opens on its name, as the first
    // did, unless it opens on the page of its kind.
    if (edtActionName->isVisibleTo(this))
        focusFirstField(edtActionName);
}

void TFrmActionProp::hideEvent(QHideEvent* event)
{
    // A list still being read belongs to this use of the dialog.
    if (services_)
        services_->drop();
    // The dropped read will not re-enable the button, so this does, ready for the next showing.
    control<QToolButton>("tiRSRefresh")->setEnabled(true);
    QDialog::hideEvent(event);
}

void TFrmActionProp::btnHelpClick()
{
    // The help topic and anchor depend on the page shown, not on the kind.
    const ActionPropRules::HelpTopic help = ActionPropRules::helpTopic(currentPage());
    language_->showHelpTopic(help.topic, help.anchor);
}

bool TFrmActionProp::secretsStorable()
{
    // A new action takes its kind from the combo, an existing one from its stored type.
    const int kind = newMode_ || !action_ ? cmbActionType->currentIndex() : action_->type();
    if (kind < 1 || kind > ActionPropRules::kKinds)
        return true;
    std::vector<std::pair<std::string, std::string>> params;
    // The parameters are gathered as applyToAction would gather them, without writing anything.
    for (const ParamRow& row : kindRows_[kind])
        if (std::optional<std::string> value = row.save())
            params.emplace_back(row.key, *value);
    // The result is the key of a value that cannot be stored, or empty when all can.
    const std::string key = unstorableSecret(params, &LNXmlValue::isScrambledName);
    if (key.empty())
        return true;
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName, unstorablePasswordText());
    // The bar marks the page shown, as a click on it would.
    tiAction->setChecked(true);
    tiCommon->setChecked(false);
    showPage(kind);
    // Unticked, the monitor's own password was taken: the box is the place
    // to choose another.
    const std::string p = kind == 9 ? "RC" : "RS";
    auto* auth = control<QCheckBox>(("chb" + p + "Auth").c_str());
    auto* password = control<QLineEdit>(("edt" + p + "Passwd").c_str());
    // Focus moves only for a password key: to the field when own credentials are ticked, otherwise
    // to the box that switches them on.
    if (key == "x_passwd" && auth && password) {
        if (auth->isChecked()) {
            password->setFocus(Qt::OtherFocusReason);
            password->selectAll();
        } else {
            auth->setFocus(Qt::OtherFocusReason);
        }
    }
    return false;
}

bool TFrmActionProp::fieldsStorable()
{
    const int kind = newMode_ || !action_ ? cmbActionType->currentIndex() : action_->type();
    // The common page is always checked, and the kind's page only for a kind between 1 and kKinds.
    std::vector<QWidget*> pages{pgcAction->widget(0)};
    if (kind >= 1 && kind <= ActionPropRules::kKinds)
        pages.push_back(pgcAction->widget(kind));
    const std::optional<FieldFault> fault = fieldFault(pages);
    if (!fault)
        return true;
    // The bar marks the page shown, as a click on it would.
    const int page = pgcAction->widget(0)->isAncestorOf(fault->field) ? 0 : kind;
    tiCommon->setChecked(page == 0);
    tiAction->setChecked(page != 0);
    showPage(page);
    refuseOnField(this, prompts_, fault->field, fault->text);
    return false;
}

void TFrmActionProp::btnOKClick()
{
    // Field checks come first, so a password warning only appears once the fields pass.
    if (!fieldsStorable() || !secretsStorable())
        return;
    // Blanks around an address are no part of it: the mail server and the
    // domain lookup would take them in.
    takeBareTexts(this);
    applyToAction();
    accept();
}
