/*
 * Tests for a shadow record of GL state, run against a headless GL context. Static wrappers on
 * GLStateShadow forward each call to GL and mirror it into the current record. auditShadow reads
 * GL back and lists every field where it disagrees with a record, so an empty string means they
 * match, and glCalls counts GL entry points. Each test starts with a fresh record made current and
 * the draw counters reset. The tests cover defaults, wrapper edge cases, switching between two
 * records on one context, per-binding texture reference counts and program introspection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "runtime/graphics/GLStateShadow.h"

using velmo::CountedGLTexture;
using velmo::GLStateShadow;
using S = velmo::GLStateShadow;
using velmo::test::auditShadow;
using velmo::test::glCalls;

namespace {

// Returns the shader name whether or not compilation succeeded; ActiveInfoAndLogs relies on this
// to get a shader whose info log is not empty.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A linked program with attributes "a_pos" and "a_col" and a uniform "u_tint".
GLuint makeProgram() {
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                     "attribute vec4 a_pos; attribute vec4 a_col; varying vec4 v;"
                                     "void main() { gl_Position = a_pos; v = a_col; }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; varying vec4 v; uniform vec4 u_tint;"
                                    "void main() { gl_FragColor = v * u_tint; }"));
    // The link result is not checked here; ActiveInfoAndLogs asserts the uniform and both
    // attributes, so a failed link shows up there.
    glLinkProgram(program);
    return program;
}

// A complete 16 x 16 framebuffer with colour and an 8-bit stencil, bound through the record.
void bindStencilFramebuffer() {
    // The framebuffer is bound before anything is attached. renderbufferStorage sizes whichever
    // renderbuffer is bound, so each renderbuffer is bound just before its storage call.
    GLuint framebuffer = S::genFramebuffer(), colour = S::genRenderbuffer(),
           stencil = S::genRenderbuffer();
    S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    S::bindRenderbuffer(GL_RENDERBUFFER, colour);
    S::renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 16, 16);
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // Rebinding moves renderbufferStorage on to the stencil buffer; the colour buffer keeps its 16
    // x 16 RGBA4 storage.
    S::bindRenderbuffer(GL_RENDERBUFFER, stencil);
    S::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, 16, 16);
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
}

// Every record in these tests is built this way, with initVertexAttribs run right after
// construction; the tests then read vertexAttribCount and vertexAttribs from it.
std::unique_ptr<GLStateShadow> newRecord() {
    auto record = std::make_unique<GLStateShadow>();
    record->initVertexAttribs();
    return record;
}

class GLStateShadowTest : public velmo::test::HeadlessGLTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so a GL context exists before the record is built.
        HeadlessGLTest::SetUp();
        record = newRecord();
        // With false, nothing is pushed into GL; a new context already holds the defaults the
        // fresh record describes.
        S::makeCurrent(record.get(), false);
        // The draw counters are static, so they are reset here to keep counts from leaking between
        // tests.
        S::resetDrawCalls();
    }
    void TearDown() override {
        // Either record may be current at this point. Both are destroyed while the context is
        // still alive, and the check below proves that destroying the current one clears
        // S::current().
        other.reset();
        record.reset();
        EXPECT_EQ(S::current(), nullptr) << "a destroyed current record must not stay current";
        HeadlessGLTest::TearDown();
    }

    // A sequence that touches every recorded field with values GL accepts; it binds `textures`
    // as 2D and cube map on unit 3 and 2D on unit 1.
    void scriptState(GLuint program, GLuint (&textures)[3]) {
        // `doomed` is bound and then deleted so the element binding passes through deleteBuffer;
        // binding `element` afterwards leaves a non-zero element binding for
        // AuditAfterScriptedSequence.
        GLuint array = S::genBuffer(), doomed = S::genBuffer(), element = S::genBuffer();
        S::bindBuffer(GL_ARRAY_BUFFER, array);
        S::bufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_STATIC_DRAW);
        S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, doomed);
        S::deleteBuffer(doomed);
        S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, element);
        bindStencilFramebuffer();
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        S::useProgram(program);
        // Only the names come from raw GL; every binding goes through S::bindTexture so the record
        // sees it.
        glGenTextures(3, textures);
        // Using unit 3 makes unitsInUse 4 (highest unit plus one). Selecting unit 1 last leaves
        // activeUnit at 1.
        S::activeTexture(GL_TEXTURE0 + 3);
        S::bindTexture(GL_TEXTURE_2D, textures[0]);
        S::bindTexture(GL_TEXTURE_CUBE_MAP, textures[1]);
        S::activeTexture(GL_TEXTURE1);
        S::bindTexture(GL_TEXTURE_2D, textures[2]);
        S::enable(GL_BLEND);
        S::enable(GL_SCISSOR_TEST);
        S::disable(GL_DITHER);
        S::enable(GL_STENCIL_TEST);
        S::enable(GL_CULL_FACE);
        S::enable(GL_POLYGON_OFFSET_FILL);
        S::enable(GL_SAMPLE_COVERAGE);
        S::blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        S::stencilFunc(GL_EQUAL, 3, 0xF0);
        glStencilFuncSeparate(GL_BACK, GL_NOTEQUAL, 7, 0x0F);
        // The raw glStencilFuncSeparate above bypasses the wrapper, so recordStencilFuncSeparate
        // mirrors it into the record; without this line the audit would report the back-face
        // stencil function.
        S::recordStencilFuncSeparate(GL_BACK, GL_NOTEQUAL, 7, 0x0F);
        S::stencilMask(0x3C);
        // stencilMask sets both faces to 0x3C, and then only the front face becomes 0x0F.
        S::stencilMaskSeparate(GL_FRONT, 0x0F);
        S::stencilOp(GL_REPLACE, GL_INCR, GL_DECR);
        S::stencilOpSeparate(GL_BACK, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP);
        S::clearColor(0.25f, 0.5f, 0.75f, 1.0f);
        S::colorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        S::scissor(1, 2, 30, 40);
        S::viewport(5, 6, 70, 80);
        S::cullFace(GL_FRONT_AND_BACK);
        S::frontFace(GL_CW);
        S::pixelStorei(GL_PACK_ALIGNMENT, 1);
        S::pixelStorei(GL_UNPACK_ALIGNMENT, 8);
        // Both pointers are set while `array` is bound, so each attribute records `array` as the
        // buffer it reads from.
        S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        S::vertexAttribPointer(1, 3, GL_UNSIGNED_BYTE, GL_TRUE, 12,
                               reinterpret_cast<const void*>(uintptr_t(4)));
        S::enableVertexAttribArray(0);
        S::enableVertexAttribArray(1);
        // Attribute 2 is enabled and then disabled, which goes through both wrappers and ends at
        // the default.
        S::enableVertexAttribArray(2);
        S::disableVertexAttribArray(2);
    }

    std::unique_ptr<GLStateShadow> record;
    std::unique_ptr<GLStateShadow> other;
};

TEST_F(GLStateShadowTest, FreshRecordHoldsGLDefaults) {
    const GLStateShadow& r = *record;
    EXPECT_EQ(r.unitsInUse, 1u);
    EXPECT_EQ(r.activeUnit, 0u);
    // GL starts with only GL_DITHER enabled, so exactly one of the nine flags is set.
    const uint8_t caps[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(r.capabilities, r.capabilities + 9),
              std::vector<uint8_t>(caps, caps + 9));
    EXPECT_EQ(r.blendSrcRGB, GLenum(GL_ONE));
    EXPECT_EQ(r.blendDstAlpha, GLenum(GL_ZERO));
    EXPECT_EQ(r.stencil[1].func, GLenum(GL_ALWAYS));
    EXPECT_EQ(r.stencil[0].valueMask, ~0u);
    EXPECT_EQ(r.stencil[1].depthPass, GLenum(GL_KEEP));
    // A width or height of -1 marks a box never set; RestoreIssuesCallsOnlyWhereRecordsDiffer
    // shows such a box is not applied.
    EXPECT_EQ(r.viewportBox.width, -1);
    EXPECT_EQ(r.scissorBox.height, -1);
    EXPECT_EQ(r.packAlignment, 4);
    EXPECT_EQ(r.unpackAlignment, 4);
    // OpenGL ES 2.0 guarantees at least eight texture units and eight vertex attributes.
    EXPECT_GE(r.textureUnitCount, 8u);
    EXPECT_GE(r.vertexAttribCount, 8);
    // A fresh record is GL's own initial state.
    EXPECT_EQ(auditShadow(r), "");
}

// The record equals what GL reports after a sequence that touches every recorded field.
TEST_F(GLStateShadowTest, AuditAfterScriptedSequence) {
    GLuint textures[3];
    scriptState(makeProgram(), textures);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(record->elementArrayBuffer != 0, true);
    EXPECT_EQ(record->unitsInUse, 4u);
    EXPECT_EQ(record->activeUnit, 1u);
    EXPECT_EQ(auditShadow(*record), "");
}

TEST_F(GLStateShadowTest, WrapperEdgeCases) {
    // A unit past the record reaches GL but is not recorded.
    S::activeTexture(GL_TEXTURE0 + 3);
    EXPECT_EQ(record->activeUnit, 3u);
    EXPECT_EQ(record->unitsInUse, 4u);
    S::activeTexture(GL_TEXTURE0 + record->textureUnitCount);
    EXPECT_EQ(record->activeUnit, 3u);
    S::activeTexture(GL_TEXTURE0 - 1);
    EXPECT_EQ(record->activeUnit, 3u);
    glGetError();

    // Cube faces are not a binding target; reading with a face gives the cube map's name.
    S::activeTexture(GL_TEXTURE0);
    // Index 1 of names is the cube map slot, which stays 0 because a face target is dropped.
    S::recordTextureBinding(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 77);
    EXPECT_EQ(record->unitBindings[0].names[1], 0u);
    GLuint cube = S::genTexture();
    S::bindTexture(GL_TEXTURE_CUBE_MAP, cube);
    // A unit can be given either as an index or as a GL_TEXTUREn enum; a cube face resolves to the
    // cube map binding.
    EXPECT_EQ(S::getBoundTexture(0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), cube);
    EXPECT_EQ(S::getBoundTexture(GL_TEXTURE0, GL_TEXTURE_CUBE_MAP), cube);
    // A unit past the record, or a target that is not a texture target, reads back as 0.
    EXPECT_EQ(S::getBoundTexture(GL_TEXTURE0 + record->textureUnitCount, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(S::getBoundTexture(0, GL_RENDERBUFFER), 0u);

    // The two-argument form writes both the RGB and the alpha factors.
    S::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(record->blendSrcRGB, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(record->blendSrcAlpha, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(record->blendDstRGB, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(record->blendDstAlpha, GLenum(GL_ONE_MINUS_SRC_ALPHA));

    // stencil[0] holds the front face and stencil[1] the back; GL_FRONT_AND_BACK writes both.
    S::stencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
    EXPECT_EQ(record->stencil[0].writeMask, 0xFFu);
    EXPECT_EQ(record->stencil[1].writeMask, 0xFFu);
    S::stencilMaskSeparate(GL_BACK, 0x0F);
    EXPECT_EQ(record->stencil[0].writeMask, 0xFFu);
    EXPECT_EQ(record->stencil[1].writeMask, 0x0Fu);
    S::stencilMaskSeparate(GL_TEXTURE_2D, 0x01);  // not a face: nothing recorded
    EXPECT_EQ(record->stencil[0].writeMask, 0xFFu);
    // This clears the GL error raised by the invalid face.
    glGetError();

    // Deleting the bound element buffer clears that binding only.
    GLuint a = S::genBuffer(), e = S::genBuffer();
    S::bindBuffer(GL_ARRAY_BUFFER, a);
    S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, e);
    S::deleteBuffer(e);
    EXPECT_EQ(record->elementArrayBuffer, 0u);
    EXPECT_EQ(record->arrayBuffer, a);

    // An attribute index past the record reaches GL only.
    S::enableVertexAttribArray(GLuint(record->vertexAttribCount));
    EXPECT_NE(glGetError(), GLenum(GL_NO_ERROR));
    S::recordCapability(GL_TEXTURE_2D, true);  // not one of the nine: ignored
    EXPECT_EQ(auditShadow(*record), "");
}

TEST_F(GLStateShadowTest, ReadPixelsWithoutDestinationMakesNoCall) {
    velmo::test::resetGLCalls();
    // A null destination returns before GL is called.
    S::readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(glCalls.glReadPixels, 0);
    uint8_t pixel[4];
    S::readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glCalls.glReadPixels, 1);
}

TEST_F(GLStateShadowTest, CountedDrawsRollAtTheFrameEnd) {
    // Draws with a count of zero are still counted.
    S::drawArrays(GL_TRIANGLES, 0, 0);
    S::drawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, nullptr);
    S::drawArrays(GL_POINTS, 0, 0);
    EXPECT_EQ(S::drawCallsThisFrame, 3u);
    // rollDrawCalls moves this frame's count into drawCallsLastFrame and zeroes the current count.
    S::rollDrawCalls();
    EXPECT_EQ(S::drawCallsLastFrame, 3u);
    EXPECT_EQ(S::drawCallsThisFrame, 0u);
}

// Two records sharing one GL context: switching back puts GL exactly into the first record's
// state again.
TEST_F(GLStateShadowTest, RestoreMakesGLMatchTheRecordAgain) {
    GLuint textures[3];
    scriptState(makeProgram(), textures);
    other = newRecord();
    // With true, GL is brought to the fresh record's state; the audit right after confirms it.
    S::makeCurrent(other.get(), true);
    EXPECT_EQ(auditShadow(*other), "");
    // Different values everywhere on the second record.
    bindStencilFramebuffer();
    S::bindBuffer(GL_ARRAY_BUFFER, S::genBuffer());
    S::useProgram(makeProgram());
    S::enable(GL_DEPTH_TEST);
    S::blendFunc(GL_DST_COLOR, GL_ZERO);
    S::stencilFunc(GL_LESS, 1, 0x01);
    S::stencilMask(0x01);
    S::stencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    S::clearColor(1, 0, 0, 1);
    S::colorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    S::viewport(0, 0, 8, 8);
    S::scissor(0, 0, 4, 4);
    S::cullFace(GL_BACK);
    S::frontFace(GL_CCW);
    S::pixelStorei(GL_PACK_ALIGNMENT, 2);
    S::activeTexture(GL_TEXTURE0 + 5);
    S::bindTexture(GL_TEXTURE_2D, S::genTexture());
    S::vertexAttribPointer(3, 4, GL_SHORT, GL_FALSE, 8, reinterpret_cast<const void*>(uintptr_t(2)));
    S::enableVertexAttribArray(3);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The first record's textures stay bound where the second holds none: by design, the
    // only difference.
    EXPECT_EQ(auditShadow(*other),
              "unit 1 2D: recorded 0, GL " + std::to_string(textures[2]) +
                  "\nunit 3 2D: recorded 0, GL " + std::to_string(textures[0]) +
                  "\nunit 3 cube map: recorded 0, GL " + std::to_string(textures[1]) + "\n");

    // Switching back must undo everything the second record changed except those textures, which
    // the first record holds anyway.
    S::makeCurrent(record.get(), true);
    EXPECT_EQ(S::current(), record.get());
    EXPECT_EQ(auditShadow(*record), "");
}

// An attribute reads the buffer bound when its pointer was set, not the one bound when the
// record is restored: restore must not re-point it (with no buffer bound, at client memory).
TEST_F(GLStateShadowTest, RestorePointsEachAttributeAtItsOwnBuffer) {
    GLuint vertices = S::genBuffer(), spare = S::genBuffer();
    S::bindBuffer(GL_ARRAY_BUFFER, vertices);
    S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    S::enableVertexAttribArray(0);
    // Binding `spare` afterwards does not move attribute 0, which keeps `vertices`. Restore must
    // bind `vertices` for the attribute and then leave `spare` as the array buffer.
    S::bindBuffer(GL_ARRAY_BUFFER, spare);
    EXPECT_EQ(record->vertexAttribs[0].buffer, vertices);
    other = newRecord();
    S::makeCurrent(other.get(), true);
    S::bindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, this pointer refers to client memory, which is the case a wrong
    // re-point on restore would produce.
    S::vertexAttribPointer(0, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    S::enableVertexAttribArray(0);
    S::makeCurrent(record.get(), true);
    EXPECT_EQ(auditShadow(*record), "");

    // Deleting the buffer leaves the attribute reading none, as GL does.
    uint32_t epoch = record->vertexStateEpoch;
    // Deleting the buffer clears the attribute's buffer and bumps vertexStateEpoch so the vertex
    // state counts as changed.
    S::deleteBuffer(vertices);
    EXPECT_EQ(record->vertexAttribs[0].buffer, 0u);
    EXPECT_NE(record->vertexStateEpoch, epoch);
    EXPECT_EQ(auditShadow(*record), "");
}

TEST_F(GLStateShadowTest, RestoreIssuesCallsOnlyWhereRecordsDiffer) {
    other = newRecord();
    // Only blendSrcRGB differs, so the blend state gives exactly one glBlendFuncSeparate call.
    other->blendSrcRGB = GL_SRC_ALPHA;  // the only difference besides the always-set state
    velmo::test::resetGLCalls();
    S::restore(*other, *record);
    EXPECT_EQ(glCalls.glBlendFuncSeparate, 1);
    EXPECT_EQ(glCalls.glUseProgram, 1);       // always
    EXPECT_EQ(glCalls.glBindFramebuffer, 1);  // always
    EXPECT_EQ(glCalls.glEnable + glCalls.glDisable, 0);
    EXPECT_EQ(glCalls.glClearColor, 0);
    EXPECT_EQ(glCalls.glViewport, 0);  // a box never set is not applied
    EXPECT_EQ(glCalls.glScissor, 0);
    EXPECT_EQ(glCalls.glActiveTexture + glCalls.glBindTexture, 0);
}

TEST_F(GLStateShadowTest, RestoreLeavesTheOtherRecordsTextureWhereTheTargetHoldsNone) {
    GLuint seven = S::genTexture();
    S::activeTexture(GL_TEXTURE2);
    S::bindTexture(GL_TEXTURE_2D, seven);
    S::viewport(1, 1, 9, 9);
    other = newRecord();
    // Raising unitsInUse makes restore walk units 0 to 2. All of them hold 0 in the target, so
    // none is unbound and `seven` stays on unit 2.
    other->unitsInUse = 3;  // walks units 0 to 2, all 0 in the target
    velmo::test::resetGLCalls();
    S::makeCurrent(other.get(), true);
    EXPECT_EQ(glCalls.glBindTexture, 0);
    // The target's viewport was never set, so the record's 9 x 9 viewport stays in GL.
    EXPECT_EQ(glCalls.glViewport, 0);
    EXPECT_EQ(glCalls.glActiveTexture, 1);  // only to select the target's active unit 0
    // A raw call selects unit 2 only for the query, so the record does not change.
    glActiveTexture(GL_TEXTURE2);
    GLint bound = 0, viewport[4] = {};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), seven);
    EXPECT_EQ(viewport[2], 9);
}

struct FakeTexture : CountedGLTexture {
    explicit FakeTexture(GLuint name) : name(name) {}
    // refs starts at 1 for the owner, and each recorded binding adds one.
    void retainTexture() override { ++refs; }
    void releaseTexture() override { --refs; }
    GLuint textureName() const override { return name; }
    GLuint name;
    int refs = 1;  // the owner's
};

TEST_F(GLStateShadowTest, TextureObjectsAreCountedPerBinding) {
    FakeTexture a(11), b(12);
    S::activeTexture(GL_TEXTURE0);
    S::recordTextureObject(GL_TEXTURE_2D, &a);
    // Recording the same object in the same slot again does not retain it a second time. a ends at
    // 3 (owner, unit 0, unit 5) and b at 2.
    S::recordTextureObject(GL_TEXTURE_2D, &a);  // re-recording keeps one reference
    S::activeTexture(GL_TEXTURE5);
    S::recordTextureObject(GL_TEXTURE_2D, &a);
    S::recordTextureObject(GL_TEXTURE_CUBE_MAP, &b);
    EXPECT_EQ(a.refs, 3);
    EXPECT_EQ(b.refs, 2);
    EXPECT_EQ(S::getBoundTexture(5, GL_TEXTURE_2D), 11u);

    // forgetTexture releases the object from every unit but leaves the names, so getBoundTexture
    // still returns 11.
    S::forgetTexture(&a);  // both units drop it; the names stay
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(S::getBoundTexture(0, GL_TEXTURE_2D), 11u);
    EXPECT_EQ(S::getBoundTexture(5, GL_TEXTURE_2D), 11u);

    // Recording null releases b and clears the slot's name to 0.
    S::recordTextureObject(GL_TEXTURE_CUBE_MAP, nullptr);
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(S::getBoundTexture(5, GL_TEXTURE_CUBE_MAP), 0u);

    S::recordTextureObject(GL_TEXTURE_2D, &b);
    // Destroying the record releases b from unit 5 2D, so its count returns from 2 to 1.
    record.reset();  // a destroyed record releases what it holds
    EXPECT_EQ(b.refs, 1);
}

TEST_F(GLStateShadowTest, ActiveInfoAndLogs) {
    GLuint program = makeProgram();
    velmo::ActiveInfo info;
    // Program 0 has no attributes, so the query fails.
    EXPECT_FALSE(S::getActiveAttrib(0, 0, info));
    ASSERT_TRUE(S::getActiveUniform(program, 0, info));
    EXPECT_EQ(info.name, "u_tint");
    EXPECT_EQ(info.type, GLenum(GL_FLOAT_VEC4));
    EXPECT_EQ(info.size, 1);
    std::vector<std::string> attribs;
    for (GLuint i = 0; i < 2; ++i) {
        ASSERT_TRUE(S::getActiveAttrib(program, i, info));
        attribs.push_back(info.name);
    }
    // GL does not fix the order of active attributes, so the names are sorted before comparing.
    std::sort(attribs.begin(), attribs.end());
    EXPECT_EQ(attribs, (std::vector<std::string>{"a_col", "a_pos"}));
    EXPECT_FALSE(S::getActiveAttrib(program, 7, info));
    EXPECT_EQ(info.name, "");
    glGetError();

    GLuint bad = compile(GL_FRAGMENT_SHADER, "void main() { not glsl }");
    EXPECT_NE(S::getShaderInfoLog(bad), "");
    EXPECT_EQ(S::getProgramInfoLog(program), "");
}

}  // namespace
