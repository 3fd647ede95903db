// A reload of the reviews list with 10,000 reviews on the main thread, as the page does it when
// its reply comes: the reply's rows read (ListReply), a review made of each, and the table
// reloaded with the reviews' own cells from the SDK bundle, which configures and sizes the rows
// in sight. Compared with the same reload of a list of fixed-height rows (the baseline: rows
// never measured); the table's part is measured alone too, beside every self-sized row sized at
// the reload (no estimated height, as the lists did before). Target: the self-sized reload under
// 100 ms, and near the baseline.
// Run: build/bench/sdk/usercenter/sdk_list_reload_bench [--benchmark_repetitions=5]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/FigureReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/ListReplyLayout.h"
#include "sdk/usercenter/ListTable.h"
#include "sdk/usercenter/UserCentreScreens.h"
#include "sdk/usercenter/comments/QxPingModel.h"
#include "sdk/usercenter/comments/QxPingViews.h"

namespace {

using namespace velmo;
using platform::Value;

constexpr int kRows = 10000;

// The reviews list's reply: 10,000 reviews of one to three lines, wrapped as the server sends them.
const sdk::ReplyField& reply() {
    static const sdk::ReplyField made = [] {
        Value::Array rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            std::string text = "第" + std::to_string(i) + "条";
            for (int line = 0; line < i % 3; ++line)
                text += "，画面精致，剧情也不错，值得一玩再玩，推荐给朋友们";
            Value::Dictionary row;
            row["id"] = Value(int64_t(i + 1));
            row["full_name"] = Value("玩家" + std::to_string(i));
            row["content"] = Value(text);
            row["createtime"] = Value("2026-12-15 20:00");
            row["avatar"] = Value("");
            row["good"] = Value(int64_t(i % 50));
            row["isgood"] = Value(int64_t(i % 2));
            row["level"] = Value(int64_t(i % 3));
            row["goldcoin"] = Value(int64_t(10));
            rows.push_back(Value(std::move(row)));
        }
        Value::Dictionary c{{"lists", Value(std::move(rows))}, {"now_page", Value(int64_t(1))},
                            {"total_page", Value(int64_t(1))}};
        return Value(Value::Dictionary{{"a", Value(int64_t(1))}, {"b", Value("ok")}, {"c", Value(std::move(c))}});
    }();
    return made;
}

// The reviews as the reviews page holds and shows them.
struct Reviews : platform::UITableViewDataSource, platform::UITableViewDelegate {
    std::vector<std::shared_ptr<sdk::QxPingModel>> models;
    int numberOfRowsInSection(platform::UITableView&, int) override { return int(models.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override {
        std::shared_ptr<platform::UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(sdk::QxPingCell::kIdentifier, path);
        if (auto* review = sdk::layoutViewAs<sdk::QxPingCell>(cell.get()))
            review->setModel(models[size_t(path.row)]);
        return cell;
    }
};

enum class Rows { SelfSized, Fixed, EverySized };

// The reviews from the reply, as the page takes them: the rows read, a review made of each.
void takeRows(Reviews& reviews) {
    static const sdk::ListReplyLayout layout = sdk::ListReplyLayout::wrappedLists();
    sdk::ListReply read = sdk::ListReply::read(layout, reply());
    reviews.models.clear();
    for (const Value& row : read.rows)
        reviews.models.push_back(sdk::QxPingModel::fromReply(row));
}

std::shared_ptr<platform::UITableView> reviewsTable(Reviews& reviews, Rows kind) {
    auto table = std::make_shared<platform::UITableView>(platform::CGRectMake(0, 0, 375, 540));
    table->registerNib(sdk::QxPingCell::kIdentifier, sdk::layoutPathOf(sdk::QxPingCell::kIdentifier));
    table->setDataSource(&reviews);
    table->setTableDelegate(&reviews);
    table->setRowHeight(kind == Rows::Fixed ? sdk::QxPingCell::kEstimatedHeight : platform::UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(kind == Rows::EverySized ? 0 : sdk::QxPingCell::kEstimatedHeight);
    return table;
}

void checkShown(platform::UITableView& table) {
    if (table.numberOfRowsInSection(0) != kRows || table.visibleCells().empty()) {
        fprintf(stderr, "the table shows no reviews: is the bundle at %s?\n", VELMO_BUILT_BUNDLE);
        abort();
    }
}

// The whole reload: the rows taken, then the table reloaded.
void reload(benchmark::State& state, Rows kind) {
    Reviews reviews;
    std::shared_ptr<platform::UITableView> table = reviewsTable(reviews, kind);
    for (auto _ : state) {
        takeRows(reviews);
        table->reloadData();
        benchmark::DoNotOptimize(table->visibleCells().size());
    }
    checkShown(*table);
}

// The table's part alone, the reviews already taken.
void tableReload(benchmark::State& state, Rows kind) {
    Reviews reviews;
    takeRows(reviews);
    std::shared_ptr<platform::UITableView> table = reviewsTable(reviews, kind);
    for (auto _ : state) {
        table->reloadData();
        benchmark::DoNotOptimize(table->visibleCells().size());
    }
    checkShown(*table);
}

void BM_ReloadSelfSized(benchmark::State& state) { reload(state, Rows::SelfSized); }
void BM_ReloadFixedHeight(benchmark::State& state) { reload(state, Rows::Fixed); }
void BM_TableSelfSized(benchmark::State& state) { tableReload(state, Rows::SelfSized); }
void BM_TableFixedHeight(benchmark::State& state) { tableReload(state, Rows::Fixed); }
void BM_TableEveryRowSized(benchmark::State& state) { tableReload(state, Rows::EverySized); }

BENCHMARK(BM_ReloadSelfSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadFixedHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSelfSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFixedHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableEveryRowSized)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    setenv("VELMO_BUNDLE", VELMO_BUILT_BUNDLE, 1);
    platform::Bundle::reload();
    platform::UIScreen::setMain(375, 667, 2);
    sdk::registerUserCentreClasses();
    benchmark::Initialize(&argc, argv);
    velmo::bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double sized = reporter.cpu("BM_ReloadSelfSized");
    double fixed = reporter.cpu("BM_ReloadFixedHeight");
    double tableSized = reporter.cpu("BM_TableSelfSized");
    double tableFixed = reporter.cpu("BM_TableFixedHeight");
    double every = reporter.cpu("BM_TableEveryRowSized");
    if (sized > 0 && fixed > 0)
        printf("\n10,000 reviews, a reload's main-thread time: self-sized %.1f ms, fixed-height baseline %.1f ms "
               "(ratio %.2f)\n",
               sized, fixed, sized / fixed);
    if (tableSized > 0 && tableFixed > 0)
        printf("the table's part: self-sized %.2f ms, fixed-height %.2f ms (ratio %.2f)", tableSized, tableFixed,
               tableSized / tableFixed);
    if (every > 0 && tableSized > 0)
        printf(", every row sized %.0f ms (%.0f x the self-sized)", every, every / tableSized);
    printf("\ntarget: the self-sized reload under 100 ms\n");
    benchmark::Shutdown();
    return 0;
}
