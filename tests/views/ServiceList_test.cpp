#include "views/ServiceList.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

namespace {

// A machine that cannot be asked empties the pickers and reports nothing.
TEST(ServiceList, UnreachableMachineLeavesEmptyPickers)
{
    testApplication();
    QComboBox box;
    box.setEditable(true);
    box.addItems({"old.service [Old]", "other.service [Other]"});
    box.setEditText("typed.service");
    listServices("192.0.2.7", &box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentText(), "typed.service");

    QListWidget list;
    list.addItems({"old.service [Old]"});
    listServices("fileserver.example", &list);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
