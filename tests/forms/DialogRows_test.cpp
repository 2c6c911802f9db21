/*
 * Tests for the table that binds each dialog control to an option key and a RowEncoding. Each
 * encoding turns a stored text into a control value (decode) and back (encode). fillRows pushes
 * stored options into controls of every supported kind, and applyRows writes the controls back.
 * The last test checks that DialogButtons puts its row into a QDialogButtonBox, with roles and
 * object names.
 */
#include "forms/DialogRows.h"
#include "forms/DialogParts.h"

#include "common/LCOptions.h"
#include "forms/IpAddressEdit.h"
#include "TempDir.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

namespace {

TEST(DialogRows, EncodingsTurnStoredTextsIntoValuesAndBack)
{
    struct Case
    {
        const char* name;
        const RowEncoding* encoding;
        const char* stored;
        QVariant value;
        const char* written;  // what the value is written back as
    };
    // Worked cases: "  -42x" skips the blanks, keeps the sign and stops at the x, giving -42.
    // "99999999999" clamps to INT_MAX and writes back as 2147483647. For boolean only "true"
    // ticks, so "1" decodes false and writes back "false".
    const Case cases[] = {
        {"true ticks", &RowEncodings::boolean, "true", true, "true"},
        {"only true ticks", &RowEncodings::boolean, "1", false, "false"},
        {"integer", &RowEncodings::integer, "2000", 2000, "2000"},
        {"integer with blanks and sign", &RowEncodings::integer, "  -42x", -42, "-42"},
        {"no digits", &RowEncodings::integer, "abc", 0, "0"},
        {"beyond 32 bits", &RowEncodings::integer, "99999999999", INT_MAX, "2147483647"},
        {"minimized", &RowEncodings::minimized, "minimized", true, "minimized"},
        {"maximized is no tick", &RowEncodings::minimized, "maximized", false, "normal"},
        {"log type no", &RowEncodings::logType, "no", 0, "no"},
        {"log type project", &RowEncodings::logType, "project", 1, "project"},
        {"other log types are single", &RowEncodings::logType, "weird", 2, "single"},
        {"text", &RowEncodings::text, "a=b;c", QString("a=b;c"), "a=b;c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant decoded = c.encoding->decode(c.stored);
        EXPECT_EQ(decoded, c.value);
        // Encoding the decoded value, not the stored text, shows what a save would write: stored
        // "maximized" comes back as "normal".
        EXPECT_EQ(c.encoding->encode(decoded), c.written);
    }
}

TEST(DialogRows, FillAndApplyWalkEveryKindOfControl)
{
    // A Qt application must exist before any widget below is built.
    testApplication();
    TempDir dir;
    LCOptions options(dir.path());
    QWidget form;
    auto* line = new QLineEdit(&form);
    auto* plain = new QPlainTextEdit(&form);
    auto* spin = new QSpinBox(&form);
    // Without this range the spin box keeps its default upper limit of 99, and 2000 would be
    // clamped, failing the value check.
    spin->setRange(1, 100000);
    auto* box = new QCheckBox(&form);
    auto* combo = new QComboBox(&form);
    combo->addItems({"Text", "HTML", "XML"});
    auto* action = new QAction(&form);
    action->setCheckable(true);
    auto* ip = new IpAddressEdit(&form);
    auto* group = new QButtonGroup(&form);
    for (int id = 0; id < 3; ++id)
        group->addButton(new QRadioButton(&form), id);

    // The radio group uses logType, so stored "project" decodes to 1 and ticks the button added
    // with id 1.
    const DialogRows rows = {
        {line, "line", &RowEncodings::text},       {plain, "plain", &RowEncodings::text},
        {spin, "spin", &RowEncodings::integer},    {box, "box", &RowEncodings::boolean},
        {combo, "combo", &RowEncodings::index},    {action, "action", &RowEncodings::boolean},
        {ip, "ip", &RowEncodings::text},           {group, "group", &RowEncodings::logType},
    };
    const std::pair<const char*, const char*> stored[] = {
        {"line", "one"}, {"plain", "two\nlines"}, {"spin", "2000"},       {"box", "true"},
        {"combo", "2"},  {"action", "true"},      {"ip", "192.0.2.33"}, {"group", "project"},
    };
    for (const auto& [key, value] : stored)
        options.setString(key, value);
    fillRows(rows, options);
    EXPECT_EQ(line->text(), "one");
    EXPECT_EQ(plain->toPlainText(), "two\nlines");
    EXPECT_EQ(spin->value(), 2000);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(ip->text(), "192.0.2.33");
    EXPECT_EQ(group->checkedId(), 1);

    // applyRows writes into a second options object over the same folder. Each key must read back
    // as the text first stored, so decode then encode is lossless for these eight values.
    LCOptions copy(dir.path());
    applyRows(rows, copy);
    for (const auto& [key, value] : stored) {
        SCOPED_TRACE(key);
        EXPECT_EQ(copy.getString(key), value);
    }

    // A list index out of range shows the first item.
    options.setString("combo", "7");
    // Refilling reuses the same rows, so only the combo's stored text differs from the first fill.
    fillRows(rows, options);
    EXPECT_EQ(combo->currentIndex(), 0);
}

} // namespace

namespace {

// The dialogs' rows of Help, OK, Cancel and Apply were laid out by hand in
// one fixed order: they sit in the platform's button box, in the roles that
// give them its order and keys, under the names the language files use.
TEST(DialogButtons, TheRowIsThePlatformsButtonBox)
{
    testApplication();
    QDialog dialog;
    DialogButtons buttons(&dialog, true, true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(buttons.row);
    // The buttons report isVisible only once the dialog itself is shown.
    dialog.show();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    const struct
    {
        const char* name;
        QDialogButtonBox::ButtonRole role;
    } cases[] = {{"btnHelp", QDialogButtonBox::HelpRole},
                 {"btnOK", QDialogButtonBox::AcceptRole},
                 {"btnCancel", QDialogButtonBox::RejectRole},
                 {"btnApply", QDialogButtonBox::ApplyRole}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = dialog.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr);
        // The role, not the layout position, decides where the platform's button box places each
        // button.
        EXPECT_EQ(box->buttonRole(button), c.role);
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_TRUE(buttons.ok->isDefault());
    EXPECT_EQ(buttons.help->text(), "&Help");
}

} // namespace
