/*
 * Runs a three-page network discovery dialog: the ranges page gathers address ranges and settings,
 * the scan page shows a worker pool's progress and answers, and the results page turns the answers
 * into devices added to the project tree. Next and Back dispatch on the page the stacked widget
 * shows, and showPage sets the header, the default button and the enabled buttons for each page.
 * Worker reports arrive as custom events carrying a scan number, and only those of the current
 * scan are acted on. A pool whose workers are still running is moved to a retired list that a
 * timer polls until they end, so the dialog never waits on it. scanning_ blocks closing,
 * cancelling and going back while a scan runs.
 */
#include "forms/TFrmScanWizard.h"

#include "views/Mnemonics.h"
#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCProjectDepth.h"
#include "common/LCUtils.h"
#include "discovery/LSIPResult.h"
#include "discovery/LSInputData.h"
#include "discovery/LSThreadPool.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "forms/ScanWizardEvents.h"
#include "forms/ScanWizardPages.h"
#include "forms/HelpBrowser.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmHelp.h"
#include "forms/UserPrompts.h"
#include "views/OrvIcons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How often stopped scans are looked at until their workers have ended.
constexpr int kReapMs = 100;
// Stored ranges named one by one when they are left out.
constexpr std::size_t kLeftOutListed = 10;

} // namespace

TFrmScanWizard::TFrmScanWizard(QWidget* parent, LCLanguage* language, LCOptions* options)
    : QDialog(parent),
      languageForm_(this),
      language_(language ? language : LCLanguage::instance()),
      options_(options ? options : LCOptions::instance())
{
    setObjectName("FrmScanWizard");
    setWindowTitle("Network discovery");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    lblHeader = captionLabel(this, "lblHeader", "", true);
    auto* picture = new QLabel(this);
    picture->setObjectName("imgHeader");
    picture->setPixmap(OrvIcons::picture("QPL_DISCOVER_WIZARD48", 48));
    header->addWidget(lblHeader, 1);
    header->addWidget(picture);
    layout->addLayout(header);

    pages = new QStackedWidget(this);
    pages->setObjectName("wizardScan");
    ranges_ = new ScanWizardRangesPage(pages);
    scan_ = new ScanWizardScanPage(pages);
    results_ = new ScanWizardResultsPage(pages);
    pages->addWidget(ranges_);
    pages->addWidget(scan_);
    pages->addWidget(results_);
    page1_Start = ranges_;
    page2_Scan = scan_;
    page3_Results = results_;
    // Copies the pages' widget pointers into the public fields, so it has to follow the pages'
    // creation.
    publishControls();
    layout->addWidget(pages, 1);
    // The buttons exist only after this, and the button box below adds them by pointer.
    createButtons();
    // The platform's button box places Help and Cancel. Back, Next and
    // Finish share one role, so they keep the order a wizard reads in
    // (< Back, Next >, Finish): as an accept button Finish went where the
    // desktop puts OK, in some layouts ahead of Back.
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("bbxButtons");
    buttons->addButton(btnHelp, QDialogButtonBox::HelpRole);
    buttons->addButton(btnBack, QDialogButtonBox::ActionRole);
    buttons->addButton(btnNext, QDialogButtonBox::ActionRole);
    buttons->addButton(btnFinish, QDialogButtonBox::ActionRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(ranges_->tiRangeAdd, &QToolButton::clicked, this, &TFrmScanWizard::tiRangeAddClick);
    connect(ranges_, &ScanWizardRangesPage::rangesChanged, this, &TFrmScanWizard::updateStartButtons);
    // The results page reports whether the group name is empty; an empty name disables Finish.
    connect(results_, &ScanWizardResultsPage::groupNameChanged, this,
            [this](bool empty) { btnFinish->setEnabled(!empty); });

    // Started only by releaseScan; reapRetired stops it again once no retired scan is left.
    reaper_ = new QTimer(this);
    reaper_->setInterval(kReapMs);
    connect(reaper_, &QTimer::timeout, this, &TFrmScanWizard::reapRetired);
    // Loading before showPage lets updateStartButtons enable Next from the stored, checked ranges.
    ranges_->load(*options_);
    scanning_ = false;
    showPage(page1_Start);
    applyButtonCaptions();
    // As in the dialogs: a drop brings text as a copy, no field cuts a long
    // text, and Next takes the settings only after the one check of every
    // field (Finish checks the names of its page by their own rule).
    takeDropsAsCopies(this);
    holdWholeTexts(this);
}

bool TFrmScanWizard::fieldsTaken(QWidget* page)
{
    // fieldFault gives the first field that cannot take its text, with the reason; no fault means
    // every field on the page took its value.
    const std::optional<FieldFault> fault = fieldFault({page});
    if (!fault)
        return true;
    refuseOnField(this, prompts_, fault->field, fault->text);
    return false;
}

TFrmScanWizard::~TFrmScanWizard()
{
    // The workers post to this object: they must be gone before it is.
    scanPool_.reset();
    // Clearing destroys each retired pool as well, and by RetiredScan's member order the pool goes
    // before its input and sink.
    retired_.clear();
    // Devices made on page 3 but never added to the project are deleted here, as reject and Finish
    // do.
    results_->deleteNewDevices();
}

void TFrmScanWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The notice comes only on the first showing, not each time the dialog is shown again.
    if (toldLeftOut_)
        return;
    toldLeftOut_ = true;
    // Once the window stands, so the box has it as its owner.
    if (!ranges_->leftOut().empty() || ranges_->unreadLeftOut() > 0 || !ranges_->unreadCount().empty())
        QTimer::singleShot(0, this, &TFrmScanWizard::tellLeftOutRanges);
}

// An unreadable count gets a box of its own and ends the notice unless ranges were also left out.
// Otherwise the first kLeftOutListed left-out ranges are listed with their reasons, and the rest
// are summed with the unread ones into a closing line.
void TFrmScanWizard::tellLeftOutRanges()
{
    // prompts_ is a test seam; without it the standard prompts are used.
    UserPrompts& prompts = prompts_ != nullptr ? *prompts_ : UserPrompts::standard();
    if (!ranges_->unreadCount().empty()) {
        // The count as the file holds it: none of the ranges was read.
        prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                            "The options file holds " + quotedValue(ranges_->unreadCount()) +
                                " for ranges [scan], which is not a whole number: no range kept from the last scan "
                                "was read.");
        // Only when nothing else was left out does the first box stand alone.
        if (ranges_->leftOut().empty() && ranges_->unreadLeftOut() == 0)
            return;
    }
    std::string said = text("ScanWizardStoredRangesLeftOut");
    const auto& leftOut = ranges_->leftOut();
    std::size_t shown = 0;
    for (; shown < leftOut.size() && shown < kLeftOutListed; ++shown)
        said += "\n" + leftOut[shown].start + " - " + leftOut[shown].end + ": " + text(leftOut[shown].refusal);
    // Example: 14 ranges left out and 3 unread give 10 listed and more = 14 - 10 + 3 = 7.
    const std::size_t more = leftOut.size() - shown + static_cast<std::size_t>(ranges_->unreadLeftOut());
    if (more > 0)
        said += "\n... " + std::to_string(more) + " more.";
    prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName, said);
}

void TFrmScanWizard::publishControls()
{
    lstRanges = ranges_->lstRanges;
    rdbARPPing = ranges_->rdbARPPing;
    chkPing = ranges_->chkPing;
    chkResolveNames = ranges_->chkResolveNames;
    lblStatus = scan_->lblStatus;
    lstScan = scan_->lstScan;
    edtGroupName = results_->edtGroupName;
    lstDevices = results_->lstDevices;
    chkSelectAllDevices = results_->chkSelectAllDevices;
    grpDeviceParams = results_->grpDeviceParams;
    edtDeviceName = results_->edtDeviceName;
}

void TFrmScanWizard::createButtons()
{
    // No button is auto-default, so Enter goes only to the one showPage makes the default.
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // The language file's words carry no letter: one is given beside
        // the pages' captions.
        giveButtonMnemonic(b);
        return b;
    };
    btnHelp = button("btnHelp");
    btnBack = button("btnBack");
    btnNext = button("btnNext");
    btnFinish = button("btnFinish");
    btnCancel = button("btnCancel");
    // Next on page 3 and Back on page 1 match no branch and do nothing; showPage disables those
    // buttons there.
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (pages->currentWidget() == page1_Start)
            page1_StartNextButtonClick();
        else if (pages->currentWidget() == page2_Scan)
            page2_ScanNextButtonClick();
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        if (pages->currentWidget() == page2_Scan)
            page2_ScanBackButtonClick();
        else if (pages->currentWidget() == page3_Results)
            page3_ResultsBackButtonClick();
    });
    connect(btnFinish, &QPushButton::clicked, this, &TFrmScanWizard::page3_ResultsFinishButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmScanWizard::reject);
    // Help opens the help section for the page shown.
    connect(btnHelp, &QPushButton::clicked, this, [this] { showHelp(helpAnchor()); });
    // F1 is the Help button, while it is enabled.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, btnHelp, &QPushButton::click);
}

// Next is also switched to the Stop caption during a scan, and back to Next by
// page1_StartNextButtonClick and scanEnded.
void TFrmScanWizard::applyButtonCaptions()
{
    btnCancel->setText(QString::fromStdString(text("ScanWizardCancel")));
    btnHelp->setText(QString::fromStdString(text("ScanWizardHelp")));
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    btnBack->setText(QString::fromStdString(text("ScanWizardBack")));
    btnFinish->setText(QString::fromStdString(text("ScanWizardFinish")));
}

void TFrmScanWizard::showPage(QWidget* page)
{
    pages->setCurrentWidget(page);
    // Any page other than the first two gets the step 3 title.
    const char* title = page == page1_Start ? "ScanWizardStep1" : page == page2_Scan ? "ScanWizardStep2" : "ScanWizardStep3";
    lblHeader->setText(QString::fromStdString(text(title)));
    helpFollowsPage();
    // Enter goes on: Next (or Stop) until the last page, Finish there.
    (page == page3_Results ? btnFinish : btnNext)->setDefault(true);
    // Help and Cancel are enabled on every page here; when a scan starts, its handler turns Cancel
    // off after calling showPage.
    btnHelp->setEnabled(true);
    btnCancel->setEnabled(true);
    if (page == page1_Start) {
        btnBack->setEnabled(false);
        btnFinish->setEnabled(false);
        updateStartButtons();
    } else if (page == page3_Results) {
        btnBack->setEnabled(true);
        btnNext->setEnabled(false);
        // Same rule as the groupNameChanged signal: Finish needs a group name that bareName leaves
        // non-empty.
        btnFinish->setEnabled(!bareName(edtGroupName->text()).isEmpty());
    } else {
        // On page 2, Back and Next stay as the caller sets them.
        btnFinish->setEnabled(false);
    }
}

// ---- Page 1: ranges and settings

TFrmAddRange* TFrmScanWizard::rangeDialog(bool make)
{
    // An injected dialog always wins. Otherwise the wizard's own dialog is made on the first call
    // with make and kept. rangeDialog(false) gives null while none was made.
    if (rangeDialog_ != nullptr)
        return rangeDialog_;
    if (ownRangeDialog_ == nullptr && make)
        ownRangeDialog_ = new TFrmAddRange(this, language_);
    return ownRangeDialog_;
}

void TFrmScanWizard::saveScanSettings()
{
    ranges_->save(*options_);
    // The last range typed in the dialog is stored only if a dialog exists, so a session that
    // never opened it leaves start_0 and end_0 as they were.
    if (TFrmAddRange* dialog = rangeDialog(false)) {
        options_->setString("start_0", dialog->startText());
        options_->setString("end_0", dialog->endText());
    }
    options_->saveOptions();
}

void TFrmScanWizard::updateStartButtons()
{
    // rangesChanged can fire on any page; the buttons are set only while page 1 shows.
    if (pages->currentWidget() != page1_Start)
        return;
    btnNext->setEnabled(ranges_->anyChecked());
    btnCancel->setEnabled(true);
    btnHelp->setEnabled(true);
}

bool TFrmScanWizard::addRange(const std::string& start, const std::string& end)
{
    // The page gives null on success or a language key for the refusal, which message looks up and
    // shows.
    if (const char* refusal = ranges_->addRange(start, end)) {
        message(static_cast<int>(UserPrompts::Icon::Critical), refusal);
        return false;
    }
    return true;
}

void TFrmScanWizard::tiRangeAddClick()
{
    TFrmAddRange* dialog = rangeDialog(true);
    // A cancelled dialog adds nothing. addRange's result is not needed, since it has already shown
    // any refusal.
    if (dialog->exec() != QDialog::Accepted)
        return;
    addRange(dialog->startText(), dialog->endText());
}

void TFrmScanWizard::tiRangeRemoveClick()
{
    ranges_->removeCurrent();
}

void TFrmScanWizard::tiRangeClearClick()
{
    ranges_->clear();
}

void TFrmScanWizard::page1_StartNextButtonClick()
{
    // Nothing is stored or scanned with a value a field cannot take.
    if (!fieldsTaken(page1_Start))
        return;
    // Settings are stored before scanning, and releaseScan retires any earlier pool before a new
    // one takes its place.
    saveScanSettings();
    releaseScan();
    inputData_ = ranges_->inputData();
    // The sink is made with the new number, and event() acts only on reports whose number matches
    // it, so late reports of a released scan are ignored.
    ++scanNumber_;
    scanSink_ = std::make_unique<ScanWizardSink>(this, scanNumber_);
    scanTotal_ = 0;
    finalResults_ = 0;
    answered_ = 0;
    scanPool_ = std::make_unique<LSThreadPool>(scanSink_.get(), treeInterface_, chkPing->isChecked(),
                                               ranges_->rdbICMPPing->isChecked(), probes_, language_);
    const int opened = scanPool_->open(*inputData_);
    // Started: page 2 shows with Next as Stop and with Back and Cancel off until scanEnded.
    if (opened == LSThreadPool::Started) {
        scanning_ = true;
        showPage(page2_Scan);
        btnNext->setEnabled(true);
        btnHelp->setEnabled(true);
        btnBack->setEnabled(false);
        btnCancel->setEnabled(false);
        btnNext->setText(QString::fromStdString(text("ScanWizardStop")));
        // Both methods: the scan goes on by ARP; say once why echo is missing.
        if (!scanPool_->icmpUsable())
            message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardNoIcmp");
        return;
    }
    // Any other outcome keeps page 1, clears the scan page and releases the pool. NoIcmp gets the
    // echo warning; every other outcome gets the no-results notice.
    scan_->prbScan->setValue(0);
    scan_->clear();
    setStatus("ScanWinardScanFinished");
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    scanning_ = false;
    releaseScan();
    if (opened == LSThreadPool::NoIcmp)
        message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardNoIcmp");
    else
        message(static_cast<int>(UserPrompts::Icon::Information), "ScanWizardNoResults");
    updateStartButtons();
}

// ---- Page 2: the scan

bool TFrmScanWizard::event(QEvent* event)
{
    // Both report kinds are consumed even when stale, or after the pool was released, so they
    // never reach QDialog::event.
    if (event->type() == static_cast<QEvent::Type>(LSScanSink::WM_SCAN_PROGRESS)) {
        auto* e = static_cast<ScanProgressEvent*>(event);
        if (e->scan == scanNumber_ && scanPool_ != nullptr)
            onScanProgress(e->text, e->value);
        return true;
    }
    if (event->type() == static_cast<QEvent::Type>(LSScanSink::WM_SCAN_RESULT)) {
        auto* e = static_cast<ScanResultEvent*>(event);
        if (e->scan == scanNumber_ && scanPool_ != nullptr)
            onScanResult(std::move(e->result));
        return true;
    }
    return QDialog::event(event);
}

void TFrmScanWizard::onScanProgress(const std::string& address, long value)
{
    // The "Start" report carries the number of addresses in value, and scanTotal_ keeps it to tell
    // when the scan is finished.
    if (address == "Start") {
        setStatus("ScanWinardStartScanning");
        scanTotal_ = value;
        scan_->start(value);
        return;
    }
    // "Stop" means the pool has stopped. The bar stays where the scan got to, and scanEnded(false)
    // sets the buttons.
    if (address == "Stop") {
        setStatus("ScanWinardScanStoped");
        scan_->stop(QString::fromStdString(text("ScanWizardResolveStopped")));
        scanEnded(false);
        return;
    }
    // After the user presses Stop, scanning_ is false until the Stop report arrives; address
    // reports then only show the stopping status and no longer advance the bar.
    if (!scanning_) {
        setStatus("ScanWinardScanStoping");
        return;
    }
    scan_->step();
    setStatus("ScanWinardScanningIp", address);
}

void TFrmScanWizard::onScanResult(std::unique_ptr<LSIPResult> result)
{
    // Read before the result is moved into the scan page.
    const bool final = !result->interim;
    // show returning true counts one more answering address; answered_ decides whether Next is
    // offered after the scan.
    if (scan_->show(std::move(result)))
        ++answered_;
    // Finished when every address's final result is in, so the last
    // address's answer always counts.
    if (final && ++finalResults_ == scanTotal_ && scanning_) {
        // The scanning_ test above means scanEnded runs at most once per scan, e.g. not again for
        // a result that arrives after a stop.
        scanning_ = false;
        setStatus("ScanWinardScanFinished");
        scanEnded(true);
    }
}

// Next is enabled only with at least one answer; with none, the notice is shown and Back is the
// way on.
void TFrmScanWizard::scanEnded(bool finished)
{
    scanning_ = false;
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    if (finished)
        scan_->finish();
    btnBack->setEnabled(true);
    btnCancel->setEnabled(true);
    btnHelp->setEnabled(true);
    btnNext->setEnabled(answered_ > 0);
    if (answered_ == 0)
        message(static_cast<int>(UserPrompts::Icon::Information), "ScanWizardNoResults");
}

void TFrmScanWizard::page2_ScanNextButtonClick()
{
    if (scanning_) {
        setStatus("ScanWinardScanStoping");
        // repaint draws the stopping status now, before stopScan runs. Next stays disabled until
        // the Stop report reaches scanEnded.
        lblStatus->repaint();
        scanning_ = false;
        btnNext->setEnabled(false);
        scanPool_->stopScan();
        return;
    }
    // With no scan running, Next hands the answers to page 3, with the new-only choice, and page 2
    // then forgets them.
    releaseScan();
    showPage(page3_Results);
    answered_ = 0;
    results_->fill(scan_->answers(), treeInterface_, ranges_->chkScanNewOnly->isChecked());
    scan_->forgetResults();
}

void TFrmScanWizard::page2_ScanBackButtonClick()
{
    // Ignored while scanning, as Back is also disabled then.
    if (scanning_)
        return;
    releaseScan();
    answered_ = 0;
    scan_->forgetResults();
    showPage(page1_Start);
}

void TFrmScanWizard::releaseScan()
{
    // Only a pool with running workers is retired; any other is destroyed at once below. After the
    // moves the members are empty, so the resets do nothing.
    if (scanPool_ != nullptr && scanPool_->workersRunning()) {
        retired_.push_back({std::move(inputData_), std::move(scanSink_), std::move(scanPool_)});
        reaper_->start();
    }
    // The pool first: its destructor waits for the workers that read the input.
    scanPool_.reset();
    inputData_.reset();
    scanSink_.reset();
}

void TFrmScanWizard::reapRetired()
{
    // Destroys each retired scan whose workers have all ended, its pool first by member order.
    std::erase_if(retired_, [](RetiredScan& retired) { return !retired.pool->workersRunning(); });
    if (retired_.empty())
        reaper_->stop();
}

// ---- Page 3: devices

void TFrmScanWizard::page3_ResultsBackButtonClick()
{
    // Back from page 3 returns to page 1, not page 2; page 2 forgot its answers when Next left it,
    // so page 3's list is cleared here.
    results_->clear();
    showPage(page1_Start);
}

void TFrmScanWizard::page3_ResultsFinishButtonClick()
{
    results_->writeBack();
    // Null means success. kBadName, kTooDeep or any other key shows a warning, an empty string
    // shows nothing, and in each refused case the dialog stays open.
    if (const char* refusal = results_->addToProject(treeInterface_)) {
        if (std::string_view(refusal) == ScanWizardResultsPage::kBadName) {
            UserPrompts& prompts = prompts_ != nullptr ? *prompts_ : UserPrompts::standard();
            prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName, results_->refusalText());
        } else if (std::string_view(refusal) == ScanWizardResultsPage::kTooDeep) {
            UserPrompts& prompts = prompts_ != nullptr ? *prompts_ : UserPrompts::standard();
            prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                                "Error. This adds " + LCProjectDepth::levelFault("Device", LCProjectDepth::kMaxLevels + 1) + ".");
        } else if (*refusal != '\0') {
            message(static_cast<int>(UserPrompts::Icon::Warning), refusal);
        }
        return;
    }
    // On success the range list is emptied, the devices not taken are deleted, and the dialog is
    // accepted.
    lstRanges->clear();
    results_->deleteNewDevices();
    accept();
}

// ---- Closing, sorting, texts

void TFrmScanWizard::closeEvent(QCloseEvent* event)
{
    // The close box is ignored while a scan runs; reject below does the same for Esc and Cancel.
    if (scanning_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmScanWizard::reject()
{
    // Esc, the close box and Cancel: nothing while a scan runs.
    if (scanning_)
        return;
    // As the destructor does: any running scan is retired and devices not added are deleted before
    // the dialog closes.
    releaseScan();
    results_->deleteNewDevices();
    QDialog::reject();
}

void TFrmScanWizard::sortByColumn(QTreeWidget* list, int column)
{
    // Always ascending; the order within a column comes from the items' own comparison.
    list->sortItems(column, Qt::AscendingOrder);
}

void TFrmScanWizard::message(int icon, const char* key)
{
    UserPrompts& prompts = prompts_ != nullptr ? *prompts_ : UserPrompts::standard();
    // The int icon is cast back to UserPrompts::Icon, and the key is looked up in the language.
    prompts.showMessage(this, static_cast<UserPrompts::Icon>(icon), OrvStrings::kProductName, text(key));
}

void TFrmScanWizard::setStatus(const char* key, const std::string& tail)
{
    // "Scanning:" and the address with a blank between them.
    std::string status = text(key);
    // A blank is added only when both parts are non-empty and the text lacks one; with an empty
    // tail the status is the text alone.
    if (!tail.empty() && !status.empty() && status.back() != ' ')
        status += ' ';
    lblStatus->setText(QString::fromStdString(status + tail));
}

std::string TFrmScanWizard::text(const char* key) const
{
    return language_->getText(key);
}

void TFrmScanWizard::showHelp(const char* anchor) const
{
    language_->showHelpTopic("wizard", anchor);
}

const char* TFrmScanWizard::helpAnchor() const
{
    // Any page other than the first two maps to the step 3 anchor.
    return pages->currentWidget() == page1_Start ? "anchor1" : pages->currentWidget() == page2_Scan ? "anchor2" : "anchor3";
}

void TFrmScanWizard::helpFollowsPage() const
{
    // The help open on this wizard's page turns to the step shown, as the
    // user left it otherwise: where it stands, the keys with the wizard. A
    // page of the help the user went on to stays.
    const TFrmHelp* help = TFrmHelp::current();
    // Only a visible help window whose parent is this wizard is turned.
    if (help == nullptr || !help->isVisible() || help->parentWidget() != this)
        return;
    const QString shown = QFileInfo(help->txtHelp->source().toLocalFile()).fileName();
    // A help window showing any page other than wizard.html is left where the user went.
    if (shown != QStringLiteral("wizard.html"))
        return;
    // The Following object is held across the showHelp call below.
    const TFrmHelp::Following following;
    showHelp(helpAnchor());
}
