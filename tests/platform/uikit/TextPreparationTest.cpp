// Text laid out with the font context a worker prepared measures as with one made where it is
// used. Alone in its program: the process's first text layout must be the one that takes the
// prepared context. The reference comes from a child forked before any thread or layout exists.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {
namespace {

std::vector<float> measures() {
    struct Case {
        const char* text;
        float pointSize;
        float width;
    };
    const Case cases[] = {
        {"", 18, 0},
        {"Send", 14, 0},
        {"two words that wrap", 17, 40},
        {"\xe4\xb8\xad\xe6\x96\x87 text", 18, 0},
    };
    std::vector<float> sizes;
    for (const Case& c : cases) {
        UITextAttributes look;
        look.font = UIFont::systemFontOfSize(c.pointSize);
        CGSize size = boundingSizeOfText(c.text, c.width, look);
        sizes.push_back(size.width);
        sizes.push_back(size.height);
    }
    return sizes;
}

TEST(TextPreparation, PreparedContextMeasuresAsAFreshOne) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<float> sizes = measures();
        ssize_t written = write(channel[1], sizes.data(), sizes.size() * sizeof(float));
        _exit(written == ssize_t(sizes.size() * sizeof(float)) ? 0 : 1);
    }
    close(channel[1]);
    prepareTextInBackground();
    std::vector<float> prepared = measures();
    std::vector<float> fresh(prepared.size());
    ssize_t read = ::read(channel[0], fresh.data(), fresh.size() * sizeof(float));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(read, ssize_t(fresh.size() * sizeof(float)));
    EXPECT_EQ(prepared, fresh);
    EXPECT_GT(prepared[1], 0) << "an empty line has its font's height";
}

}  // namespace
}  // namespace velmo::platform
