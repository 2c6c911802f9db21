// The device property dialog: name, type, description, host name, IP
// address, whether the address is static, and the device's default Windows
// credentials, which it can also hand to the device's remote-check
// monitors. It resolves a host name to an address, or an address to a name,
// on a worker thread while it stays responsive and cancellable; a lookup
// that finds nothing says so (at OK, with what a second OK will save).
// The tree operations set the tree facade, prepare it with newDevice or
// editDevice, show it modally and act on its result. Nothing reaches the
// device or its monitors before the dialog closes with OK, so Cancel leaves
// them as they were. Created once by the program entry and reused;
// translated under "DevicePropWindow" for as long as it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>
#include <QPixmap>

#include <memory>
#include <string>

class AddressLookup;
class IpAddressEdit;
class LCLanguage;
class LNDevice;
class LNGroup;
class LNTreeInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFrmWinAuth;
class UserPrompts;

class TFrmDeviceProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "DevicePropWindow";
    // The monitor kinds that reach a device with its Windows credentials:
    // event log, service state, registry, performance, and the file kinds.
    static constexpr int kFirstCredentialKind = 10;
    static constexpr int kLastCredentialKind = 21;

    // `language` null: the process's language manager.
    explicit TFrmDeviceProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);
    ~TFrmDeviceProp() override;

    // Walks the device's monitors for the credentials reset; set before
    // each preparation.
    void setTreeInterface(LNTreeInterface* treeInterface) { treeInterface_ = treeInterface; }
    // Null: the program's credentials dialog.
    void setCredentialsDialog(TFrmWinAuth* dialog) { winAuth_ = dialog; }
    // Null: the standard prompts.
    // Also the address field's, for its refusals.
    void setPrompts(UserPrompts* prompts);

    // Makes a new device (id as given, under `parent`, all texts empty) and
    // prepares for it; a type 0-13 fixes the type, -1 lets the user choose.
    // The device belongs to the caller from then on: inserted into the tree
    // after OK, deleted otherwise.
    std::unique_ptr<LNDevice> newDevice(int id, LNGroup* parent, int deviceType);
    // Prepares for a device of the tree.
    void editDevice(LNDevice* device);
    // The device of the last preparation.
    LNDevice* device() const { return device_; }
    // Set by an OK that wrote the device; cleared by every showing.
    bool isModified() const { return modified_; }
    // A lookup runs (OK and the lookup buttons are off, Cancel cancels it).
    bool isBusy() const { return busy_; }
    // The busy sign's turns so far (tests see it move).
    int busyAngle() const { return busyAngle_; }

    QLabel* lblWhat = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* imgProgress = nullptr;
    QLineEdit* edtDeviceName = nullptr;
    QComboBox* cboDeviceType = nullptr;
    QLineEdit* edtDescription = nullptr;
    QToolButton* tiAuth = nullptr;
    QLineEdit* edtHostName = nullptr;
    QToolButton* tiHostNameToIpAddress = nullptr;
    QCheckBox* chbStaticIP = nullptr;
    QLabel* lblIPAddress = nullptr;
    IpAddressEdit* edtIPAddress = nullptr;
    QToolButton* tiIpAddressToHostName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

public slots:
    // Esc, the close box and Cancel: during a lookup they cancel it and the
    // dialog stays open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // A close that is not Cancel (the application quitting closes every
    // window) ends a running lookup as a failure and closes the dialog.
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void prepare();
    void chbStaticIPClick();
    void refreshBtnOKState();
    void edtHostNameChange();
    void btnOKClick();
    // The host name is no longer than any name a lookup can find; else says
    // so on the field.
    bool hostNameFits();
    // Says why OK refuses and puts the focus in the field at fault.
    void refuseField(QWidget* field, const std::string& text);
    void tiAuthClick();
    bool resolveIpToHost();
    bool resolveHostToIp();
    // Says why the lookup just made found nothing (not after a cancel or
    // a quit); at OK, also what a second OK will save.
    void tellLookupFailed(bool byName, bool atOk);
    // Runs one lookup with the dialog busy around it.
    std::string lookup(int direction, const std::string& text);
    void setBusy(bool busy);
    void writeDevice();
    // Sets a field from code without marking the address as edited.
    template <class F>
    void setQuietly(F&& change);

    LanguageForm languageForm_;
    LCLanguage* language_;
    LNTreeInterface* treeInterface_ = nullptr;
    TFrmWinAuth* winAuth_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    AddressLookup* lookup_ = nullptr;
    LNDevice* device_ = nullptr;
    bool addressChanged_ = false;
    bool quiet_ = false;
    // The host name the last reverse lookup put in (the name found, or the
    // address standing in for one): it belongs to that address, so an
    // address the user changes afterwards takes it away again.
    QString lookedUpHost_;
    bool busy_ = false;
    QPixmap busyPicture_;
    QTimer* busyTurn_ = nullptr;  // turns the busy sign while a lookup runs
    int busyAngle_ = 0;
    bool modified_ = false;
    // Credentials confirmed in the credentials dialog, written with OK.
    std::string user_;
    std::string password_;
    bool resetMonitors_ = false;
};
