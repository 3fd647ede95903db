#pragma once
// A test suite sharing one loopback fault server: started before the suite's first test and
// stopped after its last, so the tests pay for one server start.

#include <gtest/gtest.h>

#include "FaultServer.h"

namespace velmo::test {

class FaultServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FaultServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static inline FaultServer* server = nullptr;
};

}  // namespace velmo::test
