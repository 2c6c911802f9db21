// The options dialog: every setting of "config.ini" the user may change,
// and the buttons that register the service program. Created once by the
// program entry and reused; translated under "OptionsWindow" for as long
// as it lives. GUI thread.
//
// Each showing re-reads from "config.ini" the options of its own table and
// fills the controls; Apply (and OK after a change) copies every control
// back, writes the file and asks the main window to apply the options.
#pragma once

#include "forms/DialogRows.h"
#include "views/LanguageForm.h"

#include <QDialog>

#include <string>
#include <vector>

class LCLanguage;
class LCOptions;
class MacroButton;
class PathEdit;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class ServiceRegistrar;
class UserPrompts;

class TFrmOptions final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "OptionsWindow";
    static constexpr const char* kLogRecordFormat = "[%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%";

    // `language` null: the process's language manager.
    explicit TFrmOptions(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    // Collaborators; each null (or not set) means the process's own.
    void setOptions(LCOptions* options) { options_ = options; }
    void setPrompts(UserPrompts* prompts);
    void setServiceRegistrar(ServiceRegistrar* registrar) { registrar_ = registrar; }

    void loadFromOptions();
    void applyToOptions();

    // The option keys the dialog fills and applies, in table order.
    std::vector<std::string> optionKeys() const;
    // The page shown (0 General, 1 Logging, 2 Email, 3 Messengers).
    int shownPage() const;

    // The question Install asks, for the account the service runs under.
    static std::string serviceQuestion(const std::string& account);

signals:
    // Apply (or OK with changes) wrote the options file: the window takes
    // the new options over.
    void optionsApplied();

public:

    // General
    QCheckBox* chbAutoStartup = nullptr;
    QCheckBox* chbStartMinimized = nullptr;
    QCheckBox* chbWelcomeScreen = nullptr;
    QCheckBox* chbLoadData = nullptr;
    QCheckBox* chbCheckAllMonitors = nullptr;
    QCheckBox* chbCheckUpdates = nullptr;
    QCheckBox* chbTrayIcon = nullptr;
    QCheckBox* chbMinimizeTray = nullptr;
    QCheckBox* chbMinimizeClose = nullptr;
    QCheckBox* chbMapMiddle = nullptr;
    QSpinBox* edtMapWidth = nullptr;
    QSpinBox* edtMapHeight = nullptr;
    QSpinBox* edtMaxCheckNum = nullptr;
    QSpinBox* edtMaxCheckTime = nullptr;
    QPushButton* btnInstall = nullptr;
    QPushButton* btnUninstall = nullptr;
    // Logging
    QSpinBox* edtLogRecordsLimit = nullptr;
    QComboBox* cmbLogStyle = nullptr;
    QRadioButton* radLogFileNo = nullptr;
    QRadioButton* radLogFileProject = nullptr;
    QRadioButton* radLogFileSingle = nullptr;
    PathEdit* edtLogFileName = nullptr;
    QAction* tiLogGreen = nullptr;
    QAction* tiLogRed = nullptr;
    QAction* tiLogBlack = nullptr;
    QCheckBox* chbLogUseArchive = nullptr;
    QGroupBox* grpArchive = nullptr;
    PathEdit* edtLogArchiveFolder = nullptr;
    QSpinBox* edtLogArchiveLimit = nullptr;
    QLineEdit* edtLogRecordFormat = nullptr;
    MacroButton* tbtLogMacros = nullptr;
    // Email
    QLineEdit* edtMailSmtp = nullptr;
    QSpinBox* edtMailPort = nullptr;
    QCheckBox* chbMailAuth = nullptr;
    QLabel* lblMailLogin = nullptr;
    QLineEdit* edtMailLogin = nullptr;
    QLabel* lblMailPasswd = nullptr;
    QLineEdit* edtMailPasswd = nullptr;
    QLineEdit* edtMailSubject = nullptr;
    QPlainTextEdit* memMailBody = nullptr;
    MacroButton* tbtMailMacros = nullptr;
    // Messengers
    QLineEdit* edtJid = nullptr;
    QLineEdit* edtJPasswd = nullptr;
    QSpinBox* edtJPort = nullptr;
    QCheckBox* chbJManual = nullptr;
    QLineEdit* edtJHost = nullptr;
    // Hidden page
    QSpinBox* edtLoggingMaxSize = nullptr;
    // Frame
    QToolBar* tlbOptions = nullptr;
    QAction* tiGeneral = nullptr;
    QAction* tiLogging = nullptr;
    QAction* tiEmail = nullptr;
    QAction* tiMessangers = nullptr;
    QStackedWidget* pgcOptions = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Notes a number box left with a number out of its range before the box
    // puts its old value back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    QWidget* createGeneralPage();
    QWidget* createLoggingPage();
    QWidget* createEmailPage();
    QWidget* createMessengersPage();
    QWidget* createHiddenPage();
    void createRows();
    void connectControls();

    void enableApply();
    void showPage(int page);
    void btnApplyClick();
    void btnOKClick();
    // True when every number box holds a number in its range; else shows
    // the range of the first that does not, with its page, and false.
    bool numbersInRange();
    // The mail and XMPP passwords can be stored in "config.ini".
    bool passwordsStorable();
    // Shows the field's page, says why it is refused and puts the focus in it.
    void refuseField(QWidget* field, const std::string& text);
    // The server names and the JID as mail and XMPP read them: a name or
    // address alone, a JID of user@server; else refused with the field shown.
    bool namesReadAsTyped();
    void btnHelpClick();
    void btnInstallClick();
    void btnUninstallClick();
    bool registerService();
    bool unregisterService();
    void showServiceFailure(int error, const std::string& detail);
    void chbTrayIconClick();
    void chbMailAuthClick();
    void chbJManualClick();
    void radLogFileSingleClick();
    void edtLogFileNameClick();
    void chbLogUseArchiveClick();

    LCOptions& options() const;
    UserPrompts& prompts() const;
    ServiceRegistrar& registrar() const;

    LanguageForm languageForm_;
    LCLanguage* language_;
    LCOptions* options_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    ServiceRegistrar* registrar_ = nullptr;
    QButtonGroup* grpLogFile_ = nullptr;
    DialogRows rows_;
    QSpinBox* refusedNumber_ = nullptr;  // left out of range since the last check
    bool filling_ = false;  // the controls are being filled from the file
};
