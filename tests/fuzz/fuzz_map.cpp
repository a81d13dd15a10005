// In-process fuzz target: the graph map reader, after a small fixed formula.
// The first byte chooses the formula's variable count (0 to 31) and the
// all-pairs mode; the rest is the map file.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "io/Instance.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int nVars = data[0] & 31;
    bool allPairs = (data[0] & 32) != 0;
    std::istringstream cnf("p cnf " + std::to_string(nVars) + " 0\n");
    std::istringstream map(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    Quodrel::Instance inst;
    fuzzcheck::QuietStderr quiet;
    inst.loadCNF(cnf);
    try {
        inst.loadGraph(map, allPairs);
    } catch (const Quodrel::InputError& e) {
        fuzzcheck::expectOneLine(e.what(), "quodrel: graph map");
        return 0;
    } catch (const Quodrel::InvalidArgument&) {
        return 0;
    }
    fuzzcheck::checkGraph(inst);
    return 0;
}
