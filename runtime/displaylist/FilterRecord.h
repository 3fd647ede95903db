#pragma once
// A filter as nodes list it: its type, how far its output reaches beyond the node (paddings),
// the GLSL of a custom filter, and its uniform values. Owned by its script handle (NativeFilter)
// and addressed by an id in the process-wide filter table.
//
// Uniform values arrive as one block of doubles, laid out per uniform as its value count
// followed by its values, in the order of the names string ("name1 name2 ... ", each name ended
// by one space). The first block fixes the block's length for good; the table says where each
// uniform's values start, and a single uniform can be rewritten in place.
//
// Nodes point at the records they list, so destroying a record takes it out of every node's
// list (a count of listings saves the search while no node lists it).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class DisplayListHandle;
class ShaderProgram;

enum FilterType : int32_t {
    FilterNone = 0,
    FilterColorTransform = 1,
    FilterBlur = 2,
    FilterGlow = 3,
    FilterCustom = 4,
};

struct FilterUniform {
    uint32_t first = 0;  // index of the uniform's first value in the value block
    uint32_t count = 0;
};

class FilterRecord {
public:
    // Takes an id in the filter table.
    FilterRecord();
    // Gives the id back and leaves every node's filter list.
    ~FilterRecord();
    FilterRecord(const FilterRecord&) = delete;
    FilterRecord& operator=(const FilterRecord&) = delete;

    void setPadding(float top, float bottom, float left, float right);
    // Rebuilds the uniform table from "a b ... " (each name followed by one space). An empty
    // string keeps the old table; text after the last space is not a name.
    void setUniformNames(std::string_view names);
    // Stores a value block of `count` doubles and walks the table over it. A block of another
    // length than the first one is refused (ERROR) and changes nothing.
    void setUniformValues(const double* block, uint32_t count);
    // Rewrites one uniform's values when `index` names a uniform whose count equals `count`.
    void setUniform(int32_t index, int32_t count, const double* block);

    uint32_t id = 0;
    DisplayListHandle* handle = nullptr;
    float paddingTop = 0;
    float paddingBottom = 0;
    float paddingLeft = 0;
    float paddingRight = 0;
    uint8_t hasPadding = 0;
    int32_t type = FilterNone;
    std::string vertexSource;
    std::string fragmentSource;
    ShaderProgram* program = nullptr;  // made and owned by the renderer's program cache
    std::vector<double> values;        // empty until the first block
    bool hasValues = false;
    std::vector<FilterUniform> uniforms;
    std::map<std::string, uint32_t, std::less<>> uniformIndex;
    // How many entries of node filter lists point here.
    uint32_t nodeUses = 0;

private:
    void walkUniforms();
};

// The filter record with this id in the filter table, or null.
FilterRecord* findFilterRecord(int32_t id);
// Destroys the record with this id now; its handle, if any, loses it. Unknown ids do nothing.
void destroyFilterRecord(int32_t id);

}  // namespace velmo
