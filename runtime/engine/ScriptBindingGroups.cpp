/*
 * Installs the registered binding groups in kBindingGroups order. It skips the DomParser group
 * when the mode has no browser environment, and any group whose slot in the table is empty.
 */
#include "runtime/engine/ScriptBindingGroups.h"

namespace velmo {

void installBindingGroups(JSContextRef context, JSObjectRef target, RuntimeMode mode,
                          const BindingGroupTable& groups) {
    for (const BindingGroupInfo& info : kBindingGroups) {
        if (info.group == BindingGroup::DomParser && !hasBrowserEnvironment(mode))
            continue;
        if (BindingGroupInstaller install = groups.get(info.group))
            install(context, target);
    }
}

}  // namespace velmo
