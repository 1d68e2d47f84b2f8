/*
 * Tests the local channel through which a later start of the program passes a command word, its
 * arguments and a working directory to the running instance, and gets back output lines and an
 * exit code. Each fixture test listens on the channel path inside a temporary home and registers
 * handlers by word. A sender thread then sends while the test thread pumps the Qt event loop so
 * the listener can serve. Handlers get a shared reply whose Out, Err, Waiting and Finish calls
 * stream back to the sender. The tests cover line order, late answers from another thread, dropped
 * and unknown requests, closing with requests still open, a leftover socket file, and how
 * command-line arguments become a request.
 */
#include "platform/InstanceChannel.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// What one sender saw. code stays empty when SendRemoteRequest returns no exit code. out and err
// collect lines in arrival order, split by the callback's isError flag.
struct TAnswer
{
    std::optional<int> code;
    QStringList out;
    QStringList err;
};

// The sender blocks, as a later start does, so it runs on its own thread while this one
// serves the channel from its event loop.
TAnswer Send(const QString& path, const TRemoteRequest& request, int connectTimeoutMs = 5000)
{
    TAnswer answer;
    std::atomic<bool> done{false};
    // answer is written only by the sender thread and read here only after wait() below has ended
    // that thread.
    QThread* sender = QThread::create([&] {
        answer.code = SendRemoteRequest(
            path, request,
            [&](bool isError, const QString& line) { (isError ? answer.err : answer.out) << line; },
            connectTimeoutMs);
        // done lets the pump loop stop as soon as the sender returns, instead of running out the
        // whole deadline.
        done = true;
    });
    sender->start();
    // The 30 second deadline only bounds the pumping; wait() still blocks until the sender has
    // returned.
    const QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender->wait();
    delete sender;
    return answer;
}

TRemoteRequest Request(const QString& word, const QStringList& arguments = {})
{
    // Every request carries the same working directory, so a test can check that it arrives
    // unchanged.
    return TRemoteRequest{word, arguments, QStringLiteral("/somewhere")};
}

class InstanceChannel : public ::testing::Test
{
protected:
    // Listening in SetUp makes every fixture test fail at once, showing the channel's error text,
    // when the path cannot be bound.
    void SetUp() override { ASSERT_TRUE(m_channel.Listen(RemoteChannelPath())) << qPrintable(m_channel.ErrorText()); }
    void TearDown() override
    {
        // The handler registry outlives each test, so the words registered here are removed to
        // keep one test's handler from answering another test's request.
        for (const char* word : {"echo", "later", "forget"})
            UnregisterRemoteCommand(QString::fromLatin1(word));
    }

    // Members are built in declaration order and destroyed in reverse, so the temporary home is in
    // place before SetUp listens and is still there when m_channel is destroyed.
    TempHome m_home;
    TInstanceChannel m_channel;
};

TEST_F(InstanceChannel, CarriesTheRequestAndEveryLineOfTheAnswer)
{
    TRemoteRequest seen;
    // The handler answers in one go: each argument as an output line, one error line, then exit
    // code 3. The output line written after Finish must not reach the sender, which is why
    // answer.out must equal arguments exactly.
    RegisterRemoteCommand(QStringLiteral("echo"), [&](const TRemoteRequest& request, TRemoteReplyPtr reply) {
        seen = request;
        for (const QString& argument : request.Arguments)
            reply->Out(argument);
        reply->Err(QStringLiteral("done"));
        reply->Finish(3);
        reply->Out(QStringLiteral("after the end")); // dropped
    });
    // A blank inside a name, a non-ASCII letter with an embedded newline, and an empty string
    // check that the framing keeps each argument as exactly one line, the empty one included.
    const QStringList arguments{QStringLiteral("a b.png"), QStringLiteral("ü\nline"), QString()};
    const TAnswer answer = Send(RemoteChannelPath(), Request(QStringLiteral("echo"), arguments));
    EXPECT_EQ(answer.code, 3);
    EXPECT_EQ(answer.out, arguments);
    EXPECT_EQ(answer.err, QStringList{QStringLiteral("done")});
    EXPECT_EQ(seen.Word, QStringLiteral("echo"));
    EXPECT_EQ(seen.WorkingDirectory, QStringLiteral("/somewhere"));
}

TEST_F(InstanceChannel, HandlersMayAnswerLaterFromAnotherThread)
{
    // The handler returns at once and leaves the reply alive in the worker's capture. The sender
    // keeps waiting until the worker's Finish arrives.
    std::thread worker;
    RegisterRemoteCommand(QStringLiteral("later"), [&](const TRemoteRequest&, TRemoteReplyPtr reply) {
        worker = std::thread([reply] {
            for (int i = 0; i < 200; ++i)
                reply->Out(QString::number(i));
            reply->Finish(0);
        });
    });
    const TAnswer answer = Send(RemoteChannelPath(), Request(QStringLiteral("later")));
    // Joined only after Send has returned, because Send cannot end before the worker calls Finish.
    worker.join();
    EXPECT_EQ(answer.code, 0);
    // An assertion, so the indexed loop below never reads past the end of the list.
    ASSERT_EQ(answer.out.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(answer.out[i], QString::number(i)) << "lines keep their order";
}

TEST_F(InstanceChannel, FailuresStillEndTheSender)
{
    // This handler drops its reply without calling Finish. The sender must still end, with exit
    // code 1, instead of waiting forever.
    RegisterRemoteCommand(QStringLiteral("forget"), [](const TRemoteRequest&, TRemoteReplyPtr) {});

    TAnswer answer = Send(RemoteChannelPath(), Request(QStringLiteral("forget")));
    EXPECT_EQ(answer.code, 1) << "a reply dropped unanswered ends with a failure";

    // An unregistered word is refused with code 2 and one error line that names the word with a
    // leading dash.
    answer = Send(RemoteChannelPath(), Request(QStringLiteral("nosuchword")));
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.err, QStringList{QStringLiteral("Unknown command: -nosuchword")});

    // A path nobody listens on, with a 300 ms connect timeout instead of the usual 5000, so the
    // test does not wait long. The sender gets no exit code at all.
    answer = Send(m_home.runtimeDir() + QStringLiteral("/nobody.socket"), Request(QStringLiteral("echo")), 300);
    EXPECT_FALSE(answer.code.has_value()) << "nobody listens";
}

// A copy that ends delivers what it answered even with no event loop left, and hands back what
// it did not answer: those senders get no exit code, so they start again.
TEST_F(InstanceChannel, CloseDeliversTheAnswersAndHandsBackTheRest)
{
    // The handlers store their replies here, so neither request is finished while its handler
    // runs.
    TRemoteReplyPtr toAnswer, toHandBack;
    RegisterRemoteCommand(QStringLiteral("echo"), [&](const TRemoteRequest&, TRemoteReplyPtr reply) {
        toAnswer = std::move(reply);
    });
    RegisterRemoteCommand(QStringLiteral("later"), [&](const TRemoteRequest&, TRemoteReplyPtr reply) {
        // Waiting sends its text to the sender's error stream before the reply is put aside
        // unanswered.
        reply->Waiting(QStringLiteral("waiting"));
        toHandBack = std::move(reply);
    });
    TAnswer answered, handedBack;
    // Plain threads are used here instead of Send, because the test must pump events until both
    // handlers have run, answer one of them, and then close with both senders still connected.
    auto send = [](TAnswer& answer, const QString& word) {
        return std::thread([&answer, word] {
            answer.code = SendRemoteRequest(
                RemoteChannelPath(), Request(word),
                [&](bool isError, const QString& line) { (isError ? answer.err : answer.out) << line; }, 5000);
        });
    };
    std::thread first = send(answered, QStringLiteral("echo"));
    std::thread second = send(handedBack, QStringLiteral("later"));
    const QDeadlineTimer deadline(30000);
    while (!(toAnswer && toHandBack) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Recorded now and asserted only after the joins. An ASSERT failing earlier would return with
    // both threads still joinable, and destroying a joinable std::thread terminates the process.
    const bool bothServed = toAnswer && toHandBack;
    if (toAnswer) {
        toAnswer->Out(QStringLiteral("stored"));
        toAnswer->Finish(0);
    }
    m_channel.Close(); // no event loop runs from here on
    first.join();
    second.join();
    ASSERT_TRUE(bothServed);
    EXPECT_EQ(answered.code, 0);
    EXPECT_EQ(answered.out, QStringList{QStringLiteral("stored")});
    EXPECT_FALSE(handedBack.code.has_value());
    EXPECT_EQ(handedBack.err, QStringList{QStringLiteral("waiting")});
    EXPECT_FALSE(QFile::exists(RemoteChannelPath())) << "later senders find nobody";
}

TEST(InstanceChannelListen, TakesOverASocketFileLeftByACrash)
{
    // No fixture here: the stale file has to exist before any listener is created.
    TempHome home;
    const QString path = RemoteChannelPath();
    {
        // An empty regular file at the channel path stands for what a crashed instance leaves
        // behind. Listen must take the path over instead of failing.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    TInstanceChannel channel;
    EXPECT_TRUE(channel.Listen(path)) << qPrintable(channel.ErrorText());
}

TEST(FindRemoteRequest, OnlyRegisteredWordsAfterASwitchCharacter)
{
    // Only registered words can form a request. Both words are removed at the end because the
    // registry is shared between tests.
    RegisterRemoteCommand(QStringLiteral("capture"), [](const TRemoteRequest&, TRemoteReplyPtr) {});
    RegisterRemoteCommand(QStringLiteral("add"), [](const TRemoteRequest&, TRemoteReplyPtr) {});
    const struct
    {
        QStringList arguments; // after the program name
        const char* word;      // null: no request
        // The arguments that follow the matched word. For "-add a.png -capture" this is a.png and
        // -capture, so only the first switch counts as the word.
        QStringList rest;
    } cases[] = {
        {{QStringLiteral("-capture")}, "capture", {}},
        {{QStringLiteral("/CAPTURE")}, "capture", {}},
        {{QStringLiteral("log"), QStringLiteral("-Capture")}, "capture", {}},
        {{QStringLiteral("-add"), QStringLiteral("a.png"), QStringLiteral("-capture")}, "add",
         {QStringLiteral("a.png"), QStringLiteral("-capture")}},
        {{QStringLiteral("capture")}, nullptr, {}},
        {{QStringLiteral("-captures")}, nullptr, {}},
        {{QStringLiteral("--capture")}, nullptr, {}},
        {{QStringLiteral("-hotkey")}, nullptr, {}},
        {{QStringLiteral("/tmp/capture")}, nullptr, {}},
        {{}, nullptr, {}},
    };
    for (const auto& c : cases) {
        // The cases leave out the program name, so one is put in front, as a real argument list
        // has it. The cases show that the word must follow exactly one '-' or '/', match a
        // registered word whole and in any case, and may come after other arguments, as with "log
        // -Capture".
        const auto request = FindRemoteRequest(QStringList{QStringLiteral("pixshelf")} + c.arguments);
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        ASSERT_EQ(request.has_value(), c.word != nullptr);
        if (request) {
            EXPECT_EQ(request->Word, QString::fromLatin1(c.word));
            EXPECT_EQ(request->Arguments, c.rest);
        }
    }
    UnregisterRemoteCommand(QStringLiteral("capture"));
    UnregisterRemoteCommand(QStringLiteral("add"));
}

} // namespace
