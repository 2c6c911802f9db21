#include "forms/TFrmActionProp.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/ActionPropRules.h"
#include "forms/DialogParts.h"
#include "forms/MacroButton.h"
#include "forms/MonitorPropRules.h"
#include "forms/PathEdit.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "monitoring/LCRemoteResource.h"
#include "platform/SystemServices.h"
#include "project/LNActionFactory.h"
#include "views/OrvIcons.h"
#include "views/ServiceList.h"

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
#include <utility>

using namespace ActionPropRules;
using Row = TFrmActionProp::ParamRow;

namespace {


// Stored texts end their lines with CR LF; the memos show plain lines.
QString fromStored(const std::string& s)
{
    return qt(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The memo's whole text, its lines separated by CR LF.
std::string memoText(const QPlainTextEdit* memo)
{
    return memo->toPlainText().replace('\n', QLatin1String("\r\n")).toStdString();
}

// Every line of the memo followed by CR LF. A text ending in a line break
// has no further empty line, so the stored code reads back unchanged.
std::string memoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    std::string joined;
    for (const QString& line : lines)
        joined += line.toStdString() + "\r\n";
    return joined;
}

QFormLayout* formOf(QWidget* page)
{
    return static_cast<QFormLayout*>(page->layout());
}

template <class T>
T* addRow(QWidget* page, const char* name, const char* caption, T* control)
{
    control->setObjectName(name);
    if (caption) {
        QLabel* label = captionLabel(page, (std::string("lbl") + (name + 3)).c_str(), caption);
        label->setBuddy(control);
        formOf(page)->addRow(label, control);
    } else {
        formOf(page)->addRow(control);
    }
    return control;
}

QLineEdit* editOf(QWidget* page, const char* name, const char* caption)
{
    return addRow(page, name, caption, new QLineEdit(page));
}

// A whole-second spin edit with "sec" behind it.
QSpinBox* secondsOf(QWidget* page, const char* name, const char* caption)
{
    auto* spin = new QSpinBox(page);
    spin->setRange(0, INT_MAX);
    addRow(page, name, caption, spin);
    auto* unit = captionLabel(page, (std::string("lbl") + (name + 3) + "Sec").c_str(), "sec");
    formOf(page)->addRow(unit);
    return spin;
}

QComboBox* comboOf(QWidget* page, const char* name, const char* caption, std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(page);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return addRow(page, name, caption, box);
}

// Two exclusive choices in a titled group.
std::pair<QRadioButton*, QRadioButton*> choiceOf(QWidget* page, const char* groupName, const char* title,
                                                 std::pair<const char*, const char*> first,
                                                 std::pair<const char*, const char*> second)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page);
    auto* layout = new QHBoxLayout(group);
    auto* a = new QRadioButton(QString::fromUtf8(first.second), group);
    a->setObjectName(first.first);
    auto* b = new QRadioButton(QString::fromUtf8(second.second), group);
    b->setObjectName(second.first);
    layout->addWidget(a);
    layout->addWidget(b);
    addRow(page, groupName, nullptr, group);
    return {a, b};
}

Row textRow(const char* key, QLineEdit* edit)
{
    return {key, [edit](const std::string& v) { edit->setText(qt(v)); },
            [edit] { return edit->text().toStdString(); }};
}

Row spinRow(const char* key, QSpinBox* spin)
{
    return {key, [spin](const std::string& v) { spin->setValue(leadingNumber(v)); },
            [spin] { return spin->text().toStdString(); }};
}

// A list stored as one word per item; an unknown word shows item
// `fallback`, and no item writes that item's word.
Row wordsRow(const char* key, QComboBox* box, std::vector<const char*> words, int fallback)
{
    return {key,
            [box, words, fallback](const std::string& v) {
                int item = fallback;
                for (std::size_t i = 0; i < words.size(); ++i)
                    if (v == words[i])
                        item = static_cast<int>(i);
                box->setCurrentIndex(item);
            },
            [box, words, fallback] {
                const int item = box->currentIndex();
                return std::string(words[item >= 0 && item < static_cast<int>(words.size()) ? item : fallback]);
            }};
}

// A choice stored as two words: only `onWord` picks `on`; `off` (when
// there is one) takes every other word.
Row choiceRow(const char* key, QAbstractButton* on, QAbstractButton* off, const char* onWord, const char* offWord)
{
    return {key,
            [on, off, onWord](const std::string& v) {
                if (v == onWord)
                    on->setChecked(true);
                else if (off)
                    off->setChecked(true);
                else
                    on->setChecked(false);
            },
            [on, onWord, offWord] { return std::string(on->isChecked() ? onWord : offWord); }};
}

Row memoRow(const char* key, QPlainTextEdit* memo)
{
    return {key, [memo](const std::string& v) { memo->setPlainText(fromStored(v)); },
            [memo] { return memoText(memo); }};
}

} // namespace

TFrmActionProp::TFrmActionProp(QWidget* parent, LCLanguage* language, LCOptions* options)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance()),
      options_(options ? options : LCOptions::instance()),
      kindRows_(kKinds + 1)
{
    setObjectName("FrmActionProp");
    setWindowTitle("Action properties");
    setModal(true);
    FormCreate();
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
    for (const char* image : kToolbarImages)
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
    for (int i = 0; i <= kKinds; ++i) {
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

    tiAction->setEnabled(false);
    showPage(0);
}

void TFrmActionProp::buildCommon(QWidget* page)
{
    page->setObjectName("tabCommon");
    edtActionName = editOf(page, "edtActionName", "Name:");
    lblActionName = control<QLabel>("lblActionName");
    cmbActionType = new QComboBox(page);
    cmbActionType->setIconSize(QSize(16, 16));
    for (int i = 0; i <= kKinds; ++i)
        cmbActionType->addItem(OrvIcons::icon(kListImages[i], 16), QString::fromUtf8(kKindTexts[i]));
    addRow(page, "cmbActionType", "Type:", cmbActionType);
    // Only the user's choice renames and refills; the preparations select
    // kinds without that.
    connect(cmbActionType, &QComboBox::activated, this, &TFrmActionProp::chooseKind);

    formOf(page)->addRow(captionLabel(page, "lblExecuteWhen", "Execute when monitor becomes:"));
    auto* colours = new QToolBar(page);
    colours->setObjectName("tbColors");
    const std::vector<QIcon> colourImages =
        OrvIcons::list({"QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK"}, 16);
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
    tiRed->setChecked(true);

    edtAfter = new QSpinBox(page);
    edtAfter->setRange(1, INT_MAX);
    edtAfter->setValue(1);
    addRow(page, "edtAfter", nullptr, edtAfter);
    formOf(page)->addRow(captionLabel(page, "lblAfter", "time(s) in a row"));
    chbRunsRepeatedly = addRow(page, "chbRunsRepeatedly", nullptr, new QCheckBox("repeatedly", page));
    chbRunsOnStartup = addRow(page, "chbRunsOnStartup", nullptr, new QCheckBox("on startup", page));

    memAlertText = new QPlainTextEdit(page);
    memAlertText->setObjectName("memAlertText");
    tbtMacros = new MacroButton(page);
    tbtMacros->setObjectName("tbtMacros");
    tbtMacros->setTarget(memAlertText);
    QStringList macros;
    for (const char* macro : kMacros)
        macros << QString::fromUtf8(macro);
    tbtMacros->setMacros(macros, [this] { return fromStored(language_->getText("ActionPropAlertMessage")); });
    auto* alertRow = new QHBoxLayout;
    alertRow->addWidget(memAlertText);
    alertRow->addWidget(tbtMacros, 0, Qt::AlignTop);
    formOf(page)->addRow(alertRow);
}

QWidget* TFrmActionProp::credentialsGroup(QWidget* page, const char* prefix, std::vector<ParamRow>& rows)
{
    const std::string p(prefix);
    auto* auth = addRow(page, ("chb" + p + "Auth").c_str(), nullptr, new QCheckBox("Use these credentials", page));
    auto* group = new QGroupBox(page);
    auto* form = new QFormLayout(group);
    auto* user = new QLineEdit(group);
    user->setObjectName(("edt" + p + "User").c_str());
    auto* password = new QLineEdit(group);
    password->setObjectName(("edt" + p + "Passwd").c_str());
    password->setEchoMode(QLineEdit::Password);
    form->addRow(captionLabel(group, ("lbl" + p + "User").c_str(), "User:"), user);
    form->addRow(captionLabel(group, ("lbl" + p + "Passwd").c_str(), "Password:"), password);
    addRow(page, ("grp" + p + "Auth").c_str(), nullptr, group);
    group->setEnabled(false);
    connect(auth, &QCheckBox::toggled, group, &QWidget::setEnabled);
    connect(auth, &QCheckBox::clicked, this, &TFrmActionProp::refreshBtnOKState);

    // Unticked, the action takes its monitor's own credentials as they are
    // when OK is pressed. Loading is loadCredentials's: the three keys
    // decide together.
    auto pick = [this, auth](QLineEdit* edit, const char* key) {
        return [this, auth, edit, key] { return auth->isChecked() ? edit->text().toStdString() : monitorParam(key); };
    };
    rows.push_back({"user", nullptr, pick(user, "user")});
    rows.push_back({"x_passwd", nullptr, pick(password, "x_passwd")});
    rows.push_back({"auth", nullptr, [auth] { return std::string(auth->isChecked() ? "true" : "false"); }});
    return group;
}

void TFrmActionProp::buildKindPages()
{
    auto page = [this](int kind, const char* name) {
        QWidget* w = pgcAction->widget(kind);
        w->setObjectName(name);
        return w;
    };
    const Row alert = memoRow("message", memAlertText);

    QWidget* p = page(1, "tabAlertMsg");
    auto* caption = editOf(p, "edtMessageCaption", "Caption:");
    auto* messageType = comboOf(p, "cmbMessageType", "Type:", {"Warning", "Error", "Information", "Confirmation"});
    kindRows_[1] = {alert, textRow("caption", caption),
                    wordsRow("type", messageType, {"warning", "error", "information", "confirmation"}, 2)};

    p = page(2, "tabAlertFile");
    auto* logFile = addRow(p, "edtLFName", "Write to file:", new PathEdit(PathEdit::Mode::OpenFile, p));
    kindRows_[2] = {alert, textRow("file", logFile)};

    p = page(3, "tabAlertPopup");
    auto* popupTimeout = secondsOf(p, "edtPopupTimeout", "Show message for:");
    kindRows_[3] = {alert, spinRow("timeout", popupTimeout)};

    p = page(4, "tabAlertSound");
    auto* sound = addRow(p, "edtPSFile", "File name:", new PathEdit(PathEdit::Mode::OpenFile, p));
    sound->setFilter("Sounds (*.wav)");
    kindRows_[4] = {textRow("sound", sound)};

    p = page(5, "tabExecApp");
    auto* application = addRow(p, "edtRAName", "File name:", new PathEdit(PathEdit::Mode::OpenFile, p));
    application->setFilter(UserPrompts::kExecutablesFilter);
    auto* commandLine = editOf(p, "edtRACmdLine", "Command line:");
    auto* workingPath = addRow(p, "edtRAWorkingPath", "Working path:", new PathEdit(PathEdit::Mode::Folder, p));
    kindRows_[5] = {textRow("application", application), textRow("cmd_line", commandLine),
                    textRow("path", workingPath)};
    pathEdits_ = {logFile, sound, application, workingPath};

    p = page(6, "tabMsgEmail");
    auto* subject = editOf(p, "edtSubject", "Subject:");
    auto* sender = editOf(p, "edtSender", "Sender:");
    auto* recipient = editOf(p, "edtRecipient", "Recipient:");
    auto [mailAuto, mailOptions] =
        choiceOf(p, "grpMailSMTP", "SMTP", {"radMailAuto", "Detect automatically"}, {"radMailOptions", "Use from Options"});
    kindRows_[6] = {alert, textRow("subject", subject), textRow("from", sender), textRow("to", recipient),
                    choiceRow("transport", mailAuto, mailOptions, "auto", "options")};

    p = page(7, "tabMsgJabber");
    auto* jabberId = editOf(p, "edtJabberId", "Jabber ID: ");
    auto* jabberSubject = editOf(p, "edtJabberSubject", "Subject:");
    kindRows_[7] = {alert, textRow("to", jabberId), textRow("subject", jabberSubject)};

    p = page(8, "tabEventLog");
    auto* eventType = comboOf(p, "cmbELType", "Event type: ",
                              {"Information", "Warning", "Error", "Success", "Audit failure", "Audit success"});
    kindRows_[8] = {alert, wordsRow("type", eventType,
                                    {"information", "warning", "error", "success", "audit_failure", "audit_success"}, 0)};

    p = page(9, "tabRestartComp");
    credentialsGroup(p, "RC", kindRows_[9]);
    auto* restartTimeout = secondsOf(p, "edtRCTimeout", "Timeout:");
    auto [restart, shutdown] =
        choiceOf(p, "grpRCOperation", "Operation", {"radRCRestart", "Restart"}, {"radRCShutdown", "Shutdown"});
    auto* force = addRow(p, "chbRCForce", nullptr, new QCheckBox("Force computer shutdown", p));
    kindRows_[9].push_back(spinRow("timeout", restartTimeout));
    kindRows_[9].push_back(alert);
    kindRows_[9].push_back(choiceRow("shutdown", shutdown, restart, "set", "unset"));
    kindRows_[9].push_back(choiceRow("force", force, nullptr, "set", "unset"));

    p = page(10, "tabRestartServ");
    credentialsGroup(p, "RS", kindRows_[10]);
    auto* service = new QComboBox(p);
    service->setEditable(true);
    service->lineEdit()->setPlaceholderText("Select or enter name of service to restart");
    addRow(p, "cmbRSService", "Service:", service);
    auto* refresh = new QToolButton(p);
    refresh->setText("Refresh");
    addRow(p, "tiRSRefresh", nullptr, refresh);
    connect(refresh, &QToolButton::clicked, this, &TFrmActionProp::tiRSRefreshClick);
    kindRows_[10].push_back({"message", nullptr, [] { return std::string(); }});
    kindRows_[10].push_back({"service", [service](const std::string& v) { service->setEditText(qt(v)); },
                             [service] { return MonitorPropRules::serviceNameFromText(service->currentText().toStdString()); }});

    p = page(11, "tabExecScript");
    auto* scriptTimeout = secondsOf(p, "edtESTimeout", "Timeout:");
    auto [vbscript, jscript] =
        choiceOf(p, "grpESType", "Script type", {"radESVBScript", "VBScript"}, {"radESJScript", "JScript"});
    auto* source = addRow(p, "memESSource", "Script code:", new QPlainTextEdit(p));
    auto* mainFunction = editOf(p, "edtESMain", "Main script function:");
    mainFunction->setText("Main");
    connect(vbscript, &QRadioButton::clicked, this, &TFrmActionProp::loadScriptTemplate);
    connect(jscript, &QRadioButton::clicked, this, &TFrmActionProp::loadScriptTemplate);
    kindRows_[11] = {spinRow("timeout", scriptTimeout), choiceRow("type", vbscript, jscript, "vbscript", "jscript"),
                     {"source", [source](const std::string& v) { source->setPlainText(fromStored(v)); },
                      [source] { return memoLines(source); }},
                     textRow("main", mainFunction)};
}

void TFrmActionProp::setPrompts(UserPrompts* prompts)
{
    for (PathEdit* edit : pathEdits_)
        edit->setPrompts(prompts);
}

std::string TFrmActionProp::monitorParam(const char* key) const
{
    if (!monitor_)
        return {};
    // Read without getParam, which would add the key to the monitor.
    return LNAction::value(monitor_->params(), key);
}

void TFrmActionProp::showPage(int page)
{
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
    tiCommon->setChecked(true);
    tiAction->setChecked(false);
    showPage(0);
}

void TFrmActionProp::tiActionClick()
{
    tiAction->setChecked(true);
    tiCommon->setChecked(false);
    showPage(cmbActionType->currentIndex());
}

void TFrmActionProp::setActionImage(int image)
{
    if (image < 0 || image > kKinds + 1)
        image = 1;
    actionImage_ = image;
    tiAction->setIcon(toolbarImages_[static_cast<std::size_t>(image)]);
}

void TFrmActionProp::setAlertText(bool enabled, const QString& text)
{
    memAlertText->setPlainText(text);
    memAlertText->setEnabled(enabled);
    // The macro menu writes only into an alert text the kind uses.
    tbtMacros->setEnabled(enabled);
}

void TFrmActionProp::loadScriptTemplate()
{
    const ScriptTemplate& t = control<QRadioButton>("radESVBScript")->isChecked() ? kVBScriptTemplate : kJScriptTemplate;
    control<QPlainTextEdit>("memESSource")->setPlainText(fromStored(t.source));
    control<QLineEdit>("edtESMain")->setText(t.main);
}

void TFrmActionProp::newAction()
{
    loading_ = true;
    language_->applyDefaults(languageForm_, "AP");
    // VBScript cannot run here: a new script starts as JScript, whose
    // template the page shows; VBScript stays a choice.
    control<QRadioButton>("radESJScript")->setChecked(true);
    loadScriptTemplate();
    defaultAlertText_ = language_->getText("ActionPropAlertMessage");
    newMode_ = true;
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
    service->clear();
    service->setEditText(QString());
    loading_ = false;
    refreshBtnOKState();
}

void TFrmActionProp::editAction(LNAction* action)
{
    if (!action)
        return;
    loading_ = true;
    const int kind = action->type() >= 1 && action->type() <= kKinds ? action->type() : 0;
    btnOK->setEnabled(true);
    newMode_ = false;
    tiCommon->setChecked(false);
    tiAction->setChecked(true);
    tiAction->setEnabled(true);
    edtActionName->setEnabled(false);
    lblActionName->setEnabled(false);
    action_ = action;
    cmbActionType->setEnabled(false);
    cmbActionType->setCurrentIndex(kind);

    edtActionName->setText(qt(action->name()));
    edtAfter->setValue(action->after());
    tiRed->setChecked(action->red());
    tiGreen->setChecked(action->green());
    tiBlack->setChecked(action->black());
    chbRunsRepeatedly->setChecked(action->repeatedly());
    chbRunsOnStartup->setChecked(action->onstartup());
    showPage(kind);

    // A copy: a missing key reads empty without being added to the action.
    const LNAction::Params params = action->params();
    if (hasAlertText(kind))
        setAlertText(true, fromStored(LNAction::value(params, "message")));
    else
        setAlertText(false, qt(language_->getText("ActionPropNoAlertMessage")));
    for (const Row& row : kindRows_[kind])
        if (row.load)
            row.load(LNAction::value(params, row.key));
    loadCredentials(kind, params);
    setActionImage(kind + 1);
    loading_ = false;
}

void TFrmActionProp::loadCredentials(int kind, const std::map<std::string, std::string>& params)
{
    if (kind != 9 && kind != 10)
        return;
    const std::string p = kind == 9 ? "RC" : "RS";
    auto* auth = control<QCheckBox>(("chb" + p + "Auth").c_str());
    auto* user = control<QLineEdit>(("edt" + p + "User").c_str());
    auto* password = control<QLineEdit>(("edt" + p + "Passwd").c_str());
    const bool own = LNAction::value(params, "auth") == "true";
    auth->setChecked(own);
    control<QGroupBox>(("grp" + p + "Auth").c_str())->setEnabled(own);
    user->setText(own ? qt(LNAction::value(params, "user")) : QString());
    password->setText(own ? qt(LNAction::value(params, "x_passwd")) : QString());
}

void TFrmActionProp::chooseKind(int kind)
{
    if (kind < 0 || kind > kKinds)
        return;
    cmbActionType->setCurrentIndex(kind);
    cmbActionType1Change(kind);
}

void TFrmActionProp::cmbActionType1Change(int kind)
{
    if (kind == 0) {
        btnOK->setEnabled(false);
        tiAction->setEnabled(false);
        setActionImage(1);
    } else {
        btnOK->setEnabled(true);
        tiAction->setEnabled(true);
        setActionImage(kind + 1);
        edtActionName->setText(qt(makeDefaultActionName()));
    }
    if (kind == 6) {
        setAlertText(true, fromStored(options_->getString("mail_body")));
        control<QLineEdit>("edtSubject")->setText(qt(options_->getString("mail_subject")));
    } else if (hasAlertText(kind)) {
        setAlertText(true, fromStored(defaultAlertText_));
    } else {
        setAlertText(false, qt(language_->getText("ActionPropNoAlertMessage")));
        // The template of the script type shown (JScript for a new action).
        loadScriptTemplate();
    }
    refreshBtnOKState();
}

std::string TFrmActionProp::makeDefaultActionName() const
{
    const std::string kindText = cmbActionType->currentText().toStdString();
    return defaultActionName(kindText, [this](const std::string& name) {
        return monitor_ && monitor_->hasActionNamed(name);
    });
}

void TFrmActionProp::refreshBtnOKState()
{
    if (loading_)
        return;
    const bool ok = okAllowed(edtActionName->text().toStdString(), cmbActionType->currentIndex(),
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
    if (!monitor_)
        return nullptr;
    LNAction* target = action_;
    if (newMode_) {
        target = LNActionFactory::create(cmbActionType->currentIndex(), monitor_);
        if (!target)
            return nullptr;
    }
    if (!target)
        return nullptr;
    const int kind = target->type() >= 1 && target->type() <= kKinds ? target->type() : 0;
    // Everything is read from the page first, then written in one step.
    LNAction::Edit edit;
    for (const Row& row : kindRows_[kind])
        edit.params.emplace_back(row.key, row.save());
    edit.name = edtActionName->text().toStdString();
    edit.green = tiGreen->isChecked();
    edit.red = tiRed->isChecked();
    edit.black = tiBlack->isChecked();
    edit.after = edtAfter->value();
    edit.repeatedly = chbRunsRepeatedly->isChecked();
    edit.onstartup = chbRunsOnStartup->isChecked();
    target->applyEdit(edit);
    action_ = target;
    return target;
}

void TFrmActionProp::tiRSRefreshClick()
{
    if (!monitor_)
        return;
    const bool own = control<QCheckBox>("chbRSAuth")->isChecked();
    const std::string user = own ? control<QLineEdit>("edtRSUser")->text().toStdString() : monitorParam("user");
    const std::string password =
        own ? control<QLineEdit>("edtRSPasswd")->text().toStdString() : monitorParam("x_passwd");
    LNDevice* device = monitor_->device();
    const std::string machine = device ? (device->ipAddress().empty() ? device->hostName() : device->ipAddress())
                                       : std::string();
    auto* box = control<QComboBox>("cmbRSService");
    // This computer's services need no share; another's need "admin$".
    if (machine.empty() || platform::isThisComputer(machine)) {
        listServices(machine, box);
        return;
    }
    LCRemoteResource share(device->uncRoot(), user, password, "admin$");
    if (share.result() == 0)
        listServices(machine, box);
}

void TFrmActionProp::btnHelpClick()
{
    const HelpTopic help = helpTopic(currentPage());
    language_->showHelpTopic(help.topic, help.anchor);
}

void TFrmActionProp::btnOKClick()
{
    applyToAction();
    accept();
}
