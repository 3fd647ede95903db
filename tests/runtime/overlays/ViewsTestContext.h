#pragma once
// A native context whose owner's views are the test's own, with no player in the process: the
// overlays' factories must reach the views through the context they are given.

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"
#include "runtime/context/NativeContext.h"

namespace velmo::test {

struct KeyboardOffset {
    float offset;
    bool visible;
};

class ViewsTestContext final : public NativeContext {
public:
    std::shared_ptr<platform::UIView> getRootView() const override { return root; }
    std::shared_ptr<platform::UIView> getFpsBoardContainer() const override { return boardContainer; }
    float getContentScaleFactor() const override { return scale; }
    void offsetForKeyBoard(float offset, bool visible) override { offsets.push_back({offset, visible}); }

    std::shared_ptr<platform::UIView> root;
    std::shared_ptr<platform::UIView> boardContainer;
    float scale = 2;
    std::vector<KeyboardOffset> offsets;
};

}  // namespace velmo::test
