/*
 * Runs the device property dialog. createControls lays out the fields and connects their change
 * signals, newDevice or editDevice fill them and end in prepare, and OK checks the name and host
 * name, looks the address up when it is marked changed, then writeDevice copies fields and
 * credentials into the device. The handlers share the flags quiet_, addressChanged_, lookedUpHost_
 * and busy_: setQuietly lets code fill a field without marking the address as edited, and setBusy
 * wraps every AddressLookup run so OK and the lookup buttons stay off while it lasts. Cancel
 * during a lookup cancels it without closing the dialog.
 */
#include "forms/TFrmDeviceProp.h"

#include "common/LCLanguage.h"
#include "common/LCUtils.h"
#include "forms/AddressLookup.h"
#include "forms/DeviceTypes.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "forms/IpAddressEdit.h"
#include "forms/TFrmWinAuth.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/OrvIcons.h"
#include "views/OrvStrings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

namespace {

// Bounds the type indices taken as they are; any other stored or requested type shows as index 0.
constexpr int kTypeCount = DeviceTypes::kCount;

QToolButton* toolButton(QWidget* parent, const char* name, const char* picture, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(OrvIcons::icon(picture, 16));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

} // namespace

namespace {

// Counted in widths of the letter 'n' in the host name field's font.
constexpr int kHostNameChars = 72;
// The longest name the domain name system has: 253 characters.
constexpr qsizetype kMaxHostNameChars = 253;

// A language text with each "%s" in turn replaced by the next value.
QString withValues(const std::string& text, std::initializer_list<QString> values)
{
    // With "Name %s not found" and {"srv"} the result is "Name srv not found". The search resumes
    // after each inserted value, so a "%s" inside a value stays as typed; values beyond the last
    // marker are dropped and markers beyond the last value stay.
    QString filled = QString::fromStdString(text);
    int from = 0;
    for (const QString& value : values) {
        const int at = filled.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        filled.replace(at, 2, value);
        from = at + static_cast<int>(value.size());
    }
    return filled;
}

} // namespace

TFrmDeviceProp::TFrmDeviceProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmDeviceProp");
    setWindowTitle("Device Properties");
    setModal(true);
    // A child of the dialog, so it is destroyed with it; it must exist before prepare, which
    // cancels through it.
    lookup_ = new AddressLookup(this);
    createControls();
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

void TFrmDeviceProp::setPrompts(UserPrompts* prompts)
{
    prompts_ = prompts;
    // The address edit gets the same prompts, so its own refusals go through them too.
    edtIPAddress->setPrompts(prompts);
}

// The lookup's workers are joined by its destructor, a child's, before the
// controls go.
TFrmDeviceProp::~TFrmDeviceProp() = default;

void TFrmDeviceProp::createControls()
{
    auto* layout = new QVBoxLayout(this);
    DialogHeader header(this);
    lblWhat = header.what;
    lblInfo = header.info;
    imgProgress = new QLabel(header.panel);
    imgProgress->setObjectName("imgProgress");
    busyPicture_ = OrvIcons::picture("QPL_TREE_REFRESH", 16);
    imgProgress->setPixmap(busyPicture_);
    // At least 16 by 16 pixels, whatever size the picture has.
    imgProgress->setFixedSize(busyPicture_.size().expandedTo(QSize(16, 16)));
    // Hidden, the sign keeps its room: the form does not jump when it shows.
    QSizePolicy keep = imgProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    imgProgress->setSizePolicy(keep);
    imgProgress->setVisible(false);
    // The sign turns while a lookup runs.
    busyTurn_ = new QTimer(this);
    busyTurn_->setInterval(100);
    connect(busyTurn_, &QTimer::timeout, this, [this] {
        // Each 100 ms tick adds 30 degrees, so a full turn takes 12 ticks, 1.2 seconds; the angle
        // is back at 0 after 360.
        busyAngle_ = (busyAngle_ + 30) % 360;
        // A rotated pixmap is larger than the original; copying the original's rectangle from the
        // top-left corner keeps the label's fixed size.
        imgProgress->setPixmap(busyPicture_.transformed(QTransform().rotate(busyAngle_), Qt::SmoothTransformation)
                                   .copy(QRect(QPoint(0, 0), busyPicture_.size())));
    });
    static_cast<QVBoxLayout*>(header.panel->layout())->addWidget(imgProgress, 0, Qt::AlignRight);
    layout->addWidget(header.panel);

    auto* grid = new QGridLayout;
    edtDeviceName = new QLineEdit(this);
    edtDeviceName->setObjectName("edtDeviceName");
    storeBare(edtDeviceName);
    tiAuth = toolButton(this, "tiAuth", "QPL_CONTROL_AUTH", "Default credentials of the device");
    grid->addWidget(fieldCaption(this, "lblDeviceName", "Name:", edtDeviceName, true), 0, 0);
    grid->addWidget(edtDeviceName, 0, 1);
    grid->addWidget(tiAuth, 0, 2);

    cboDeviceType = new QComboBox(this);
    cboDeviceType->setObjectName("cboDeviceType");
    DeviceTypes::fill(cboDeviceType);
    grid->addWidget(fieldCaption(this, "lblDeviceType", "Type:", cboDeviceType), 1, 0);
    grid->addWidget(cboDeviceType, 1, 1);

    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName("edtDescription");
    grid->addWidget(fieldCaption(this, "lblDescription", "Description:", edtDescription), 2, 0);
    grid->addWidget(edtDescription, 2, 1);

    edtHostName = new QLineEdit(this);
    edtHostName->setObjectName("edtHostName");
    // Room for a whole name as a network gives them (host, site, domain),
    // not only its tail: the name column sets the dialog's width.
    const QString room(kHostNameChars, QLatin1Char('n'));
    edtHostName->setMinimumWidth(edtHostName->fontMetrics().horizontalAdvance(room));
    tiHostNameToIpAddress = toolButton(this, "tiHostNameToIpAddress", "QPL_CONTROL_RESOLVE", "Host name to IP address");
    grid->addWidget(fieldCaption(this, "lblHostName", "Host Name:", edtHostName), 3, 0);
    grid->addWidget(edtHostName, 3, 1);
    grid->addWidget(tiHostNameToIpAddress, 3, 2);

    chbStaticIP = new QCheckBox("Device has static IP", this);
    chbStaticIP->setObjectName("chbStaticIP");
    grid->addWidget(chbStaticIP, 4, 1);

    edtIPAddress = new IpAddressEdit(this);
    edtIPAddress->setObjectName("edtIPAddress");
    lblIPAddress = fieldCaption(this, "lblIPAddress", "IP Address:", edtIPAddress);
    tiIpAddressToHostName =
        toolButton(this, "tiIpAddressToHostName", "QPL_CONTROL_RESOLVE_BACK", "IP address to host name");
    grid->addWidget(lblIPAddress, 5, 0);
    grid->addWidget(edtIPAddress, 5, 1);
    grid->addWidget(tiIpAddressToHostName, 5, 2);
    layout->addLayout(grid);

    DialogButtons buttons(this, true);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;
    layout->addLayout(buttons.row);

    // Change signals that fire for values set in code too: the rules
    // follow a preparation as they follow the user.
    connect(edtDeviceName, &QLineEdit::textChanged, this, &TFrmDeviceProp::refreshBtnOKState);
    connect(edtHostName, &QLineEdit::textChanged, this, &TFrmDeviceProp::edtHostNameChange);
    connect(edtIPAddress, &IpAddressEdit::textChanged, this, [this] {
        // Fields filled by setQuietly or by code inside it do not mark the address as changed.
        if (quiet_)
            return;
        addressChanged_ = true;
        // A name looked up for the address before belongs to that one: OK
        // looks the new address up instead of saving the old name with it.
        if (!lookedUpHost_.isEmpty() && edtHostName->text() == lookedUpHost_)
            setQuietly([this] { edtHostName->clear(); });
        lookedUpHost_.clear();
    });
    connect(chbStaticIP, &QCheckBox::toggled, this, &TFrmDeviceProp::chbStaticIPClick);
    connect(tiHostNameToIpAddress, &QToolButton::clicked, this, [this] {
        // The length is checked before the lookup runs, so an overlong name never reaches the
        // lookup.
        if (!hostNameFits())
            return;
        if (!resolveHostToIp())
            tellLookupFailed(true, false);
    });
    connect(tiIpAddressToHostName, &QToolButton::clicked, this, [this] {
        if (!resolveIpToHost())
            tellLookupFailed(false, false);
    });
    connect(tiAuth, &QToolButton::clicked, this, &TFrmDeviceProp::tiAuthClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrmDeviceProp::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmDeviceProp::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { language_->showHelpTopic("tree", "anchor2"); });
}

template <class F>
void TFrmDeviceProp::setQuietly(F&& change)
{
    // The previous state is restored rather than cleared, so a setQuietly nested inside another
    // keeps the outer one quiet.
    const bool wasQuiet = quiet_;
    quiet_ = true;
    change();
    quiet_ = wasQuiet;
}

std::unique_ptr<LNDevice> TFrmDeviceProp::newDevice(int id, LNGroup* parent, int deviceType)
{
    // Language defaults under "DP" fill the controls before the new device's values are set.
    language_->applyDefaults(languageForm_, "DP");
    // Clears the result of the last showing, so a previous Accepted does not linger into this use.
    setResult(0);
    auto device = std::make_unique<LNDevice>(id, parent, "", "");
    device_ = device.get();
    // deviceType 3 sets the device to type 3 and shows it in a disabled combo; -1 (or 14) leaves
    // the device's type alone and shows index 0 in an enabled combo.
    const bool fixedType = deviceType >= 0 && deviceType < kTypeCount;
    if (fixedType)
        device_->setDevType(deviceType);
    cboDeviceType->setCurrentIndex(fixedType ? deviceType : 0);
    cboDeviceType->setEnabled(!fixedType);
    lblWhat->setText(QString::fromStdString(language_->getText("DevicePropWhatNew")));
    lblInfo->setText(QString::fromStdString(language_->getText("DevicePropInfoNew")));
    user_.clear();
    password_.clear();
    prepare();
    // A new device's address is always looked up (or confirmed) on OK.
    addressChanged_ = true;
    return device;
}

void TFrmDeviceProp::editDevice(LNDevice* device)
{
    // The defaults table holds nothing under the window key: every control
    // is emptied or unticked first.
    language_->applyDefaults(languageForm_, kWindowKey);
    setResult(0);
    device_ = device;
    // These setText calls fire the change handlers and mark the address as changed; it is cleared
    // again at the end.
    edtDeviceName->setText(QString::fromStdString(device->name()));
    const int type = device->devType();
    cboDeviceType->setCurrentIndex(type >= 0 && type < kTypeCount ? type : 0);
    cboDeviceType->setEnabled(true);
    edtHostName->setText(QString::fromStdString(device->hostName()));
    edtIPAddress->setText(QString::fromStdString(device->ipAddress()));
    edtDescription->setText(QString::fromStdString(device->description()));
    // The box shows the opposite of autoResolve: ticked means the device keeps the address as
    // entered.
    chbStaticIP->setChecked(!device->autoResolve());
    lblWhat->setText(QString::fromStdString(language_->getText("DevicePropWhatView")));
    lblInfo->setText(QString::fromStdString(language_->getText("DevicePropInfoView")));
    user_ = device->user();
    password_ = device->password();
    prepare();
    addressChanged_ = false;
}

void TFrmDeviceProp::prepare()
{
    // Each preparation drops a reset asked for during the last one, a remembered reverse-lookup
    // name and any running lookup.
    resetMonitors_ = false;
    lookedUpHost_.clear();
    lookup_->cancel();
    setBusy(false);
    // Reapplies the enabling of the lookup buttons, the address caption and OK from the box as it
    // now stands.
    chbStaticIPClick();
}

void TFrmDeviceProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Cleared on showing rather than on preparation, so isModified tells about this showing's OK
    // only.
    modified_ = false;
    focusFirstField(edtDeviceName);
}

void TFrmDeviceProp::chbStaticIPClick()
{
    const bool staticIp = chbStaticIP->isChecked();
    tiHostNameToIpAddress->setEnabled(staticIp && !edtHostName->text().isEmpty());
    tiIpAddressToHostName->setEnabled(staticIp);
    lblIPAddress->setEnabled(staticIp);
    // Held without a static address: it shows what the last lookup found.
    edtIPAddress->setHeld(!staticIp);
    refreshBtnOKState();
}

void TFrmDeviceProp::refreshBtnOKState()
{
    // A device needs a name and either a host name or a static address.
    const bool refused = edtDeviceName->text().isEmpty() ||
                         (edtHostName->text().isEmpty() && !chbStaticIP->isChecked());
    // Name "pc1", host name empty, box unticked: OK stays off; ticking the box turns it on.
    btnOK->setEnabled(!refused && !busy_);
}

void TFrmDeviceProp::edtHostNameChange()
{
    tiHostNameToIpAddress->setEnabled(!edtHostName->text().isEmpty() && chbStaticIP->isChecked());
    if (!quiet_)
        addressChanged_ = true;
    refreshBtnOKState();
}

void TFrmDeviceProp::reject()
{
    // The dialog stays open; the lookup's run returns and setBusy(false) restores the controls.
    if (busy_) {
        lookup_->cancel();
        return;
    }
    QDialog::reject();
}

void TFrmDeviceProp::closeEvent(QCloseEvent* event)
{
    // Not busy: the base class closes the dialog as usual.
    if (!busy_)
        return QDialog::closeEvent(event);
    lookup_->cancel();
    // While busy the close is not refused: the lookup is cancelled and the dialog ends as
    // Rejected, so the caller writes nothing.
    done(QDialog::Rejected);
    event->accept();
}

void TFrmDeviceProp::refuseField(QWidget* field, const std::string& text)
{
    refuseOnField(this, prompts_, field, text);
}

bool TFrmDeviceProp::hostNameFits()
{
    // No lookup can find a longer name, and the box saying so would have
    // to show it whole.
    const qsizetype length = edtHostName->text().size();
    // A name of 253 characters passes; one of 300 is refused with "The host name has 300
    // characters: a host name has at most 253."
    if (length <= kMaxHostNameChars)
        return true;
    refuseField(edtHostName, "The host name has " + std::to_string(length) + " characters: a host name has at most " +
                                 std::to_string(kMaxHostNameChars) + ".");
    return false;
}

void TFrmDeviceProp::btnOKClick()
{
    if (busy_)
        return;
    // The name check comes first, so an empty name is reported before an overlong host name.
    if (!takeFieldsAndName(this, prompts_, edtDeviceName, "Please enter the name of the device.") || !hostNameFits())
        return;
    // A static address with a host name is saved as typed; no lookup runs at OK.
    if (!edtHostName->text().isEmpty() && chbStaticIP->isChecked())
        addressChanged_ = false;
    if (addressChanged_) {
        const bool byName = !edtHostName->text().isEmpty();
        // A host name present means the name is resolved to an address; otherwise the address is
        // resolved to a name.
        if (!(byName ? resolveHostToIp() : resolveIpToHost())) {
            // Both lookups clear addressChanged_ even when they fail, so a second OK skips the
            // lookup and saves the fields as they now stand.
            tellLookupFailed(byName, true);
            return;
        }
    }
    writeDevice();
    modified_ = true;
    accept();
}

void TFrmDeviceProp::writeDevice()
{
    // The combo index is the stored type code.
    device_->setDevType(cboDeviceType->currentIndex());
    device_->setName(edtDeviceName->text().toStdString());
    device_->setDescription(edtDescription->text().toStdString());
    device_->setAutoResolve(!chbStaticIP->isChecked());
    device_->setHostName(edtHostName->text().toStdString());
    device_->setIpAddress(edtIPAddress->text().toStdString());
    device_->setUser(user_);
    device_->setPassword(password_);
    // Only a reset asked for in the credentials dialog, with a tree to walk, writes the
    // credentials into monitors.
    if (!resetMonitors_ || !treeInterface_)
        return;
    // A new device is not in the tree yet and has no monitors.
    for (LNElement* child = treeInterface_->firstChild(device_); child; child = treeInterface_->nextChild()) {
        if (child->kind() != ElementMonitor)
            continue;
        auto* monitor = static_cast<LNMonitor*>(child);
        const int kind = monitor->monitorKind();
        // Only kinds from 10 to 21 take the device's credentials; other monitors keep their own.
        if (kind < kFirstCredentialKind || kind > kLastCredentialKind)
            continue;
        monitor->setParam("user", user_);
        monitor->setParam("x_passwd", password_);
    }
}

void TFrmDeviceProp::tiAuthClick()
{
    // With no credentials dialog set, the button does nothing.
    TFrmWinAuth* dialog = winAuth_;
    if (!dialog)
        return;
    dialog->edtUser->setText(QString::fromStdString(user_));
    dialog->edtPasswd->setText(QString::fromStdString(password_));
    // A cancel in the credentials dialog keeps user_, password_ and the reset request as they
    // were.
    if (dialog->exec() != QDialog::Accepted)
        return;
    user_ = dialog->edtUser->text().toStdString();
    password_ = dialog->edtPasswd->text().toStdString();
    // Once asked for, the reset stays asked for until this showing ends.
    resetMonitors_ = resetMonitors_ || dialog->chbReset->isChecked();
}

void TFrmDeviceProp::tellLookupFailed(bool byName, bool atOk)
{
    // A cancel or a quit ended the wait: the user knows why.
    if (!lookup_->answered())
        return;
    // Quoted as every refusal quotes a value: one line, cut short.
    const QString host = QString::fromStdString(shownValue(edtHostName->text().toStdString()));
    const QString address = QString::fromStdString(shownValue(edtIPAddress->text().toStdString()));
    QString message = byName ? withValues(language_->getText("DevicePropNameNotResolved"), {host})
                             : withValues(language_->getText("DevicePropNoHostName"), {address});
    // At OK the second text quotes host name and address in that order, the values a second OK
    // will save.
    if (atOk)
        message += QLatin1Char(' ') + withValues(language_->getText("DevicePropSecondOk"), {host, address});
    // Without prompts set, the standard prompts show the box.
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName, message.toStdString());
}

std::string TFrmDeviceProp::lookup(int direction, const std::string& text)
{
    setBusy(true);
    // The direction travels as an int and is cast back to the lookup's own enumeration.
    const std::string result = lookup_->run(static_cast<AddressLookup::Direction>(direction), text);
    setBusy(false);
    return result;
}

bool TFrmDeviceProp::resolveIpToHost()
{
    const std::string ip = edtIPAddress->text().toStdString();
    const std::string name = lookup(static_cast<int>(AddressLookup::Direction::IpToHost), ip);
    // Without a name the address itself serves as the host name.
    const QString host = QString::fromStdString(name == AddressLookup::kUnknown ? ip : name);
    setQuietly([&] { edtHostName->setText(host); });
    // Remembered so that a later change of the address takes this name away again.
    lookedUpHost_ = host;
    addressChanged_ = false;
    // A cancelled lookup also counts as a failure, even though the field was filled.
    return !lookup_->cancelled() && name != AddressLookup::kUnknown;
}

bool TFrmDeviceProp::resolveHostToIp()
{
    const std::string ip = lookup(static_cast<int>(AddressLookup::Direction::HostToIp), edtHostName->text().toStdString());
    // Cleared before the result is checked, so a failed lookup is not repeated by the next OK.
    addressChanged_ = false;
    // On a failure or cancel the address field keeps what it held.
    if (lookup_->cancelled() || ip == AddressLookup::kNoAddress || ip == AddressLookup::kUnknown)
        return false;
    setQuietly([&] { edtIPAddress->setText(QString::fromStdString(ip)); });
    return true;
}

void TFrmDeviceProp::setBusy(bool busy)
{
    // Set first, so refreshBtnOKState, reached through chbStaticIPClick, sees the new state.
    busy_ = busy;
    if (busy) {
        tiIpAddressToHostName->setEnabled(false);
        tiHostNameToIpAddress->setEnabled(false);
        imgProgress->setVisible(true);
        busyTurn_->start();
        btnOK->setEnabled(false);
        return;
    }
    // When the lookup ends, the lookup buttons get back the enabling the static box gives them.
    chbStaticIPClick();
    busyTurn_->stop();
    busyAngle_ = 0;
    // The unrotated picture is put back, so the next lookup starts the turn from 0 degrees.
    imgProgress->setPixmap(busyPicture_);
    imgProgress->setVisible(false);
    refreshBtnOKState();
}
