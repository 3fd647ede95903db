/*
 * Builds the comment lists' query, places and empties the comment bar, and posts reviews and
 * replies. A post carries the player's keys plus "content" and "pid". It holds the page until the
 * request ends and shows the judged reply as a toast over the page's view, or the server-error
 * text when the request fails.
 */
#include "sdk/usercenter/comments/CommentRequests.h"

#include "sdk/core/api/SdkRequest.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/ui/ReplyCheck.h"

namespace velmo::sdk {

using namespace platform;

QxRefreshViewController::ListQuery commentListQuery(const char* path) {
    QxRefreshViewController::ListQuery q{path, {}, ListReplyLayout::wrappedLists()};
    SdkRequest::putPlayer(q.parameters);
    return q;
}

void sendFromBar(QxInputView& bar, const std::function<void(const std::string&)>& commit) {
    // The text is read before the bar is cleared, so `commit` still gets what was typed.
    std::string text = bar.plainText();
    bar.clearText();
    commit(text);
}

void placeBar(QxInputView& bar, CGRect rest) {
    if (!bar.isEditing()) {
        bar.setFrame(rest);
        return;
    }
    // While editing, the keyboard handlers own the bar's y and height; only x and width are taken
    // from the resting frame.
    CGRect f = bar.frame();
    bar.setFrame(CGRect{rest.origin.x, f.origin.y, rest.size.width, f.size.height});
}

void postComment(UIViewController& page, const std::string& text, const ReplyField& pid) {
    Value::Dictionary parameters;
    SdkRequest::putPlayer(parameters);
    parameters["content"] = Value(text);
    SdkRequest::put(parameters, "pid", pid);
    // The page is kept until the reply, as the toast shows over it.
    auto kept = page.shared_from_this();
    auto toast = [kept](const OptionalText& message) {
        if (const std::shared_ptr<UIView>& shown = kept->view())
            BVMMessage::showMessage(message, *shown);
    };
    BVMTmxNetTool::sharedTool().PostWithURLString(
        kCommentCommitPath, parameters,
        [toast](const ReplyField& reply) {
            ReplyVerdict verdict = judgeReply(reply);
            toast(verdict.accepted() ? verdict.message : OptionalText(verdict.refusal()));
        },
        [toast](const URLError&) { toast(OptionalText(SdkRequest::kServerError)); });
}

}  // namespace velmo::sdk
