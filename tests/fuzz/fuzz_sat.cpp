// In-process fuzz target: quodrel-sat's DIMACS reader, loading into a real
// solver (clauses are added as they are read). Its own program text is
// included without main, so the target reads exactly what the tool reads.
#include <sstream>

#define QUODREL_SAT_NO_MAIN
#include "tools/quodrel-sat.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Sat::Solver S;
    S.verbosity = 0;
    try {
        loadDimacs(in, S);
    } catch (const ParseError& e) {
        if (e.line < 0) abort();
    }
    return 0;
}
