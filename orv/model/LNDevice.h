// A device of the project: the computer or appliance its monitors check.
// Made and edited on the GUI thread, owned by the tree facade; engine, probe
// and action threads read its name, addresses and credentials while a check
// runs. Lock: lock_ guards those texts and autoResolve; a leaf (LNMonitor's
// lock may be held while it is taken, never the other way round).
#pragma once

#include "model/LNElement.h"

#include <mutex>
#include <string>

class LNGroup;

class LNDevice : public LNElement
{
public:
    // The parent group is not owned; it may be set later, before insertion.
    LNDevice(int id, LNGroup* parentGroup, const std::string& name, const std::string& ipAddress);

    LNGroup* parentGroup() const { return parentGroup_; }
    void setParentGroup(LNGroup* group) { parentGroup_ = group; }

    std::string name() const;
    // Also remakes the map caption.
    void setName(const std::string& name);
    std::string caption() const;
    std::string description() const;
    void setDescription(const std::string& text);
    std::string hostName() const;
    void setHostName(const std::string& text);
    std::string ipAddress() const;
    void setIpAddress(const std::string& text);
    std::string macAddress() const;
    void setMacAddress(const std::string& text);
    std::string user() const;
    void setUser(const std::string& text);
    // In clear in memory; only the project file scrambles it.
    std::string password() const;
    void setPassword(const std::string& text);
    // True: remote checks address the device by its host name.
    bool autoResolve() const;
    void setAutoResolve(bool value);

    // The share root for remote checks: "\\" + address + "\" with the host
    // name (autoResolve) or the IP address; an address that already starts
    // with a backslash is used as it is; an empty one gives "\\".
    std::string uncRoot() const;

    // GUI thread only.
    int devType() const { return devType_; }
    void setDevType(int type)
    {
        devType_ = type;
        devTypeSet_ = true;
    }
    bool devTypeSet() const { return devTypeSet_; }
    int cnnCount() const { return cnnCount_; }
    void setCnnCount(int count) { cnnCount_ = count; }

protected:
    // For map nodes, which are devices of another kind.
    LNDevice(int id, int kind, LNGroup* parentGroup);

private:
    LNGroup* parentGroup_;
    int devType_ = 0;
    bool devTypeSet_ = false;
    int cnnCount_ = 0;

    mutable std::mutex lock_;
    std::string name_;         // guarded by lock_
    std::string caption_;      // guarded by lock_
    std::string description_;  // guarded by lock_
    std::string hostName_;     // guarded by lock_
    std::string ipAddress_;    // guarded by lock_
    std::string macAddress_;   // guarded by lock_
    std::string user_;         // guarded by lock_
    std::string password_;     // guarded by lock_
    bool autoResolve_ = false; // guarded by lock_
};
