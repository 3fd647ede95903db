#pragma once
// The companion box application's page (ShareVale iosWapBoxUrl, received at login), opened as a
// player's tap asks, through the URL policy. A tap that opens nothing (no address yet, one the
// policy refuses, or one nothing on the system takes) says why in one log line naming the control
// tapped; the address itself is never logged, as it may carry the player's keys. Main thread only.

namespace velmo::sdk {

// Whether the page was handed to the system; `opener` names the control in the log line.
bool openBoxApp(const char* opener);

}  // namespace velmo::sdk
