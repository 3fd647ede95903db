// GLBatch's tables and queries: batch objects and context ids handed out and given back, the
// entry of a destroyed context (which the stream must never reach again: the ASan build runs
// this), and the queries answered through batch objects.

#include <string>
#include <vector>

#include "GLBatchTestHost.h"
#include "LogCapture.h"

namespace velmo::test {
namespace {

using GLBatchTest = GLBatchTestBase;

// The ref count is read first so every check compares against it rather than a fixed number: each
// object handed out adds one reference to the batch, and each release gives one back.
TEST_F(GLBatchTest, BatchObjectsGetIncreasingIdsAndGiveThemBack) {
    int32_t before = batch->refCountForTesting();
    std::vector<BatchObject*> made = batch->createBatchObjects(3);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_LT(made[0]->batchId(), made[1]->batchId());
    EXPECT_LT(made[1]->batchId(), made[2]->batchId());
    EXPECT_EQ(made[0]->kind(), BatchObjectKind::None);
    EXPECT_EQ(batch->refCountForTesting(), before + 3);
    uint32_t id = made[1]->batchId();
    EXPECT_EQ(batch->batchObject(id), made[1]);
    for (BatchObject* m : made)
        m->release();
    // Once its object is released, the id looks up nothing: the table entry goes with the object's
    // last reference.
    EXPECT_EQ(batch->batchObject(id), nullptr);
    EXPECT_EQ(batch->refCountForTesting(), before);
    // Zero and negative counts answer an empty vector; they run before the LogCapture exists, so
    // whatever they log is not among the two lines counted below.
    EXPECT_TRUE(batch->createBatchObjects(0).empty());
    EXPECT_TRUE(batch->createBatchObjects(-3).empty());
    // A count no pool needs is refused whole, with a line saying so; the bound itself is made.
    LogCapture log;
    EXPECT_TRUE(batch->createBatchObjects(INT32_MAX).empty());
    EXPECT_TRUE(batch->createBatchObjects(GLBatch::kMaxBatchObjectsPerCall + 1).empty());
    // Two refusals give two lines, and the unchanged ref count just after shows nothing was made
    // before refusing.
    EXPECT_EQ(log.count("nativeCreateBatchObj: "), 2u);
    EXPECT_EQ(batch->refCountForTesting(), before);
    // Exactly kMaxBatchObjectsPerCall is made, so the bound is inclusive and only counts above it
    // are refused.
    made = batch->createBatchObjects(GLBatch::kMaxBatchObjectsPerCall);
    EXPECT_EQ(made.size(), size_t(GLBatch::kMaxBatchObjectsPerCall));
    for (BatchObject* m : made)
        m->release();
}

// Within one GLBatch a context keeps one nonzero id: asking twice gives the same id and still one
// live entry, and null answers 0, so 0 never names a context.
TEST_F(GLBatchTest, AContextHasOneIdPerBatch) {
    ObjectRef<HTMLCanvasElement> canvas = makeCanvas(true);
    ObjectRef<WebGLContext> gl = makeContext(canvas.get());
    uint32_t id = batch->getContextBatchId(gl.get());
    EXPECT_NE(id, 0u);
    EXPECT_EQ(batch->getContextBatchId(gl.get()), id);
    EXPECT_EQ(batch->liveContextIds(), 1u);
    EXPECT_EQ(batch->entry(id)->webgl(), gl.get());
    EXPECT_EQ(batch->getContextBatchId(nullptr), 0u);

    // Another GLBatch takes the context over; the first one's entry goes.
    ObjectRef<GLBatch> other = ObjectRef<GLBatch>::adopt(new GLBatch());
    // A second GLBatch asking for the same context takes it over and the first batch's entry for
    // the id is removed, so a context has an entry in one GLBatch at a time.
    EXPECT_NE(other->getContextBatchId(gl.get()), 0u);
    EXPECT_EQ(batch->entry(id), nullptr);
}

TEST_F(GLBatchTest, ADestroyedContextLeavesNoEntryBehind) {
    // One pass for WebGL and one for 2D; clearLog keeps each pass's logged() checks to its own
    // lines.
    for (bool twoD : {false, true}) {
        SCOPED_TRACE(twoD ? "2D" : "WebGL");
        clearLog();
        ObjectRef<HTMLCanvasElement> canvas = makeCanvas(false);
        ObjectRef<CanvasRenderingContext> context =
            twoD ? ObjectRef<CanvasRenderingContext>(make2d(canvas.get()).get())
                 : ObjectRef<CanvasRenderingContext>(makeContext(canvas.get()).get());
        uint32_t id = batch->getContextBatchId(static_cast<RenderContext*>(context.get()));
        // 4001 with the id switches to the context, then one command runs on it; a set
        // currentEntry shows the switch took.
        run({4001, id, twoD ? 3006u : 31u, twoD ? 3007u : uint32_t(GL_BLEND)});
        ASSERT_NE(batch->currentEntry(), nullptr);

        canvas = nullptr;
        // Dropping both references destroys the context, and the batch must clear its current
        // entry as well as the table entry before any later flush.
        context = nullptr;  // the last reference: the context and its entry go
        EXPECT_EQ(batch->currentEntry(), nullptr);
        EXPECT_EQ(batch->entry(id), nullptr);
        // With no current entry a command is not run but logged as a lost context.
        run({12, GL_COLOR_BUFFER_BIT});
        EXPECT_TRUE(logged("glbatch: gl context is lost"));
        // Switching to the dead id brings no entry back: current stays null.
        run({4001, id, 12, GL_COLOR_BUFFER_BIT});
        EXPECT_EQ(batch->currentEntry(), nullptr);
        // Calls outside the stream look the context up by id too, and log a failure for a
        // destroyed one.
        batch->bindBuffer(int32_t(id), GL_ARRAY_BUFFER, nullptr);
        EXPECT_TRUE(logged("get context failed: context lost"));
    }
}

TEST_F(GLBatchTest, QueriesAnswerThroughBatchObjects) {
    ObjectRef<HTMLCanvasElement> canvas = makeCanvas(true);
    ObjectRef<WebGLContext> gl = makeContext(canvas.get());
    uint32_t c = batch->getContextBatchId(gl.get());
    uint32_t vs = newObject(), fs = newObject(), program = newObject(), texture = newObject();
    run({4001, c, 94, vs, GL_VERTEX_SHADER, 94, fs, GL_FRAGMENT_SHADER, 92, program, 95, texture});
    batch->shaderSource(object(vs),
                        "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
    batch->shaderSource(object(fs), "precision mediump float; uniform vec4 colour;"
                                    " void main() { gl_FragColor = colour; }");
    run({17, vs, 17, fs, 2, program, vs, 2, program, fs, 45, program});

    // Parameter queries answer ints, 1 for true, so compile and link have succeeded before the
    // location and info queries below.
    EXPECT_EQ(batch->getShaderParameter(object(vs), GL_COMPILE_STATUS), 1);
    EXPECT_EQ(batch->getProgramParameter(object(program), GL_LINK_STATUS), 1);
    EXPECT_GE(batch->getUniformLocation(object(program), "colour"), 0);
    // A name the program lacks answers -1, while a real uniform answers 0 or more.
    EXPECT_EQ(batch->getUniformLocation(object(program), "missing"), -1);
    EXPECT_EQ(batch->getAttribLocation(object(program), "p"), 0);
    ActiveInfo info;
    EXPECT_TRUE(batch->getActiveUniform(object(program), 0, info));
    EXPECT_EQ(info.name, "colour");
    // The log read through the batch object matches the context's own answer for the wrapped
    // WebGLShader.
    EXPECT_EQ(batch->getShaderInfoLog(object(vs)), gl->getShaderInfoLog(
        static_cast<WebGLShader*>(object(vs)->object())));

    // The is functions answer by kind.
    EXPECT_TRUE(batch->isObject(object(program), BatchObjectKind::Program));
    EXPECT_FALSE(batch->isObject(object(texture), BatchObjectKind::Program));
    EXPECT_FALSE(batch->isObject(nullptr, BatchObjectKind::Texture));
    // Queries on the wrong kind answer empty.
    EXPECT_EQ(batch->getProgramParameter(object(texture), GL_LINK_STATUS), -1);
    EXPECT_EQ(batch->getUniformLocation(object(vs), "colour"), -1);
    EXPECT_EQ(batch->getProgramInfoLog(object(texture)), "");

    // bindBuffer outside the stream binds on the named context and keeps the selection.
    uint32_t buffer = newObject();
    // Each buffer goes through one stream command before it is bound.
    run({90, buffer});
    batch->bindBuffer(int32_t(c), GL_ARRAY_BUFFER, object(buffer));
    EXPECT_EQ(gl->getArrayBuffer(), object(buffer)->object());
    uint32_t other = newObject();
    run({90, other});
    batch->bindBuffer(int32_t(c), GL_ARRAY_BUFFER, object(other));
    EXPECT_EQ(gl->getArrayBuffer(), object(other)->object());
    // The out-of-stream bind leaves the named context current, so later stream commands go to it.
    EXPECT_EQ(batch->currentEntry()->contextId(), c);
}

}  // namespace
}  // namespace velmo::test
