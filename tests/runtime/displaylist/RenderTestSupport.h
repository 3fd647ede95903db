#pragma once
// Support for the frame recorder's tests: a builder whose executor records each list it is given
// (and whether releases were still waiting), the list decoded into readable command lines, vertex
// accessors, and a display-list fixture with a stage and sprites of one bitmap data.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/RenderCommandBuilder.h"

namespace velmo::test {

// The list's commands from word 1 to writePos, one line each: the command's name and operands,
// floats printed with %g ("bind 3 100 50"). An unknown opcode prints "?N" and moves one word.
inline std::vector<std::string> decodeCommands(const RenderCommandList& list) {
    static const char* const names[] = {
        "clear",     "draw",     "blend",       "",          "bind",         "resize",       "scissor",
        "noScissor", "stencilOn", "stencilOff", "pushMask",  "popMask",      "clearBuffers", "",
        "vertices",  "drawTarget", "",          "",          "",             "drawFiltered", "drawTargetFiltered",
        "drawText",  "drawGraphics", "drawTextFiltered", "drawGraphicsFiltered", "customIndices",
        "indices",   "smoothing", "plainVertices"};
    std::vector<std::string> lines;
    for (int32_t at = 1; at < list.writePos;) {
        int32_t opcode = list.words[at];
        int32_t size = renderCommandWords(opcode);
        if (size == 0) {
            lines.push_back("?" + std::to_string(opcode));
            ++at;
            continue;
        }
        std::string line = names[opcode];
        for (int32_t i = 1; i < size; ++i) {
            bool isFloat = opcode == RC_SCISSOR || ((opcode == RC_BIND_TARGET || opcode == RC_RESIZE_TARGET) && i > 1);
            char text[32];
            if (isFloat)
                std::snprintf(text, sizeof text, " %g", double(list.floatAt(at + i)));
            else
                std::snprintf(text, sizeof text, " %d", list.words[at + i]);
            line += text;
        }
        lines.push_back(line);
        at += size;
    }
    return lines;
}

// Lines that start with `prefix`.
inline std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

struct RecordedExecution {
    std::vector<int32_t> words;  // from word 1
    bool releasesWaiting = false;
};

// Records every executed list.
class RecordingBuilder : public RenderCommandBuilder {
public:
    RecordingBuilder() {
        initGL();
        resize(200, 200);
    }
    std::vector<RecordedExecution> executions;

protected:
    void execute() override {
        RecordedExecution run;
        run.words.assign(list.words + 1, list.words + list.writePos);
        DisplayListRoot* root = NativeRender::displayList();
        run.releasesWaiting = root && !root->pendingReleases.empty();
        executions.push_back(std::move(run));
    }
};

// Vertex n (from 0) of the frame: the n-th 5-word vertex after word 0.
struct Vertex {
    float x, y, u, v;
    uint8_t rgba[4];
};
inline Vertex vertexAt(const RenderCommandBuilder& builder, int32_t n) {
    const uint32_t* at = builder.vertexData.get() + 1 + 5 * n;
    Vertex vertex;
    std::memcpy(&vertex.x, at, 4);
    std::memcpy(&vertex.y, at + 1, 4);
    std::memcpy(&vertex.u, at + 2, 4);
    std::memcpy(&vertex.v, at + 3, 4);
    std::memcpy(vertex.rgba, at + 4, 4);
    return vertex;
}
inline int32_t quadsWritten(const RenderCommandBuilder& builder) { return (builder.vertexPos - 1) / 20; }

// A display list with a stage and a recording builder.
class FrameTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        stage = make<ContainerNode>(ScriptTypeStage);
        atlas = makeBitmapData();
        atlas->setSource(BitmapSourceImage, 7);
    }

    // A w × h sprite of the atlas (its whole frame, texture 256 × 256) at (x, y), added to `parent`.
    BitmapNode* sprite(ContainerNode* parent, float x, float y, float w, float h, BitmapData* data = nullptr) {
        auto* node = make<BitmapNode>(ScriptTypeBitmap);
        node->setTexture(data ? data : atlas);
        node->region = TextureRegion{0, 0, w, h, 0, 0, w, h, 256, 256, 0};
        node->setX(x);
        node->setY(y);
        parent->addChildAt(node, 1 << 30);
        return node;
    }
    ContainerNode* container(ContainerNode* parent, float x = 0, float y = 0) {
        auto* node = make<ContainerNode>(ScriptTypeContainer);
        node->setX(x);
        node->setY(y);
        parent->addChildAt(node, 1 << 30);
        return node;
    }
    FilterRecord* filter(int32_t type, float padding = 0) {
        FilterRecord* record = makeFilter();
        record->type = type;
        record->setPadding(padding, padding, padding, padding);
        return record;
    }

    // One frame of the stage; answers its commands.
    std::vector<std::string> frame() {
        builder.beginFrame();
        builder.clear();
        builder.render(stage, Matrix2D());
        builder.flush();
        return decodeCommands(builder.list);
    }

    ContainerNode* stage = nullptr;
    BitmapData* atlas = nullptr;
    RecordingBuilder builder;
};

}  // namespace velmo::test
