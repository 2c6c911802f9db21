#include "app/HelpTopicOpener.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

TEST(HelpTopicOpener, TopicUrlIsTheLocalPageAtItsAnchor)
{
    struct Case { const char* file; const char* anchor; const char* url; };
    const Case cases[] = {
        {"/opt/orvanta/help/qplhelp-en/monitors.html", "icmp", "file:///opt/orvanta/help/qplhelp-en/monitors.html#icmp"},
        {"/opt/orvanta/help/qplhelp-en/index.html", "", "file:///opt/orvanta/help/qplhelp-en/index.html"},
        {"/opt/my orvanta/help/x/a b.html", "c", "file:///opt/my%20orvanta/help/x/a%20b.html#c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicOpener::topicUrl(c.file, c.anchor).toString(QUrl::FullyEncoded).toStdString(), c.url);
}

} // namespace
