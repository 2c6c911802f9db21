/*
 * name_ is read and written under lock_ because the engine reads it for log lines; setName
 * rebuilds the caption from the new name after the lock is released.
 */
#include "model/LNGroup.h"

#include "model/LNTextMeasurer.h"

LNGroup::LNGroup(int id, const std::string& name) : LNElement(id, ElementGroup), name_(name), caption_(wrapCaption(name)) {}

std::string LNGroup::name() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return name_;
}

void LNGroup::setName(const std::string& name)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        name_ = name;
    }
    caption_ = wrapCaption(name);
}
