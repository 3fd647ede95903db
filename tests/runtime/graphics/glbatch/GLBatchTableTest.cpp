// The writer's command tables (generated:glbatchCommands.js, which the build writes from the
// executor's table for the browser script's glbatch.js) against the executor's: the two ends of
// the stream must agree on every opcode, its method, its kinds and its fixed length.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/graphics/glbatch/GLBatchExecutor.h"

namespace velmo::test {
namespace {

struct WriterEntry {
    std::string name;
    std::string kinds;
};

// opcode -> the writer's entry, from lines `name: [opcode, 'kinds'],` of the script.
std::map<uint32_t, WriterEntry> writerTable(std::string& error) {
    std::ifstream file(VELMO_GLBATCH_TABLES);
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    std::map<uint32_t, WriterEntry> table;
    std::regex entry(R"((\w+): \[(\d+), '(\w*)'\])");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), entry);
         it != std::sregex_iterator(); ++it) {
        uint32_t opcode = uint32_t(std::stoul((*it)[2]));
        if (!table.emplace(opcode, WriterEntry{(*it)[1], (*it)[3]}).second)
            error += "opcode " + std::to_string(opcode) + " twice; ";
    }
    return table;
}

TEST(GLBatchTableTest, TheWriterAndTheExecutorAgree) {
    std::string error;
    std::map<uint32_t, WriterEntry> writer = writerTable(error);
    EXPECT_EQ(error, "");
    ASSERT_GT(writer.size(), 100u) << "the writer's tables were not found";
    for (const GLBatchCommand& c : glbatchCommands()) {
        SCOPED_TRACE(c.opcode);
        if (c.opcode == 4001)
            continue;  // written by the writer's context switch, not a method
        auto found = writer.find(c.opcode);
        ASSERT_NE(found, writer.end()) << c.name << " is not written";
        EXPECT_EQ(found->second.name, c.name);
        const std::string& kinds = found->second.kinds;
        EXPECT_EQ(kinds, c.kinds);
        bool hasString = kinds.find('s') != std::string::npos;
        EXPECT_EQ(hasString, c.form == GLBatchForm::String);
        EXPECT_EQ(1 + kinds.size() - (hasString ? 1 : 0), c.words);
        writer.erase(found);
    }
    for (const auto& [opcode, entry] : writer)
        ADD_FAILURE() << "the writer writes " << entry.name << " as " << opcode
                      << ", which the executor does not know";
}

TEST(GLBatchTableTest, OpcodesFindTheirCommand) {
    for (uint32_t opcode : {0u, 37u, 38u, 99u, 3000u, 3008u, 3016u, 3021u, 3023u, 3026u, 3040u,
                            3043u, 4000u, 4006u, 0xFFFFFFFFu})
        EXPECT_EQ(findGLBatchCommand(opcode), nullptr) << opcode;
    for (const GLBatchCommand& c : glbatchCommands())
        EXPECT_EQ(findGLBatchCommand(c.opcode), &c);
}

}  // namespace
}  // namespace velmo::test
