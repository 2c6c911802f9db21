// Measures the project file tool's window offscreen on one group of many
// devices (20,000 by default, five monitors each):
//   expand_ms  expanding the group in the target tree, from the command
//              until the tree has painted its rows (the rows made anew
//              before each run, as after a load);
//   click_ms   checking and unchecking the group's last device in the
//              target tree, with the marks above it settled, the copy
//              command's state found again (a source and its monitors are
//              chosen, so the walk looks for a target) and the tree painted;
//   group_click_ms  the same for the group's own check box, which marks
//              every device and monitor below it;
//   remove_ms  in "Edit structure", removing every device of the group but
//              the first (selected as Shift+End selects them, the question
//              answered Yes), until the tree has painted what is left; once,
//              at the end.
// Each is run five times (the clicks ten); the lines give the medians and
// the slowest, the last one:
//   expand_ms=… click_ms=…
// Options: --devices N (20000), --monitors M (5).
#include "planwright/window/PWDialogs.h"
#include "planwright/window/PWSourceTree.h"
#include "planwright/window/PWTreeModel.h"
#include "planwright/window/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTabBar>
#include <QListWidget>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NoDialogs final : public PWDialogs
{
public:
    QString openFile(QWidget*, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&) override { return {}; }
    bool inputText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                        QMessageBox::StandardButtons) override
    {
        if (text == "Do you want to remove selected nodes?")
            return QMessageBox::Yes;
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return QMessageBox::No;
    }
};

void writeProject(const std::string& path, int devices, int monitors)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">\n"
        << "  <Group id=\"5\" name=\"Everything\" groupType=\"1\">\n";
    int id = 6;
    for (int d = 0; d < devices; ++d) {
        out << "    <Device id=\"" << id++ << "\" name=\"host" << d << "\" devType=\"5\" ipAddress=\"10."
            << (d >> 16 & 255) << '.' << (d >> 8 & 255) << '.' << (d & 255) << "\">\n";
        for (int m = 0; m < monitors; ++m)
            out << "      <Monitor id=\"" << id++ << "\" name=\"check " << m << "\" type=\"TCP\" interval=\"60\">"
                << "<Probe serverPort=\"" << 1000 + m << "\"/></Monitor>\n";
        out << "    </Device>\n";
    }
    out << "  </Group>\n  <Connections/>\n</NetProject>\n";
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The tree shows what it was told: events handled, the rows painted.
void settle(QTreeView* view)
{
    QApplication::processEvents();
    view->viewport()->repaint();
}

struct Figures
{
    double median = 0;
    double max = 0;
};

Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

int option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int devices = std::max(1, option(argc, argv, "--devices", 20000));
    const int monitors = std::max(1, option(argc, argv, "--monitors", 5));
    QApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "planwright-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "big.xml").string();
    writeProject(path, devices, monitors);

    TForm1 form(std::make_unique<NoDialogs>());
    form.show();
    const auto loadStart = Clock::now();
    if (!form.loadFile(QString::fromStdString(path)))
        return 1;
    QApplication::processEvents();
    std::printf("devices=%d monitors=%d load_ms=%.1f\n", devices, devices * monitors, msSince(loadStart));

    PWTreeModel* model = form.targetModel();
    QTreeView* tree = form.vtvCheck;
    const QModelIndex root = model->index(0, 0);
    tree->expand(root);
    settle(tree);
    const LCXmlElement group = model->element(model->index(0, 0, root));

    std::vector<double> expand;
    for (int run = 0; run < 5; ++run) {
        tree->collapse(model->indexOf(group));
        model->reinitialise(tree);  // the rows gathered anew, as after a load
        settle(tree);
        const auto start = Clock::now();
        tree->expand(model->indexOf(group));
        settle(tree);
        expand.push_back(msSince(start));
    }
    const QModelIndex groupRow = model->indexOf(group);
    if (model->rowCount(groupRow) != devices) {
        std::fprintf(stderr, "the group shows %d rows, not %d\n", model->rowCount(groupRow), devices);
        return 1;
    }

    // A source with its monitors chosen, so that each click has the copy
    // command look for a target.
    form.vtvSelect->expand(form.sourceModel()->index(0, 0));
    form.vtvSelect->setCurrentIndex(form.sourceModel()->indexOf(model->element(model->index(0, 0, groupRow))));
    form.CheckBox2->click();
    tree->scrollTo(model->index(devices - 1, 0, groupRow));
    settle(tree);

    const auto clicks = [&](const QModelIndex& row, int times) {
        std::vector<double> v;
        for (int i = 0; i < times; ++i) {
            const auto start = Clock::now();
            model->setData(row, i % 2 == 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            settle(tree);
            v.push_back(msSince(start));
        }
        return figures(v);
    };
    const Figures click = clicks(model->index(devices - 1, 0, groupRow), 10);
    const Figures groupClick = clicks(groupRow, 10);
    const Figures expanded = figures(expand);

    // Removing all devices but the first, as Shift+End selects them.
    form.TabControl1->setCurrentIndex(2);
    PWSourceTree* source = form.vtvSelect;
    PWTreeModel* sourceModel = form.sourceModel();
    source->expand(sourceModel->index(0, 0));
    const QModelIndex sourceGroup = sourceModel->indexOf(group);
    source->expand(sourceGroup);
    settle(source);
    source->setCurrentIndex(sourceModel->index(1, 0, sourceGroup));
    source->selectionModel()->select(QItemSelection(sourceModel->index(1, 0, sourceGroup),
                                                    sourceModel->index(devices - 1, 0, sourceGroup)),
                                     QItemSelectionModel::ClearAndSelect);
    const auto removeStart = Clock::now();
    form.itemRemoveGroupClick();
    settle(source);
    const double removeMs = msSince(removeStart);
    if (sourceModel->rowCount(sourceModel->indexOf(group)) != 1) {
        std::fprintf(stderr, "the group shows %d rows after the removal, not 1\n", sourceModel->rowCount(sourceModel->indexOf(group)));
        return 1;
    }

    std::printf("expand_ms_max=%.1f click_ms_max=%.1f group_click_ms=%.1f group_click_ms_max=%.1f remove_ms=%.1f\n",
                expanded.max, click.max, groupClick.median, groupClick.max, removeMs);
    std::printf("expand_ms=%.1f click_ms=%.1f\n", expanded.median, click.median);
    std::filesystem::remove_all(folder);
    return 0;
}
