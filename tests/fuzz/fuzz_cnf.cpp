// In-process fuzz target: the CNF reader. Any bytes must end in a loaded
// instance that keeps the reader's invariants, or in one of the reader's two
// exceptions; anything else (a crash, a sanitizer report, another exception,
// a broken invariant) is a finding.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "io/Instance.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Quodrel::Instance inst;
    fuzzcheck::QuietStderr quiet;
    try {
        inst.loadCNF(in);
    } catch (const Quodrel::InputError& e) {
        fuzzcheck::expectOneLine(e.what(), "quodrel: CNF file");
        return 0;
    } catch (const Quodrel::InvalidArgument&) {
        return 0;
    }
    fuzzcheck::checkFormula(inst);
    return 0;
}
