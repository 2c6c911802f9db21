// The monitor dialog's questions to the device: the authorization page's
// credentials test, and the service, event source and share lists its
// refresh buttons read on a worker.
#include "forms/TFrmMonitorProp.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "forms/ListReader.h"
#include "forms/MonitorPropLists.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

#include <utility>
#include <vector>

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
    if (!editedMonitor_)
        return;
    // Without a user there is no account to ask about; an account without
    // a password is checked as it is.
    if (edtAuthUser->text().trimmed().isEmpty()) {
        showAuthText(language_->getText("MonitorPropAuthNoUser"), 223, 0, 0);
        edtAuthUser->setFocus(Qt::OtherFocusReason);
        return;
    }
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
    listing_ = true;
    for (QToolButton* refresh : refreshButtons())
        refresh->setEnabled(false);
    lists_->read(std::move(work), [this, done = std::move(done)](const MonitorPropLists::Listing& listing) {
        listing_ = false;
        for (QToolButton* refresh : refreshButtons())
            refresh->setEnabled(true);
        done(listing);
        updateShareRefresh();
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

bool TFrmMonitorProp::isLocalPath(const QString& text)
{
    return text.startsWith(QLatin1Char('/'));
}

void TFrmMonitorProp::updateShareRefresh()
{
    for (const auto& [row, names] : fileBoxes()) {
        QWidget* page = pgcMonitor->widget(kFirstKindPage + row);
        bool anyShare = false;
        for (const char* name : names)
            anyShare = anyShare || !isLocalPath(control<QComboBox>(name)->currentText());
        for (QToolButton* button : page->findChildren<QToolButton*>())
            if (button->objectName().endsWith(QLatin1String("Refresh")))
                button->setEnabled(!listing_ && anyShare);
    }
}

void TFrmMonitorProp::browseLocal(QComboBox* box, bool folder)
{
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    // A local path already there is where the chooser starts; a share
    // path means nothing on this computer.
    const QString typed = box->currentText();
    const std::string start = (isLocalPath(typed) ? typed : QDir::homePath()).toStdString();
    const std::string chosen = folder ? prompts.chooseFolder(this, "", start) : prompts.chooseOpenFile(this, "", start, "");
    if (chosen.empty())
        return;
    box->setEditText(qt(chosen));
    box->setFocus(Qt::OtherFocusReason);
    enableApply();
}

void TFrmMonitorProp::refreshShares()
{
    const auto it = fileBoxes().find(cboProbeType->currentIndex());
    if (it == fileBoxes().end())
        return;
    // Only share paths are listed: a local path ("/...") is read on this
    // computer, and the device's shares would only replace it.
    std::vector<const char*> boxes;
    for (const char* name : it->second)
        if (!isLocalPath(control<QComboBox>(name)->currentText()))
            boxes.push_back(name);
    if (boxes.empty())
        return;
    const std::string root = rootOf(editedMonitor_);
    const std::string user = edtAuthUser->text().toStdString();
    const std::string password = edtAuthPassword->text().toStdString();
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
