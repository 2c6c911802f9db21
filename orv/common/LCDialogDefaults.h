// The built-in starting values of the property dialogs' controls, keyed by
// dialog prefix ("MP", "AP", "DP", "GP") plus control name. Filled once on
// construction and never changed, so any thread may read it. Owned by the
// language manager.
#pragma once

#include <map>
#include <string>

class LCDialogDefaults
{
public:
    LCDialogDefaults();

    // The entry's value, or an empty text when there is none.
    std::string value(const std::string& key) const;
    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};
