// The suite runs its programs with --gtest_brief=1, which prints failures only: a test that
// skipped (its display, tool or data missing) looked like one that passed. Each skip is printed
// with its reason, in brief mode as in full, so that a run says what it did not test.

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class SkipReport : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        if (!result.Skipped() || !GTEST_FLAG_GET(brief))
            return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i)
            if (result.GetTestPartResult(i).skipped())
                reason = result.GetTestPartResult(i).message();
        printf("[  SKIPPED ] %s.%s: %s\n", test.test_suite_name(), test.name(), reason.c_str());
        fflush(stdout);
    }
};

[[maybe_unused]] const bool gSkipReportInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return true;
}();

}  // namespace
