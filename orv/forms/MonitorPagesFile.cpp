// The pages of the file kinds: existence, size, count, compare, disk space,
// CRC-32 and content. Each names its file with an editable box, a browse
// button that picks a file or folder on this computer, and a
// refresh button that fills the box with the device's shares (for a share
// path; it stands aside while the box holds a local path). "status"
// follows the first name.
#include "forms/MonitorPages.h"
#include "forms/TFrmMonitorProp.h"

#include "forms/MonitorPropRules.h"
#include "model/LNEnums.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <climits>
#include <string>
#include <utility>

namespace MonitorPages {

namespace {

// The browse button of `box`, picking a file (or a folder) on this
// computer into the box.
QToolButton* browseOf(const Hooks& hooks, QWidget* page, const std::string& name, QComboBox* box, bool folder)
{
    // The hook's function is copied into the click lambda, so the button keeps working after hooks
    // is gone.
    QToolButton* button = toolOf(page, name.c_str(), "Browse...", [browse = hooks.browseLocal, box, folder] { browse(box, folder); });
    button->setToolTip(folder ? QStringLiteral("Choose a folder on this computer")
                              : QStringLiteral("Choose a file on this computer"));
    return button;
}

QToolButton* refreshOf(const Hooks& hooks, QWidget* page, const std::string& name)
{
    // An empty refreshShares hook leaves the button unconnected, because toolOf connects only a
    // set click.
    QToolButton* button = toolOf(page, name.c_str(), "Refresh", hooks.refreshShares);
    button->setToolTip(QStringLiteral("List the device's shares (a local path beginning with \"/\" needs none)"));
    return button;
}

// The file name line: the box, its browse button and its refresh button.
QComboBox* nameLine(const Hooks& hooks, QWidget* page, const char* prefix, Caption caption, bool folder = false)
{
    const std::string p = prefix;
    // With prefix "FS" the controls are "cmbFSName", "tiFSBrowse" and "tiFSRefresh"; the box is
    // editable and starts with no items.
    auto* box = listOf(page, ("cmb" + p + "Name").c_str(), {}, true);
    RowKit().line(page, caption, {box, browseOf(hooks, page, "ti" + p + "Browse", box, folder), refreshOf(hooks, page, "ti" + p + "Refresh")});
    return box;
}

QRadioButton* radioOf(QWidget* page, const char* name, const char* text)
{
    auto* button = new QRadioButton(QString::fromUtf8(text), page);
    button->setObjectName(name);
    return button;
}

void buildExistence(const Hooks& hooks, KindRows& rows)
{
    // rows is indexed by kind, so it must already hold an entry at MonitorFileExists; each builder
    // below relies on the same rule for its own kind.
    QWidget* p = hooks.page(MonitorFileExists, "tabFileEx");
    title(p, "lblFETitle", "File existence probe");
    auto* name = nameLine(hooks, p, "FE", {"lblFEName", "File name:"});
    auto* what = listOf(p, "cmbFEWhat", {"exists", "does not exist"});
    ParamRow status = statusLine(p, "FE", {lineLabel(p, "lblFEIf", "if the file"), what});
    // The words "exist" and "not_exist" are listed in the same order as the list's rows.
    rows[MonitorFileExists] = {textParam("name", name), status, wordsParam("what", what, {"exist", "not_exist"}, 1)};
}

void buildSize(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorFileSize, "tabFileSize");
    title(p, "lblFSTitle", "File size probe");
    auto* name = nameLine(hooks, p, "FS", {"lblFSName", "File name:"});
    ParamRow status = statusLine(p, "FS", {lineLabel(p, "lblFSIf", "if selected file size:")});
    auto* chbMore = checkOf(p, "chbFSMore", "is more than");
    // Both limits run from 0 to INT_MAX kilobytes.
    auto* more = spinOf(p, "edtFSMore", INT_MAX);
    kit.line(p, chbMore, {more, lineLabel(p, "lblFSMoreUnit", "KB")});
    auto* chbLess = checkOf(p, "chbFSLess", "is less than");
    auto* less = spinOf(p, "edtFSLess", INT_MAX);
    kit.line(p, chbLess, {less, lineLabel(p, "lblFSLessUnit", "KB")});
    // Each spin starts disabled and follows its check box's toggled signal, so a loader that ticks
    // the box also enables the spin. Because "0" is the empty value, a ticked limit of 0 is
    // written as "0" and loads back unticked.
    for (auto [box, spin] : {std::pair{chbMore, more}, std::pair{chbLess, less}}) {
        spin->setEnabled(false);
        QObject::connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
    }
    rows[MonitorFileSize] = {textParam("name", name), status, optionalParam("less", chbLess, less, "0"),
                             optionalParam("more", chbMore, more, "0")};
}

void buildCount(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorFileCount, "tabFileCount");
    title(p, "lblFNTitle", "File count probe");
    // The name here is a folder, so its browse button picks a folder.
    auto* name = nameLine(hooks, p, "FN", {"lblFNName", "Directory:"}, true);
    auto* rule = comparisonList(p, "cmbFNWhat");
    auto* count = spinOf(p, "edtFNCount", INT_MAX);
    ParamRow status = statusLine(p, "FN", {lineLabel(p, "lblFNIf", "if number of files is"), rule, count});
    auto* look = kit.add(p, "chbFNLook", {}, checkOf(p, "chbFNLook", "Look for files in subfolders"));
    auto* sub = kit.add(p, "chbFNSubfolders", {}, checkOf(p, "chbFNSubfolders", "Count subfolders"));
    // Each check box is written as "set" or "unset".
    rows[MonitorFileCount] = {textParam("name", name), status, comparisonParam("rule", rule),
                              spinParam("count", count), choiceParam("look", look, nullptr, "set", "unset"),
                              choiceParam("subfolders", sub, nullptr, "set", "unset")};
}

void buildCompare(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorFileCompare, "tabFileCmp");
    title(p, "lblFCTitle", "File compare probe");
    // Both names are editable boxes with no items.
    auto* first = listOf(p, "cmbFCFirst", {}, true);
    auto* second = listOf(p, "cmbFCSecond", {}, true);
    QToolButton* refresh = refreshOf(hooks, p, "tiFCRefresh");
    // The first line keeps the refresh button's room, so both names get
    // boxes of one width.
    auto* room = new QWidget(p);
    // The spacer takes the refresh button's size hint as it is when the page is built.
    room->setFixedSize(refresh->sizeHint());
    kit.line(p, {"lblFCFirst", "First file:"}, {first, browseOf(hooks, p, "tiFCBrowseFirst", first, false), room});
    // Only the second line has the refresh button; both browse buttons pick files.
    kit.line(p, {"lblFCSecond", "Second file:"}, {second, browseOf(hooks, p, "tiFCBrowseSecond", second, false), refresh});
    auto* what = listOf(p, "cmbFCWhat", {"Equal", "Not equal"});
    ParamRow status = statusLine(p, "FC", {lineLabel(p, "lblFCIf", "if selected files are"), what});
    auto* content = kit.add(p, "chbFCContent", {}, checkOf(p, "chbFCContent", "Compare content of files"));
    rows[MonitorFileCompare] = {textParam("first", first), textParam("second", second), status,
                                choiceParam("content", content, nullptr, "set", "unset"),
                                wordsParam("what", what, {"equal", "not_equal"}, 1)};
}

void buildDiskSpace(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorDiskSpace, "pgcDiskSpace");
    title(p, "lblDSTitle", "Disk space probe");
    auto* name = nameLine(hooks, p, "DS", {"lblDSName", "Volume:"}, true);
    // The words "less" and "more" written for "what" follow these two rows in order.
    auto* what = listOf(p, "cmbDSWhat", {"Amount of free space is less than", "Amount of used space is more than"});
    ParamRow status = statusLine(p, "DS", {lineLabel(p, "lblDSIf", "if"), what});
    kit.label(p, "lblDSSize", "Size", true);
    auto* radPercent = radioOf(p, "radDSPercent", "Percent:");
    // Percent runs from 0 to 100 in steps of 5, and the size in megabytes from 0 to INT_MAX.
    auto* percent = spinOf(p, "edtDSPercent", 100, 5);
    kit.line(p, radPercent, {percent, lineLabel(p, "lblDSPercentUnit", "%")});
    auto* radValue = radioOf(p, "radDSValue", "Size:");
    auto* megabytes = spinOf(p, "edtDSValue", INT_MAX);
    kit.line(p, radValue, {megabytes, lineLabel(p, "lblDSValueUnit", "MB")});
    // The group makes the two size items exclusive.
    auto* group = new QButtonGroup(p);
    group->addButton(radPercent);
    group->addButton(radValue);
    // Changing a spin picks its own size.
    const auto loading = hooks.loading;
    // While hooks.loading is true, filling a spin leaves the items alone. That way the stored
    // "size" choice decides which item is ticked, not the order in which rows are filled.
    QObject::connect(percent, &QSpinBox::valueChanged, radPercent, [loading, radPercent] {
        if (!loading())
            radPercent->setChecked(true);
    });
    QObject::connect(megabytes, &QSpinBox::valueChanged, radValue, [loading, radValue] {
        if (!loading())
            radValue->setChecked(true);
    });
    // The "value" row shares one stored number between the two spins, and whichever item is ticked
    // at the time picks the spin. It therefore depends on the "size" row's state and sits after
    // it. With percent ticked and 20 shown, "20" is written.
    rows[MonitorDiskSpace] = {
        textParam("name", name), status, wordsParam("what", what, {"less", "more"}, 1),
        choiceParam("size", radPercent, radValue, "percent", "value"),
        {"value",
         [radPercent, percent, megabytes](const std::string& v) {
             // As it stands, for OK to refuse what the check would.
             showStoredNumber(radPercent->isChecked() ? percent : megabytes, v);
         },
         [radPercent, percent, megabytes]() -> std::optional<std::string> {
             return (radPercent->isChecked() ? percent : megabytes)->cleanText().toStdString();
         }},
    };
}

void buildCrc(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorFileCrc, "pgcCRC");
    title(p, "lblCRCTitle", "File CRC32 probe");
    auto* name = nameLine(hooks, p, "CRC", {"lblCRCName", "File name:"});
    auto* what = listOf(p, "cmbCRCWhat", {"Changes", "Equal to", "Not equal to"});
    auto* value = new QLineEdit(p);
    value->setObjectName("edtCRCValue");
    ParamRow status = statusLine(p, "CRC", {lineLabel(p, "lblCRCIf", "if CRC32 of file"), what, value});
    // "Changes" compares with the last CRC the probe saw: no value to give.
    QObject::connect(what, &QComboBox::currentIndexChanged, value, [value](int row) { value->setEnabled(row != 0); });
    // The signal fires only on a change, so the starting state is set here as well.
    value->setEnabled(what->currentIndex() != 0);
    // The hint is shown in gray through its palette's WindowText colour.
    QLabel* hint = kit.label(p, "lblCRCHint", "Example: 7426DA8B");
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    hint->setPalette(palette);
    // The value saver writes nothing without a row, an empty value for "Changes", and the box's
    // text for either comparison.
    rows[MonitorFileCrc] = {
        textParam("name", name), status, wordsParam("what", what, {"change", "equal", "not_equal"}, 2),
        {"value", [value](const std::string& v) { value->setText(QString::fromStdString(v)); },
         [what, value]() -> std::optional<std::string> {
             if (what->currentIndex() < 0)
                 return std::nullopt;
             return what->currentIndex() == 0 ? std::string() : value->text().toStdString();
         }},
        // The probe keeps its last CRC here; an edit starts it afresh.
        fixedParam("crc32", ""),
    };
}

void buildContent(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    QWidget* p = hooks.page(MonitorFileContent, "pgcFileContent");
    title(p, "lblFRTitle", "File content probe");
    auto* name = nameLine(hooks, p, "FR", {"lblFRName", "File name:"});
    auto* rule = comparisonList(p, "cmbFRWhat");
    // The count of matching lines runs from 0 to INT_MAX.
    auto* value = spinOf(p, "edtFRValue", INT_MAX);
    ParamRow status =
        statusLine(p, "FR", {lineLabel(p, "lblFRIf", "if pattern matched"), rule, value, lineLabel(p, "lblFRValueUnit", "lines")});
    auto* pattern = new QLineEdit(p);
    pattern->setObjectName("edtFRPattern");
    // Nothing is connected to the button's click; InstantPopup makes any press open the menu.
    QToolButton* menuButton = toolOf(p, "tlbFRRegular", "Pattern", nullptr);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    // Each group of MonitorPropRules::kPatternMenus becomes a submenu whose actions pass their
    // item text to the insertPattern hook. The item pointer is kept, so the items must outlive the
    // menu.
    for (const MonitorPropRules::PatternMenu& group : MonitorPropRules::kPatternMenus) {
        QMenu* sub = menu->addMenu(QString::fromUtf8(group.title));
        for (const char* item : group.items)
            QObject::connect(sub->addAction(QString::fromUtf8(item)), &QAction::triggered, p,
                             [insert = hooks.insertPattern, item] { insert(item); });
    }
    menuButton->setMenu(menu);
    kit.line(p, {"lblFRPattern", "Line pattern:"}, {pattern, menuButton});
    auto* use = kit.add(p, "chbFRUseRegExpr", {}, checkOf(p, "chbFRUseRegExpr", "Use regular expression"));
    // The regular-expression check is written as "true" or "false", unlike the "set" and "unset"
    // of the other pages.
    rows[MonitorFileContent] = {textParam("name", name), status, comparisonParam("rule", rule),
                                spinParam("value", value), textParam("pattern", pattern),
                                choiceParam("use", use, nullptr, "true", "false")};
}

} // namespace

void buildFile(const Hooks& hooks, KindRows& rows)
{
    // The FileRow page "tabMisc" is asked for first and its widget is not kept. Each builder then
    // fetches its own kind's page and fills rows at its kind.
    hooks.page(TFrmMonitorProp::FileRow, "tabMisc");
    buildExistence(hooks, rows);
    buildSize(hooks, rows);
    buildCount(hooks, rows);
    buildCompare(hooks, rows);
    buildDiskSpace(hooks, rows);
    buildCrc(hooks, rows);
    buildContent(hooks, rows);
}

} // namespace MonitorPages
