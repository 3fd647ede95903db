/*
 * Compares what a GLStateShadow recorded with what the current GL context reports, one field at a
 * time, and returns a line per mismatch ("what: recorded X, GL Y"), or "" when all agree. An
 * Auditor gathers the lines, and its stencil helpers depend on stencilBits, which the audit reads
 * before the stencil checks. The checks cover bindings, texture units in use, capabilities,
 * blending, both stencil faces, clear colour and write mask, boxes, modes, alignments and enabled
 * vertex arrays. The active texture unit is switched while probing units and then put back.
 */
#include "ShadowAudit.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "runtime/graphics/GLStateShadow.h"

namespace velmo::test {

namespace {

struct Auditor {
    std::ostringstream out;

    // Both sides widen to long long, so unsigned names and signed GL integers compare without
    // wrapping.
    void check(const char* what, long long recorded, long long actual) {
        if (recorded != actual)
            out << what << ": recorded " << recorded << ", GL " << actual << "\n";
    }
    void checkInt(const char* what, GLenum name, long long recorded) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        check(what, recorded, value);
    }
    // GL keeps only as many mask bits and reference values as the bound framebuffer has
    // stencil bits (and hands masks back as clamped signed integers).
    GLint stencilBits = 0;
    // 8 stencil bits give 0xFF. 32 or more give all ones, since shifting a 32-bit value by 32 is
    // undefined. 0 bits give 0, so every mask then compares equal.
    GLuint stencilMask() const { return stencilBits >= 32 ? ~0u : (1u << stencilBits) - 1; }
    void checkMask(const char* what, GLenum name, GLuint recorded) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        // Both sides are cut to the framebuffer's bits. A recorded 0xFFFFFFFF matches GL's 0xFF
        // with 8 bits, and a mask GL returns as -1 turns back into all ones before cutting.
        check(what, recorded & stencilMask(), GLuint(value) & stencilMask());
    }
    void checkRef(const char* what, GLenum name, GLint recorded) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        // The recorded reference is clamped to the range GL keeps: 300 with 8 stencil bits is
        // expected back as 255, and -4 as 0.
        long long clamped = std::clamp<long long>(recorded, 0, stencilMask());
        check(what, clamped, value);
    }
    void checkBox(const char* what, GLenum name, const GLStateShadow::Box& box) {
        // A negative width or height marks a box that was never recorded, so it is not checked.
        if (box.width < 0 || box.height < 0)
            return;
        GLint v[4] = {};
        glGetIntegerv(name, v);
        if (v[0] != box.x || v[1] != box.y || v[2] != box.width || v[3] != box.height)
            out << what << ": recorded " << box.x << "," << box.y << "," << box.width << ","
                << box.height << ", GL " << v[0] << "," << v[1] << "," << v[2] << "," << v[3]
                << "\n";
    }
};

}  // namespace

std::string auditShadow(const GLStateShadow& r) {
    Auditor a;
    a.checkInt("array buffer", GL_ARRAY_BUFFER_BINDING, r.arrayBuffer);
    a.checkInt("element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, r.elementArrayBuffer);
    a.checkInt("framebuffer", GL_FRAMEBUFFER_BINDING, r.framebuffer);
    a.checkInt("renderbuffer", GL_RENDERBUFFER_BINDING, r.renderbuffer);
    a.checkInt("program", GL_CURRENT_PROGRAM, r.program);
    // GL reports the unit as an enum while the shadow keeps an index, hence the added GL_TEXTURE0.
    a.checkInt("active unit", GL_ACTIVE_TEXTURE, GL_TEXTURE0 + r.activeUnit);

    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Probes only units the shadow has used, capped at the units it holds bindings for; names[0]
    // is the 2D binding and names[1] the cube map.
    for (uint32_t unit = 0; unit < r.unitsInUse && unit < r.textureUnitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        std::string name = "unit " + std::to_string(unit);
        a.checkInt((name + " 2D").c_str(), GL_TEXTURE_BINDING_2D, r.unitBindings[unit].names[0]);
        a.checkInt((name + " cube map").c_str(), GL_TEXTURE_BINDING_CUBE_MAP,
                   r.unitBindings[unit].names[1]);
    }
    // Restores the unit GL had before the loop rather than the recorded one, so the state is left
    // as found.
    glActiveTexture(GLenum(active));

    // Walks the nine entries of kCapabilities, naming each by its enum in hex.
    for (int i = 0; i < 9; ++i) {
        std::string name = "capability 0x" + [&] {
            std::ostringstream hex;
            hex << std::hex << GLStateShadow::kCapabilities[i];
            return hex.str();
        }();
        // glIsEnabled returns GL_TRUE or GL_FALSE, compared as a number with the recorded flag.
        a.check(name.c_str(), r.capabilities[i], glIsEnabled(GLStateShadow::kCapabilities[i]));
    }

    a.checkInt("blend src rgb", GL_BLEND_SRC_RGB, r.blendSrcRGB);
    a.checkInt("blend src alpha", GL_BLEND_SRC_ALPHA, r.blendSrcAlpha);
    a.checkInt("blend dst rgb", GL_BLEND_DST_RGB, r.blendDstRGB);
    a.checkInt("blend dst alpha", GL_BLEND_DST_ALPHA, r.blendDstAlpha);

    // Read from the framebuffer bound now; checkRef and checkMask below depend on it.
    glGetIntegerv(GL_STENCIL_BITS, &a.stencilBits);
    struct FaceNames {
        const char* face;
        GLenum func, ref, valueMask, writeMask, fail, depthFail, depthPass;
    };
    // Front and back faces use the same checks with their own query names; index 0 of r.stencil is
    // front, 1 is back.
    const FaceNames faces[2] = {
        {"stencil front", GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK,
         GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
         GL_STENCIL_PASS_DEPTH_PASS},
        {"stencil back", GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
         GL_STENCIL_BACK_WRITEMASK, GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
         GL_STENCIL_BACK_PASS_DEPTH_PASS},
    };
    for (int f = 0; f < 2; ++f) {
        const GLStateShadow::StencilFace& s = r.stencil[f];
        std::string face = faces[f].face;
        a.checkInt((face + " func").c_str(), faces[f].func, s.func);
        a.checkRef((face + " ref").c_str(), faces[f].ref, s.ref);
        a.checkMask((face + " value mask").c_str(), faces[f].valueMask, s.valueMask);
        a.checkMask((face + " writemask").c_str(), faces[f].writeMask, s.writeMask);
        a.checkInt((face + " fail").c_str(), faces[f].fail, s.fail);
        a.checkInt((face + " depth fail").c_str(), faces[f].depthFail, s.depthFail);
        a.checkInt((face + " depth pass").c_str(), faces[f].depthPass, s.depthPass);
    }

    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int i = 0; i < 4; ++i) {
        // Clear colour components are compared exactly as floats and reported by component index.
        if (clear[i] != r.clearColorValue[i])
            a.out << "clear colour " << i << ": recorded " << r.clearColorValue[i] << ", GL "
                  << clear[i] << "\n";
    }
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        a.check("colour mask", r.colorMaskValue[i], mask[i]);

    a.checkBox("scissor", GL_SCISSOR_BOX, r.scissorBox);
    a.checkBox("viewport", GL_VIEWPORT, r.viewportBox);
    a.checkInt("cull face", GL_CULL_FACE_MODE, r.cullFaceMode);
    a.checkInt("front face", GL_FRONT_FACE, r.frontFaceMode);
    a.checkInt("pack alignment", GL_PACK_ALIGNMENT, r.packAlignment);
    a.checkInt("unpack alignment", GL_UNPACK_ALIGNMENT, r.unpackAlignment);

    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    // The recorded count must equal the context's maximum, and the loop below trusts the recorded
    // count.
    a.check("vertex attrib count", r.vertexAttribCount, maxAttribs);
    for (int i = 0; i < r.vertexAttribCount; ++i) {
        const GLStateShadow::VertexAttrib& attrib = r.vertexAttribs[i];
        std::string name = "attrib " + std::to_string(i);
        GLint value = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        a.check((name + " enabled").c_str(), attrib.enabled, value);
        // A disabled array's pointer feeds no draw, and a restore does not re-issue it.
        if (!attrib.enabled)
            continue;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
        a.check((name + " size").c_str(), attrib.size, value);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_TYPE, &value);
        a.check((name + " type").c_str(), attrib.type, value);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
        a.check((name + " normalized").c_str(), attrib.normalized, value);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
        a.check((name + " stride").c_str(), attrib.stride, value);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &value);
        a.check((name + " buffer").c_str(), attrib.buffer, value);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        // Pointers are compared as integers; for an array fed from a buffer, this is its offset in
        // that buffer.
        a.check((name + " pointer").c_str(), (long long)(uintptr_t)attrib.pointer,
                (long long)(uintptr_t)pointer);
    }
    return a.out.str();
}

}  // namespace velmo::test
