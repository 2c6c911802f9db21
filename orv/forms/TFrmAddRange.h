// The add-range dialog of the discovery wizard: first and last address of a
// range. It checks nothing; the wizard reads both edits after OK (they keep
// the range until the next showing). Created once by the program entry and
// reused; translated under "AddRangeWindow"
// for as long as it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

#include <cstdint>
#include <string>

class IpAddressEdit;
class LCLanguage;
class QPushButton;

class TFrmAddRange final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "AddRangeWindow";

    // `language` null: the process's language manager.
    explicit TFrmAddRange(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    std::string startText() const;
    std::string endText() const;
    // Host byte order.
    std::uint32_t startValue() const;
    std::uint32_t endValue() const;

    IpAddressEdit* edtStartIP = nullptr;
    IpAddressEdit* edtEndIP = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // Every showing starts from "0.0.0.0" with the first part of the start
    // taking the keys, whatever the last range was.
    void showEvent(QShowEvent* event) override;

private:
    // The end follows the start as it is typed: its last field stays, but
    // a start ending in 0 (a whole network) makes it 255.
    void edtStartIPKeyUp();

    LanguageForm languageForm_;
};
