#pragma once
// The developers' FPS board: two labels at the top left of the game's container (in a view of
// its own over the container's frame, in front of the shell's loading image) with the frame
// rates, the last frame's draw calls and the runtime's version, and a log panel below them
// whose lines (errors red, warnings yellow) each stay about five seconds of frame time. The model
// (texts, colours, layout, the line queue, the seconds) lives here; the labels draw with the
// views' text layer. The native context owns it through FpsBoardSystem, made only when the
// root view's switch is on. Main thread only; lines from other threads are posted to the main
// queue.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/uikit/UILabel.h"
#include "runtime/context/seams/FpsBoardSeam.h"

namespace velmo {

struct NativeContextFactories;

// One log line: its text with a final line break, its colour by type, its measured size and the
// panel's second count when it came.
class FPSLogItem {
public:
    FPSLogItem(const std::string& text, int type, int64_t timeStamp, float textSize);
    const std::string& logText() const { return text; }
    platform::UIColor color() const { return tint; }
    int64_t timeStamp() const { return stamp; }
    float width() const { return w; }
    float height() const { return h; }

private:
    std::string text;
    platform::UIColor tint;
    int64_t stamp;
    float w = 0, h = 0;
};

// The panel's label: the shown lines one under another, each in its colour, over half-black.
class FPSLogLabel final : public platform::UIView {
public:
    using UIView::UIView;
    void setLines(std::vector<const FPSLogItem*> lines, float textSize);
    bool hasOverlayContent() const override { return !shown.empty(); }
    void drawRect(platform::UIGraphicsContext& context, platform::CGRect rect) override;

private:
    std::vector<const FPSLogItem*> shown;
    float size = 12;
};

class FPSLog {
public:
    FPSLog(platform::UIView& superView, float textSize, int offset, int64_t time);
    void sendLog(const std::string& text, int type);
    void addLog(std::unique_ptr<FPSLogItem> item);
    // Counts whole seconds of frame time (at most one a call) and lets old lines go.
    void update(double dt);
    void removeAllViews();

    int displayCount() const { return shownCount; }
    size_t lineCount() const { return items.size(); }
    int64_t seconds() const { return timeStamp; }
    // The shown lines joined, as the label shows them.
    std::string labelText() const;
    const FPSLogLabel& label() const { return *view; }
    float maxHeight() const { return heightLimit; }

private:
    bool showNextIfFits();
    void relayout();

    std::deque<std::unique_ptr<FPSLogItem>> items;
    int shownCount = 0;
    int64_t timeStamp = 0;
    double dt = 0;
    int64_t duration = 5;
    std::shared_ptr<FPSLogLabel> view;
    int x = 0, y = 0;
    float width = 0, height = 0;
    float heightLimit = 0;
    float textSize = 12;
};

class FPSBoardIos {
public:
    explicit FPSBoardIos(std::shared_ptr<platform::UIView> superView);
    ~FPSBoardIos();

    // Nothing when the three equal the values shown.
    void updateFPS(int nativeFPS, int jsFPS, int drawCalls);
    void setBackgroundColor(platform::UIColor color);
    void removeAllViews();

    const platform::UILabel& fpsLabel() const { return *fps; }
    const platform::UILabel& versionLabel() const { return *version; }
    FPSLog& log() { return *panel; }
    float textSize() const { return size; }
    // How many times the rate label's text was set (what unchanged values save).
    int fpsLabelUpdates() const { return fpsUpdates; }

private:
    std::unique_ptr<FPSLog> panel;
    std::shared_ptr<platform::UILabel> version;
    std::shared_ptr<platform::UILabel> fps;
    std::shared_ptr<platform::UIView> superView;
    int nativeFPS = 0, jsFPS = 0, drawCalls = 0;
    float size = 12;
    int fpsUpdates = 0;
};

// The context's board: made over the container as soon as anything reaches it with the root
// view's switch on (a tick, a log line, the display list's start), so what the first script says
// before the first tick shows too; removed when the switch is found off; updated each tick, and fed
// log lines from any thread. While the switch is off the lines are dropped.
class FpsBoardSystem final : public ContextFpsBoard {
public:
    // The container view while the switch is on, null while it is off.
    using SwitchedContainer = std::function<std::shared_ptr<platform::UIView>()>;
    explicit FpsBoardSystem(SwitchedContainer container);
    ~FpsBoardSystem() override;

    void update(NativeContext& context) override;
    // The board's own step: the rates, the draw calls and the frame's seconds.
    void update(int nativeFPS, int presentFPS, int drawCalls, double frameSeconds);
    void addLog(const std::string& text, int type) override;
    void onNativeRenderInitialized() override;
    // Null while the switch is off.
    FPSBoardIos* board() { return fpsBoard.get(); }

private:
    // The board while the switch is on (made now when it was not yet), null while it is off.
    FPSBoardIos* switchedBoard();

    SwitchedContainer switchedContainer;
    std::unique_ptr<FPSBoardIos> fpsBoard;
    std::thread::id mainThread;
    // Lines posted from other threads reach the board only while it lives.
    std::shared_ptr<FpsBoardSystem*> alive;
};

// The board over the root view's container, when the root view's switch is on.
void useFpsBoard(NativeContextFactories& factories);

}  // namespace velmo
