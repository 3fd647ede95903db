#pragma once
// The on-screen script console the shell hands the player as "jsConsole.view": a dark, translucent
// list of the console lines the game's scripts wrote, oldest at the top. It hears the player's
// "VelmoJSConsoleEvent" notifications sent for it ({"op": "addLog", "value": the line}); a line is
// the script console's JSON record ({"type", "args", "stack"}), shown as its arguments joined by
// spaces (an error adds its stack below) in a colour by type, or any other text as it is.
//
// Long lines wrap to the list's width; a line over kMaxLineBytes is cut there with an ellipsis,
// and only the newest kMaxLines stay, so a chatty game cannot grow the list without end. The list
// follows new lines while it is scrolled to its end. Notifications without the op or a string
// value are dropped with a log line. Main thread only.

#include <deque>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UITableView.h"

namespace velmo {

class ScriptConsoleView final : public platform::UIView,
                                private platform::UITableViewDataSource,
                                private platform::UITableViewDelegate {
public:
    static constexpr size_t kMaxLines = 500;
    static constexpr size_t kMaxLineBytes = 2000;
    static constexpr float kFontSize = 12;

    struct Line {
        std::string text;
        platform::UIColor color;
        float height = -1;  // at `measuredWidth`; below 0 until measured
    };

    explicit ScriptConsoleView(platform::CGRect frame = {});
    ~ScriptConsoleView() override;

    const std::deque<Line>& lines() const { return shown; }
    platform::UITableView& list() { return *table; }
    void addLine(const std::string& value);

    void layoutSubviews() override;

private:
    void onEvent(const platform::Notification& notification);
    int numberOfRowsInSection(platform::UITableView& table, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     platform::NSIndexPath path) override;
    float heightForRowAtIndexPath(platform::UITableView& table, platform::NSIndexPath path) override;
    platform::UITextAttributes attributesOf(const Line& line) const;
    void keepOffsetInContent();

    std::shared_ptr<platform::UITableView> table;
    std::deque<Line> shown;
    float measuredWidth = 0;
    bool followingEnd = true;
    platform::NotificationCenter::ObserverId observer = 0;
};

// The text and colour a console line shows (exposed for tests).
ScriptConsoleView::Line scriptConsoleLine(const std::string& value);

}  // namespace velmo
