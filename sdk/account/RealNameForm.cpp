/*
 * Checks, submits and closes a real-name form. doCommit runs the rules first and then posts the
 * two typed texts. A passed check stores the status in ShareVale and in the shared login reply,
 * tells rzBlock, and closes without running rzBlock a second time. A failure only shows a toast.
 * Both replies are bound weakly, so a form already gone ignores them.
 */
#include "sdk/account/RealNameForm.h"

#include "sdk/account/QxLoginFormView.h"
#include "sdk/account/QxSuForgetView.h"
#include "sdk/account/RealNameTexts.h"
#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/ui/ReplyCheck.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

bool RealNameForm::isOK() {
    // Rule subject kRealName maps to the name field, and any other subject maps to the ID-number
    // field.
    return checkFormRules(*this, kRealNameRules,
                          [this](int which) { return fieldSubject(which == kRealName ? nameF : codeF); });
}

void RealNameForm::doCommit() {
    if (!isOK())
        return;
    QxLoginAPI::postRealNameToServerWithRealName(
        textOf(nameF), textOf(codeF),
        weakly(*this,
               [](RealNameForm& self, const rzResult& result) {
                   ShareVale::sharedInstance()->setIsRz(ReplyValue::text(result.rzStatus));
                   // With no login reply given, the status is kept only in ShareVale.
                   if (self.login) {
                       self.login->isMustRZ = result.isMustRZ;
                       self.login->lmitTime = result.lmitTime;
                       self.login->rzStatus = result.rzStatus;
                   }
                   callBlock(self.rzBlock);
                   // Closes without rzBlock because rzBlock has already run just above.
                   self.closeWithoutBlock();
               }),
        weakly(*this, [](RealNameForm& self, const OptionalText& message) { self.toast(failureMessage(message)); }));
}

void RealNameForm::doClose() {
    // Holds the form alive until closing ends, even if rzBlock or the close drops the owner's last
    // reference.
    std::shared_ptr<UIView> keep = shared_from_this();
    if (!isShowCover)
        callBlock(rzBlock);
    closeWithoutBlock();
}

void RealNameForm::closeWithoutBlock() { closeForm(*this, {nameF, codeF}, isShowCover); }

}  // namespace velmo::sdk
