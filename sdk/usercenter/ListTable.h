#pragma once
// A list's table of one kind of cell, as the user centre's lists have it: the rows in display
// order, the cell's name (its layout file "<name>.layout.json", which is also its reuse
// identifier), and one hook that fills a cell the table asks for from its row. The table has a row
// for each entry; a list holds only its own part, the filling. The paged-list base is one; the
// welfare container's pages that load in one request (welfare, gifts) are the others. Main thread
// only.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UITableView.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

// The view as a T when the registry made it from a layout whose class is a T; null otherwise (a
// plain cell, made when the bundle lacks the cell's layout file, is none: its row stays empty).
template <typename T>
T* layoutViewAs(platform::UIView* view) {
    if (!view || !platform::UILayoutRegistry::shared().isKindOf(view->layoutClassName(), platform::layoutTypeTag<T>()))
        return nullptr;
    return static_cast<T*>(view);
}

template <typename Row>
class ListTable : public platform::UITableViewDataSource {
public:
    // The rows in display order.
    std::vector<Row> dataSource;

    int numberOfRowsInSection(platform::UITableView&, int) override { return int(dataSource.size()); }
    // A cell of the list's kind, filled by configureCell when its row is one of the rows.
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override {
        std::shared_ptr<platform::UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(cellName, path);
        if (cell && path.row >= 0 && size_t(path.row) < dataSource.size())
            configureCell(*cell, dataSource[size_t(path.row)], size_t(path.row));
        return cell;
    }

protected:
    // Names the rows' cell and registers its layout file with the table.
    void useRowCell(platform::UITableView& table, const char* name) {
        cellName = name;
        table.registerNib(name, layoutPathOf(name));
    }
    // Fills the cell of the row at `index` (the cell is of the kind its layout file names, or a
    // plain cell when the bundle lacks the file: check its class before use).
    virtual void configureCell(platform::UITableViewCell& cell, const Row& row, size_t index) {}

private:
    const char* cellName = "UITableViewCell";
};

}  // namespace velmo::sdk
