#pragma once
// What the two comment lists (the reviews and a review's replies) share: the keys of their list
// request, the comment bar's place and send, and posting a review or a reply. Main thread only.

#include <functional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "sdk/usercenter/QxRefreshViewController.h"
#include "sdk/usercenter/comments/QxInputView.h"

namespace velmo::sdk {

// Where reviews and replies are posted.
inline constexpr const char* kCommentCommitPath = "Sdkcomments/commit";

// The keys both comment lists send ("appid", "gid", "username", "cpsId") on the wrapped-lists
// layout; "pagecode" is the base's.
QxRefreshViewController::ListQuery commentListQuery(const char* path);
// The bar's text as shown, the bar cleared, then the text committed.
void sendFromBar(QxInputView& bar, const std::function<void(const std::string&)>& commit);

// The bar at its place of rest at the page's foot, unless it is being edited: then it rides on
// the keyboard by its own rules, and only follows the page's width.
void placeBar(QxInputView& bar, platform::CGRect rest);

// Posts a review or, with `pid`, a reply to review `pid`; the reply's "b" (or "服务器错误" for a
// failure or a reply that is no object) shows as a toast over `page`. Nothing is reloaded.
void postComment(platform::UIViewController& page, const std::string& text, const ReplyField& pid);

}  // namespace velmo::sdk
