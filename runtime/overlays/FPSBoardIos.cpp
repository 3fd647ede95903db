/*
 * Builds the developers' FPS board from UIKit-style views and drives it from the native context.
 * FPSBoardIos creates the rate label, the version label and an FPSLog panel three lines below the
 * top. FpsBoardSystem asks for the container on every call, making or dropping the board to match,
 * then passes it the rates and the frame's seconds. The log keeps a deque of measured FPSLogItems.
 * Only a leading run of them, shownCount long, is shown; lines join it in order while their
 * heights fit, and leave it when update's whole-second count makes them old.
 */
#include "runtime/overlays/FPSBoardIos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/Options.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"

namespace velmo {

using platform::CGRectMake;
using platform::UIColor;

namespace {

constexpr UIColor kWhite{1, 1, 1, 1};
constexpr UIColor kYellow{1, 1, 0, 1};
constexpr UIColor kRed{1, 0, 0, 1};
constexpr UIColor kOrange{1, 0.5f, 0, 1};

// Type 1 is yellow and type 2 is red; every other type, 0 included, is white.
UIColor colorOfType(int type) {
    return type == 1 ? kYellow : type == 2 ? kRed : kWhite;
}

// Measuring and drawing share this look, so a line's measured height is the height it draws at.
// numberOfLines 0 sets no line limit, and word wrapping lets a long line fill several.
platform::UITextAttributes lookOf(float textSize, UIColor color) {
    platform::UITextAttributes look;
    look.font = platform::UIFont::systemFontOfSize(textSize);
    look.color = color;
    look.numberOfLines = 0;
    look.lineBreakMode = platform::NSLineBreakMode::ByWordWrapping;
    return look;
}

}  // namespace

// ---- A line -----------------------------------------------------------------------------------

FPSLogItem::FPSLogItem(const std::string& logText, int type, int64_t timeStamp, float textSize)
    : text(logText), tint(colorOfType(type)), stamp(timeStamp) {
    // Measured against the full screen width, so a long text wraps and h grows by whole lines; the
    // panel sums these heights for its frame and its limit.
    platform::CGSize size =
        platform::boundingSizeOfText(text, platform::UIScreen::mainBounds().size.width, lookOf(textSize, tint));
    w = size.width;
    h = size.height;
}

// The pointers point into the log's items; the log calls this again after it pops shown lines, so
// the label is not left drawing removed items.
void FPSLogLabel::setLines(std::vector<const FPSLogItem*> lines, float textSize) {
    shown = std::move(lines);
    size = textSize;
    setNeedsDisplay();
}

// Stacks the lines from the top, each at its measured height and the label's full width.
void FPSLogLabel::drawRect(platform::UIGraphicsContext& context, platform::CGRect rect) {
    float top = 0;
    for (const FPSLogItem* item : shown) {
        context.drawText(item->logText(), CGRectMake(0, top, bounds().size.width, item->height()),
                         lookOf(size, item->color()));
        top += item->height();
    }
}

// ---- The panel --------------------------------------------------------------------------------

FPSLog::FPSLog(platform::UIView& superView, float textSize, int offset, int64_t)
    : view(std::make_shared<FPSLogLabel>(CGRectMake(0, float(offset), 0, 0))),
      y(offset),
      heightLimit(superView.bounds().size.height - float(offset)),
      textSize(textSize) {
    view->layer().setBackgroundColor(UIColor{0, 0, 0, 0.5f});
    superView.addSubview(view);
}

// The line is stamped with the panel's current second count, which is what update ages it by.
void FPSLog::sendLog(const std::string& text, int type) {
    addLog(std::make_unique<FPSLogItem>(text, type, timeStamp, textSize));
}

bool FPSLog::showNextIfFits() {
    if (size_t(shownCount) >= items.size())
        return false;
    const FPSLogItem& next = *items[size_t(shownCount)];
    if (height + next.height() > heightLimit)
        return false;
    ++shownCount;
    height += next.height();
    width = std::max(width, next.width());
    return true;
}

void FPSLog::addLog(std::unique_ptr<FPSLogItem> item) {
    items.push_back(std::move(item));
    // A new line is tried only when every earlier line is shown; otherwise it queues behind them
    // until update frees room.
    if (size_t(shownCount) + 1 == items.size() && showNextIfFits())
        relayout();
}

void FPSLog::update(double seconds) {
    // Each call adds at most one second, so a long stall advances the count by one. Example: 0.6
    // then 0.6 gives 1.2, which counts a second and leaves 0.2.
    dt += std::min(seconds, 1.0);
    if (dt < 1)
        return;
    dt -= 1;
    ++timeStamp;
    if (items.empty())
        return;
    bool changed = false;
    // Items arrive in stamp order, so expiry stops at the first young one. With duration 5, a line
    // stamped 3 leaves when the count reaches 8. Because shown lines are a prefix, the front item
    // is shown exactly when shownCount > 0.
    while (!items.empty() && timeStamp - items.front()->timeStamp() >= duration) {
        if (shownCount > 0) {
            --shownCount;
            height -= items.front()->height();
        }
        items.pop_front();
        changed = true;
    }
    // The height freed by expiry may let waiting lines in.
    while (showNextIfFits())
        changed = true;
    if (!changed)
        return;
    // Rebuilt from scratch because the removed line may have been the widest; showNextIfFits only
    // ever widens.
    width = 0;
    for (int i = 0; i < shownCount; ++i)
        width = std::max(width, items[size_t(i)]->width());
    relayout();
}

void FPSLog::relayout() {
    std::vector<const FPSLogItem*> lines;
    for (int i = 0; i < shownCount; ++i)
        lines.push_back(items[size_t(i)].get());
    view->setLines(std::move(lines), textSize);
    view->setFrame(CGRectMake(float(x), float(y), width, height));
}

std::string FPSLog::labelText() const {
    std::string text;
    for (int i = 0; i < shownCount; ++i)
        text += items[size_t(i)]->logText();
    return text;
}

void FPSLog::removeAllViews() {
    view->removeFromSuperview();
}

// ---- The board --------------------------------------------------------------------------------

FPSBoardIos::FPSBoardIos(std::shared_ptr<platform::UIView> over) : superView(std::move(over)) {
    // On a screen 449 points high or less, sizes follow the height. Example: 320 gives a line of
    // 10, a width of 100 and a text size of 7.5. Taller screens keep a line of 15, a width of 150
    // and a size of 12.
    int screenHeight = int(superView->bounds().size.height);
    float width = 150;
    int line = 15;
    if (screenHeight <= 449) {
        line = screenHeight / 30;
        width = float(10 * line);
        size = 0.75f * float(line);
    }
    // These lines suit the device's system font (14.3 points for 12); ours stands taller (17.4),
    // so a line grows to hold it and the labels cut no glyph.
    line = std::max(line, int(std::ceil(platform::boundingSizeOfText("FPS", 1000, lookOf(size, kWhite)).height)));
    // Translucent red until onNativeRenderInitialized turns both labels green.
    UIColor background{1, 0, 0, 0.25f};
    fps = std::make_shared<platform::UILabel>(CGRectMake(0, 0, width, float(2 * line)));
    fps->setText("FPS: 0\nDraw: 0");
    fps->setNumberOfLines(2);
    fps->setTextColor(kWhite);
    fps->setFont(platform::UIFont::systemFontOfSize(size));
    fps->layer().setBackgroundColor(background);
    superView->addSubview(fps);

    version = std::make_shared<platform::UILabel>(CGRectMake(0, float(2 * line), width, float(line)));
    version->setNumberOfLines(1);
    version->setTextColor(kWhite);
    version->setFont(platform::UIFont::systemFontOfSize(size));
    version->layer().setBackgroundColor(background);
    const char* runtimeVersion = VelmoNativePlayer_ios::kRuntimeVersion;
    Options& options = Options::shared();
    // With a framework version option the label reads "[runtime][framework]"; otherwise it reads
    // "[runtime.build]".
    version->setText(options.has("velmo.frameworkVersion")
                         ? "[" + std::string(runtimeVersion) + "][" +
                               options.getString("velmo.frameworkVersion", "") + "]"
                         : "[" + std::string(runtimeVersion) + "." + VelmoNativePlayer_ios::kBuildNumber + "]");
    superView->addSubview(version);

    // The log's time option is read as the device form reads it, and has no effect there either.
    int64_t logTime = options.has("fps.logTime") ? int64_t(std::atof(options.getString("fps.logTime", "").c_str()))
                                                 : 30;
    // The panel starts under both labels, and its height limit is the rest of the container.
    panel = std::make_unique<FPSLog>(*superView, size, 3 * line, logTime);
}

FPSBoardIos::~FPSBoardIos() {
    removeAllViews();
}

// A negative native rate shows only the presented rate. The colour is white at 58 or more, orange
// when native is not above the presented rate, and yellow otherwise.
void FPSBoardIos::updateFPS(int native, int js, int draws) {
    if (native == nativeFPS && js == jsFPS && draws == drawCalls)
        return;
    char text[96];
    if (native >= 0)
        std::snprintf(text, sizeof text, "FPS: %d / %d\nDraw: %d", native, js, draws);
    else
        std::snprintf(text, sizeof text, "FPS: %d\nDraw: %d", js, draws);
    fps->setText(text);
    fps->setTextColor(native >= 58 ? kWhite : native <= js ? kOrange : kYellow);
    ++fpsUpdates;
    nativeFPS = native;
    jsFPS = js;
    drawCalls = draws;
}

void FPSBoardIos::setBackgroundColor(UIColor color) {
    fps->layer().setBackgroundColor(color);
    version->layer().setBackgroundColor(color);
}

void FPSBoardIos::removeAllViews() {
    fps->removeFromSuperview();
    version->removeFromSuperview();
    panel->removeAllViews();
}

// ---- The context's side -----------------------------------------------------------------------

FpsBoardSystem::FpsBoardSystem(SwitchedContainer container)
    : switchedContainer(std::move(container)),
      mainThread(std::this_thread::get_id()),
      alive(std::make_shared<FpsBoardSystem*>(this)) {}

// Destroying alive expires the weak pointers held by posted lines, so lines still queued for a
// destroyed system do nothing.
FpsBoardSystem::~FpsBoardSystem() = default;

void FpsBoardSystem::update(NativeContext& context) {
    // The tick rate is shown only in debug mode; -1 tells updateFPS to show the single rate.
    int native = context.isDebugMode() ? context.getTickCounter().getRoundedFps() : -1;
    update(native, context.getPresentCounter().getRoundedFps(), int(GLStateShadow::drawCallsLastFrame),
           context.getFrameSeconds());
}

// A null container drops the board, and its destructor takes the views off. Once made, the board
// stays over its first container while the switch is on; later containers are not compared.
FPSBoardIos* FpsBoardSystem::switchedBoard() {
    std::shared_ptr<platform::UIView> container = switchedContainer ? switchedContainer() : nullptr;
    if (!container)
        fpsBoard.reset();
    else if (!fpsBoard)
        fpsBoard = std::make_unique<FPSBoardIos>(std::move(container));
    return fpsBoard.get();
}

void FpsBoardSystem::update(int nativeFPS, int presentFPS, int drawCalls, double frameSeconds) {
    FPSBoardIos* board = switchedBoard();
    if (!board)
        return;
    board->updateFPS(nativeFPS, presentFPS, drawCalls);
    board->log().update(frameSeconds);
}

void FpsBoardSystem::addLog(const std::string& text, int type) {
    if (std::this_thread::get_id() != mainThread) {
        // Network failures report from their own threads; the board is the main thread's.
        std::weak_ptr<FpsBoardSystem*> board = alive;
        // The text is copied into the task; the weak pointer drops the line if the system dies
        // before the main queue runs it.
        platform::MainQueue::post([board, text, type] {
            if (auto live = board.lock())
                (*live)->addLog(text, type);
        });
        return;
    }
    if (FPSBoardIos* board = switchedBoard())
        board->log().sendLog(text + "\n", type);
}

void FpsBoardSystem::onNativeRenderInitialized() {
    if (FPSBoardIos* board = switchedBoard())
        board->setBackgroundColor(UIColor{0, 1, 0, 0.25f});
}

void useFpsBoard(NativeContextFactories& factories) {
    factories.fpsBoard = [](NativeContext& context) -> std::unique_ptr<ContextFpsBoard> {
        // The container callback holds the context by reference, which relies on the context
        // owning the system it gets.
        return std::make_unique<FpsBoardSystem>([&context] { return context.getFpsBoardContainer(); });
    };
}

}  // namespace velmo
