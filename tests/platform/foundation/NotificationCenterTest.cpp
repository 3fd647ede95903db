/*
 * Checks NotificationCenter: observers of a name, or of "" for every name, are called in the order
 * they were added; a removal during a delivery stops the removed observer at once, an observer
 * added during a delivery first hears the next post, and posts from several threads all arrive.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using velmo::platform::Notification;
using velmo::platform::NotificationCenter;
using velmo::platform::Value;

namespace {

TEST(NotificationCenter, DeliversToObserversOfTheNameInOrder) {
    NotificationCenter center;
    std::vector<std::string> heard;
    // Returns an observer that records who heard it, the name and the "op" entry of userInfo.
    auto record = [&](const char* who) {
        return [&heard, who](const Notification& n) {
            heard.push_back(std::string(who) + ":" + n.name + ":" + n.userInfo.at("op").asString());
        };
    };
    center.addObserver("VelmoExCall2017N2", record("a"));
    center.addObserver("other", record("x"));
    // The "" observer hears every name, in its place in the order of adding: after "a" and before
    // "b".
    center.addObserver("", record("all"));
    center.addObserver("VelmoExCall2017N2", record("b"));

    center.post("VelmoExCall2017N2", {{"op", Value("add")}, {"name", Value("@onState")}});
    center.post("other", {{"op", Value("o")}});
    center.post("nobody", {{"op", Value("n")}});
    EXPECT_EQ(heard, (std::vector<std::string>{"a:VelmoExCall2017N2:add", "all:VelmoExCall2017N2:add",
                                               "b:VelmoExCall2017N2:add", "x:other:o", "all:other:o",
                                               "all:nobody:n"}));
}

TEST(NotificationCenter, RemovedObserversHearNothingMore) {
    NotificationCenter center;
    int first = 0, second = 0;
    // Captured by reference, so the first observer removes the id assigned below, which is set
    // before the first post.
    NotificationCenter::ObserverId secondId = 0;
    // The first observer removes the second during a delivery: the second is not called for it.
    auto firstId = center.addObserver("n", [&](const Notification&) {
        ++first;
        center.removeObserver(secondId);
    });
    secondId = center.addObserver("n", [&](const Notification&) { ++second; });
    EXPECT_NE(firstId, 0u);
    center.post("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    center.removeObserver(firstId);
    center.removeObserver(firstId);  // twice: ignored
    center.removeObserver(12345);    // unknown: ignored
    center.post("n");
    EXPECT_EQ(first, 1);
}

TEST(NotificationCenter, ObserversAddedDuringADeliveryHearTheNextPost) {
    NotificationCenter center;
    int late = 0;
    center.addObserver("n", [&](const Notification&) {
        // On the second post late is still 0 when this observer runs first, so a second late
        // observer is added then; it too misses that post, leaving late at 1.
        if (late == 0)
            center.addObserver("n", [&](const Notification&) { ++late; });
    });
    center.post("n");
    EXPECT_EQ(late, 0);
    center.post("n");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, PostsFromManyThreads) {
    NotificationCenter center;
    std::atomic<int> count{0};
    // The count is atomic as posts come from four threads; all 4000 must have reached the observer
    // by the time the threads are joined.
    center.addObserver("tick", [&](const Notification&) { ++count; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                center.post("tick");
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count.load(), 4000);
}

}  // namespace
