// foreign-encode: writes path-counting formulas in the style of other tools
// (tests/support/ForeignEncoding.h) for the benchmark of formulas without the
// plain-path declaration.
//
//   foreign-encode [graph] [mode] [style] [side constraints] OUT-PREFIX
//     graph:  -grid=N | -complete=N | -random-n=N -random-m=M [-undirected]
//             [-seed=S]
//     mode:   [-source=V] [-target=V] (1-based; default 1 and the last vertex)
//             | -allpairs;  [-maxlen=L]
//     style:  -amo=pairwise|sequential|mixed|binary|commander|totalizer|bimander
//             -acyclic=ranks|positions|onehot|steps  -walk (source to
//             target: at most one arc in, an arc in needs one out, nothing
//             against cycles; -acyclic is then ignored)
//             -bound-counter=sequential|totalizer (how the ranks and
//             walk styles write -maxlen over every arc)
//             -exactly-one (the source choice and one-hot positions with
//             their at-least-one over the counter's own auxiliaries)
//             -shuffle=S (0: construction order; default 1)
//     side:   -forbid-pairs=P -forbid-triples=T -atmost=K:C[,K:C...]
//             (C random vertices, at most K of them on a path) -side-seed=S
//             -over-arcs (the pairs and classes as clauses over the arcs
//             into their vertices, without vertex variables)
// Writes OUT-PREFIX.cnf, OUT-PREFIX.map, OUT-PREFIX.side (the constraints as
// bench/count/dfs-cut reads them) and OUT-PREFIX.sp (the graph as a DIMACS
// "p sp" file, arcs in order, for quodrel-encode's declared version).
//
//   foreign-encode -declared-side=SIDE CNF MAP
// appends the constraints of SIDE to a source-to-target CNF written by
// quodrel-encode (arc variables from MAP; a vertex other than the source is
// on the path when one of its in-arcs is true), rewriting the CNF in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/support/ForeignEncoding.h"

using namespace Foreign;

// Does not return, and the checks below depend on that: after a failed test the code goes straight
// on to use the value as an index, a pointer or an open stream.
static void fail(const std::string& what) {
    fprintf(stderr, "foreign-encode: %s\n", what.c_str());
    exit(1);
}

// Accepts the text only when strtoll consumes all of it, so "12x" fails on the leftover character
// and an empty value, as in "-grid=", fails because nothing was consumed. The option name serves
// only the error message.
static long long number(const char* text, const char* option) {
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text || *end != '\0') fail(std::string("option ") + option + ": '" + text + "' is not a number");
    return v;
}

// Turns the 1-based vertices of the file into 0-based ones, each checked against n, so callers can
// index per-vertex tables with them directly. Blank lines are skipped but still counted, which
// keeps the line numbers in messages right.
static SideConstraints readSide(const char* file, int n) {
    std::ifstream in(file);
    if (!in) fail(std::string(file) + ": cannot open");
    SideConstraints sc;
    std::string line;
    int lineNo = 0;
    // Takes the next number from the line's stream, so successive calls yield successive vertices.
    // It captures lineNo by reference and therefore reports the line being read, not the one
    // current when the lambda was made.
    auto vertex = [&](std::istringstream& ls) {
        int v = 0;
        if (!(ls >> v) || v < 1 || v > n)
            fail(std::string(file) + ":" + std::to_string(lineNo) + ": expected a vertex from 1 to " +
                 std::to_string(n));
        return v - 1;
    };
    while (std::getline(in, line)) {
        lineNo++;
        std::istringstream ls(line);
        std::string kind;
        if (!(ls >> kind)) continue;
        if (kind == "pair") {
            int u = vertex(ls), v = vertex(ls);
            sc.pairs.push_back({u, v});
        } else if (kind == "triple") {
            int u = vertex(ls), v = vertex(ls), w = vertex(ls);
            sc.triples.push_back({u, v, w});
        } else if (kind == "atmost") {
            // K comes first and the rest of the line is the vertex list: "atmost 2 5 7 9" gives k
            // = 2 and vertices 4, 6, 8. An empty list is accepted.
            SideConstraints::AtMost am;
            if (!(ls >> am.k)) fail(std::string(file) + ":" + std::to_string(lineNo) + ": expected K");
            int v;
            while (ls >> v) {
                if (v < 1 || v > n) fail(std::string(file) + ":" + std::to_string(lineNo) + ": vertex out of range");
                am.vertices.push_back(v - 1);
            }
            sc.atMost.push_back(am);
        } else {
            fail(std::string(file) + ":" + std::to_string(lineNo) + ": unknown constraint '" + kind + "'");
        }
    }
    return sc;
}

// Appends the side constraints to quodrel-encode's CNF over its on-path
// literals: the source and target are on every path, another vertex when one
// of its in-arcs is true (at most one is).
static int declaredSide(const char* sideFile, const char* cnfFile, const char* mapFile) {
    std::ifstream mp(mapFile);
    if (!mp) fail(std::string(mapFile) + ": cannot open");
    int n = 0, s = -1, t = -1;
    std::vector<std::vector<int>> in;
    std::string line;
    // The "p" line has to come before the arc lines, because it sizes the table of in-arcs. Until
    // then n is 0 and every arc head fails the range check.
    while (std::getline(mp, line)) {
        std::istringstream ls(line);
        std::string tok;
        if (!(ls >> tok)) continue;
        if (tok == "p") {
            std::string word;
            ls >> word >> n;
            in.assign(n, {});
        } else if (tok == "t") {
            ls >> s >> t;
            s--, t--;
        } else if (tok[0] >= '0' && tok[0] <= '9') {
            // A line that starts with a digit holds an arc variable, its tail and its head. The
            // tail is read only to reach the head, since being on the path is decided by in-arcs
            // alone.
            int a = atoi(tok.c_str()), from, to;
            ls >> from >> to;
            if (to < 1 || to > n) fail(std::string(mapFile) + ": arc head out of range");
            in[to - 1].push_back(a);
        }
    }
    // s keeps its initial -1 when no source was read; without a fixed source and target the
    // clauses below could not tell which vertices are on every path.
    if (s < 0) fail(std::string(mapFile) + ": no \"t\" line (source-to-target maps only)");
    // Has to follow the map, whose vertex count bounds the vertices of the side file and so keeps
    // every in[v] below within range.
    SideConstraints sc = readSide(sideFile, n);

    std::ifstream cf(cnfFile);
    if (!cf) fail(std::string(cnfFile) + ": cannot open");
    // The whole CNF is held in memory because the same file is overwritten later, and because its
    // header can be written only once the number of added clauses and variables is known.
    std::vector<std::string> lines;
    int nVars = 0;
    long long nClauses = 0;
    size_t header = 0;
    while (std::getline(cf, line)) {
        if (line.rfind("p cnf ", 0) == 0) {
            header = lines.size();
            std::istringstream ls(line.substr(6));
            ls >> nVars >> nClauses;
        }
        lines.push_back(line);
    }
    cf.close();

    std::vector<std::vector<int>> extra;
    auto always = [&](int v) { return v == s || v == t; };
    // Clauses "not all of these vertices": the product over their in-arcs,
    // vertices always on the path dropped (all of them always on: empty clause).
    auto notAll = [&](std::vector<int> vs) {
        // Starts from one empty clause and extends every partial clause by each in-arc of the next
        // vertex. With in-arcs 3 and 5 for one vertex and 8 for the other, the result is "-3 -8"
        // and "-5 -8". A vertex without in-arcs empties the product, so no clause is added: it
        // can't be on a path, and the constraint holds anyway.
        std::vector<std::vector<int>> acc{{}};
        for (int v : vs) {
            if (always(v)) continue;
            std::vector<std::vector<int>> next;
            for (const auto& c : acc)
                for (int a : in[v]) {
                    next.push_back(c);
                    next.back().push_back(-a);
                }
            acc.swap(next);
        }
        for (auto& c : acc) extra.push_back(c);
    };
    for (const auto& p : sc.pairs) notAll({p.first, p.second});
    for (const auto& tr : sc.triples) notAll(tr);
    Formula aux;
    // Numbering goes on after the CNF's last variable, so the helper variables made below can't
    // clash with existing ones.
    aux.nVars = nVars;
    detail::Builder b(aux, Amo::Sequential);
    for (const auto& am : sc.atMost) {
        int k = am.k;
        std::vector<int> lits;
        for (int v : am.vertices) {
            // The source or target always uses up one of the K places, so it lowers the bound
            // instead of getting a literal. With K = 2 over the source and two other vertices, at
            // most 1 of those two may be on the path.
            if (always(v)) {
                k--;
                continue;
            }
            // Both directions are needed: they fix y by the arcs, so y adds no extra models to the
            // count. For in-arcs 4 and 9 the clauses are "-4 y", "-9 y" and "-y 4 9". With no
            // in-arc only the unit "-y" is left, which makes y false.
            int y = b.newVar();  // y <-> some in-arc of v
            std::vector<int> c{-y};
            for (int a : in[v]) c.push_back(a), b.add({-a, y});
            b.add(c);
            lits.push_back(y);
        }
        // A negative bound means the fixed vertices alone exceed K, for example K = 1 with both
        // source and target listed. The empty clause then makes the formula unsatisfiable.
        if (k < 0)
            b.add({});
        else
            b.atMostK(lits, k);
    }
    for (auto& c : aux.clauses) extra.push_back(c);
    // Opening truncates the file, so this must come after every line has been read and every
    // constraint built.
    std::ofstream out(cnfFile);
    for (size_t i = 0; i < lines.size(); i++) {
        // Only the header line changes: its variable count now includes the helpers, and its
        // clause count grows by the size of extra.
        if (i == header)
            out << "p cnf " << aux.nVars << " " << nClauses + static_cast<long long>(extra.size()) << "\n";
        else
            out << lines[i] << "\n";
    }
    // An empty clause comes out as a bare "0".
    for (const auto& c : extra) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
    if (!out) fail(std::string(cnfFile) + ": cannot write");
    return 0;
}

int main(int argc, char** argv) {
    int grid = 0, complete = 0, rn = 0, rm = 0, source = 0, target = 0;
    bool undirected = false;
    uint64_t seed = 1, sideSeed = 1;
    Settings set;
    set.shuffleSeed = 1;
    int nPairs = 0, nTriples = 0;
    std::vector<std::pair<int, int>> classes;
    const char* prefix = nullptr;
    const char* declared = nullptr;
    bool overArcs = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        auto val = [&](const char* name) -> const char* {
            size_t len = strlen(name);
            return strncmp(a, name, len) == 0 && a[len] == '=' ? a + len + 1 : nullptr;
        };
        const char* v;
        if ((v = val("-grid")))
            grid = static_cast<int>(number(v, "-grid"));
        else if ((v = val("-complete")))
            complete = static_cast<int>(number(v, "-complete"));
        else if ((v = val("-random-n")))
            rn = static_cast<int>(number(v, "-random-n"));
        else if ((v = val("-random-m")))
            rm = static_cast<int>(number(v, "-random-m"));
        else if (strcmp(a, "-undirected") == 0)
            undirected = true;
        else if ((v = val("-seed")))
            seed = static_cast<uint64_t>(number(v, "-seed"));
        else if ((v = val("-source")))
            source = static_cast<int>(number(v, "-source"));
        else if ((v = val("-target")))
            target = static_cast<int>(number(v, "-target"));
        else if (strcmp(a, "-allpairs") == 0)
            set.allPairs = true;
        else if ((v = val("-maxlen")))
            set.maxLen = static_cast<int>(number(v, "-maxlen"));
        else if ((v = val("-amo"))) {
            std::string s = v;
            if (s == "pairwise")
                set.amo = Amo::Pairwise;
            else if (s == "sequential")
                set.amo = Amo::Sequential;
            else if (s == "mixed")
                set.amo = Amo::Mixed;
            else if (s == "binary")
                set.amo = Amo::Binary;
            else if (s == "commander")
                set.amo = Amo::Commander;
            else if (s == "totalizer")
                set.amo = Amo::Totalizer;
            else if (s == "bimander")
                set.amo = Amo::Bimander;
            else
                fail("-amo: expected pairwise, sequential, mixed, binary, commander, totalizer or bimander");
        } else if ((v = val("-acyclic"))) {
            std::string s = v;
            if (s == "ranks")
                set.acyclic = Acyclic::Ranks;
            else if (s == "positions")
                set.acyclic = Acyclic::Positions;
            else if (s == "onehot")
                set.acyclic = Acyclic::OneHot;
            else if (s == "steps")
                set.acyclic = Acyclic::Steps;
            else
                fail("-acyclic: expected ranks, positions, onehot or steps");
        } else if ((v = val("-shuffle")))
            set.shuffleSeed = static_cast<uint64_t>(number(v, "-shuffle"));
        else if ((v = val("-forbid-pairs")))
            nPairs = static_cast<int>(number(v, "-forbid-pairs"));
        else if ((v = val("-forbid-triples")))
            nTriples = static_cast<int>(number(v, "-forbid-triples"));
        else if ((v = val("-atmost"))) {
            std::string s = v;
            std::istringstream ls(s);
            std::string item;
            while (std::getline(ls, item, ',')) {
                size_t colon = item.find(':');
                if (colon == std::string::npos) fail("-atmost: expected K:C[,K:C...]");
                classes.push_back({static_cast<int>(number(item.substr(0, colon).c_str(), "-atmost")),
                                   static_cast<int>(number(item.substr(colon + 1).c_str(), "-atmost"))});
            }
        } else if (strcmp(a, "-walk") == 0)
            set.walk = true;
        else if ((v = val("-bound-counter"))) {
            std::string s = v;
            if (s == "sequential")
                set.lengthCounter = LengthCounter::Sequential;
            else if (s == "totalizer")
                set.lengthCounter = LengthCounter::Totalizer;
            else
                fail("-bound-counter: expected sequential or totalizer");
        } else if (strcmp(a, "-exactly-one") == 0)
            set.exactlyOneOverCounter = true;
        else if (strcmp(a, "-over-arcs") == 0)
            overArcs = true;
        else if ((v = val("-side-seed")))
            sideSeed = static_cast<uint64_t>(number(v, "-side-seed"));
        else if ((v = val("-declared-side")))
            declared = v;
        else if (a[0] == '-')
            fail(std::string("unknown option ") + a);
        else
            files.push_back(a);
    }
    if (declared) {
        if (files.size() != 2) fail("usage: foreign-encode -declared-side=SIDE CNF MAP");
        return declaredSide(declared, files[0], files[1]);
    }
    if (files.size() != 1) fail("usage: foreign-encode [options] OUT-PREFIX (see the head of foreign-encode.cpp)");
    prefix = files[0];

    Graph g;
    std::string what;
    if (grid > 0) {
        g = gridGraph(grid);
        what = "grid " + std::to_string(grid);
    } else if (complete > 0) {
        g = completeDigraph(complete);
        what = "complete digraph " + std::to_string(complete);
    } else if (rn > 0) {
        long long pairs = undirected ? 1LL * rn * (rn - 1) / 2 : 1LL * rn * (rn - 1);
        if (rm < 0 || rm > pairs) fail("-random-m: more edges than vertex pairs");
        g = randomGraph(rn, rm, seed, undirected);
        what = std::string("random ") + (undirected ? "undirected " : "directed ") + std::to_string(rn) + "/" +
               std::to_string(rm) + " seed " + std::to_string(seed);
    } else {
        fail("no graph: give -grid=N, -complete=N or -random-n=N -random-m=M");
    }
    if (g.n == 0) fail("the graph has no vertex");
    set.source = source > 0 ? source - 1 : 0;
    set.target = target > 0 ? target - 1 : g.n - 1;
    if (set.source >= g.n || set.target >= g.n) fail("-source or -target out of range");
    SideConstraints sc = randomConstraints(g.n, nPairs, nTriples, classes, sideSeed, set.allPairs ? -1 : set.source,
                                           set.allPairs ? -1 : set.target);
    if (overArcs) {
        sc.arcPairs.swap(sc.pairs);
        sc.arcAtMost.swap(sc.atMost);
    }
    Formula f = encode(g, set, sc);

    std::string p = prefix;
    std::ofstream cnf(p + ".cnf"), map(p + ".map"), side(p + ".side"), sp(p + ".sp");
    if (!cnf || !map || !side || !sp) fail("cannot write " + p + ".*");
    writeCnf(cnf, f, "foreign path encoding: " + what);
    writeMap(map, g, f, set);
    writeSide(side, sc);
    sp << "p sp " << g.n << " " << g.arcs.size() << "\n";
    for (const auto& a : g.arcs) sp << "a " << a.first + 1 << " " << a.second + 1 << " 1\n";
    if (!cnf || !map || !side || !sp) fail("cannot write " + p + ".*");
    printf("%s: %d variables, %zu clauses\n", p.c_str(), f.nVars, f.clauses.size());
    return 0;
}
