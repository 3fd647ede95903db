// The completion-handler face of the URL session: the whole body or the error reaches the
// handler once, on the main queue, and only there.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LogCapture.h"
#include "platform/foundation/FakeURLSession.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/URLDataLoader.h"

using namespace velmo::platform;

namespace {

struct Heard {
    int calls = 0;
    long status = 0;
    std::optional<std::string> data;
    long error = 0;
};

URLDataLoader::Completion into(Heard& h) {
    return [&h](const HTTPURLResponse& response, const std::string* data, const URLError* error) {
        ++h.calls;
        h.status = response.statusCode;
        if (data)
            h.data = *data;
        h.error = error ? error->code : 0;
    };
}

class URLDataLoaderTest : public ::testing::Test {
protected:
    void TearDown() override { MainQueue::discardAll(); }
    std::shared_ptr<FakeURLSessionQueue> queue = FakeURLSessionQueue::make();
};

TEST_F(URLDataLoaderTest, TheBodyArrivesWholeOnTheMainQueue) {
    URLDataLoader loader(queue);
    Heard h;
    URLRequest request;
    request.url = "http://127.0.0.1/x";
    loader.dataTask(request, into(h));
    queue->runPending();
    ASSERT_EQ(queue->transferCount(), 1u);
    EXPECT_EQ(loader.inFlight(), 1u);
    queue->respond(0, 500);
    queue->send(0, "ab");
    queue->send(0, "cd");
    queue->finish(0);
    EXPECT_EQ(loader.inFlight(), 0u);
    EXPECT_EQ(h.calls, 0);  // not before the main queue runs
    MainQueue::drain();
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.status, 500);
    EXPECT_EQ(h.data, "abcd");
}

TEST_F(URLDataLoaderTest, AnEmptyBodyIsABodyAndAnErrorIsNone) {
    URLDataLoader loader(queue);
    Heard empty, failed;
    loader.dataTask(URLRequest(), into(empty));
    loader.dataTask(URLRequest(), into(failed));
    queue->runPending();
    queue->respond(0, 200);
    queue->finish(0);
    queue->send(1, "lost");
    queue->fail(1, URLErrorNetworkConnectionLost);
    MainQueue::drain();
    EXPECT_EQ(empty.data, "");
    EXPECT_EQ(empty.error, 0);
    EXPECT_EQ(failed.calls, 1);
    EXPECT_FALSE(failed.data.has_value());
    EXPECT_EQ(failed.error, URLErrorNetworkConnectionLost);
}

// A server cannot make the loader hold a body of its choosing: past the cap the transfer stops at
// once, what it had is dropped, and the handler hears a failure; a body at the cap arrives whole.
TEST_F(URLDataLoaderTest, ABodyPastTheCapStopsItsTransferAndFails) {
    URLDataLoader loader(queue, {}, 4);
    Heard over, exact;
    URLRequest request;
    request.url = "https://host/api/login?token=secret";
    loader.dataTask(request, into(over));
    loader.dataTask(URLRequest(), into(exact));
    queue->runPending();
    queue->respond(0, 200);
    queue->respond(1, 200);
    velmo::test::LogCapture log;
    EXPECT_TRUE(queue->send(0, "abc"));
    queue->send(0, "de");
    EXPECT_FALSE(queue->isActive(0)) << "the transfer is stopped";
    queue->send(1, "ab");
    queue->send(1, "cd");
    queue->finish(1);
    MainQueue::drain();
    EXPECT_EQ(over.calls, 1);
    EXPECT_FALSE(over.data.has_value());
    EXPECT_EQ(over.error, URLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(log.count("the body from /api/login passed 4 bytes"), 1u);
    EXPECT_EQ(log.count("secret"), 0u) << "no query in the log";
    EXPECT_EQ(exact.data, "abcd");
    EXPECT_EQ(exact.error, 0);
}

TEST_F(URLDataLoaderTest, WithoutAQueueEveryRequestFails) {
    URLDataLoader loader(nullptr);
    Heard h;
    loader.dataTask(URLRequest(), into(h));
    EXPECT_TRUE(loader.waitUntilIdle(std::chrono::milliseconds(0)));
    MainQueue::drain();
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.error, URLErrorUnknown);
}

TEST_F(URLDataLoaderTest, ALoaderGoneBeforeTheEndCallsNothing) {
    Heard h;
    {
        URLDataLoader loader(queue);
        loader.dataTask(URLRequest(), into(h));
        queue->runPending();
        queue->respond(0, 200);
    }
    queue->runPending();
    MainQueue::drain();
    EXPECT_EQ(h.calls, 0);
}

}  // namespace
