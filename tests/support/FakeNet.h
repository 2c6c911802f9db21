// A stand-in for Samba's net, first on PATH while it lives: it notes its
// arguments, the credentials file it was given (text, mode, access list) and its
// locale, then answers with the output the test laid out. Owned by one test;
// it changes the process's PATH, FAKE_NET_DIR and LANG.
#pragma once

#include "TempDir.h"

#include <string>

class FakeNet
{
public:
    FakeNet();
    ~FakeNet();
    FakeNet(const FakeNet&) = delete;
    FakeNet& operator=(const FakeNet&) = delete;

    void answer(const std::string& out, const std::string& err, int code) const;
    // From now on net never answers.
    void hang() const;
    // From now on net plays one service's manager, starting in `state`
    // ("running", "stopped"): "rpc service stop|start" change the state and
    // "rpc service status" reports it; every call's verb is noted in
    // "calls". A start while `startSticks` is false leaves "start pending".
    void playService(const std::string& state, bool startSticks = true) const;
    // What the fake noted ("args", "auth", "authmode", "authpath", "locale",
    // and "authacl": "yes" when the credentials file had an access list),
    // or "(none)".
    std::string noted(const std::string& what) const;

private:
    TempDir dir_;
    std::string oldPath_;
};
