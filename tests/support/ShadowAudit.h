#pragma once
// Checks a GL state record against GL itself: every recorded field is read back with glGet and
// each difference becomes one line ("viewport: recorded 0,0,8,8, GL 0,0,4,4"). Boxes not set yet
// (negative size), texture targets ES 2.0 lacks and the pointers of disabled vertex arrays are
// skipped; texture units are walked up to the record's units in use; stencil masks and reference
// values are compared as GL keeps them, within the bound framebuffer's stencil bits. Run it with
// the record's GL context current.

#include <string>

namespace velmo {
class GLStateShadow;
}

namespace velmo::test {

// Empty when the record equals GL.
std::string auditShadow(const GLStateShadow& record);

}  // namespace velmo::test
