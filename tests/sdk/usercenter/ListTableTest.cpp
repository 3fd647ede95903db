// The lists' table of one kind of cell: a row per entry, the named cell from the SDK's bundle, and
// the fill hook given each row with its own index, only for rows that exist. A name whose layout
// file the bundle lacks still gives a cell (a plain one), which is why every list checks the
// cell's class before it fills it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/usercenter/UserCentreFixture.h"
#include "sdk/usercenter/ListTable.h"

namespace velmo::test {
namespace {

using namespace platform;

struct RecordingTable : sdk::ListTable<Value> {
    struct Filled {
        std::string cellClass;
        std::string row;
        size_t index;
    };
    std::vector<Filled> filled;

    void name(UITableView& table, const char* cellName) { useRowCell(table, cellName); }
    void configureCell(UITableViewCell& cell, const Value& row, size_t index) override {
        filled.push_back({cell.layoutClassName(), row.asString(), index});
    }
};

class ListTableTest : public UserCentreFixture {};

TEST_F(ListTableTest, EachRowGetsTheNamedCellAndItsOwnRowOnlyWhileTheRowExists) {
    struct Case {
        const char* cellName;
        int row;
        // The class of the cell the fill hook saw; none when it is not called.
        const char* filledClass;
        const char* filledRow;
    };
    const Case cases[] = {
        {"QxUserMsgCell", 0, "QxUserMsgCell", "first"},
        {"QxUserMsgCell", 2, "QxUserMsgCell", "third"},
        {"QxUserMsgCell", 3, nullptr, nullptr},
        {"QxUserMsgCell", -1, nullptr, nullptr},
        // No layout file of that name in the bundle: a plain cell, still handed on.
        {"NoSuchCell", 1, "", "second"},
    };
    for (const Case& c : cases) {
        UITableView table(CGRectMake(0, 0, 375, 600));
        RecordingTable list;
        list.dataSource = {Value("first"), Value("second"), Value("third")};
        list.name(table, c.cellName);
        EXPECT_EQ(list.numberOfRowsInSection(table, 0), 3) << c.cellName;
        std::shared_ptr<UITableViewCell> cell = list.cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(c.row, 0));
        ASSERT_TRUE(cell) << c.cellName << " row " << c.row << ": a cell comes back for every row asked";
        if (!c.filledClass) {
            EXPECT_TRUE(list.filled.empty()) << c.cellName << " row " << c.row << ": a row that is not there is not filled";
            continue;
        }
        ASSERT_EQ(list.filled.size(), 1u) << c.cellName << " row " << c.row;
        EXPECT_EQ(list.filled[0].cellClass, c.filledClass) << c.cellName << " row " << c.row;
        EXPECT_EQ(list.filled[0].row, c.filledRow) << c.cellName << " row " << c.row;
        EXPECT_EQ(list.filled[0].index, size_t(c.row)) << c.cellName << " row " << c.row;
    }
}

}  // namespace
}  // namespace velmo::test
