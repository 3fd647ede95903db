// Writes the render fuzzer's seed corpus: one buffer per command, written by the C++ builder
// and aimed at the fuzz world's nodes, filters and bitmap data, plus one buffer of a whole frame.
//   displaylist_fuzz_seeds <folder>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FuzzWorld.h"
#include "runtime/displaylist/NodeCommandBufferBuilder.h"

using namespace velmo;
using namespace velmo::fuzz;

namespace {

// Each seed becomes one file in the folder, named by its name, so every name must be unique: fopen
// with "wb" truncates, and a repeated name would overwrite the earlier seed's file.
struct Seed {
    const char* name;
    // Fills the builder it is given with this seed's commands; the entries below are generic
    // lambdas taking auto&, which std::function accepts because they are called with a
    // NodeCommandBufferBuilder&.
    std::function<void(NodeCommandBufferBuilder&)> write;
};

// Built once, on the first call. The targets are the WorldNode ids, filter ids 1 to 3 and bitmap
// data ids 1 to 3 from FuzzWorld.h, so each command lands on an object the fuzzer's world has
// already created.
const std::vector<Seed>& seeds() {
    // Most entries hold a single command; "frame" at the end strings several together.
    static const std::vector<Seed> list = {
        {"002-removeChild", [](auto& b) { b.removeChild(ContainerId, BitmapId); }},
        {"003-addChildAt", [](auto& b) { b.addChildAt(ArmatureId, GraphicsId, 1); }},
        {"004-swapChild", [](auto& b) { b.swapChild(ContainerId, 0, 7); }},
        {"005-setChildrenSortMode", [](auto& b) { b.setChildrenSortMode(ContainerId, 1); }},
        {"101-setX", [](auto& b) { b.setX(BitmapId, 10); }},
        {"102-setY", [](auto& b) { b.setY(TextId, 20); }},
        {"103-setRotation", [](auto& b) { b.setRotation(ArmatureBitmapId, 45); }},
        {"104-setScaleX", [](auto& b) { b.setScaleX(ContainerId, 2); }},
        {"105-setScaleY", [](auto& b) { b.setScaleY(ContainerId, 0.5f); }},
        {"106-setSkewX", [](auto& b) { b.setSkewX(MeshId, 370); }},
        {"107-setSkewY", [](auto& b) { b.setSkewY(MeshId, -190); }},
        {"108-setAlpha", [](auto& b) { b.setAlpha(BatchId, 0.5f); }},
        {"114-setWidth", [](auto& b) { b.setWidth(BitmapId, 200); }},
        {"115-setHeight", [](auto& b) { b.setHeight(TextId, 40); }},
        {"116-setAnchorOffsetX", [](auto& b) { b.setAnchorOffsetX(ContainerId, 5); }},
        {"117-setAnchorOffsetY", [](auto& b) { b.setAnchorOffsetY(ContainerId, 6); }},
        {"118-setVisible", [](auto& b) { b.setVisible(GraphicsId, false); }},
        {"124-setScale9Grid", [](auto& b) { b.setScale9Grid(BitmapId, {10, 10, 40, 10}); }},
        {"125-setMatrix", [](auto& b) { b.setMatrix(ArmatureMeshId, {0, 1, -1, 0, 5, 6}); }},
        {"126-setBlendMode", [](auto& b) { b.setBlendMode(BitmapId, 1); }},
        {"127-setMaskRect", [](auto& b) { b.setMaskRect(ContainerId, {0, 0, 50, 50}); }},
        {"128-setScrollRect", [](auto& b) { b.setScrollRect(ContainerId, {5, 5, 50, 50}); }},
        {"131-setMask", [](auto& b) { b.setMask(BitmapId, GraphicsId); }},
        {"134-setFilters", [](auto& b) { b.setFilters(BitmapId, std::vector<int32_t>{1, 2, 3}); }},
        {"135-setCacheAsBitmap", [](auto& b) { b.setCacheAsBitmap(ContainerId, true); }},
        {"136-setFilterPadding", [](auto& b) { b.setFilterPadding(1, 4, 4, 2, 2); }},
        {"137-setIsTyping", [](auto& b) { b.setIsTyping(TextId, true); }},
        {"140-releaseNode", [](auto& b) { b.releaseNode(ContainerId); }},
        {"142-releaseFilter", [](auto& b) { b.releaseFilter(2); }},
        {"144-setMeshVertices", [](auto& b) { b.setMeshArray(NodeCommand::setMeshVertices, ArmatureMeshId, std::vector<float>{0, 0, 10, 0, 10, 10}); }},
        {"145-setMeshIndices", [](auto& b) { b.setMeshArray(NodeCommand::setMeshIndices, MeshId, std::vector<float>{0, 1, 2}); }},
        {"146-setMeshUvs", [](auto& b) { b.setMeshArray(NodeCommand::setMeshUvs, MeshId, std::vector<float>{0, 0, 1, 0, 1, 1}); }},
        {"148-disposeGraphicData", [](auto& b) { b.disposeGraphicData(GraphicsId); }},
        {"149-disposeTextData", [](auto& b) { b.disposeTextData(TextId); }},
        {"150-setBitmapFillMode", [](auto& b) { b.setBitmapFillMode(BitmapId, 1); }},
        {"151-setText", [](auto& b) { b.setTextString(TextId, TextText, "hello"); }},
        {"151-setTextFlow",
         [](auto& b) {
             // Two runs: the first keeps its defaults apart from its text, the second is marked
             // styled and names a font family, so the seed has both a plain run and a styled one.
             TextFlowRun runs[2];
             runs[0].text = "a";
             runs[1].styled = true;
             runs[1].fontFamily = "Arial";
             runs[1].text = "b";
             b.setTextFlow(TextId, runs);
         }},
        {"152-setBeginFill", [](auto& b) { b.setBeginFill(GraphicsId, 0xFF0000, 0.5f); }},
        {"153-setBeginGradientFill",
         [](auto& b) {
             // The colour, alpha and ratio arrays have one entry per stop (two stops here), and
             // the final argument is an identity matrix.
             uint32_t colours[] = {0xFF0000, 0xFF};
             float alphas[] = {1, 1}, ratios[] = {0, 255};
             b.setBeginGradientFill(GraphicsContainerId, false, colours, alphas, ratios, {1, 0, 0, 1, 0, 0});
         }},
        {"154-setEndFill", [](auto& b) { b.setEndFill(GraphicsId); }},
        {"155-setLineStyle", [](auto& b) { b.setLineStyle(GraphicsId, 3, 0xFF, 1); }},
        {"156-setDrawRect", [](auto& b) { b.setDrawRect(GraphicsId, 0, 0, 10, 10); }},
        {"157-setDrawRoundRect", [](auto& b) { b.setDrawRoundRect(GraphicsId, 0, 0, 10, 10, 4, 4); }},
        {"158-setDrawCircle", [](auto& b) { b.setDrawCircle(GraphicsContainerId, 0, 0, 10); }},
        {"159-setDrawEllipse", [](auto& b) { b.setDrawEllipse(GraphicsId, 0, 0, 10, 4); }},
        {"160-setMoveTo", [](auto& b) { b.setMoveTo(GraphicsId, 3, 4); }},
        {"161-setLineTo", [](auto& b) { b.setLineTo(GraphicsId, 3, 4); }},
        {"162-setCurveTo", [](auto& b) { b.setCurveTo(GraphicsId, 1, 2, 3, 4); }},
        {"163-setCubicCurveTo", [](auto& b) { b.setCubicCurveTo(GraphicsId, 1, 2, 3, 4, 5, 6); }},
        {"164-setDrawArc", [](auto& b) { b.setDrawArc(GraphicsId, 0, 0, 10, -3.1415927f, 0, false); }},
        {"165-setGraphicsClear", [](auto& b) { b.setGraphicsClear(GraphicsId); }},
        {"166-setSourceToNativeBitmapData", [](auto& b) { b.setSourceToNativeBitmapData(1, 3, 2); }},
        {"167-setValuesToNativeBitmapData",
         [](auto& b) {
             // A 40 by 30 region, unlike the 64 by 32 region FuzzWorld gives its nodes, so
             // applying this command actually changes the armature bitmap's values.
             TextureRegion r;
             r.bitmapWidth = r.textureWidth = r.sourceWidth = 40;
             r.bitmapHeight = r.textureHeight = r.sourceHeight = 30;
             b.setValuesToNativeBitmapData(ArmatureBitmapId, r);
         }},
        {"168-setTexture", [](auto& b) { b.setTexture(BitmapId, 2); }},
        {"169-setBitmapDataToMesh", [](auto& b) { b.setBitmapDataToMesh(MeshId, 1); }},
        {"170-setBitmapDataToParticle", [](auto& b) { b.setBitmapDataToParticle(EmitterId, 3); }},
        {"171-setDataToBitmapNode", [](auto& b) { b.setDataToBitmapNode(BatchId, 3, std::vector<float>(20, 4.0f)); }},
        {"172-disposeNativeBitmapData", [](auto& b) { b.disposeNativeBitmapData(1); }},
        {"173-setFilterUniform", [](auto& b) { b.setFilterUniform(1, 1, std::vector<double>{7, 8}); }},
        {"174-setFilterShaders", [](auto& b) { b.setFilterShaders(3, 4, "void main(){}", "void main(){}", "x y z "); }},
        {"175-setFilterValues", [](auto& b) { b.setFilterValues(1, std::vector<double>{1, 9, 2, 3, 4}); }},
        {"176-setZIndex", [](auto& b) { b.setZIndex(TextId, -1); }},
        {"177-sortChildren", [](auto& b) { b.sortChildren(ContainerId); }},
        {"178-setSortableChildren", [](auto& b) { b.setSortableChildren(ContainerId, true); }},
        {"179-setTint", [](auto& b) { b.setTint(BitmapId, 0x112233); }},
        {"180-setSmoothing", [](auto& b) { b.setSmoothing(BatchId, false); }},
        {"901-setParticleConfig", [](auto& b) { b.setParticleConfig(EmitterId, std::vector<float>{3, 50, 10, 1000}); }},
        {"903-setStopToParticle", [](auto& b) { b.setStopToParticle(EmitterId, true); }},
        {"904-setStartToParticle", [](auto& b) { b.setStartToParticle(EmitterId, std::vector<float>{2, 500}); }},
        {"frame",
         [](auto& b) {
             // Sets position and rotation on every node id from the stage through the last
             // armature mesh, including the graphics container's private graphics (id 7). For
             // example, id 3, the bitmap, gets x 3, y 6 and rotation 30.
             for (int32_t id = StageId; id <= NodeCount; ++id) {
                 b.setX(id, float(id));
                 b.setY(id, float(2 * id));
                 b.setRotation(id, float(10 * id));
             }
             // Filter 1 and the bitmap node are used first and then released at the end of the
             // same buffer, so a single input covers both using an object and releasing it.
             b.setFilters(ContainerId, std::vector<int32_t>{1});
             // The batch node is made the armature's mask; both are children of the container.
             b.setMask(ArmatureId, BatchId);
             b.setDrawCircle(GraphicsId, 5, 5, 5);
             b.releaseNode(BitmapId);
             b.releaseFilter(1);
         }},
    };
    // The list lives in a function-local static, so the returned reference stays valid for the
    // whole program.
    return list;
}

}  // namespace

// Takes exactly one argument, a folder that must already exist. Exits with 2 on wrong usage, 1 if
// a file cannot be written, and 0 once every seed is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : seeds()) {
        // A new builder for each seed, so each file holds only that seed's commands.
        NodeCommandBufferBuilder builder;
        seed.write(builder);
        // The buffer comes out as 32-bit words. The fuzzer copies its input bytes into uint32_t
        // words in the same way, so the two agree as long as both run on machines with the same
        // byte order.
        std::vector<uint32_t> words = builder.take();
        // Joins the folder and the name with "/"; a trailing slash on the argument gives a doubled
        // slash, which the file system accepts.
        std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = fopen(path.c_str(), "wb");
        // The file counts as written only if it opened and fwrite reports every word written;
        // otherwise the program stops at this seed.
        if (!file || fwrite(words.data(), 4, words.size(), file) != words.size()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(file);
    }
    return 0;
}
