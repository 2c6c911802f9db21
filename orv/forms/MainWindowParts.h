// Small helpers shared by the files of the main window (TFrmMainORV is one
// class in several files, one per concern); nothing else includes this.
#pragma once

#include "common/LCUtils.h"
#include "views/Mnemonics.h"
#include "views/QtText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QStyle>
#include <QString>
#include <QTreeView>
#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace mainwindow {

// The monitor list's columns as the form has them, by tag (0 the icon).
inline constexpr const char* kColumnNames[] = {"",           "Name",     "Device",    "Host",
                                               "IP address", "Type",     "Interval",  "Time stamp",
                                               "Duration",   "Stability", "Green/Red/Black", "Result"};
inline constexpr int kIconColumnWidth = 25;
inline constexpr int kTimeStampTag = 7;

// The widest time stamp the lists show, for their time stamp columns.
inline QString widestTimeStamp()
{
    return qt(dateTimeText(platform::SystemTime {2000, 12, 0, 28, 20, 58, 58, 0}));
}

inline QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    return action;
}

inline QMenu* makeMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    // Given as the menu opens, so entries added or translated since have one.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { giveMenuMnemonics(menu); });
    return menu;
}

// Hands one widget's events to a function (owned by the widget); true
// from it eats the event.
class EventHook final : public QObject
{
public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> handler)
        : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    std::function<bool(QEvent*)> handler_;
};

// The log pages of pgcLogging.
enum LogPage { PageAllMonitors = 0, PageThisMonitor = 1, PageActivity = 2, PageActions = 3 };

} // namespace mainwindow
