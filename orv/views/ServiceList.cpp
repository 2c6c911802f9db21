#include "views/ServiceList.h"

#include "common/LCUtils.h"

#include <QComboBox>
#include <QListWidget>

void listServices(const std::string& machine, QComboBox* box)
{
    const QString typed = box->currentText();
    box->clear();
    for (const std::string& item : serviceItems(machine))
        box->addItem(QString::fromStdString(item));
    // An editable box keeps what the user typed, as a picker's edit did.
    if (box->isEditable())
        box->setEditText(typed);
}

void listServices(const std::string& machine, QListWidget* list)
{
    list->clear();
    for (const std::string& item : serviceItems(machine))
        list->addItem(QString::fromStdString(item));
}
