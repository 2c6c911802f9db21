/*
 * Tests the adapter that exposes a form's widgets to the language manager. The tests cover
 * captions and hints from a language file's window sections, the return of design texts when a
 * later file lacks a key, list positions after translation, default values, and registration that
 * retranslates on every language load. A fixture form holds one widget of each handled kind, named
 * as the sections' keys name them. Each test writes its language files into a temporary directory
 * and then calls translateWindow, applyDefaults or loadLanguage on the LCLanguage, through a
 * LanguageForm that wraps the form.
 */
#include "views/LanguageForm.h"
#include "views/Mnemonics.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "TempDir.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the object from the given arguments followed by the parent, the order Qt constructors
// take. It then sets the object name, which the language entries use as their key.
template <typename T, typename Parent, typename... Args>
T* make(Parent* parent, const char* name, Args&&... args)
{
    T* object = new T(std::forward<Args>(args)..., parent);
    object->setObjectName(QLatin1String(name));
    return object;
}

// A dialog with one control of each kind the language manager handles,
// named as the property dialogs name theirs.
struct FixtureForm
{
    FixtureForm()
    {
        form.setObjectName("FrmFixture");
        form.setWindowTitle("design title");
        lblName = make<QLabel>(&form, "lblName", "design label");
        lblPicture = make<QLabel>(&form, "lblPicture");
        // The label shows a pixmap, so the test can check that a caption entry for it leaves the
        // picture in place.
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        lblPicture->setPixmap(pixmap);
        btnApply = make<QPushButton>(&form, "btnApply", "design apply");
        btnEmpty = make<QPushButton>(&form, "btnEmpty", "design empty");
        chbCheckOnCreation = make<QCheckBox>(&form, "chbCheckOnCreation", "design check");
        chbStaticIP = make<QCheckBox>(&form, "chbStaticIP", "static");
        grpMain = make<QGroupBox>(&form, "grpMain", "design group");
        // Exclusive through a button group ...
        radDSPercent = make<QRadioButton>(grpMain, "radDSPercent", "percent");
        radDSMegabytes = make<QRadioButton>(grpMain, "radDSMegabytes", "megabytes");
        auto* group = new QButtonGroup(&form);
        group->addButton(radDSPercent);
        group->addButton(radDSMegabytes);
        // ... and through sharing a parent.
        auto* box = make<QWidget>(&form, "pnlRestart");
        radRCRestart = make<QRadioButton>(box, "radRCRestart", "restart");
        radRCShutdown = make<QRadioButton>(box, "radRCShutdown", "shut down");
        pgcMain = make<QTabWidget>(&form, "pgcMain");
        // The null parent is cast to QWidget* so that Parent deduces as a widget; addTab then
        // moves the page under the tab widget.
        tsGeneral = make<QWidget>(static_cast<QWidget*>(nullptr), "tsGeneral");
        tsActions = make<QWidget>(static_cast<QWidget*>(nullptr), "tsActions");
        pgcMain->addTab(tsGeneral, "design general");
        pgcMain->addTab(tsActions, "design actions");
        edtMonitorName = make<QLineEdit>(tsGeneral, "edtMonitorName", "typed");
        edtTTL = make<QSpinBox>(tsGeneral, "edtTTL");
        edtTTL->setRange(0, 255);
        cmbKind = make<QComboBox>(tsGeneral, "cmbKind");
        cmbKind->addItems({"one", "two", "three"});
        // Starts away from item 0, so the tests can see translation and defaults move it back.
        cmbKind->setCurrentIndex(2);
        lstItems = make<QListWidget>(tsGeneral, "lstItems");
        lstItems->addItems({"first", "second"});
        lstMonitors = make<QTreeWidget>(tsGeneral, "lstMonitors");
        lstMonitors->setHeaderLabels({"", "design name", "design device"});
        dtpFrom = make<QDateTimeEdit>(tsGeneral, "dtpFrom", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        memDescr = make<QPlainTextEdit>(tsActions, "memDescr", "memo text");
        // The name has a qt_ prefix. The language file sets an entry for it, yet the tests expect
        // its text to stay "keep".
        hidden = make<QLineEdit>(&form, "qt_private_edit", "keep");
        miFile = make<QMenu>(&form, "miFile", "design file");
        miFileOpen = make<QAction>(&form, "miFileOpen", "design open");
        miFile->addAction(miFileOpen);
        // QActionGroup is exclusive by default, so at most one of the two checkable actions is
        // ticked.
        auto* pages = new QActionGroup(&form);
        tiFEUp = make<QAction>(&form, "tiFEUp", "up");
        tiFEDown = make<QAction>(&form, "tiFEDown", "down");
        for (QAction* a : {tiFEUp, tiFEDown}) {
            a->setCheckable(true);
            pages->addAction(a);
        }
    }

    // Declared first so it is built before the form. Every widget is a child of the form and is
    // deleted with it.
    QApplication& app = testApplication();  // before any widget
    QWidget form;
    QLabel *lblName, *lblPicture;
    QPushButton *btnApply, *btnEmpty;
    QCheckBox *chbCheckOnCreation, *chbStaticIP;
    QGroupBox* grpMain;
    QRadioButton *radDSPercent, *radDSMegabytes, *radRCRestart, *radRCShutdown;
    QTabWidget* pgcMain;
    QWidget *tsGeneral, *tsActions;
    QLineEdit* edtMonitorName;
    QSpinBox* edtTTL;
    QComboBox* cmbKind;
    QListWidget* lstItems;
    QTreeWidget* lstMonitors;
    QDateTimeEdit* dtpFrom;
    QPlainTextEdit* memDescr;
    QLineEdit* hidden;
    QMenu* miFile;
    QAction *miFileOpen, *tiFEUp, *tiFEDown;
};

class LanguageFormTest : public ::testing::Test
{
protected:
    // dir is declared before options, so its path exists when options is built.
    LanguageFormTest() : options(dir.path()), language(options) {}

    // Writes languages/<name>.ini: a Translation header whose Name is the file's name, followed by
    // the given sections.
    void writeLanguage(const std::string& name, const std::string& sections)
    {
        std::filesystem::create_directories(dir.file("languages"));
        dir.write("languages/" + name + ".ini",
                  "\xEF\xBB\xBF[Translation]\nLanguage=Test\nName=" + name + "\n" + sections);
    }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
    FixtureForm f;
};

// Keys are object names, or Caption for the window title. A key that ends in a number addresses a
// list item or column, counting from 1. Keys past the end, an empty value, a caption for a picture
// label and the qt_ entry cover what the tests expect to stay unchanged.
const char kCaptions[] =
    "[FixtureWindow.Captions]\n"
    "Caption=Monitor properties\n"
    "lblName=Имя:\n"
    "lblPicture=not a caption\n"
    "btnApply=Apply\n"
    "btnEmpty=\n"
    "chbCheckOnCreation=Check now\n"
    "grpMain=General\n"
    "radDSPercent=Percent\n"
    "tsActions=Actions\n"
    "cmbKind1=ICMP\n"
    "cmbKind3=HTTP\n"
    "cmbKind4=beyond the items\n"
    "lstItems2=Second\n"
    "lstMonitors2=Name\n"
    "lstMonitors4=beyond the columns\n"
    "miFile=&File\n"
    "miFileOpen=&Open...\n"
    "qt_private_edit=hacked\n"
    "[FixtureWindow.Hints]\n"
    "btnApply=Apply the changes\n"
    "chbCheckOnCreation=Checks the monitor at once\n"
    "miFileOpen=Open a project\n"
    "lblName=no hint for text\n"
    "lblPicture=A picture\n"
    "miFile=File commands\n";

TEST_F(LanguageFormTest, CaptionsAndHintsComeFromTheWindowsSections)
{
    writeLanguage("test", kCaptions);
    LanguageForm adapter(&f.form);
    // Applies the FixtureWindow caption and hint sections of the file named test to the wrapped
    // form.
    language.translateWindow("test", adapter, "FixtureWindow");

    EXPECT_EQ(f.form.windowTitle(), "Monitor properties");
    EXPECT_EQ(f.lblName->text(), QString::fromUtf8("Имя:"));
    // The label keeps its pixmap despite having a caption entry.
    EXPECT_FALSE(f.lblPicture->pixmap().isNull());
    EXPECT_EQ(f.btnApply->text(), "Apply");
    EXPECT_EQ(f.btnEmpty->text(), "design empty");  // an empty value changes nothing
    // As shown: the letter each is given is no part of the language's text.
    EXPECT_EQ(withoutMnemonic(f.chbCheckOnCreation->text()), "Check now");
    EXPECT_EQ(withoutMnemonic(f.chbStaticIP->text()), "static");  // no entry: keeps its caption
    EXPECT_EQ(withoutMnemonic(f.grpMain->title()), "General");
    EXPECT_EQ(withoutMnemonic(f.radDSPercent->text()), "Percent");
    EXPECT_EQ(f.pgcMain->tabText(0), "design general");
    EXPECT_EQ(f.pgcMain->tabText(1), "Actions");
    // cmbKind1 and cmbKind3 set items 0 and 2; item 1 keeps its text, and cmbKind4 adds nothing.
    EXPECT_EQ(f.cmbKind->itemText(0), "ICMP");
    EXPECT_EQ(f.cmbKind->itemText(1), "two");
    EXPECT_EQ(f.cmbKind->itemText(2), "HTTP");
    EXPECT_EQ(f.cmbKind->count(), 3);  // items are replaced, never added
    // Translation moves the combo box back to its first item, although item 2 was chosen at
    // construction.
    EXPECT_EQ(f.cmbKind->currentIndex(), 0);
    EXPECT_EQ(f.lstItems->item(1)->text(), "Second");
    EXPECT_EQ(f.lstItems->currentRow(), 0);
    EXPECT_EQ(f.lstMonitors->headerItem()->text(1), "Name");
    // lstMonitors2 names header column 1. Column 2 keeps its design text, and lstMonitors4 adds no
    // column.
    EXPECT_EQ(f.lstMonitors->headerItem()->text(2), "design device");
    EXPECT_EQ(f.lstMonitors->columnCount(), 3);
    // Menu texts are set as given, ampersand included.
    EXPECT_EQ(f.miFile->title(), "&File");
    EXPECT_EQ(f.miFileOpen->text(), "&Open...");
    EXPECT_EQ(f.hidden->text(), "keep");

    EXPECT_EQ(f.btnApply->toolTip(), "Apply the changes");
    EXPECT_EQ(f.chbCheckOnCreation->toolTip(), "Checks the monitor at once");
    EXPECT_EQ(f.miFileOpen->toolTip(), "Open a project");
    EXPECT_EQ(f.miFile->menuAction()->toolTip(), "File commands");
    EXPECT_EQ(f.lblPicture->toolTip(), "A picture");
    // A hint for a text label is not applied, while the picture label does take its hint.
    EXPECT_EQ(f.lblName->toolTip(), "");
}

// Every caption and hint of the fixture form that a language file may set.
// The texts as they read on screen (a mnemonic given is no part of them).
std::vector<std::string> shownTexts(const FixtureForm& f)
{
    std::vector<QString> texts = {
        f.form.windowTitle(),  f.lblName->text(),         f.btnApply->text(),      f.btnEmpty->text(),
        f.chbCheckOnCreation->text(), f.grpMain->title(), f.radDSPercent->text(), f.pgcMain->tabText(1),
        f.lstItems->item(1)->text(),  f.miFile->title(),  f.miFileOpen->text(),   f.btnApply->toolTip(),
        f.chbCheckOnCreation->toolTip(), f.miFileOpen->toolTip(), f.miFile->menuAction()->toolTip(),
        f.lblPicture->toolTip()};
    // Every combo item and header column is read, so an added or lost entry also changes the
    // result.
    for (int i = 0; i < f.cmbKind->count(); ++i)
        texts.push_back(f.cmbKind->itemText(i));
    for (int i = 0; i < f.lstMonitors->columnCount(); ++i)
        texts.push_back(f.lstMonitors->headerItem()->text(i));
    std::vector<std::string> shown;
    for (const QString& text : texts)
        shown.push_back(withoutMnemonic(text).toStdString());
    return shown;
}

// A language without a window's captions (English has none) after one with
// them: the form shows its own texts again, not the other language's.
TEST_F(LanguageFormTest, AFileWithoutAKeyGivesBackTheTextAnEarlierFileReplaced)
{
    writeLanguage("other", kCaptions);
    writeLanguage("partial", "[FixtureWindow.Captions]\nbtnApply=Anwenden\n");
    writeLanguage("bare", "");
    LanguageForm adapter(&f.form);
    // The form's design texts, captured before any file is applied.
    const std::vector<std::string> own = shownTexts(f);

    language.translateWindow("other", adapter, "FixtureWindow");
    ASSERT_NE(shownTexts(f), own);
    // partial sets only btnApply. Every other text goes back to its design text rather than
    // keeping what "other" set.
    language.translateWindow("partial", adapter, "FixtureWindow");
    EXPECT_EQ(f.btnApply->text().toStdString(), "Anwenden");
    EXPECT_EQ(f.form.windowTitle().toStdString(), "design title");
    EXPECT_EQ(f.miFile->title().toStdString(), "design file");
    // bare has no section for the window, so every text returns to the form's own.
    language.translateWindow("bare", adapter, "FixtureWindow");
    EXPECT_EQ(shownTexts(f), own);

    // A text the program changed after a file set it stays the program's.
    language.translateWindow("other", adapter, "FixtureWindow");
    // The program changes the title after "other" set it. "bare" then leaves that title alone but
    // still restores btnApply.
    f.form.setWindowTitle("Orvanta - office.xml");
    language.translateWindow("bare", adapter, "FixtureWindow");
    EXPECT_EQ(f.form.windowTitle().toStdString(), "Orvanta - office.xml");
    EXPECT_EQ(f.btnApply->text().toStdString(), "design apply");
}

TEST_F(LanguageFormTest, ListsShowTheirFirstItemAfterEveryTranslation)
{
    writeLanguage("test", "[FixtureWindow.Captions]\n");
    // Row 1 is chosen beforehand; even an empty section moves both lists back to their first item.
    f.lstItems->setCurrentRow(1);
    LanguageForm adapter(&f.form);
    language.translateWindow("test", adapter, "FixtureWindow");
    EXPECT_EQ(f.cmbKind->currentIndex(), 0);
    EXPECT_EQ(f.lstItems->currentRow(), 0);
}

TEST_F(LanguageFormTest, NewMonitorDefaults)
{
    LanguageForm adapter(&f.form);
    f.chbStaticIP->setChecked(true);
    f.tiFEDown->setChecked(true);
    f.radDSMegabytes->setChecked(true);
    // Reading the date both before and after the call lets the check pass even if the day changes
    // in between.
    const QDate before = QDate::currentDate();

    // Applies the defaults for the MP window. The memo and the qt_ edit are expected to keep their
    // texts.
    language.applyDefaults(adapter, "MP");

    EXPECT_EQ(f.edtMonitorName->text(), "New Monitor");
    EXPECT_EQ(f.edtTTL->value(), 64);
    EXPECT_TRUE(f.chbCheckOnCreation->isChecked());
    EXPECT_FALSE(f.chbStaticIP->isChecked());
    EXPECT_TRUE(f.radDSPercent->isChecked());
    EXPECT_FALSE(f.radDSMegabytes->isChecked());
    EXPECT_TRUE(f.tiFEUp->isChecked());
    EXPECT_FALSE(f.tiFEDown->isChecked());
    EXPECT_EQ(f.cmbKind->currentIndex(), 0);
    EXPECT_GE(f.dtpFrom->date(), before);
    EXPECT_LE(f.dtpFrom->date(), QDate::currentDate());
    EXPECT_EQ(f.memDescr->toPlainText(), "memo text");
    EXPECT_EQ(f.hidden->text(), "keep");
}

// "DevicePropWindow" names no entry: every handled control is reset, even
// the chosen button of an exclusive group and the ticked page of an
// exclusive toolbar.
TEST_F(LanguageFormTest, ResetWithoutEntriesClearsEveryHandledControl)
{
    LanguageForm adapter(&f.form);
    f.chbCheckOnCreation->setChecked(true);
    f.radDSPercent->setChecked(true);
    f.radRCShutdown->setChecked(true);
    f.tiFEUp->setChecked(true);
    f.edtTTL->setValue(99);

    language.applyDefaults(adapter, "DevicePropWindow");

    EXPECT_EQ(f.edtMonitorName->text(), "");
    EXPECT_EQ(f.edtTTL->value(), 0);
    EXPECT_EQ(f.cmbKind->currentIndex(), 0);
    // Both exclusive groups lose their checked button: the one made with QButtonGroup and the one
    // formed by a shared parent. A Qt exclusive group normally refuses to uncheck its checked
    // button, so the checks below also confirm the groups stay exclusive.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             f.chbCheckOnCreation, f.chbStaticIP, f.radDSPercent, f.radDSMegabytes, f.radRCRestart, f.radRCShutdown})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(f.tiFEUp->isChecked());
    EXPECT_FALSE(f.tiFEDown->isChecked());

    // The groups stay exclusive afterwards.
    f.radDSPercent->setChecked(true);
    f.radDSMegabytes->setChecked(true);
    EXPECT_FALSE(f.radDSPercent->isChecked());
    f.radRCRestart->setChecked(true);
    f.radRCShutdown->setChecked(true);
    EXPECT_FALSE(f.radRCRestart->isChecked());
    f.tiFEUp->setChecked(true);
    f.tiFEDown->setChecked(true);
    EXPECT_FALSE(f.tiFEUp->isChecked());
}

TEST_F(LanguageFormTest, RegisteredFormIsTranslatedByEveryLoadUntilItGoes)
{
    writeLanguage("one", "[MainWindow.Captions]\nCaption=First\n");
    writeLanguage("two", "[MainWindow.Captions]\nCaption=Second\n");
    // This constructor registers the adapter with the language under MainWindow, so loadLanguage
    // translates the form without any call to translateWindow.
    auto adapter = std::make_unique<LanguageForm>(&f.form, "MainWindow", &language);
    language.loadLanguage("one");
    EXPECT_EQ(f.form.windowTitle(), "First");
    // Destroying the adapter ends its registration, so the second load leaves the title as the
    // first load set it.
    adapter.reset();
    language.loadLanguage("two");
    EXPECT_EQ(f.form.windowTitle(), "First");
}

} // namespace
