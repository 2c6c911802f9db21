#include "monitoring/LEFileContent.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LEFileAccess.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEThresholdRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <memory>
#include <vector>

LEFileContent::~LEFileContent() = default;

namespace {

// One compiled expression and its match block, released together.
class Expression
{
public:
    explicit Expression(const std::string& pattern)
    {
        std::string error;
        code_ = LEParamRules::compileRegex(pattern, error);
        if (code_ == nullptr)
            throw LCError(error);
        match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        context_ = pcre2_match_context_create(nullptr);
        if (match_ == nullptr || context_ == nullptr)
            throw LCError(systemErrorText(ENOMEM));
        // A pattern that backtracks without end would cost seconds a line
        // under the library's default; a line that needs more than this is
        // the check's failure (black, with PCRE2's text).
        pcre2_set_match_limit(context_, LEFileContent::kMatchLimit);
        pcre2_set_depth_limit(context_, LEFileContent::kMatchLimit);
    }
    ~Expression()
    {
        pcre2_match_context_free(context_);
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    bool found(const std::string& line) const
    {
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, match_, context_);
        if (rc >= 0)
            return true;
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        // Match or depth limits: the count would be a guess.
        throw LCError(LEParamRules::regexErrorText(rc));
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

} // namespace

int LEFileContent::count_matches()
{
    // Plain text is never compiled: its characters mean only themselves.
    std::unique_ptr<Expression> expression;
    if (useRegex_)
        expression = std::make_unique<Expression>(pattern_);

    std::unique_ptr<LEFileAccess::Reader> reader;
    if (files().open(path_, reader) != 0)
        throw LCError("Can not open file.");

    std::uint32_t count = 0;
    std::string line;
    auto test = [&] {
        if (stop_requested())
            throw LCError(systemErrorText(ECANCELED));
        const bool hit = expression ? expression->found(line) : line.find(pattern_) != std::string::npos;
        if (hit)
            ++count;
        line.clear();
    };
    std::vector<char> buffer(65536);
    bool carriageReturn = false;  // a CR waits to see whether an LF follows
    for (;;) {
        const long n = reader->read(buffer.data(), buffer.size());
        if (n < 0)
            throw LCError(systemErrorText(reader->error()));
        if (n == 0)
            break;
        for (long i = 0; i < n; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (carriageReturn) {
                carriageReturn = false;
                if (c != '\n') {
                    line += '\r';
                    if (line.size() == kLineLimit)
                        test();
                }
            }
            if (c == '\n') {
                test();
            } else if (c == '\r') {
                carriageReturn = true;
            } else {
                line += c;
                if (line.size() == kLineLimit)
                    test();
            }
        }
    }
    if (carriageReturn)
        line += '\r';
    // Text after the last line feed is a last line; nothing after it is no
    // line at all, so a file of three lines counts three, not four.
    if (!line.empty())
        test();

    char text[64];
    std::snprintf(text, sizeof text, "Pattern matched %d times.", static_cast<int>(count));
    set_status_text(text);
    return LEThresholdRule::compare(param("rule"), count, static_cast<std::uint32_t>(threshold_));
}

int LEFileContent::check()
{
    threshold_ = static_cast<std::int32_t>(number("value"));
    useRegex_ = param("use") == "true";
    path_ = device_path(param("name"));
    pattern_ = param("pattern");
    return count_matches();
}
