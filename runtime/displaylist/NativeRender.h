#pragma once
// The display list's process-wide entry points: the one display list root, the node factory by
// script type, destroying objects by id, and applying a node command buffer. The script
// functions and the renderer build on these.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

class DisplayListRoot;
class DisplayObject;

// Script node types, as handles are constructed with them.
enum NodeScriptType : int32_t {
    ScriptTypeContainer = 0,
    ScriptTypeBitmap = 1,
    ScriptTypeText = 7,
    ScriptTypeGraphics = 8,
    ScriptTypeGraphicsContainer = 9,
    ScriptTypeParticle = 10,
    ScriptTypeBitmapBatch = 11,
    ScriptTypeMesh = 12,
    ScriptTypeStage = 13,
    ScriptTypeArmatureDisplay = 14,
};

class NativeRender {
public:
    // The process's display list root, null before it is made and after it is destroyed.
    static DisplayListRoot* displayList();
    // Makes the root when there is none; answers the root.
    static DisplayListRoot* createDisplayList();
    // Empties the custom-font table, drains the pending releases and frees the root. Nodes,
    // filters and render targets still owned by handles stay.
    static void destroyDisplayList();

    // A new node of the kind a script type names, or null (ERROR) for a type that names none.
    // A stage (type 13) is on stage from the start and becomes the root's stage.
    static DisplayObject* createNode(int32_t scriptType);
    // Destroys the node with this id now: its handle, if any, loses it. Nodes that belong to
    // another node (a graphics container's own graphics) are refused with an ERROR. False when
    // nothing was destroyed.
    static bool destroyNode(int32_t id);

    // Text in `family` measures and draws with `path` (a font file or another family) from now
    // on; a later call for the same family replaces the path. Entries last until the display
    // list is destroyed.
    static void setCustomFont(const std::string& family, const std::string& path);

    // Applies a node command buffer to the display list; nothing without one. False when the
    // parse stopped early.
    static bool update(const void* bytes, size_t byteLength);
};

}  // namespace velmo
