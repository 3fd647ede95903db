#pragma once
// The sub-account name dialog the sub-account choice and the user centre's sub-account page
// share: a title, one field ("名称不能超过8个字符"), "取消" (destructive, nothing) and "确认".
// "确认" ends editing in the owner's view, then hands on a name of 1 to 8 characters (UTF-16
// units; blanks count, nothing is trimmed) or shows "请输入有效字符" over that view. Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

// Presented by `presenter`; `editing` is the view whose editing ends and which shows the toast
// (held weakly); `named` runs with a valid name.
void presentSubNameDialog(platform::UIViewController& presenter, const char* title,
                          const std::shared_ptr<platform::UIView>& editing,
                          std::function<void(const std::string& name)> named);

}  // namespace velmo::sdk
