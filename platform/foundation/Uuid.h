#pragma once
// Stands for NSUUID / CFUUIDCreateString: a random (version 4) UUID in the platform's string
// form, 36 upper-case hexadecimal digits and hyphens ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
// The bits come from the kernel's random source.

#include <string>

namespace velmo::platform {

std::string makeUuidString();

}  // namespace velmo::platform
