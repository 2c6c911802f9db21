// The main window's monitor list columns, its Languages menu and the tree
// selection that chooses the menus' states and the list's monitors.
#include "forms/TFrmMainORV.h"

#include "forms/MonitorPanel.h"

#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/TUTFIniFile.h"
#include "forms/ColumnFit.h"
#include "forms/MainWindowParts.h"
#include "model/LNDevice.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

using mainwindow::kColumnNames;
using mainwindow::kIconColumnWidth;
using mainwindow::makeAction;

// Captions are indexed by tag, and index 0 is left empty. Tag t reads the language text "MainList"
// followed by t+1, so tag 3 reads "MainList4". An empty text falls back to kColumnNames[tag].
std::array<QString, MonitorListModel::kTagCount> TFrmMainORV::columnCaptions() const
{
    std::array<QString, MonitorListModel::kTagCount> captions;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag) {
        const std::string caption = text("MainList" + std::to_string(tag + 1));
        captions[static_cast<std::size_t>(tag)] = caption.empty() ? QString(kColumnNames[tag]) : qt(caption);
    }
    return captions;
}

void TFrmMainORV::rebuildMonitorColumns()
{
    if (!treePresenter_)
        return;
    // The "columns" option is forced to eleven '0' or '1' characters and written back. A stored
    // "1012" is padded to "10120000000", then every character that is not '1' becomes '0', giving
    // "10100000000".
    std::string mask = options_.getString("columns").substr(0, 11);
    mask.resize(11, '0');
    for (char& c : mask)
        if (c != '1')
            c = '0';
    options_.setString("columns", mask);
    const auto captions = columnCaptions();
    // Menu item i stands for mask character i and tag i+1, so it takes caption i+1.
    for (int i = 0; i < 11; ++i) {
        QAction* item = columnItems_[static_cast<std::size_t>(i)];
        item->setChecked(mask[static_cast<std::size_t>(i)] == '1');
        item->setText(captions[static_cast<std::size_t>(i + 1)]);
    }

    MonitorListModel* model = treePresenter_->listModel();
    QHeaderView* header = lstMonitors->header();
    // Widths are kept while the header still shows the old columns; after setColumns they are read
    // back by tag.
    storeMonitorColumnWidths();

    // Tag t is shown when mask character t-1 is '1', so "10100000000" gives tags 1 and 3.
    std::vector<int> tags;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag)
        if (mask[static_cast<std::size_t>(tag - 1)] == '1')
            tags.push_back(tag);
    model->clear();
    model->setColumns(tags, captions);
    // Column 0 is fixed at kIconColumnWidth, and readMonitorColumnWidths skips it.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, kIconColumnWidth);
    readMonitorColumnWidths();
    // The time stamp column holds each monitor's last change, without a dot.
    if (ColumnFit* fit = ColumnFit::of(lstMonitors)) {
        fit->clearSamples();
        if (const int column = model->columnOfTag(mainwindow::kTimeStampTag); column >= 0)
            fit->setSample(column, mainwindow::widestTimeStamp(), false);
    }
    // Rows are refilled only for a selected element (id 0 is none) and only while
    // monitorListAtShow_ is false, since clear emptied the model.
    if (const int selected = treePresenter_->selectedElementId(); selected != 0 && !monitorListAtShow_)
        treePresenter_->showMonitorsOf(selected);
}

void TFrmMainORV::readMonitorColumnWidths()
{
    if (!treePresenter_)
        return;
    // Each shown column's width is stored under its tag; the colour dot's
    // column keeps its own.
    const std::vector<int>& shown = treePresenter_->listModel()->columnTags();
    // Column c reads the option "lstMonitors" followed by its tag+1. Column 1 showing tag 3 reads
    // "lstMonitors4", so a width follows its tag to any position.
    for (int column = 1; column < static_cast<int>(shown.size()); ++column)
        ColumnFit::giveStoredWidth(lstMonitors, column,
                                   options_.getInt("lstMonitors" + std::to_string(shown[static_cast<std::size_t>(column)] + 1)));
}

void TFrmMainORV::pmColumnClick()
{
    // Only senders that are column items are handled; any other sender, or none, is ignored.
    auto* item = qobject_cast<QAction*>(sender());
    const auto it = std::find(columnItems_.begin(), columnItems_.end(), item);
    if (it == columnItems_.end())
        return;
    std::string mask = options_.getString("columns").substr(0, 11);
    mask.resize(11, '0');
    // The item's index in columnItems_ is its mask position; rebuildMonitorColumns then cleans the
    // rest of the mask and rebuilds the list.
    mask[static_cast<std::size_t>(it - columnItems_.begin())] = item->isChecked() ? '1' : '0';
    options_.setString("columns", mask);
    rebuildMonitorColumns();
}

void TFrmMainORV::fillLanguageMenu()
{
    // current_dir is joined by plain string concatenation, so it must end with a separator. The
    // error_code overloads make a missing or unreadable folder yield no items instead of throwing.
    const std::filesystem::path folder = options_.getString("current_dir") + "languages";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".ini" && !entry.is_directory(ec))
            files.push_back(entry.path());
    // Sorting by path orders the menu by file name.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string caption;
        std::string name;
        // A file whose reading throws LCError is skipped, and both Language and Name must be
        // non-empty for the file to get an item.
        try {
            TUTFIniFile ini(file.string());
            caption = ini.ReadString("Translation", "Language", "");
            name = ini.ReadString("Translation", "Name", "");
        } catch (const LCError&) {
            continue;  // unreadable: not offered
        }
        if (caption.empty() || name.empty())
            continue;
        // The language is loaded by its file's name (the name the file gives
        // may name no file, or another one), which travels in the item's
        // data: it need not be usable as an object name.
        const std::string stem = file.stem().string();
        QAction* item = makeAction(miFileLanguages, ("mi" + name).c_str(), qt(caption));
        item->setCheckable(true);
        item->setData(qt(stem));
        // The item is ticked when the file's stem equals the "language" option.
        item->setChecked(stem == options_.getString("language"));
        languageItems_->addAction(item);
        miFileLanguages->addAction(item);
    }
}

void TFrmMainORV::miFileLanguagesClick(QAction* item)
{
    const std::string name = item->data().toString().toStdString();
    // Loading is skipped for the language already in force, and the ticks are then reset from
    // languageName whatever loading did.
    if (name != language_.languageName())
        language_.loadLanguage(name);
    // A file gone since the menu was made loads nothing: the tick stays on
    // the language in force.
    for (QAction* entry : languageItems_->actions())
        entry->setChecked(entry->data().toString().toStdString() == language_.languageName());
}

void TFrmMainORV::trvNetChange()
{
    // Nothing happens while a project loads or without a tree presenter. The device count is shown
    // even when no element is selected.
    if (!treePresenter_ || projectLoading_)
        return;
    showDeviceCount();
    LNElement* element = selectedTreeElement();
    if (!element)
        return;
    updateElementMenus(element);
    showSelectedElementLine();
}

void TFrmMainORV::showSelectedElementLine()
{
    LNElement* element = treePresenter_ ? selectedTreeElement() : nullptr;
    if (!element)
        return;
    // An empty path leaves the panel's previous path. The description is set only for a device and
    // cleared for any other kind.
    if (const std::string path = treeInterface_->elementPathText(element, shownPart); !path.empty())
        monitorPanel_->setPath(qt(path));
    monitorPanel_->setDescription(element->kind() == ElementDevice ? qtShown(static_cast<LNDevice*>(element)->description())
                                                                   : QString());
}

void TFrmMainORV::showEditedElements()
{
    if (!treePresenter_)
        return;
    // Captions and list rows are refreshed before the counts and the monitor panel; the element
    // line is skipped while the map view is shown.
    treePresenter_->refreshCaptions();
    treePresenter_->refillListRows();
    showMonitorCounts();
    if (!mapViewShown_)
        showSelectedElementLine();
    refreshMonitorPanel();
    showMapPath();
}
