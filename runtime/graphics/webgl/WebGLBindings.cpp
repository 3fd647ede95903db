// WebGLRenderingContext and the WebGL object and extension classes: the bindings convert the
// script's arguments by their WebGL 1.0 types, call the WebGLContext operation of the same name
// and convert its result. Functions whose shape differs from their operation (uniform locations
// handed out as GL location + 1, typed-array arguments passed as pointer and length, the
// argument-count forms of texImage2D and texSubImage2D, the result objects) have a small adapter
// here. A this-object or argument whose native is of another class reads as none.

#include "runtime/graphics/webgl/WebGLBindings.h"

#include <string>
#include <vector>

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLExtensions.h"
#include "runtime/graphics/webgl/WebGLObjects.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptCallbacks.h"

namespace velmo {

namespace {

using binding::readArg;

// Uniform locations reach scripts as GL location + 1 (so that location 0 is a true value); a
// null or missing location reads as 0 and so becomes -1, which GL ignores.
inline int32_t glLocation(int32_t scriptLocation) {
    // The subtraction is done in 64 bits so that it cannot overflow. Script 1 becomes GL 0, and
    // script 0 (null) becomes -1. INT32_MIN would become −2147483649, which the int32_t conversion
    // wraps to INT32_MAX.
    return int32_t(int64_t(scriptLocation) - 1);
}

// ---- Adapters --------------------------------------------------------------------------------

void bufferSubData(WebGLContext& gl, uint32_t target, int64_t offset, ScriptBytes data) {
    // The size passed is the view's byte length; the offset goes through unchanged.
    gl.bufferSubData(target, offset, int64_t(data.byteLength()), data.data());
}

// The image size GL wants is the view's byte length, passed with its data pointer after the other
// arguments.
void compressedTexImage2D(WebGLContext& gl, uint32_t target, int32_t level,
                          uint32_t internalformat, int32_t width, int32_t height, int32_t border,
                          ScriptBytes data) {
    gl.compressedTexImage2D(target, level, internalformat, width, height, border,
                            data.byteLength(), data.data());
}

// Same shape as compressedTexImage2D: the format comes before the view's length and pointer.
void compressedTexSubImage2D(WebGLContext& gl, uint32_t target, int32_t level, int32_t xoffset,
                             int32_t yoffset, int32_t width, int32_t height, uint32_t format,
                             ScriptBytes data) {
    gl.compressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format,
                               data.byteLength(), data.data());
}

// The program may read as none and is passed as null. The info starts default-constructed, and
// whatever getActiveAttrib leaves in it becomes the script object.
JSValueRef getActiveAttrib(WebGLContext& gl, const ScriptCall& call) {
    auto program = readArg<WebGLProgram*>(call, 0);
    ActiveInfo info;
    gl.getActiveAttrib(program.get(), readArg<uint32_t>(call, 1), info);
    return makeActiveInfoObject(call.context, info);
}

// As getActiveAttrib, for uniforms.
JSValueRef getActiveUniform(WebGLContext& gl, const ScriptCall& call) {
    auto program = readArg<WebGLProgram*>(call, 0);
    ActiveInfo info;
    gl.getActiveUniform(program.get(), readArg<uint32_t>(call, 1), info);
    return makeActiveInfoObject(call.context, info);
}

// One adapter serves both getProgramParameter and getShaderParameter; Query picks the WebGLContext
// method.
template <class Object, int32_t (WebGLContext::*Query)(Object*, GLenum)>
JSValueRef objectParameter(WebGLContext& gl, const ScriptCall& call) {
    auto object = readArg<Object*>(call, 0);
    uint32_t pname = readArg<uint32_t>(call, 1);
    int32_t value = (gl.*Query)(object.get(), pname);
    // A status pname gives a boolean only when the object was read. For example, LINK_STATUS on a
    // program with value 1 gives true, while the same query with a null program gives the number.
    if (object && isWebGLStatusQuery(pname))
        return jsValueMakeBool(call.context, value != 0);
    return jsValueMakeNumber(call.context, value);
}

// Bound to getAttachedShaders, getFramebufferAttachmentParameter, getUniform and getVertexAttrib.
// It takes only the context and does nothing, so those four ignore their arguments.
void answersUndefined(WebGLContext&) {}

// Argument 0 is the shader type and argument 1 the precision type. The three fields are copied
// onto a new plain object as rangeMin, rangeMax and precision.
JSValueRef getShaderPrecisionFormat(WebGLContext& gl, const ScriptCall& call) {
    WebGLContext::PrecisionFormat f =
        gl.getShaderPrecisionFormat(readArg<uint32_t>(call, 0), readArg<uint32_t>(call, 1));
    JSContextRef ctx = call.context;
    ScriptObject object = ScriptObject::makePlain(ctx);
    object.setProperty("rangeMin", jsValueMakeNumber(ctx, f.rangeMin));
    object.setProperty("rangeMax", jsValueMakeNumber(ctx, f.rangeMax));
    object.setProperty("precision", jsValueMakeNumber(ctx, f.precision));
    return object.value;
}

// Every shader's source reads as an empty string; the arguments are not read.
std::string getShaderSource(WebGLContext&) {
    return std::string();
}

// The context's list of names becomes a script array of strings.
JSValueRef getSupportedExtensions(WebGLContext& gl, const ScriptCall& call) {
    return makeJsStringArray(call.context, gl.getSupportedExtensions());
}

// Always false: no path here reports a lost context.
bool isContextLost(WebGLContext&) {
    return false;
}

// The pixels are written into the script's own view through readPixelsToView.
void readPixels(WebGLContext& gl, int32_t x, int32_t y, int32_t width, int32_t height,
                uint32_t format, uint32_t type, ScriptWritableBytes pixels) {
    gl.readPixelsToView(x, y, width, height, format, type, pixels);
}

// The 9-argument form takes typed-array data, the 6-argument form an image source (the script
// Image's native; anything else reads as none); any other count does nothing.
void texImage2D(WebGLContext& gl, const ScriptCall& call) {
    // Only an exact count of 9 takes the typed-array form: arguments 0 to 7 are target, level,
    // internal format, width, height, border, format and type.
    if (call.argc == 9) {
        // The ninth argument is taken as a typed array; its pointer and byte length are appended
        // after the type.
        ScriptBytes data(TypedArrayView::fromValue(call.context, call.arg(8)));
        gl.texImage2D(readArg<uint32_t>(call, 0), readArg<int32_t>(call, 1),
                      readArg<uint32_t>(call, 2), readArg<int32_t>(call, 3),
                      readArg<int32_t>(call, 4), readArg<int32_t>(call, 5),
                      readArg<uint32_t>(call, 6), readArg<uint32_t>(call, 7), data.data(),
                      data.byteLength());
    } else if (call.argc == 6) {
        // Argument 5 is the image. A value of another class reads as none and goes through as
        // null.
        auto image = readArg<NativeTexture*>(call, 5);
        // The image form passes target, level, internal format, format and type; width and height
        // come from the image itself.
        gl.texImage2DFromImage(readArg<uint32_t>(call, 0), readArg<int32_t>(call, 1),
                               readArg<uint32_t>(call, 2), readArg<uint32_t>(call, 3),
                               readArg<uint32_t>(call, 4), image.get());
    }
}

// Same split as texImage2D, with the image form taking 7 arguments: target, level, x and y
// offsets, format, type and image.
void texSubImage2D(WebGLContext& gl, const ScriptCall& call) {
    if (call.argc == 9) {
        // Argument 8 is the typed array, passed as pointer and byte length after the format and
        // type.
        ScriptBytes data(TypedArrayView::fromValue(call.context, call.arg(8)));
        gl.texSubImage2D(readArg<uint32_t>(call, 0), readArg<int32_t>(call, 1),
                         readArg<int32_t>(call, 2), readArg<int32_t>(call, 3),
                         readArg<int32_t>(call, 4), readArg<int32_t>(call, 5),
                         readArg<uint32_t>(call, 6), readArg<uint32_t>(call, 7), data.data(),
                         data.byteLength());
    } else if (call.argc == 7) {
        // In the 7-argument form the image is argument 6; a non-image reads as none.
        auto image = readArg<NativeTexture*>(call, 6);
        gl.texSubImage2DFromImage(readArg<uint32_t>(call, 0), readArg<int32_t>(call, 1),
                                  readArg<int32_t>(call, 2), readArg<int32_t>(call, 3),
                                  readArg<uint32_t>(call, 4), readArg<uint32_t>(call, 5),
                                  image.get());
    }
}

// Uniforms: the script's location minus 1; list forms pass the element count after the data.
template <void (WebGLContext::*Op)(int32_t, float)>
void uniformF1(WebGLContext& gl, int32_t location, float x) {
    (gl.*Op)(glLocation(location), x);
}
// Each uniform template takes the WebGLContext member as a template argument, so one adapter per
// arity serves every uniform of that shape.
template <void (WebGLContext::*Op)(int32_t, float, float)>
void uniformF2(WebGLContext& gl, int32_t location, float x, float y) {
    (gl.*Op)(glLocation(location), x, y);
}
template <void (WebGLContext::*Op)(int32_t, float, float, float)>
void uniformF3(WebGLContext& gl, int32_t location, float x, float y, float z) {
    (gl.*Op)(glLocation(location), x, y, z);
}
template <void (WebGLContext::*Op)(int32_t, float, float, float, float)>
void uniformF4(WebGLContext& gl, int32_t location, float x, float y, float z, float w) {
    (gl.*Op)(glLocation(location), x, y, z, w);
}
// The integer forms shift the location the same way; the values go through unchanged.
template <void (WebGLContext::*Op)(int32_t, int32_t)>
void uniformI1(WebGLContext& gl, int32_t location, int32_t x) {
    (gl.*Op)(glLocation(location), x);
}
template <void (WebGLContext::*Op)(int32_t, int32_t, int32_t)>
void uniformI2(WebGLContext& gl, int32_t location, int32_t x, int32_t y) {
    (gl.*Op)(glLocation(location), x, y);
}
template <void (WebGLContext::*Op)(int32_t, int32_t, int32_t, int32_t)>
void uniformI3(WebGLContext& gl, int32_t location, int32_t x, int32_t y, int32_t z) {
    (gl.*Op)(glLocation(location), x, y, z);
}
template <void (WebGLContext::*Op)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void uniformI4(WebGLContext& gl, int32_t location, int32_t x, int32_t y, int32_t z, int32_t w) {
    (gl.*Op)(glLocation(location), x, y, z, w);
}
// The count is elements, not vectors: uniform3fv with a Float32Array of 6 passes count 6 for two
// vec3 values.
template <void (WebGLContext::*Op)(int32_t, const float*, uint32_t)>
void uniformFv(WebGLContext& gl, int32_t location, ScriptFloat32List data) {
    (gl.*Op)(glLocation(location), data.as<float>(), uint32_t(data.byteLength() / 4));
}
// Int32 lists are counted the same way: byte length divided by 4.
template <void (WebGLContext::*Op)(int32_t, const int32_t*, uint32_t)>
void uniformIv(WebGLContext& gl, int32_t location, ScriptInt32List data) {
    (gl.*Op)(glLocation(location), data.as<int32_t>(), uint32_t(data.byteLength() / 4));
}
// transpose goes through as given; the count is every float in the list, so a Float32Array of 16
// passes 16 for one mat4.
template <void (WebGLContext::*Op)(int32_t, bool, const float*, uint32_t)>
void uniformMatrix(WebGLContext& gl, int32_t location, bool transpose, ScriptFloat32List data) {
    (gl.*Op)(glLocation(location), transpose, data.as<float>(), uint32_t(data.byteLength() / 4));
}
// Attribute indices are not shifted like uniform locations: the index goes straight to the
// operation with the float count.
template <void (WebGLContext::*Op)(uint32_t, const float*, uint32_t)>
void vertexAttribV(WebGLContext& gl, uint32_t index, ScriptFloat32List data) {
    (gl.*Op)(index, data.as<float>(), uint32_t(data.byteLength() / 4));
}

using GL = WebGLContext;

// The 142 functions, in the class's table order; the last two are what the environment's
// drawingBufferWidth and drawingBufferHeight read.
constexpr JSStaticFunction kWebGLFunctions[] = {
    bindFunction<&GL::drawToDrawingBuffer>("drawToDrawingBuffer"),
    bindFunction<&GL::activeTexture>("activeTexture"),
    bindFunction<&GL::attachShader>("attachShader"),
    bindFunction<&GL::bindAttribLocation>("bindAttribLocation"),
    bindFunction<&GL::bindBuffer>("bindBuffer"),
    bindFunction<&GL::bindFramebuffer>("bindFramebuffer"),
    bindFunction<&GL::bindRenderbuffer>("bindRenderbuffer"),
    bindFunction<&GL::bindTexture>("bindTexture"),
    bindFunction<&GL::blendColor>("blendColor"),
    bindFunction<&GL::blendEquation>("blendEquation"),
    bindFunction<&GL::blendEquationSeparate>("blendEquationSeparate"),
    bindFunction<&GL::blendFunc>("blendFunc"),
    bindFunction<&GL::blendFuncSeparate>("blendFuncSeparate"),
    bindFunction<&GL::bufferData>("bufferData"),
    bindFunction<&bufferSubData>("bufferSubData"),
    bindFunction<&GL::checkFramebufferStatus>("checkFramebufferStatus"),
    bindFunction<&GL::clear>("clear"),
    bindFunction<&GL::clearColor>("clearColor"),
    bindFunction<&GL::clearDepth>("clearDepth"),
    bindFunction<&GL::clearStencil>("clearStencil"),
    bindFunction<&GL::colorMask>("colorMask"),
    bindFunction<&GL::compileShader>("compileShader"),
    bindFunction<&compressedTexImage2D>("compressedTexImage2D"),
    bindFunction<&compressedTexSubImage2D>("compressedTexSubImage2D"),
    bindFunction<&GL::copyTexImage2D>("copyTexImage2D"),
    bindFunction<&GL::copyTexSubImage2D>("copyTexSubImage2D"),
    bindFunction<&GL::createBuffer>("createBuffer"),
    bindFunction<&GL::createFramebuffer>("createFramebuffer"),
    bindFunction<&GL::createProgram>("createProgram"),
    bindFunction<&GL::createRenderbuffer>("createRenderbuffer"),
    bindFunction<&GL::createShader>("createShader"),
    bindFunction<&GL::createTexture>("createTexture"),
    bindFunction<&GL::cullFace>("cullFace"),
    bindFunction<&GL::deleteBuffer>("deleteBuffer"),
    bindFunction<&GL::deleteFramebuffer>("deleteFramebuffer"),
    bindFunction<&GL::deleteProgram>("deleteProgram"),
    bindFunction<&GL::deleteRenderbuffer>("deleteRenderbuffer"),
    bindFunction<&GL::deleteShader>("deleteShader"),
    bindFunction<&GL::deleteTexture>("deleteTexture"),
    bindFunction<&GL::depthFunc>("depthFunc"),
    bindFunction<&GL::depthMask>("depthMask"),
    bindFunction<&GL::depthRange>("depthRange"),
    bindFunction<&GL::detachShader>("detachShader"),
    bindFunction<&GL::disable>("disable"),
    bindFunction<&GL::disableVertexAttribArray>("disableVertexAttribArray"),
    bindFunction<&GL::drawArrays>("drawArrays"),
    bindFunction<&GL::drawElements>("drawElements"),
    bindFunction<&GL::enable>("enable"),
    bindFunction<&GL::enableVertexAttribArray>("enableVertexAttribArray"),
    bindFunction<&GL::finish>("finish"),
    bindFunction<&GL::flush>("flush"),
    bindFunction<&GL::framebufferRenderbuffer>("framebufferRenderbuffer"),
    bindFunction<&GL::framebufferTexture2D>("framebufferTexture2D"),
    bindFunction<&GL::frontFace>("frontFace"),
    bindFunction<&GL::generateMipmap>("generateMipmap"),
    bindFunction<&getActiveAttrib>("getActiveAttrib"),
    bindFunction<&getActiveUniform>("getActiveUniform"),
    bindFunction<&answersUndefined>("getAttachedShaders"),
    bindFunction<&GL::getAttribLocation>("getAttribLocation"),
    bindFunction<&GL::getBufferParameter>("getBufferParameter"),
    bindFunction<&GL::getContextAttributes>("getContextAttributes"),
    bindFunction<&GL::getError>("getError"),
    bindFunction<&GL::getExtension>("getExtension"),
    bindFunction<&answersUndefined>("getFramebufferAttachmentParameter"),
    bindFunction<&GL::getParameter>("getParameter"),
    bindFunction<&GL::getProgramInfoLog>("getProgramInfoLog"),
    bindFunction<&objectParameter<WebGLProgram, &GL::getProgramParameter>>("getProgramParameter"),
    bindFunction<&GL::getRenderbufferParameter>("getRenderbufferParameter"),
    bindFunction<&GL::getShaderInfoLog>("getShaderInfoLog"),
    bindFunction<&objectParameter<WebGLShader, &GL::getShaderParameter>>("getShaderParameter"),
    bindFunction<&getShaderPrecisionFormat>("getShaderPrecisionFormat"),
    bindFunction<&getShaderSource>("getShaderSource"),
    bindFunction<&getSupportedExtensions>("getSupportedExtensions"),
    bindFunction<&GL::getTexParameter>("getTexParameter"),
    bindFunction<&answersUndefined>("getUniform"),
    bindFunction<&GL::getUniformLocation>("getUniformLocation"),
    bindFunction<&answersUndefined>("getVertexAttrib"),
    bindFunction<&GL::getVertexAttribOffset>("getVertexAttribOffset"),
    bindFunction<&GL::hint>("hint"),
    bindFunction<&GL::isBuffer>("isBuffer"),
    bindFunction<&isContextLost>("isContextLost"),
    bindFunction<&GL::isEnabled>("isEnabled"),
    bindFunction<&GL::isFramebuffer>("isFramebuffer"),
    bindFunction<&GL::isProgram>("isProgram"),
    bindFunction<&GL::isRenderbuffer>("isRenderbuffer"),
    bindFunction<&GL::isShader>("isShader"),
    bindFunction<&GL::isTexture>("isTexture"),
    bindFunction<&GL::lineWidth>("lineWidth"),
    bindFunction<&GL::linkProgram>("linkProgram"),
    bindFunction<&GL::pixelStorei>("pixelStorei"),
    bindFunction<&GL::polygonOffset>("polygonOffset"),
    bindFunction<&readPixels>("readPixels"),
    bindFunction<&GL::renderbufferStorage>("renderbufferStorage"),
    bindFunction<&GL::sampleCoverage>("sampleCoverage"),
    bindFunction<&GL::scissor>("scissor"),
    bindFunction<&GL::shaderSource>("shaderSource"),
    bindFunction<&GL::stencilFunc>("stencilFunc"),
    bindFunction<&GL::stencilFuncSeparate>("stencilFuncSeparate"),
    bindFunction<&GL::stencilMask>("stencilMask"),
    bindFunction<&GL::stencilMaskSeparate>("stencilMaskSeparate"),
    bindFunction<&GL::stencilOp>("stencilOp"),
    bindFunction<&GL::stencilOpSeparate>("stencilOpSeparate"),
    bindFunction<&texImage2D>("texImage2D"),
    bindFunction<&GL::texImage2DFromCanvas>("texImage2D_canvas"),
    bindFunction<&GL::texParameterf>("texParameterf"),
    bindFunction<&GL::texParameteri>("texParameteri"),
    bindFunction<&texSubImage2D>("texSubImage2D"),
    bindFunction<&GL::texSubImage2DFromCanvas>("texSubImage2D_canvas"),
    bindFunction<&uniformF1<&GL::uniform1f>>("uniform1f"),
    bindFunction<&uniformFv<&GL::uniform1fv>>("uniform1fv"),
    bindFunction<&uniformI1<&GL::uniform1i>>("uniform1i"),
    bindFunction<&uniformIv<&GL::uniform1iv>>("uniform1iv"),
    bindFunction<&uniformF2<&GL::uniform2f>>("uniform2f"),
    bindFunction<&uniformFv<&GL::uniform2fv>>("uniform2fv"),
    bindFunction<&uniformI2<&GL::uniform2i>>("uniform2i"),
    bindFunction<&uniformIv<&GL::uniform2iv>>("uniform2iv"),
    bindFunction<&uniformF3<&GL::uniform3f>>("uniform3f"),
    bindFunction<&uniformFv<&GL::uniform3fv>>("uniform3fv"),
    bindFunction<&uniformI3<&GL::uniform3i>>("uniform3i"),
    bindFunction<&uniformIv<&GL::uniform3iv>>("uniform3iv"),
    bindFunction<&uniformF4<&GL::uniform4f>>("uniform4f"),
    bindFunction<&uniformFv<&GL::uniform4fv>>("uniform4fv"),
    bindFunction<&uniformI4<&GL::uniform4i>>("uniform4i"),
    bindFunction<&uniformIv<&GL::uniform4iv>>("uniform4iv"),
    bindFunction<&uniformMatrix<&GL::uniformMatrix2fv>>("uniformMatrix2fv"),
    bindFunction<&uniformMatrix<&GL::uniformMatrix3fv>>("uniformMatrix3fv"),
    bindFunction<&uniformMatrix<&GL::uniformMatrix4fv>>("uniformMatrix4fv"),
    bindFunction<&GL::useProgram>("useProgram"),
    bindFunction<&GL::validateProgram>("validateProgram"),
    bindFunction<&GL::vertexAttrib1f>("vertexAttrib1f"),
    bindFunction<&vertexAttribV<&GL::vertexAttrib1fv>>("vertexAttrib1fv"),
    bindFunction<&GL::vertexAttrib2f>("vertexAttrib2f"),
    bindFunction<&vertexAttribV<&GL::vertexAttrib2fv>>("vertexAttrib2fv"),
    bindFunction<&GL::vertexAttrib3f>("vertexAttrib3f"),
    bindFunction<&vertexAttribV<&GL::vertexAttrib3fv>>("vertexAttrib3fv"),
    bindFunction<&GL::vertexAttrib4f>("vertexAttrib4f"),
    bindFunction<&vertexAttribV<&GL::vertexAttrib4fv>>("vertexAttrib4fv"),
    bindFunction<&GL::vertexAttribPointer>("vertexAttribPointer"),
    bindFunction<&GL::viewport>("viewport"),
    bindFunction<&GL::toTempFilePathSync>("toTempFilePathSync"),
    bindFunction<&GL::getWidth>("nativeDrawingBufferWidth"),
    bindFunction<&GL::getHeight>("nativeDrawingBufferHeight"),
    kEndOfFunctions,
};
// The count includes kEndOfFunctions. Adding or removing a binding without changing 142 stops the
// build.
static_assert(std::size(kWebGLFunctions) == 142 + 1, "WebGLRenderingContext has 142 functions");

// ---- Extension classes -----------------------------------------------------------------------

const char* getExtensionName(WebGLExtension& extension) {
    // The name comes from the extension object the script called it on.
    return extension.getName();
}

// Each extension class inherits this one function through WebGLExtension's class.
constexpr JSStaticFunction kExtensionFunctions[] = {
    bindFunction<&getExtensionName>("getExtensionName"),
    kEndOfFunctions,
};

// With a null target nothing is installed. The constructor is built with throwNotAConstructor as
// its callback.
void installConstructor(JSContextRef context, JSObjectRef target, JSClassRef cls,
                        const char* name) {
    if (target)
        ScriptConstructor(context, cls, name, throwNotAConstructor).installOn(target);
}

}  // namespace

// The name, size and type from the info are set as properties on a new plain object.
JSValueRef makeActiveInfoObject(JSContextRef ctx, const ActiveInfo& info) {
    ScriptObject object = ScriptObject::makePlain(ctx);
    object.setProperty("name", makeJsStringValue(ctx, info.name));
    object.setProperty("size", jsValueMakeNumber(ctx, info.size));
    object.setProperty("type", jsValueMakeNumber(ctx, info.type));
    return object.value;
}

// These four pnames are the ones objectParameter turns into booleans.
bool isWebGLStatusQuery(uint32_t pname) {
    return pname == GL_LINK_STATUS || pname == GL_COMPILE_STATUS || pname == GL_DELETE_STATUS ||
           pname == GL_VALIDATE_STATUS;
}

// ---- Script classes --------------------------------------------------------------------------

JSClassRef WebGLObject::scriptClass() {
    // A function-local static: the class is made on the first call and the same one returned
    // afterwards, with no function table of its own.
    static JSClassRef cls = makeScriptClass("WebGLObject", nullptr, nullptr);
    return cls;
}

// Defines each object type's scriptClass with WebGLObject's class as its parent.
#define VELMO_WEBGL_OBJECT_CLASS(Type)                                                   \
    JSClassRef Type::scriptClass() {                                                     \
        return defineScriptClass(#Type, nullptr, nullptr, WebGLObject::scriptClass());   \
    }
VELMO_WEBGL_OBJECT_CLASS(WebGLBuffer)
VELMO_WEBGL_OBJECT_CLASS(WebGLFramebuffer)
VELMO_WEBGL_OBJECT_CLASS(WebGLProgram)
VELMO_WEBGL_OBJECT_CLASS(WebGLRenderbuffer)
VELMO_WEBGL_OBJECT_CLASS(WebGLShader)
VELMO_WEBGL_OBJECT_CLASS(WebGLTexture)
#undef VELMO_WEBGL_OBJECT_CLASS

JSClassRef WebGLExtension::scriptClass() {
    // Made once, and the only class here that carries getExtensionName.
    static JSClassRef cls = makeScriptClass("WebGLExtension", kExtensionFunctions, nullptr);
    return cls;
}

// Each extension type's class has WebGLExtension's class as its parent, and so gets
// getExtensionName from it.
#define VELMO_WEBGL_EXTENSION_CLASS(Type)                                                \
    JSClassRef Type::scriptClass() {                                                     \
        return defineScriptClass(#Type, nullptr, nullptr, WebGLExtension::scriptClass()); \
    }
VELMO_WEBGL_EXTENSION_CLASS(WebGLCompressedTextureETC1)
VELMO_WEBGL_EXTENSION_CLASS(WebGLCompressedTexturePVRTC)
VELMO_WEBGL_EXTENSION_CLASS(OES_texture_float)
VELMO_WEBGL_EXTENSION_CLASS(OES_standard_derivatives)
#undef VELMO_WEBGL_EXTENSION_CLASS

JSClassRef WebGLContext::scriptClass() {
    // The rendering context's class carries the full table of kWebGLFunctions.
    return defineScriptClass("WebGLRenderingContext", kWebGLFunctions);
}

// Installs only the rendering context's constructor; registerWebGLBindings calls it last.
void registerWebGLRenderingContextClass(JSContextRef context, JSObjectRef target) {
    installConstructor(context, target, WebGLContext::scriptClass(), "WebGLRenderingContext");
}

void registerWebGLBindings(JSContextRef context, JSObjectRef target) {
    // Pairs a class getter with the global name its constructor is installed under.
    struct Registration {
        // The getter runs only at registration, so each class is made or looked up then.
        JSClassRef (*scriptClass)();
        const char* name;
    };
    // Each parent is listed before its subclasses: WebGLObject before the object types,
    // WebGLExtension before the extensions.
    static constexpr Registration kClasses[] = {
        {&WebGLObject::scriptClass, "WebGLObject"},
        {&WebGLBuffer::scriptClass, "WebGLBuffer"},
        {&WebGLFramebuffer::scriptClass, "WebGLFramebuffer"},
        {&WebGLProgram::scriptClass, "WebGLProgram"},
        {&WebGLRenderbuffer::scriptClass, "WebGLRenderbuffer"},
        {&WebGLShader::scriptClass, "WebGLShader"},
        {&WebGLTexture::scriptClass, "WebGLTexture"},
        {&WebGLExtension::scriptClass, "WebGLExtension"},
        {&WebGLCompressedTextureETC1::scriptClass, "WebGLCompressedTextureETC1"},
        {&WebGLCompressedTexturePVRTC::scriptClass, "WebGLCompressedTexturePVRTC"},
        {&OES_texture_float::scriptClass, "OES_texture_float"},
        {&OES_standard_derivatives::scriptClass, "OES_standard_derivatives"},
    };
    // Every class in the table is installed on the same target; a null target installs none.
    for (const Registration& r : kClasses)
        installConstructor(context, target, r.scriptClass(), r.name);
    // The rendering context's constructor is installed after all the others.
    registerWebGLRenderingContextClass(context, target);
}

}  // namespace velmo

namespace velmo {

namespace {

// Each call makes a new context on the heap for the canvas with the given attributes and hands the
// raw pointer to the caller.
CanvasRenderingContext* makeWebGLContext(HTMLCanvasElement* canvas, uint32_t attributes) {
    return new WebGLContext(canvas, attributes);
}

}  // namespace

// Registers the factory for kTypeWebGL and registerWebGLBindings as the WebGL group's installer.
void useWebGL(BindingGroupTable& groups) {
    setCanvasContextFactory(CanvasRenderingContext::kTypeWebGL, &makeWebGLContext);
    groups.set(BindingGroup::WebGL, &registerWebGLBindings);
}

}  // namespace velmo
