#pragma once
// The web page module (webkit/WebPageModule.h), opened through LoadedLibraries by the first web
// view that loads a page, never before: start-up and runs that show no page do not map WebKit.
// Without a display the module is not opened at all and the web views stay the recorded
// stand-in, said in one log line. Main thread.

#include "platform/uikit/webkit/WebPageModule.h"

namespace velmo::platform {

// The module, opened and started on the first call; null (logged once) when it cannot run here.
const webpages::Module* webPageModule();
// The module when an earlier call opened it; null otherwise (never opens it).
const webpages::Module* openedWebPageModule();

}  // namespace velmo::platform
