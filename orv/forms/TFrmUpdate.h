// The update window: shows the update information page, downloads the
// setup and starts it when the program ends. It owns the update task and
// receives the task's three messages on the GUI thread. Created once by the
// program entry and reused; translated under "UpdateWindow". GUI thread.
//
// The main window connects to it: updateChecked (the task's check result,
// for statuses 0 to 2), downloadCompleted (its balloon) and
// installRequested (its File > Exit). Closing the program calls stopTask()
// before waiting for the program's threads.
#pragma once

#include "update/LNCheckUpdate.h"
#include "views/LanguageForm.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class LCLanguage;
class QFrame;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTextBrowser;

class TFrmUpdate final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "UpdateWindow";

    // `language` null: the process's language manager.
    explicit TFrmUpdate(QWidget* parent = nullptr, LCLanguage* language = nullptr);
    // Stops the task, then starts a downloaded setup that still passes its
    // signature check.
    ~TFrmUpdate() override;

    LNCheckUpdate& updateTask() { return *updateTask_; }
    bool downloading() const { return downloading_; }
    bool readyToInstall() const { return readyToInstall_; }
    bool quiet() const { return quiet_; }
    // The task's thread is working.
    bool isBusy() const;
    // A version check: quiet for the update timer's, not for the menu's.
    // False when the previous run is still active (nothing started).
    bool startCheck(bool quiet);
    // Ends a running download within one receive wait; nothing installs.
    void stopTask();

    void navigateUpdatePage();
    // Starts the downloaded setup with "/SILENT" "/RUN" when one is ready
    // and its signature still passes. True when it was started.
    bool runInstaller();

    void onUpdateChecked();
    void onUpdateDownloaded();
    void onUpdateProgress(int64_t received, int64_t total);

    QTextBrowser* page = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnHide = nullptr;
    QPushButton* btnCopyURL = nullptr;
    QProgressBar* prbDownload = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblCurrentVer = nullptr;
    QLabel* lblCurrentVerV = nullptr;
    QLabel* lblLatestVer = nullptr;
    QLabel* lblLatestVerV = nullptr;
    QLabel* lblInfo = nullptr;
    // Why the last download was not kept (its signature was refused);
    // hidden otherwise.
    QLabel* lblRefused = nullptr;
    QProgressBar* imgProgress = nullptr;
    QFrame* pnlContainer = nullptr;
    QFrame* bvlDivider = nullptr;

signals:
    void updateChecked();
    void downloadCompleted();
    void installRequested();
    // The page finished loading (or failed to): the button is usable.
    void pageDocumentComplete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dispatch(int message, int64_t wParam, int64_t lParam);
    void btnUpdateClick();
    // Starts the download now, or once the run under way has ended.
    void startDownload();
    void showRefusal();
    QString text(const char* key) const;

    LanguageForm languageForm_;
    LCLanguage* language_;
    std::unique_ptr<LNCheckUpdate> updateTask_;
    bool downloading_ = false;
    bool downloadWaiting_ = false;  // for the run under way to end
    bool readyToInstall_ = false;
    bool quiet_ = false;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> pageReply_;
    QByteArray pageData_;
};
