// The TCP port check (monitor kind 2): connect, send "Test handshake\r\n",
// and take any answer as the service being there. Services that speak a
// binary protocol of their own (DNS, NetBIOS, LDAP, HTTPS, WINS) never
// answer that line, so on their ports the accepted connection alone is
// the check.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

#include <array>

class LETCPHandler : public LETCPHandlerBase
{
public:
    // The ports where no handshake is sent: an accepted connection is green.
    static constexpr std::array<int, 5> kConnectOnlyPorts = {53, 137, 389, 443, 1512};
    static constexpr const char* kConnectedText = "Connected.";
    static bool connectOnly(int port);

    int kind() const override { return MonitorTcp; }
    explicit LETCPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    void analyse_response() override;
    std::string success_text() const override;

private:
    bool connectOnly_ = false;  // this check ended at the accepted connection
};
