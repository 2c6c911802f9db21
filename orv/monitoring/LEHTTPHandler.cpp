#include "monitoring/LEHTTPHandler.h"

#include "common/LCUtils.h"
#include "monitoring/LEProtocolText.h"
#include "monitoring/LEStatusText.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of header `name` (lower case, with its colon) in a lower-cased
// header block, or "" when absent.
std::string headerValue(const std::string& head, const std::string& name)
{
    const std::size_t at = head.find("\n" + name);
    if (at == std::string::npos)
        return std::string();
    const std::size_t begin = at + 1 + name.size();
    const std::size_t end = head.find_first_of("\r\n", begin);
    std::string value = head.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const std::size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

LEHTTPHandler::LEHTTPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

LEHTTPHandler::Request LEHTTPHandler::parseUrl(const std::string& given)
{
    std::string url = given.empty() ? std::string("/") : given;
    // The port is where the check connects (the monitor's service port);
    // colons of the path and query are the page's own.
    if (const UrlPort port = urlPort(url); port.begin != std::string::npos)
        url.erase(port.begin, port.end - port.begin);
    // The fragment is the browser's: servers never see it.
    if (const std::size_t hash = url.find('#'); hash != std::string::npos)
        url.erase(hash);
    Request request;
    if (url.empty() || url[0] == '/') {
        request.target = url.empty() ? std::string("/") : url;
        return request;
    }
    // Only a leading scheme is skipped: "http://" further on belongs to the
    // path or the query.
    if (lowered(url.substr(0, 7)) == "http://")
        url.erase(0, 7);
    // The host ends at its path or, without one, at its query.
    const std::size_t end = url.find_first_of("/?");
    request.host = url.substr(0, end);
    if (end == std::string::npos)
        request.target = "/";
    else
        request.target = url[end] == '/' ? url.substr(end) : "/" + url.substr(end);
    return request;
}

bool LEHTTPHandler::contentPasses(const std::string& page, const std::string& search, bool contain, bool all)
{
    return contentPasses([&](const std::string& line) { return page.find(line) != std::string::npos; }, search, contain,
                         all);
}

bool LEHTTPHandler::contentPasses(const std::function<bool(const std::string& line)>& found, const std::string& search,
                                  bool contain, bool all)
{
    return contentFault(found, search, contain, all).empty();
}

std::string LEHTTPHandler::contentFault(const std::function<bool(const std::string& line)>& found,
                                        const std::string& search, bool contain, bool all)
{
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < search.size();) {
        std::size_t end = search.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = search.size();
        if (end > begin)
            lines.push_back(search.substr(begin, end - begin));
        begin = end + 1;
    }
    if (lines.empty())
        return all ? std::string() : std::string("The content test has no text to search for.");
    // A search line can be a page long: the result quotes its start.
    const auto quoted = [](const std::string& line) {
        const std::string cut = cut_text(line, kQuotedSearchLimit);
        return "\"" + cut + (cut.size() < line.size() ? "\xE2\x80\xA6\"" : "\"");
    };
    // Each way of combining the flags stops at the first line that settles
    // it, and then yields the opposite of `all`.
    const bool settlingFound = contain != all;
    for (const std::string& line : lines)
        if (found(line) == settlingFound) {
            if (!all)
                return std::string();
            return status_text((contain ? "The page does not contain " : "The page contains ") + quoted(line) + ".");
        }
    if (all)
        return std::string();
    // Any one line would have done, and none did.
    if (lines.size() == 1)
        return status_text((contain ? "The page does not contain " : "The page contains ") + quoted(lines[0]) + ".");
    // "the other text" for one, "the other 2 texts" for more.
    const std::string others =
        lines.size() == 2 ? std::string("the other text") : "the other " + std::to_string(lines.size() - 1) + " texts";
    if (contain)
        return status_text("The page does not contain " + quoted(lines[0]) + (lines.size() == 2 ? " nor " : " nor any of ") +
                           others + " searched for.");
    return status_text("The page contains " + quoted(lines[0]) + " and " + others + " searched for.");
}

void LEHTTPHandler::start_dialogue()
{
    search_ = monitor_->getParam("searchString");
    contain_ = monitor_->getParam("contain") == "true";
    all_ = monitor_->getParam("all") == "true";
    needsBody_ = search_.find_first_not_of("\r\n") != std::string::npos;
    lines_.clear();
    for (std::size_t begin = 0; begin < search_.size();) {
        std::size_t end = search_.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = search_.size();
        if (end > begin)
            lines_.push_back(search_.substr(begin, end - begin));
        begin = end + 1;
    }
    found_.assign(lines_.size(), false);
    overlap_ = 0;
    for (const std::string& line : lines_)
        overlap_ = std::max(overlap_, line.size() - 1);
    headDone_ = judgeBody_ = hasLength_ = chunked_ = false;
    code_.clear();
    bodyReceived_ = contentLength_ = 0;
    overlap_kept_ = headScanned_ = 0;
    tail_.clear();

    const std::string url = monitor_->getParam("request");
    Request request = parseUrl(url);
    if (request.host.empty()) {
        if (const LNDevice* device = monitor_->device()) {
            request.host = device->hostName();
            // A device known only by its address: an empty Host header is
            // refused by servers that insist on one.
            if (request.host.empty())
                request.host = device->ipAddress();
        }
    }
    if (LEProtocolText::hasLineBreak(url) || LEProtocolText::hasLineBreak(request.host)) {
        probe_fail("Parameter \"request\" holds a line break.", FailLevel::Black);
        return;
    }
    send_request("GET " + request.target + " HTTP/1.0\r\nHost: " + request.host + "\r\n\r\n");
}

void LEHTTPHandler::take_reply_part()
{
    if (!headDone_) {
        const std::string& r = reply();
        // Only the new bytes, and the three before them, can begin the end.
        const std::size_t from = headScanned_ > 3 ? headScanned_ - 3 : 0;
        headScanned_ = r.size();
        std::size_t bodyStart = r.find("\r\n\r\n", from);
        if (bodyStart != std::string::npos) {
            bodyStart += 4;
        } else {
            bodyStart = r.find("\n\n", from);
            if (bodyStart == std::string::npos)
                return;  // the base's cap ends a header block that never ends
            bodyStart += 2;
        }
        headDone_ = true;
        code_ = LEProtocolText::token(r, 1);
        // Only a page whose content is tested needs its body.
        judgeBody_ = LEProtocolText::replyCode(code_) == 200 && needsBody_;
        if (!judgeBody_)
            return;
        const std::string head = lowered(r.substr(0, bodyStart));
        const std::string length = headerValue(head, "content-length:");
        hasLength_ = !length.empty() && LEProtocolText::isDigit(length[0]);
        if (hasLength_)
            contentLength_ = std::strtoull(length.c_str(), nullptr, 10);
        else
            chunked_ = headerValue(head, "transfer-encoding:").find("chunked") != std::string::npos;
        bodyReceived_ = r.size() - bodyStart;
        tail_ = r.substr(bodyStart);
        // The head is searched too, as the whole reply always was.
        scan_and_drop();
        return;
    }
    if (!judgeBody_)
        return;
    // What the buffer holds beyond the overlap kept last time is new.
    const std::size_t fresh = reply().size() - std::min(reply().size(), overlap_kept_);
    bodyReceived_ += fresh;
    tail_ += reply().substr(reply().size() - fresh);
    scan_and_drop();
}

void LEHTTPHandler::scan_and_drop()
{
    const std::string& r = reply();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!found_[i] && r.find(lines_[i]) != std::string::npos)
            found_[i] = true;
    // The end of a chunked body is "0\r\n\r\n" after a line break.
    if (tail_.size() > 7)
        tail_.erase(0, tail_.size() - 7);
    const std::size_t keep = std::min(r.size(), overlap_);
    drop_reply_front(r.size() - keep);
    overlap_kept_ = keep;
}

bool LEHTTPHandler::reply_complete() const
{
    if (!headDone_)
        return false;
    if (!judgeBody_)
        return true;
    if (hasLength_)
        return bodyReceived_ >= contentLength_;
    if (chunked_)
        return (bodyReceived_ == 5 && tail_ == "0\r\n\r\n") || endsWith(tail_, "\r\n0\r\n\r\n");
    // Neither: the page ends where the server closes the connection.
    return false;
}

void LEHTTPHandler::analyse_response()
{
    // A reply whose header block never ended (the peer closed) is judged
    // by what it began with.
    const std::string code = headDone_ ? code_ : LEProtocolText::token(reply(), 1);
    switch (LEProtocolText::replyCode(code)) {
    case 200:
        success_ = true;
        probe_end();
        return;
    case 404:
        probe_fail("Page not found.", FailLevel::Red);
        return;
    default:
        probe_fail("Error code " + status_token(code) + ".", FailLevel::Red);
        return;
    }
}

bool LEHTTPHandler::finish_check()
{
    // Whatever is still in the buffer (the peer closed before a read was
    // scanned) counts too.
    if (judgeBody_ || !headDone_)
        scan_and_drop();
    const std::string fault = contentFault(
        [&](const std::string& line) {
            const auto it = std::find(lines_.begin(), lines_.end(), line);
            return it != lines_.end() && found_[static_cast<std::size_t>(it - lines_.begin())];
        },
        search_, contain_, all_);
    if (fault.empty())
        return true;
    set_error_text(fault);
    return false;
}
