#pragma once
// The groups of script classes and objects that the script engine installs on `velmo_native` at
// start, in this order (the order scripts and later groups rely on):
//   DomParser     the document parser class (not in runtime mode 1)
//   Dom           the DOM node classes
//   Canvas2d      CanvasRenderingContext2D and Image
//   TextInput     TextInput
//   FileSystem    the "fs" object
//   WebSocket     WebSocket
//   Audio         NativeAudio
//   Video         NativeVideo
//   IndexedDb     indexedDB
//   WebGL         the WebGL classes
//   GLBatch       BatchObject and GLBatch
//   NativeRender  NrNode, NativeBitmapData, NativeFilter, NativeRenderBuffer
//
// Each system fills its own slot in the one start-up place (its `useX`); an empty slot installs
// nothing. An installer takes the script context and the target object (`velmo_native`).

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstddef>
#include <iterator>

namespace velmo {

enum class BindingGroup : size_t {
    DomParser,
    Dom,
    Canvas2d,
    TextInput,
    FileSystem,
    WebSocket,
    Audio,
    Video,
    IndexedDb,
    WebGL,
    GLBatch,
    NativeRender,
};

using BindingGroupInstaller = void (*)(JSContextRef context, JSObjectRef target);

// The groups in install order, with the names a log line gives them.
struct BindingGroupInfo {
    BindingGroup group;
    const char* name;
};
inline constexpr BindingGroupInfo kBindingGroups[] = {
    {BindingGroup::DomParser, "DomParser"}, {BindingGroup::Dom, "Dom"},
    {BindingGroup::Canvas2d, "Canvas2d"},   {BindingGroup::TextInput, "TextInput"},
    {BindingGroup::FileSystem, "FileSystem"}, {BindingGroup::WebSocket, "WebSocket"},
    {BindingGroup::Audio, "Audio"},         {BindingGroup::Video, "Video"},
    {BindingGroup::IndexedDb, "IndexedDb"}, {BindingGroup::WebGL, "WebGL"},
    {BindingGroup::GLBatch, "GLBatch"},     {BindingGroup::NativeRender, "NativeRender"},
};
inline constexpr size_t kBindingGroupCount = std::size(kBindingGroups);

constexpr bool bindingGroupsInEnumOrder() {
    for (size_t i = 0; i < kBindingGroupCount; ++i) {
        if (size_t(kBindingGroups[i].group) != i)
            return false;
    }
    return size_t(BindingGroup::NativeRender) + 1 == kBindingGroupCount;
}
static_assert(bindingGroupsInEnumOrder(), "one entry per group, in enum order");

class BindingGroupTable {
public:
    void set(BindingGroup group, BindingGroupInstaller install) { slots[size_t(group)] = install; }
    BindingGroupInstaller get(BindingGroup group) const { return slots[size_t(group)]; }

private:
    std::array<BindingGroupInstaller, kBindingGroupCount> slots{};
};

}  // namespace velmo
