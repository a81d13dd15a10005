// In-process fuzz target: quodrel-encode's graph readers (every format it
// reads; the first byte chooses undirected edge lists).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "encode/Graph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool undirected = (data[0] & 1) != 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        Encode::Graph g = Encode::readGraph(in, undirected);
        (void)g;
    } catch (const Encode::GraphInputError&) {
    }
    return 0;
}
