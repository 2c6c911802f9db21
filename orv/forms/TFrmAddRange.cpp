/*
 * Shows the discovery wizard's add-range dialog: the constructor lays out two address edits with
 * OK and Cancel, each showing empties them and puts the focus in the start, and every change of
 * the start text rewrites the end text. The wizard reads the result through the text and value
 * getters after the dialog closes.
 */
#include "forms/TFrmAddRange.h"
#include "forms/FieldRules.h"

#include "common/LCLanguage.h"
#include "discovery/LSIPRange.h"
#include "forms/DialogParts.h"
#include "forms/IpAddressEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The value starts at 0 and is whatever LSAddress::parse leaves in it; the result parse returns is
// not looked at.
std::uint32_t valueOf(const IpAddressEdit* edit)
{
    std::uint32_t value = 0;
    LSAddress::parse(edit->text().toStdString(), value);
    return value;
}

} // namespace

TFrmAddRange::TFrmAddRange(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmAddRange");
    setWindowTitle("Add new IP range");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    edtStartIP = new IpAddressEdit(this);
    edtStartIP->setObjectName("edtStartIP");
    edtEndIP = new IpAddressEdit(this);
    edtEndIP->setObjectName("edtEndIP");
    grid->addWidget(fieldCaption(this, "lblStartIP", "Start address:", edtStartIP), 0, 0);
    grid->addWidget(edtStartIP, 0, 1);
    grid->addWidget(fieldCaption(this, "lblEndIP", "End address:", edtEndIP), 1, 0);
    grid->addWidget(edtEndIP, 1, 1);
    layout->addLayout(grid);
    DialogButtons buttons(this, false);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    layout->addLayout(buttons.row);

    // The wizard's first step tells what makes a range.
    addHelpKey(this, language, "wizard", "anchor1");
    connect(edtStartIP, &IpAddressEdit::textChanged, this, &TFrmAddRange::edtStartIPKeyUp);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

std::string TFrmAddRange::startText() const
{
    return edtStartIP->text().toStdString();
}

std::string TFrmAddRange::endText() const
{
    return edtEndIP->text().toStdString();
}

std::uint32_t TFrmAddRange::startValue() const
{
    return valueOf(edtStartIP);
}

std::uint32_t TFrmAddRange::endValue() const
{
    return valueOf(edtEndIP);
}

void TFrmAddRange::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Both fields are emptied here, after the base handler, so text from the last use never
    // reaches a new range.
    edtStartIP->setText(QString());
    edtEndIP->setText(QString());
    focusFirstField(edtStartIP);
}

// Connected to textChanged, so it also runs when showEvent empties the start field.
void TFrmAddRange::edtStartIPKeyUp()
{
    QStringList start = edtStartIP->text().split('.');
    const QStringList end = edtEndIP->text().split('.');
    // A text that is not four dot-separated parts, such as an empty or half-typed one, leaves the
    // end as it is.
    if (start.size() != 4 || end.size() != 4)
        return;
    start[3] = start[3] == "0" ? QStringLiteral("255") : end[3];
    edtEndIP->setText(start.join('.'));
}
