/*
 * Records audio session calls on one shared instance that is reset with the process; a failure
 * description set by tests makes each call fail before it changes any state.
 */
#include "platform/audio/AVAudioSession.h"

#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

AVAudioSession& AVAudioSession::sharedInstance() {
    static AVAudioSession session;
    // The function-local static registers the reset once, on the first call.
    static const bool registered = ProcessReset::add([] { session.reset(); });
    (void)registered;
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, std::string& error) {
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    currentCategory = category;
    return true;
}

bool AVAudioSession::setActive(bool activate, uint32_t options, std::string& error) {
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    active = activate;
    activeOptions = options;
    ++(activate ? activations : deactivations);
    return true;
}

void AVAudioSession::reset() {
    *this = AVAudioSession();
}

}  // namespace velmo::platform
