#include "runtime/dom/Node.h"

namespace velmo {

bool Node::isInDocument() const {
    // The document's tree walk joins here with the document itself; a wrapper made outside a
    // document (the native API's canvases) is never in one.
    return false;
}

}  // namespace velmo
