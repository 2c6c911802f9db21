/*
 * Runs the update window: it builds a fixed layout, loads the update information page over HTTP,
 * and turns the update task's check, progress and download messages into control states. The
 * task's callback posts each message to the GUI thread, where dispatch sends it to
 * onUpdateChecked, onUpdateProgress or onUpdateDownloaded. Four flags carry state between calls.
 * downloading_ and readyToInstall_ decide what showEvent resets and what the main button does,
 * downloadWaiting_ holds a download until a running check ends, and quiet_ keeps a timer check
 * from opening the window. The destructor stops and joins the task before runInstaller checks the
 * setup's signature again and starts it.
 */
#include "forms/TFrmUpdate.h"

#include "forms/DialogParts.h"
#include "views/Mnemonics.h"

#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/ProductName.h"
#include "platform/ProgramRunner.h"
#include "update/UpdateAddresses.h"

#include <QClipboard>
#include <QFont>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// Makes a label owned by parent, with its caption read as UTF-8 and an object name so it can be
// found by name.
QLabel* label(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

// Hidden, it keeps its room: the texts around it stay where they are.
void keepRoom(QWidget* w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

// Both members fall back to LCLanguage::instance() when language is null, so text() and the
// language form read the same manager.
TFrmUpdate::TFrmUpdate(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmUpdate");
    setWindowTitle("Update");
    setModal(true);
    // Fixed at 577 by 474 pixels; the page alone has stretch, so it gets the height that the panel
    // and the button row leave.
    setFixedSize(577, 474);
    // F1 opens the help of this window, which has no Help button.
    addHelpKey(this, language_, "update", "window");

    // Every text sits in a layout: the versions and the refusal are set
    // after the window is made and take the room they need.
    pnlContainer = new QFrame(this);
    pnlContainer->setObjectName("pnlContainer");
    pnlContainer->setStyleSheet("QFrame#pnlContainer { background: white; }");
    lblInfo = label(pnlContainer, "lblInfo", "New update is available!");
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);
    lblInfo->setWordWrap(true);
    lblRefused = label(pnlContainer, "lblRefused", "");
    lblRefused->setWordWrap(true);
    lblRefused->hide();
    lblCurrentVer = label(pnlContainer, "lblCurrentVer", "Current version:");
    lblCurrentVerV = label(pnlContainer, "lblCurrentVerV", "-");
    lblLatestVer = label(pnlContainer, "lblLatestVer", "Latest version:");
    lblLatestVerV = label(pnlContainer, "lblLatestVerV", "-");
    imgProgress = new QProgressBar(pnlContainer);
    imgProgress->setObjectName("imgProgress");
    imgProgress->setRange(0, 0);  // a busy sign, not a measure
    imgProgress->setFixedSize(60, 16);
    keepRoom(imgProgress);
    imgProgress->hide();
    auto* panel = new QGridLayout(pnlContainer);
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setHorizontalSpacing(8);
    panel->setVerticalSpacing(4);
    // Grid rows: row 0 holds the heading with the busy sign at its right, row 1 the refusal across
    // all three columns, and rows 2 and 3 the captions and values. Column 1 stretches, so the
    // values line up after the widest caption.
    panel->addWidget(lblInfo, 0, 0, 1, 2);
    panel->addWidget(imgProgress, 0, 2, Qt::AlignRight | Qt::AlignTop);
    panel->addWidget(lblRefused, 1, 0, 1, 3);
    panel->addWidget(lblCurrentVer, 2, 0);
    panel->addWidget(lblCurrentVerV, 2, 1);
    panel->addWidget(lblLatestVer, 3, 0);
    panel->addWidget(lblLatestVerV, 3, 1);
    panel->setColumnStretch(1, 1);

    page = new QTextBrowser(this);
    page->setObjectName("page");
    // The page is the server's text: nothing in it opens or fetches more.
    page->setOpenLinks(false);
    page->setOpenExternalLinks(false);

    bvlDivider = new QFrame(this);
    bvlDivider->setObjectName("bvlDivider");
    bvlDivider->setFrameShape(QFrame::HLine);

    prbDownload = new QProgressBar(this);
    prbDownload->setObjectName("prbDownload");
    prbDownload->setRange(0, 100);
    prbDownload->setFixedWidth(200);
    keepRoom(prbDownload);
    prbDownload->hide();
    lblSpeed = label(this, "lblSpeed", "00.00 MB / 00.00 MB");
    keepRoom(lblSpeed);

    btnCopyURL = new QPushButton("Copy download URL", this);
    btnCopyURL->setObjectName("btnCopyURL");
    btnUpdate = new QPushButton("Download", this);
    btnUpdate->setObjectName("btnUpdate");
    btnUpdate->setFont(bold);
    btnHide = new QPushButton("Hide", this);
    btnHide->setObjectName("btnHide");
    for (QPushButton* button : {btnCopyURL, btnUpdate, btnHide})
        giveButtonMnemonic(button);
    // The platform's order and keys: Enter downloads, Escape hides.
    auto* box = new QDialogButtonBox(this);
    box->setObjectName("bbxButtons");
    box->addButton(btnCopyURL, QDialogButtonBox::ActionRole);
    box->addButton(btnUpdate, QDialogButtonBox::AcceptRole);
    box->addButton(btnHide, QDialogButtonBox::RejectRole);
    btnUpdate->setDefault(true);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(2);
    progress->addWidget(prbDownload);
    progress->addWidget(lblSpeed);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(progress);
    buttons->addStretch();
    buttons->addWidget(box);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addWidget(bvlDivider);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlContainer);
    layout->addWidget(page, 1);
    layout->addLayout(bottom);

    connect(btnUpdate, &QPushButton::clicked, this, &TFrmUpdate::btnUpdateClick);
    connect(btnHide, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCopyURL, &QPushButton::clicked, this,
            [] { QGuiApplication::clipboard()->setText(UpdateAddresses::kSetupAddress); });
    // Runs after every page load, whether it succeeded or failed, so the Download button that
    // showEvent disabled comes back even when the server cannot be reached.
    connect(this, &TFrmUpdate::pageDocumentComplete, this, [this] {
        imgProgress->hide();
        btnUpdate->setEnabled(true);
    });

    network_ = new QNetworkAccessManager(this);
    updateTask_ = std::make_unique<LNCheckUpdate>([this](int message, int64_t w, int64_t l) {
        // From the worker: handled in order on the GUI thread, dropped when
        // the window is gone.
        QMetaObject::invokeMethod(this, [this, message, w, l] { dispatch(message, w, l); }, Qt::QueuedConnection);
    });
    updateTask_->setCurrentVersion(UpdateAddresses::kUpdateVersion);
    lblCurrentVerV->setText(UpdateAddresses::kUpdateVersion);
}

TFrmUpdate::~TFrmUpdate()
{
    // The order matters: the thread must be stopped and joined before runInstaller reads the
    // task's setup path and status.
    stopTask();
    updateTask_->wait();
    runInstaller();
}

QString TFrmUpdate::text(const char* key) const
{
    // Falls back to the key itself when there is no manager or no translation: an empty entry for
    // "UpdateWordInstall" shows UpdateWordInstall.
    const std::string value = language_ ? language_->getText(key) : std::string();
    return QString::fromStdString(value.empty() ? key : value);
}

bool TFrmUpdate::isBusy() const
{
    return updateTask_->status() == LNCheckUpdate::kRunning;
}

bool TFrmUpdate::startCheck(bool quiet)
{
    // A run still under way keeps its mode and its quiet flag: changed now,
    // a download just started could turn into a check, or the menu's check
    // into a quiet one.
    if (downloading_ || updateTask_->thr_count() > 0)
        return false;
    // onUpdateChecked reads quiet_ when this check's result arrives.
    quiet_ = quiet;
    updateTask_->setDownloadMode(false);
    return updateTask_->start() == 0;
}

void TFrmUpdate::stopTask()
{
    updateTask_->stop();
}

void TFrmUpdate::dispatch(int message, int64_t wParam, int64_t lParam)
{
    switch (message) {
    case LNCheckUpdate::WM_UPDATE_CHECKED:
        onUpdateChecked();
        // The check's thread has ended with this message: a download asked
        // for while it ran starts now.
        if (downloadWaiting_)
            startDownload();
        break;
    case LNCheckUpdate::WM_UPDATE_DOWNLOADED:
        onUpdateDownloaded();
        break;
    case LNCheckUpdate::WM_UPDATE_PROGRESS:
        // wParam carries the bytes received so far and lParam the total.
        onUpdateProgress(wParam, lParam);
        break;
    default:
        break;
    }
}

void TFrmUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A download under way or a setup ready to install keeps its state across hiding and showing;
    // only an idle window is reset and its page reloaded.
    if (downloading_ || readyToInstall_)
        return;
    imgProgress->show();
    // Stays disabled until pageDocumentComplete, so Download is offered only after the page has
    // loaded or failed.
    btnUpdate->setEnabled(false);
    prbDownload->hide();
    lblSpeed->hide();
    prbDownload->setValue(0);
    lblLatestVerV->setText(QString::fromStdString(updateTask_->latestVersion()));
    navigateUpdatePage();
    btnUpdate->setText(text("UpdateWordDownload"));
}

void TFrmUpdate::navigateUpdatePage()
{
    // Cancels a load still in progress, so only the newest reply fills pageData_.
    if (pageReply_)
        pageReply_->abort();
    page->clear();
    pageData_.clear();
    QNetworkRequest request(QUrl(QString::fromStdString(LNCheckUpdate::serverAddress(UpdateAddresses::kInfoPage))));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(kProductName));
    // The page always comes from the network and is never cached, so each showing displays the
    // server's current page.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The transfer is aborted after 10000 ms with no data moving, and finished then reports it as
    // a failure.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = network_->get(request);
    pageReply_ = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Reads at most one byte past kPageCap in total. With 10 bytes of room left it asks for
        // 11, so a size above the cap proves the page is longer; the text is then cut to the cap
        // and the transfer stopped.
        pageData_ += reply->read(static_cast<qint64>(LNCheckUpdate::kPageCap) + 1 - pageData_.size());
        if (pageData_.size() > static_cast<qsizetype>(LNCheckUpdate::kPageCap)) {
            pageData_.truncate(static_cast<qsizetype>(LNCheckUpdate::kPageCap));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A reply replaced by a newer load still frees itself, but it no longer touches the page
        // or the signal.
        if (reply != pageReply_)
            return;
        // A missing status, as after a network error, reads as 0 and is logged like any answer
        // other than 200.
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code == 200)
            page->setHtml(QString::fromUtf8(pageData_));
        else
            ORV_LOG(LM_ERROR, ACE_TEXT("%T  Update: information page not loaded: %C\n"),
                    reply->errorString().toUtf8().constData());
        emit pageDocumentComplete();
    });
}

void TFrmUpdate::btnUpdateClick()
{
    // Once the setup is downloaded the same button means Install, and it only emits
    // installRequested; the setup itself starts from runInstaller in the destructor.
    if (readyToInstall_) {
        emit installRequested();
        return;
    }
    imgProgress->show();
    btnUpdate->setEnabled(false);
    lblSpeed->show();
    prbDownload->show();
    // A refusal speaks of the download before this one.
    lblRefused->hide();
    readyToInstall_ = false;
    // Set before starting, so a showEvent during the download leaves the bar and the button alone.
    downloading_ = true;
    startDownload();
}

void TFrmUpdate::startDownload()
{
    // A check the timer began while the window was open may still run: the
    // task runs one thing at a time, and its end starts the download.
    updateTask_->setDownloadMode(true);
    // A result of 1 means a run is still under way, and the download waits for its
    // WM_UPDATE_CHECKED. A result below 0 means it could not start, and onUpdateDownloaded
    // restores the idle controls at once.
    const int started = updateTask_->start();
    downloadWaiting_ = started == 1;
    if (started < 0)
        onUpdateDownloaded();
}

void TFrmUpdate::onUpdateProgress(int64_t received, int64_t total)
{
    // A zero or unknown total gives no percentage, so the values shown last stay.
    if (total <= 0)
        return;
    // Rounded to the nearest percent. For 5 MiB of 20 MiB, 25.0 + 0.5 truncates to 25; for 2 of 3
    // bytes, 66.67 + 0.5 gives 67.
    prbDownload->setValue(static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100 + 0.5));
    const QString mb = text("MainWordMb");
    // Converts bytes to mebibytes by dividing twice by 1024, so 5242880 bytes shows as 5.00 with
    // the translated unit.
    lblSpeed->setText(QString::asprintf("%.2f %s / %.2f %s", received / 1024.0 / 1024.0, mb.toUtf8().constData(),
                                        total / 1024.0 / 1024.0, mb.toUtf8().constData()));
}

void TFrmUpdate::onUpdateDownloaded()
{
    // Runs at the end of every download and after a failed start, so the busy sign, the bar and
    // the amount return to idle first.
    imgProgress->hide();
    btnUpdate->setEnabled(true);
    downloading_ = false;
    prbDownload->hide();
    lblSpeed->hide();
    prbDownload->setValue(0);
    const int status = updateTask_->status();
    // Only a failure caused by the signature shows the refusal; other failures end with no
    // message.
    if (status == LNCheckUpdate::kFailed && updateTask_->signatureRefused())
        showRefusal();
    // Any status other than kDownloaded leaves readyToInstall_ false, so the next click downloads
    // again.
    if (status != LNCheckUpdate::kDownloaded)
        return;
    readyToInstall_ = true;
    btnUpdate->setText(text("UpdateWordInstall"));
    emit downloadCompleted();
}

void TFrmUpdate::showRefusal()
{
    lblRefused->setText(text("UpdateSignatureRefused"));
    lblRefused->show();
}

void TFrmUpdate::onUpdateChecked()
{
    const int status = updateTask_->status();
    // Statuses outside the range kFailed to kNewer are not check results and raise no signal.
    if (status < LNCheckUpdate::kFailed || status > LNCheckUpdate::kNewer)
        return;
    emit updateChecked();
    // Only a newer version found by a check that is not quiet opens a hidden window. open()
    // returns at once, and showEvent then loads the page.
    if (status == LNCheckUpdate::kNewer && !isVisible() && !quiet_)
        open();
}

bool TFrmUpdate::runInstaller()
{
    if (!readyToInstall_)
        return false;
    // Cleared first, so any later call does nothing.
    readyToInstall_ = false;
    const std::string path = updateTask_->setupPath();
    // Checked again: the file sat in the temporary folder since the download.
    const std::string refused = LNCheckUpdate::verifySignature(path, path + ".sig", LNCheckUpdate::keyringPath());
    // A non-empty result is the refusal reason. The whole folder holding the setup is then
    // removed, with errors ignored, so the refused setup is not left behind.
    if (!refused.empty()) {
        ORV_LOG(LM_ERROR, ACE_TEXT("%T  Update: setup not started, signature refused: %C\n"), refused.c_str());
        showRefusal();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
        return false;
    }
    try {
        // A failure to start arrives as std::system_error; it is logged and false is returned.
        platform::startProgram({path, "/SILENT", "/RUN"}, std::string());
    } catch (const std::system_error& error) {
        ORV_LOG(LM_ERROR, ACE_TEXT("%T  Update: setup not started: %C\n"), error.what());
        return false;
    }
    return true;
}
