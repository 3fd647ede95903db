// Boost is built here without exceptions (the runtime's -fno-exceptions). Its headers then ask
// the program for these two functions, called where the library would have thrown. The client
// uses the error-code forms of every operation, so reaching one is a fault of ours: log what
// the library wanted to throw and stop.

#include <boost/assert/source_location.hpp>
#include <boost/throw_exception.hpp>

#include <cstdlib>
#include <exception>

#include "platform/foundation/SystemLog.h"

namespace boost {

void throw_exception(const std::exception& e) {
    velmo::platform::systemLog("Boost would throw: %s; aborting", e.what());
    std::abort();
}

void throw_exception(const std::exception& e, const boost::source_location& where) {
    velmo::platform::systemLog("Boost would throw at %s:%u: %s; aborting", where.file_name(),
                               unsigned(where.line()), e.what());
    std::abort();
}

}  // namespace boost
