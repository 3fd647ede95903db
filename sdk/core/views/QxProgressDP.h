#pragma once
// The SDK's loading indicator: a ring of nine grey dots that shrink one after another, once
// round every 0.7 s, with an optional title under it whose trailing dots count down every 0.2 s
// ("...", "..", "."). The ring is built once, when the view is made; dismissing removes it, so a
// dismissed indicator is not shown again. The title's timer keeps the view alive until dismiss.
// Layout files may place one as "QxProgressDP" once registerQxProgressDP has run. Main thread
// only.

#include <memory>
#include <string>

#include "platform/foundation/RunLoopTimer.h"
#include "platform/uikit/CAReplicatorLayer.h"
#include "platform/uikit/UILabel.h"

namespace velmo::sdk {

class QxProgressDP : public platform::UIView {
public:
    explicit QxProgressDP(platform::CGRect frame = {});

    void show();
    void showWithTitle(std::string text);
    void dismiss();

    // The ring while it is in the view (null after dismiss), its one dot, the title label while
    // shown and the title's timer while it runs.
    const platform::CAReplicatorLayer* replayer() const { return ring ? &replicator : nullptr; }
    platform::CASublayer* dotLayer() { return ring ? &replicator.instance : nullptr; }
    std::shared_ptr<platform::UILabel> label() const { return titleLabel.lock(); }
    std::shared_ptr<platform::RunLoopTimer> timer() const { return titleTimer.lock(); }
    const std::string& title() const { return titleText; }

    bool hasOverlayContent() const override { return ring; }
    void drawRect(platform::UIGraphicsContext& context, platform::CGRect rect) override;

private:
    friend void registerQxProgressDP();
    void setup();
    void initLoadView();
    void showLoadView();
    void changeLable();
    void dimssLoadView();

    platform::CAReplicatorLayer replicator;
    bool ring = false;
    std::string titleText;
    std::weak_ptr<platform::UILabel> titleLabel;
    std::weak_ptr<platform::RunLoopTimer> titleTimer;
};

// Lets layout files name the class; the ring of one read from a file is built at its size there.
void registerQxProgressDP();

}  // namespace velmo::sdk
