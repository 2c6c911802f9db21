// The HTTP check (monitor kind 3): GET of the monitor's URL, green on 200
// when the page passes the optional content test. The test searches the
// page as it streams in, keeping only a search text's length of overlap,
// so a page of any size is judged whole in bounded memory; a header block
// that reaches the base's cap without its end is red.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    // The request target and host a URL asks for; a port in its host part
    // is dropped, since the connection goes to the monitor's service port,
    // which is that port.
    static Request parseUrl(const std::string& url);
    // The content test on `page`: each non-empty line of `search` sought as
    // is; with no lines at all the test yields `all`.
    static bool contentPasses(const std::string& page, const std::string& search, bool contain, bool all);
    // The same with `found` telling whether a line was seen.
    static bool contentPasses(const std::function<bool(const std::string& line)>& found, const std::string& search,
                              bool contain, bool all);
    // Why the content test fails, as the result says it ("The page does not
    // contain "…"."), quoting the search line that settled it, cut to
    // kQuotedSearchLimit bytes; "" when it passes.
    static std::string contentFault(const std::function<bool(const std::string& line)>& found,
                                    const std::string& search, bool contain, bool all);
    static constexpr std::size_t kQuotedSearchLimit = 100;

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;
    void take_reply_part() override;
    bool finish_check() override;

private:
    // Searches the buffer for the lines not found yet, then drops all of it
    // but the overlap a line cut by the next read needs.
    void scan_and_drop();

    std::string search_;
    std::vector<std::string> lines_;  // the non-empty lines of search_
    std::vector<bool> found_;         // per line of lines_
    std::size_t overlap_ = 0;
    bool headDone_ = false;           // the header block has been read
    std::string code_;                // its reply code text
    bool judgeBody_ = false;          // 200 with a content test: the body streams through scan_and_drop
    std::uint64_t bodyReceived_ = 0;
    bool hasLength_ = false;
    std::uint64_t contentLength_ = 0;
    bool chunked_ = false;
    std::string tail_;                // the last bytes of the body, for the end of a chunked one
    std::size_t overlap_kept_ = 0;    // bytes of the buffer already scanned
    std::size_t headScanned_ = 0;     // bytes of the head already searched for its end
    bool contain_ = false;
    bool all_ = false;
    bool needsBody_ = false;  // the content test looks past the headers
};
