/*
 * Builds a DNS-over-TCP query for the A record of the monitor's compName and sends it through the
 * base class. It then waits until the two-byte length prefix says the whole message has arrived,
 * and walks the reply's header, question and answer sections looking for a class IN A record with
 * four bytes of data. start_dialogue keeps the random id and the name so analyse_response can
 * match the reply and quote the name in a failure. answerFault writes that failure text; an empty
 * string means the reply passes.
 */
#include "monitoring/LEDNSHandler.h"

#include "monitoring/LEProtocolText.h"
#include "monitoring/LEStatusText.h"
#include "model/LNMonitor.h"

#include <iterator>
#include <random>

namespace {

const std::uint16_t kTypeA = 1;
const std::uint16_t kClassIn = 1;
const int kRcodeNameError = 3;

// Big-endian, as DNS writes every 16-bit field.
void putShort(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

std::uint16_t getShort(const std::string& in, std::size_t at)
{
    // The caller must keep at + 1 inside `in`; answerFault checks the message size before each
    // call.
    return static_cast<std::uint16_t>((static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]));
}

// Moves `at` past a (possibly compressed) name; false when it runs off the
// message or holds a label type no server sends.
bool skipName(const std::string& message, std::size_t& at)
{
    while (at < message.size()) {
        const unsigned char length = static_cast<unsigned char>(message[at]);
        if (length == 0) {
            ++at;
            return true;
        }
        // Top two bits set mark a two-byte compression pointer; it is not followed, since only the
        // reader's position is needed.
        if ((length & 0xc0) == 0xc0) {
            at += 2;  // a pointer ends the name
            return at <= message.size();
        }
        if ((length & 0xc0) != 0)
            return false;
        // A label running past the end leaves `at` beyond the size, so the loop ends with false.
        at += 1 + length;
    }
    return false;
}

std::uint16_t randomId()
{
    // Seeded once per thread from random_device.
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 0xffff)(engine));
}

} // namespace

LEDNSHandler::LEDNSHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

std::string LEDNSHandler::makeQuery(const std::string& given, std::uint16_t id)
{
    std::string name = given;
    // "example.com." becomes "example.com".
    if (!name.empty() && name.back() == '.')
        name.pop_back();  // the root's dot is implied
    if (name.empty() || name.size() > 253)
        return std::string();

    std::string message;
    putShort(message, id);
    putShort(message, 0x0100);  // a standard query, recursion desired
    putShort(message, 1);       // one question
    putShort(message, 0);
    putShort(message, 0);
    putShort(message, 0);
    std::size_t begin = 0;
    // The `<=` lets the last label, which has no dot after it, be taken. For "a.bc": label "a",
    // then end becomes 4 for "bc", begin becomes 5 and the loop stops. An empty label, as in
    // "a..b", returns "".
    while (begin <= name.size()) {
        std::size_t end = name.find('.', begin);
        if (end == std::string::npos)
            end = name.size();
        const std::size_t length = end - begin;
        if (length == 0 || length > 63)
            return std::string();
        message.push_back(static_cast<char>(length));
        message.append(name, begin, length);
        begin = end + 1;
    }
    message.push_back('\0');
    putShort(message, kTypeA);
    putShort(message, kClassIn);

    std::string framed;
    // The prefix counts only the message, not its own two bytes.
    putShort(framed, static_cast<std::uint16_t>(message.size()));
    return framed + message;
}

bool LEDNSHandler::answersWithAddress(const std::string& message, std::uint16_t id)
{
    // The name only shapes the text, so an empty one does not change the result.
    return answerFault(message, id, std::string()).empty();
}

std::string LEDNSHandler::answerFault(const std::string& message, std::uint16_t id, const std::string& name)
{
    if (message.size() < 12)
        return "The server's answer is too short to be a DNS answer.";
    const std::uint16_t flags = getShort(message, 2);
    if ((flags & 0x8000) == 0)
        return "The server sent a query, not an answer.";
    if (getShort(message, 0) != id)
        return "The answer did not match: it answers another query.";
    // The name is the user's, and can be as long as a query allows.
    const std::string quoted = "\"" + status_text(cut_text(name, kQuotedNameLimit)) + "\"";
    const int rcode = flags & 0x000f;
    if (rcode == kRcodeNameError)
        return "The name " + quoted + " was not found (" + rcodeName(rcode) + ").";
    if (rcode != 0)
        return "The server could not answer for " + quoted + " (" + rcodeName(rcode) + ").";
    const int questions = getShort(message, 4);
    const int answers = getShort(message, 6);
    std::size_t at = 12;
    // rcode is 0 by this point, so this text always says NOERROR.
    const std::string cut = "The answer for " + quoted + " is cut short (" + rcodeName(rcode) + ").";
    // Each question is a name followed by a two-byte type and a two-byte class.
    for (int i = 0; i < questions; ++i) {
        if (!skipName(message, at) || at + 4 > message.size())
            return cut;
        at += 4;
    }
    // The answer may begin with CNAME records that lead to the A record.
    for (int i = 0; i < answers; ++i) {
        // A record's fixed part is type, class, a four-byte TTL and then the data length at offset
        // 8: ten bytes in all.
        if (!skipName(message, at) || at + 10 > message.size())
            return cut;
        const std::uint16_t type = getShort(message, at);
        const std::uint16_t klass = getShort(message, at + 2);
        const std::uint16_t length = getShort(message, at + 8);
        at += 10;
        if (at + length > message.size())
            return cut;
        // The first class IN A record with a four-byte address passes; any other record, such as a
        // CNAME, is stepped over by its data length.
        if (type == kTypeA && klass == kClassIn && length == 4)
            return std::string();
        at += length;
    }
    return "The answer did not match: it holds no IPv4 address for " + quoted + " (" + rcodeName(rcode) + ").";
}

std::string LEDNSHandler::rcodeName(int rcode)
{
    static const char* const names[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED"};
    const std::string number = "rcode " + std::to_string(rcode);
    // Rcode 5 gives "REFUSED, rcode 5"; rcode 6 gives "rcode 6".
    if (rcode >= 0 && rcode < static_cast<int>(std::size(names)))
        return std::string(names[rcode]) + ", " + number;
    return number;
}

void LEDNSHandler::start_dialogue()
{
    const std::string name = monitor_->getParam("compName");
    // Parameter faults fail Black, while faults in the server's answer fail Red in
    // analyse_response.
    if (LEProtocolText::hasLineBreak(name)) {
        probe_fail("Parameter \"compName\" holds a line break.", FailLevel::Black);
        return;
    }
    name_ = name;
    // A new id for each dialogue; answerFault rejects a reply that carries any other id.
    id_ = randomId();
    const std::string query = makeQuery(name, id_);
    if (query.empty()) {
        probe_fail("Parameter \"compName\" is not a name that can be looked up.", FailLevel::Black);
        return;
    }
    send_request(query);
}

bool LEDNSHandler::reply_complete() const
{
    const std::string& r = reply();
    // A prefix of 30 needs 32 bytes. Bytes beyond that are dropped by analyse_response's substr.
    return r.size() >= 2 && r.size() >= 2u + getShort(r, 0);
}

void LEDNSHandler::analyse_response()
{
    const std::string& r = reply();
    // A reply cut short by the server's close carries no judgeable answer.
    if (!reply_complete()) {
        probe_fail("The server closed the connection before its answer was complete.", FailLevel::Red);
        return;
    }
    // Strips the length prefix and any bytes after the stated length.
    const std::string fault = answerFault(r.substr(2, getShort(r, 0)), id_, name_);
    if (!fault.empty()) {
        probe_fail(fault, FailLevel::Red);
        return;
    }
    success_ = true;
    probe_end();
}
