#include "model/LNGroup.h"

#include "model/LNTextMeasurer.h"

LNGroup::LNGroup(int id, const std::string& name) : LNElement(id, ElementGroup), name_(name), caption_(wrapCaption(name)) {}

void LNGroup::setName(const std::string& name)
{
    name_ = name;
    caption_ = wrapCaption(name);
}
