// velmo: the program. As on the device, main hands control to UIApplicationMain with the
// application's delegate, the shell's AppDelegate; UIApplicationMain picks the host (a desktop
// window or headless, app/host/Hosts.h) and runs the game the command line names around it.

#include "app/AppDelegate.h"
#include "app/host/Hosts.h"

int main(int argc, char** argv) {
    return velmo::host::UIApplicationMain(argc, argv, [] { return velmo::AppDelegate::makeForApplication(); });
}
