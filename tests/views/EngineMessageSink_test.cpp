#include "views/EngineMessageSink.h"

#include "views/EngineMessageEvent.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <thread>
#include <vector>

namespace {

// Keeps a copy of every engine message it receives, in order.
class Receiver : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<EngineMessageEvent*>(e)) {
            types.push_back(static_cast<int>(e->type()));
            messages.push_back(m->message());
            generations.push_back(m->generation());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<int> types;
    std::vector<LEMessage> messages;
    std::vector<int> generations;
};

TEST(EngineMessageSink, PostsFromAnotherThreadAsEventsNumberedByMessage)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 7);
    std::thread engine([&] {
        LEMessage result;
        result.message = LEMessageSink::WM_MONITOR_RESULT;
        result.text = "gray";
        result.elementId = 12;
        result.monitorId = 12;
        result.color = 2;
        result.runState = 1;
        sink.post(result);
        sink.post(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", 12);
        sink.post(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: started", 0);
        sink.post(1345, "not an engine message", 0);  // not ours to carry
    });
    engine.join();
    EXPECT_TRUE(receiver.types.empty());  // posted, not sent: nothing before the loop runs
    QCoreApplication::processEvents();

    ASSERT_EQ(receiver.types, (std::vector<int>{1028, 1027, 1025}));
    const LEMessage& r = receiver.messages[0];
    EXPECT_STREQ(r.text, "gray");
    EXPECT_EQ(r.elementId, 12);
    EXPECT_EQ(r.color, 2);
    EXPECT_EQ(r.runState, 1);
    EXPECT_EQ(receiver.messages[1].elementId, 12);
    EXPECT_EQ(receiver.generations, (std::vector<int>{7, 7, 7}));
}

} // namespace
