#pragma once
// WebGL extensions: a context offers four, each only when the driver names the matching GL
// extension in its GL_EXTENSIONS string (read once per context): compressed PVRTC and ETC1
// textures, float textures and standard derivatives. A script's name is matched case-sensitively
// after one vendor prefix ("MOZ_", "OP_", "WEBKIT_", first match) is removed. The extension
// objects carry no behaviour: they tell scripts the feature is there, and the browser script
// puts the extension's constants on their prototypes. Every getExtension makes a new object.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

// The numbers of the extension table; anything else is not implemented.
enum WebGLExtensionId : uint32_t {
    kExtOESStandardDerivatives = 10,
    kExtOESTextureFloat = 12,
    kExtCompressedTextureETC1 = 20,
    kExtCompressedTexturePVRTC = 21,
    kExtNotImplemented = 29,
};

struct WebGLExtensionRow {
    const char* glName;
    const char* webglName;
    WebGLExtensionId id;
};
// In the order getSupportedExtensions lists them.
inline constexpr WebGLExtensionRow kWebGLExtensionTable[] = {
    {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc",
     kExtCompressedTexturePVRTC},
    {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1",
     kExtCompressedTextureETC1},
    {"GL_OES_texture_float", "OES_texture_float", kExtOESTextureFloat},
    {"GL_OES_standard_derivatives", "OES_standard_derivatives", kExtOESStandardDerivatives},
};

class ExtensionSupport {
public:
    // From a GL_EXTENSIONS string (null: a driver without one, so no extension). Every piece
    // before a space is a name, and so is the rest after the last space, even when empty.
    explicit ExtensionSupport(const char* glExtensions);

    // The table number of a WebGL name the driver supports, else kExtNotImplemented.
    uint32_t lookupId(const std::string& name) const;
    const std::vector<std::string>& supportedList() const { return supported; }
    bool hasGLExtension(const std::string& glName) const { return glSet.count(glName) != 0; }

private:
    std::unordered_set<std::string> glSet;
    std::unordered_set<std::string> available;
    std::vector<std::string> supported;
};

class WebGLExtension : public CoreObject {
    VELMO_NATIVE_CLASS(WebGLExtension, CoreObject)

    virtual uint32_t getId() const = 0;
    virtual const char* getName() const = 0;

    // The script class "WebGLExtension" (getExtensionName), parent of the four kinds.
    static JSClassRef scriptClass();
};

// One class per kind, each with a script class of the kind's name.
#define VELMO_WEBGL_EXTENSION_KIND(Kind, Id, Name)                             \
    class Kind : public ScriptClass<Kind, WebGLExtension> {                    \
        VELMO_NATIVE_CLASS(Kind, WebGLExtension)                               \
        uint32_t getId() const override { return Id; }                         \
        const char* getName() const override { return Name; }                  \
        static JSClassRef scriptClass();                                       \
    };

VELMO_WEBGL_EXTENSION_KIND(OES_standard_derivatives, kExtOESStandardDerivatives,
                           "OES_standard_derivatives")
VELMO_WEBGL_EXTENSION_KIND(OES_texture_float, kExtOESTextureFloat, "OES_texture_float")
VELMO_WEBGL_EXTENSION_KIND(WebGLCompressedTextureETC1, kExtCompressedTextureETC1,
                           "WEBGL_compressed_texture_etc1")
VELMO_WEBGL_EXTENSION_KIND(WebGLCompressedTexturePVRTC, kExtCompressedTexturePVRTC,
                           "WEBGL_compressed_texture_pvrtc")

#undef VELMO_WEBGL_EXTENSION_KIND

// The four PVRTC formats the PVRTC extension adds to its context's list.
inline constexpr uint32_t kPVRTCFormats[] = {35840, 35841, 35842, 35843};

}  // namespace velmo
