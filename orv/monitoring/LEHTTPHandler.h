// The HTTP check (monitor kind 3): GET of the monitor's URL, green on 200
// when the page passes the optional content test.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

#include <string>

class LEHTTPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorHttp; }
    explicit LEHTTPHandler(const LEEngineContext& context);

    struct Request
    {
        std::string target;  // "/" at least
        std::string host;    // "" when the URL names none: the device's name then
    };
    // The request target and host a URL asks for; a port in it is dropped,
    // since the connection goes to the monitor's port.
    static Request parseUrl(const std::string& url);
    // The content test on `page`: each non-empty line of `search` sought as
    // is; with no lines at all the test yields `all`.
    static bool contentPasses(const std::string& page, const std::string& search, bool contain, bool all);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;
    bool finish_check() override;

private:
    std::string search_;
    bool contain_ = false;
    bool all_ = false;
    bool needsBody_ = false;  // the content test looks past the headers
};
