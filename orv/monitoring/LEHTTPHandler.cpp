#include "monitoring/LEHTTPHandler.h"

#include "monitoring/LEProtocolText.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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
    for (std::size_t colon = url.find(':'); colon != std::string::npos; colon = url.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < url.size() && isDigit(url[end]))
            ++end;
        if (end > colon + 1) {
            url.erase(colon, end - colon);
            break;
        }
    }
    Request request;
    if (url[0] == '/') {
        request.target = url;
        return request;
    }
    // Only a leading scheme is skipped: "http://" further on belongs to the
    // path or the query.
    if (lowered(url.substr(0, 7)) == "http://")
        url.erase(0, 7);
    const std::size_t slash = url.find('/');
    request.host = url.substr(0, slash);
    request.target = slash == std::string::npos ? std::string("/") : url.substr(slash);
    return request;
}

bool LEHTTPHandler::contentPasses(const std::string& page, const std::string& search, bool contain, bool all)
{
    // Each way of combining the flags stops at the first line that settles
    // it, and then yields the opposite of `all`.
    const bool settlingFound = contain != all;
    std::size_t begin = 0;
    while (begin < search.size()) {
        std::size_t end = search.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = search.size();
        if (end > begin) {
            const bool found = page.find(search.substr(begin, end - begin)) != std::string::npos;
            if (found == settlingFound)
                return !all;
        }
        begin = end + 1;
    }
    return all;
}

void LEHTTPHandler::start_dialogue()
{
    search_ = monitor_->getParam("searchString");
    contain_ = monitor_->getParam("contain") == "true";
    all_ = monitor_->getParam("all") == "true";
    needsBody_ = search_.find_first_not_of("\r\n") != std::string::npos;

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
        probe_fail("Parameter \"request\" holds a line break.", 2);
        return;
    }
    send_request("GET " + request.target + " HTTP/1.0\r\nHost: " + request.host + "\r\n\r\n");
}

bool LEHTTPHandler::reply_complete() const
{
    const std::string& r = reply();
    std::size_t bodyStart = r.find("\r\n\r\n");
    if (bodyStart != std::string::npos) {
        bodyStart += 4;
    } else {
        bodyStart = r.find("\n\n");
        if (bodyStart == std::string::npos)
            return false;
        bodyStart += 2;
    }
    // Only a page whose content is tested needs its body.
    if (LEProtocolText::replyCode(LEProtocolText::token(r, 1)) != 200 || !needsBody_)
        return true;
    const std::string head = lowered(r.substr(0, bodyStart));
    const std::string length = headerValue(head, "content-length:");
    if (!length.empty() && isDigit(length[0]))
        return r.size() - bodyStart >= std::strtoull(length.c_str(), nullptr, 10);
    if (headerValue(head, "transfer-encoding:").find("chunked") != std::string::npos) {
        const std::string body = r.substr(bodyStart);
        return body.rfind("0\r\n\r\n", 0) == 0 || endsWith(body, "\r\n0\r\n\r\n");
    }
    // Neither: the page ends where the server closes the connection.
    return false;
}

void LEHTTPHandler::analyse_response()
{
    const std::string code = LEProtocolText::token(reply(), 1);
    switch (LEProtocolText::replyCode(code)) {
    case 200:
        success_ = true;
        probe_end();
        return;
    case 404:
        probe_fail("Page not found.", 0);
        return;
    default:
        probe_fail("Error code " + code + ".", 0);
        return;
    }
}

bool LEHTTPHandler::finish_check()
{
    return contentPasses(reply(), search_, contain_, all_);
}
