// Checks shared by the reader fuzz targets: a finding aborts, so that the
// fuzzer keeps the input.
#ifndef QUODREL_FUZZ_CHECK_H
#define QUODREL_FUZZ_CHECK_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "io/Instance.h"

namespace fuzzcheck {

// Never returns, so the code after a failed check can rely on what was checked, such as a size
// tested before it is used for indexing.
[[noreturn]] inline void finding(const char* what) {
    fprintf(stderr, "finding: %s\n", what);
    abort();
}

// Sends the readers' complaints ("quodrel: FILE:LINE: ...") to /dev/null while it lives.
class QuietStderr {
    // A duplicate of the original descriptor 2, owned by this object; the destructor puts it back
    // and closes it.
    int saved;

public:
    QuietStderr() : saved(dup(2)) {
        int devNull = open("/dev/null", O_WRONLY);
        // Redirecting the descriptor itself silences C stdio and C++ streams alike; descriptor 2
        // then keeps /dev/null open, so the extra one can be closed.
        dup2(devNull, 2);
        close(devNull);
    }
    ~QuietStderr() {
        dup2(saved, 2);
        close(saved);
    }
};

// Sends standard output to /dev/null while it lives (the counting search's
// log lines), flushing the stream on both sides.
class QuietStdout {
    int saved;

public:
    QuietStdout() {
        // Text buffered before the redirection must go out now, or it would end up in /dev/null.
        fflush(stdout);
        saved = dup(1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(devNull);
    }
    ~QuietStdout() {
        // Flushed while descriptor 1 still points to /dev/null; afterwards the buffered log lines
        // would appear on the restored output.
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

inline void expectOneLine(const std::string& message, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    if (message.rfind(prefix, 0) != 0) finding("input error without its place");
    if (message.find('\n') != std::string::npos) finding("input error of several lines");
}

inline void checkFormula(const Quodrel::Instance& in) {
    if (in.nVars < 0 || static_cast<long>(in.assigns.size()) != in.nVars) finding("assigns size differs from nVars");
    if (in.nVars > in.nDeclaredVars) finding("more variables than the header declares");
    for (const auto& c : in.clauses) {
        if (c.size() < 2) finding("clause shorter than 2");
        for (size_t i = 0; i < c.size(); i++) {
            if (Sat::var(c[i]) < 0 || Sat::var(c[i]) >= in.nVars) finding("clause literal outside the variables");
            // Strict order also rules out a repeated literal.
            if (i > 0 && !(c[i - 1] < c[i])) finding("clause not strictly sorted");
            if (i > 0 && Sat::var(c[i - 1]) == Sat::var(c[i])) finding("clause holds both literals of a variable");
        }
    }
    // Holds variables, not literals, so x and its negation among the units count as fixing x
    // twice.
    std::set<int> seen;
    for (Sat::Lit p : in.units) {
        if (Sat::var(p) < 0 || Sat::var(p) >= in.nVars) finding("unit outside the variables");
        if (!seen.insert(Sat::var(p)).second) finding("variable fixed twice");
        // The xor turns the variable's value into the literal's: a negated unit needs its variable
        // false.
        if ((in.assigns[static_cast<size_t>(Sat::var(p))] ^ Sat::sign(p)) != Sat::LTrue) finding("unit not true");
    }
}

inline void checkGraph(const Quodrel::Instance& in) {
    if (in.nVertices < 0 || in.nVertices > in.nDeclaredVertices) finding("vertex count outside the header's");
    if (in.nEdges != static_cast<int>(in.edges.size())) finding("nEdges differs from the edge list");
    if (static_cast<long>(in.isGraphVar.size()) != in.nVars) finding("isGraphVar size differs from nVars");
    // Shared by the edges and, with all pairs, the vertices: no variable may stand for two of
    // them.
    std::set<int> vars;
    for (const Quodrel::Edge& e : in.edges) {
        if (e.var < 0 || e.var >= in.nVars || e.from < 0 || e.from >= in.nVertices || e.to < 0 ||
            e.to >= in.nVertices)
            finding("edge outside the sizes");
        if (!vars.insert(e.var).second) finding("variable of two edges");
        if (!in.isGraphVar[static_cast<size_t>(e.var)]) finding("edge variable not marked");
    }
    if (in.allPairs) {
        if (static_cast<long>(in.vertexVar.size()) != in.nVertices) finding("vertexVar size differs");
        for (int v : in.vertexVar) {
            if (v < 0 || v >= in.nVars) finding("vertex variable outside the variables");
            if (!vars.insert(v).second) finding("vertex variable used twice");
        }
    }
    // Checked with all pairs too; an instance without vertices fails here, as no index is in
    // range.
    if (in.source < 0 || in.source >= in.nVertices || in.target < 0 || in.target >= in.nVertices)
        finding("source or target not a vertex");
    if (in.maxPathLen < 0) finding("negative length bound");
    // With 5 edges and 3 vertices: 5 normally, 8 with all pairs.
    if (in.nPVars != in.nEdges + (in.allPairs ? in.nVertices : 0)) finding("nPVars wrong");
}

}  // namespace fuzzcheck

#endif
