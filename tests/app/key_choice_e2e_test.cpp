// The cache key choice end to end: which key a run uses and why (the
// declaration quodrel-encode writes, edits that void it, the option "key"),
// both keys on every example, formulas with side constraints appended to a
// plain encoding (forbidden vertex pairs, must-visit vertices, false arcs)
// against a brute force that checks the constraints on the graph, and the
// leaf at the length bound.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Run.h"

using testsupport::lines;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples/";

#if defined(__SANITIZE_ADDRESS__)
const int kRandomGraphs = 8;
#else
const int kRandomGraphs = 48;
#endif

std::string lineStartingWith(const std::string& out, const std::string& prefix) {
    for (const std::string& l : lines(out))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

std::string countOf(const std::string& out) {
    std::string l = lineStartingWith(out, "c complete path count ");
    return l.empty() ? "(none)" : l.substr(22);
}

// The arcs (1-based variables in file order), source and target of a map.
struct MapGraph {
    int n = 0;
    std::vector<int> var, from, to;  // 0-based vertices
    int s = 0, t = 0, maxLen = 0;
};

MapGraph readMap(const std::string& path) {
    MapGraph g;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string first;
        ls >> first;
        if (first.empty() || first == "c") continue;
        if (first == "p") {
            std::string kind;
            int m;
            ls >> kind >> g.n >> m;
        } else if (first == "t") {
            ls >> g.s >> g.t;
            g.s--, g.t--;
        } else if (first == "l") {
            ls >> g.maxLen;
        } else {
            int a, b;
            ls >> a >> b;
            g.var.push_back(std::stoi(first));
            g.from.push_back(a - 1);
            g.to.push_back(b - 1);
        }
    }
    return g;
}

// The map's simple s-t paths of at most maxLen arcs (by brute force,
// tests/support/BruteForcePaths.h) that pass `ok` (given the vertex
// sequence and the arc indices) and satisfy `clauses` (over the map's arc
// variables; any other variable existentially).
mpz_class brute(const MapGraph& g, int maxLen, std::function<bool(const std::vector<int>&, const std::vector<int>&)> ok,
                const std::vector<std::vector<int>>& clauses = {}) {
    testsupport::PathQuery q;
    q.g.nVertices = g.n;
    for (size_t a = 0; a < g.from.size(); a++) q.addArc(g.from[a], g.to[a]);
    q.source = g.s;
    q.target = g.t;
    q.maxLen = maxLen;
    q.arcVar = g.var;
    q.clauses = clauses;
    q.accept = [&](const testsupport::BrutePath& p) { return ok(p.vertices, p.arcs); };
    return testsupport::bruteForceCount(q);
}

// Appends clauses to a CNF file and fixes its header's counts (`newVars`
// more variables).
void appendClauses(const std::string& path, const std::vector<std::vector<int>>& extra, int newVars = 0) {
    std::string text = readFile(path);
    std::ostringstream out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "p cnf ") == 0) {
            std::istringstream h(line.substr(6));
            long vars, cls;
            h >> vars >> cls;
            out << "p cnf " << vars + newVars << " " << cls + static_cast<long>(extra.size()) << "\n";
        } else {
            out << line << "\n";
        }
    }
    for (const auto& c : extra) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
    std::ofstream(path) << out.str();
}

// The number of variables in a CNF file's header.
int headerVars(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "p cnf ") == 0) return std::stoi(line.substr(6));
    return 0;
}

}  // namespace

TEST(CacheKeyChoice, EveryExampleCountsTheSameUnderEveryKey) {
    std::istringstream in(readFile(kExamples + "EXPECTED"));
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line.substr(0, line.find('|')));
        std::string name, count, opt;
        ls >> name >> count;
        std::vector<std::string> extra;
        while (ls >> opt) extra.push_back(opt);
        // Declared plain: the frontier engine or the graph engine counts it,
        // unless the counting search is asked for.
        for (const char* key : {"-key=auto", "-key=visited", "-key=graph", "-engine=graph", "-engine=frontier"}) {
            std::vector<std::string> args = extra;
            args.push_back(key);
            args.push_back(kExamples + name + ".cnf");
            args.push_back(kExamples + name + ".map");
            auto r = runProgram(QUODREL_BIN, args);
            EXPECT_EQ(r.status, 0) << name << " " << key << r.err;
            EXPECT_EQ(countOf(r.out), count) << name << " " << key;
            std::string keyLine = lineStartingWith(r.out, "c o cache key: ");
            if (keyLine.empty()) keyLine = lineStartingWith(r.out, "c o engine: ");
            std::string k = key;
            std::string want = k == "-key=visited"     ? "c o cache key: visited set ("
                               : k == "-engine=graph" ? "c o cache key: graph ("
                                                      : "c o engine: frontier (";
            EXPECT_EQ(keyLine.compare(0, want.size(), want), 0) << name << " " << keyLine;
        }
        seen++;
    }
    EXPECT_GE(seen, 10);
}

// Which key, and the reason given, for a plain encoding and its edits.
TEST(CacheKeyChoice, TheDeclarationBindsTheExactCnfAndMap) {
    TempDir dir;
    auto enc = runProgram(kEncode, {"-source=1", "-target=6", kExamples + "small.txt", dir.file("s")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    const std::string cnf = readFile(dir.file("s.cnf")), map = readFile(dir.file("s.map"));
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The first clause of two literals or more, with its first literal negated
    // (a unit flipped could force the loop at the target true: no path has
    // it, and simplification settles the count at 0 before any key is chosen).
    std::string firstClause;
    for (const std::string& l : lines(cnf))
        if (!l.empty() && l[0] != 'c' && l[0] != 'p' && std::count(l.begin(), l.end(), ' ') >= 2) {
            firstClause = l;
            break;
        }
    std::string flipped = firstClause[0] == '-' ? firstClause.substr(1) : "-" + firstClause;
    std::string declaration = lineStartingWith(map, "c quodrel-plain-path ");
    ASSERT_FALSE(declaration.empty());

    const struct {
        const char* name;
        std::string cnf, map;
        std::vector<std::string> options;
        const char* keyLine;  // prefix of the expected line; "" for no line
        const char* count;
    } cases[] = {
        {"as written", cnf, map, {}, "c o engine: frontier (the map declares a plain path encoding of this CNF; ", "12"},
        {"as written, graph engine", cnf, map, {"-engine=graph"},
         "c o cache key: graph (option -engine=graph; the map declares a plain path encoding of this CNF)", "12"},
        {"option visited", cnf, map, {"-key=visited"}, "c o cache key: visited set (option -key=visited)", "12"},
        {"a clause changed", replaced(cnf, firstClause + "\n", flipped + "\n"), map, {},
         "c o cache key: residual formula (the plain-path declaration does not match the CNF's clauses)", nullptr},
        {"the bound changed", cnf, replaced(map, "l 5\n", "l 3\n"), {},
         "c o cache key: residual formula (the plain-path declaration does not match the map's graph)", "3"},
        {"an arc's tail changed", cnf, replaced(map, "\n3 2 3\n", "\n3 1 3\n"), {},
         "c o cache key: residual formula (the plain-path declaration does not match the map's graph)", nullptr},
        {"malformed declaration", cnf, replaced(map, declaration, "c quodrel-plain-path 1 x"), {},
         "c o cache key: residual formula (the plain-path declaration on map line 4 is malformed)", "12"},
        {"no declaration", cnf, replaced(map, declaration + "\n", ""), {},
         "c o engine: frontier (the map declares no plain path encoding, but quodrel checked that its models are "
         "the simple paths of the map's graph (",
         "12"},
        {"no declaration, user vouches", cnf, replaced(map, declaration + "\n", ""), {"-key=graph"},
         "c o engine: frontier (option -key=graph; ", "12"},
        {"no declaration, user vouches, graph engine", cnf, replaced(map, declaration + "\n", ""),
         {"-key=graph", "-engine=graph"}, "c o cache key: graph (option -key=graph)", "12"},
    };
    for (const auto& c : cases) {
        std::string cp = dir.write("e.cnf", c.cnf), mp = dir.write("e.map", c.map);
        std::vector<std::string> args = c.options;
        args.push_back(cp);
        args.push_back(mp);
        auto r = runProgram(QUODREL_BIN, args);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        std::string keyLine = lineStartingWith(r.out, "c o cache key: ");
        if (keyLine.empty()) keyLine = lineStartingWith(r.out, "c o engine: ");
        const std::string want = c.keyLine;
        if (want.empty()) {
            EXPECT_EQ(keyLine, "") << c.name;
        } else {
            EXPECT_EQ(keyLine.compare(0, want.size(), want), 0) << c.name << ": " << keyLine;
        }
        if (c.count != nullptr) {
            EXPECT_EQ(countOf(r.out), c.count) << c.name;
        } else {
            // Whatever the edited formula admits, both keys of the counting
            // search agree on it.
            args.insert(args.begin(), "-key=visited");
            EXPECT_EQ(countOf(r.out), countOf(runProgram(QUODREL_BIN, args).out)) << c.name;
        }
    }

    auto bad = runProgram(QUODREL_BIN, {"-key=fast", dir.file("s.cnf"), dir.file("s.map")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "quodrel: option -key: \"fast\" is not one of auto, visited, residual, graph\n");
}

// Side constraints appended to a plain encoding: the count takes the
// residual key (with the target cut) and matches a brute force that checks the
// constraints on the graph, under the counting search's option sets.
TEST(CacheKeyChoice, SideConstraintsCountLikeBruteForce) {
    TempDir dir;
    std::mt19937_64 rng(4242);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"-bj"}, {"-no-cc"}, {"-restart"}, {"-key=visited"}};
    for (int i = 0; i < kRandomGraphs; i++) {
        int n = 5 + pick(5), m = n + pick(2 * n);
        std::ostringstream edges;
        for (int e = 0; e < m; e++) edges << 1 + pick(n) << " " << 1 + pick(n) << "\n";
        edges << n << " " << n << "\n";  // a self-loop makes n the highest vertex
        std::string el = dir.write("g.txt", edges.str());
        bool bounded = pick(3) == 0;
        std::vector<std::string> encArgs = {"-undirected", "-source=1", "-target=" + std::to_string(n)};
        if (bounded) encArgs.push_back("-maxlen=" + std::to_string(2 + pick(n)));
        encArgs.push_back(el);
        encArgs.push_back(dir.file("g"));
        if (pick(2) == 0) encArgs.erase(encArgs.begin());  // directed
        auto enc = runProgram(kEncode, encArgs);
        ASSERT_EQ(enc.status, 0) << enc.err;
        MapGraph g = readMap(dir.file("g.map"));

        // Constraints: a forbidden vertex pair (not both on the path), a
        // must-visit vertex, a false arc, or "one of two arcs is used" (where
        // a satisfied clause and an open one look alike in the usable part).
        std::vector<std::vector<int>> clauses;
        auto inArcs = [&](int v) {
            std::vector<int> vars;
            for (size_t a = 0; a < g.from.size(); a++)
                if (g.to[a] == v) vars.push_back(g.var[a]);
            return vars;
        };
        int kind = i % 4;
        int u = pick(n), w = pick(n), arc = pick(static_cast<int>(g.var.size()));
        int arc2 = pick(static_cast<int>(g.var.size()));
        if (kind == 0) {
            if (u == g.s) std::swap(u, w);
            if (u == g.s) u = (u + 1) % n;
            // u and w both on the path: some in-arc of u, and w is the source or has an in-arc.
            for (int a : inArcs(u)) {
                if (w == g.s) {
                    clauses.push_back({-a});
                } else {
                    for (int b : inArcs(w)) clauses.push_back({-a, -b});
                }
            }
        } else if (kind == 1) {
            if (u != g.s) {
                std::vector<int> c = inArcs(u);
                clauses.push_back(c);  // empty: the formula becomes unsatisfiable, count 0
            }
        } else if (kind == 2) {
            clauses.push_back({-g.var[static_cast<size_t>(arc)]});
        } else {
            clauses.push_back({g.var[static_cast<size_t>(arc)], g.var[static_cast<size_t>(arc2)]});
        }
        if (clauses.empty()) clauses.push_back({1, -1});
        mpz_class expected = brute(g, g.maxLen, [&](const std::vector<int>& verts, const std::vector<int>& arcs) {
            auto has = [&](int v) { return std::find(verts.begin(), verts.end(), v) != verts.end(); };
            if (kind == 0) {
                return !(has(u) && has(w) && u != w) && !(u == w && has(u) && u != g.s);
            }
            if (kind == 1) return u == g.s || has(u);
            bool uses = std::find(arcs.begin(), arcs.end(), arc) != arcs.end();
            if (kind == 2) return !uses;
            return uses || std::find(arcs.begin(), arcs.end(), arc2) != arcs.end();
        });
        // Two forms of the same constraints: over arcs only (the graph key
        // keeps the clauses' state), and through one auxiliary variable
        // fixed false, C OR y with -y (read as a table over C's arcs).
        const std::string plainCnf = readFile(dir.file("g.cnf"));
        for (bool auxiliary : {false, true}) {
            std::ofstream(dir.file("g.cnf")) << plainCnf;
            std::vector<std::vector<int>> form = clauses;
            int y = headerVars(dir.file("g.cnf")) + 1;
            if (auxiliary) {
                for (auto& c : form) c.push_back(y);
                form.push_back({-y});
            }
            appendClauses(dir.file("g.cnf"), form, auxiliary ? 1 : 0);
            // The clauses as written (y existentially) admit the same paths.
            ASSERT_EQ(brute(g, g.maxLen, [](const std::vector<int>&, const std::vector<int>&) { return true; }, form),
                      expected)
                << "graph " << i << " constraint kind " << kind;
            for (const auto& opts : optionSets) {
                if (!auxiliary && opts.size() == 1 && (opts[0] == "-bj" || opts[0] == "-restart")) continue;
                std::vector<std::string> args = opts;
                args.push_back(dir.file("g.cnf"));
                args.push_back(dir.file("g.map"));
                auto r = runProgram(QUODREL_BIN, args);
                ASSERT_EQ(r.status, 0) << r.err;
                ASSERT_EQ(countOf(r.out), expected.get_str())
                    << "graph " << i << " constraint kind " << kind << (auxiliary ? " through y" : " over arcs")
                    << " options " << (opts.empty() ? "" : opts[0]) << "\n" << edges.str();
                // An unsatisfiable constraint (an empty clause) settles the count before any key.
                if (!opts.empty() || !lineStartingWith(r.out, "c o Solved by simplification").empty()) continue;
                std::string keyLine = lineStartingWith(r.out, "c o cache key: ");
                if (keyLine.empty()) keyLine = lineStartingWith(r.out, "c o engine: ");
                if (auxiliary) {
                    // C | y with -y reads as a table over C's arcs (the graph
                    // engine), or as nothing where C always holds.
                    EXPECT_TRUE(keyLine.find("graph (the CNF adds ") != std::string::npos ||
                                keyLine.find("frontier (the CNF adds ") != std::string::npos)
                        << keyLine;
                    // None of these clauses is over arcs alone.
                    EXPECT_EQ(keyLine.find("clauses over arcs to its declared"), std::string::npos) << keyLine;
                } else {
                    // Over arcs: a graph engine keeps the clauses' state.
                    EXPECT_TRUE(keyLine.find("graph (the CNF adds ") != std::string::npos ||
                                keyLine.find("frontier (the CNF adds ") != std::string::npos)
                        << keyLine;
                }
            }
        }
    }
}

// A path cut at the length bound counts only where the formula lets it end.
TEST(CacheKeyChoice, ALeafAtTheBoundCountsOnlyWhereThePathMayEnd) {
    TempDir dir;
    std::string map = readFile(kExamples + "small.map");
    std::string decl = lineStartingWith(map, "c quodrel-plain-path");
    map.erase(map.find(decl), decl.size() + 1);
    MapGraph g = readMap(kExamples + "small.map");
    for (int bound : {0, 1, 2, 3, 4, 5}) {
        std::string m = map;
        m.replace(m.find("l 5\n"), 4, "l " + std::to_string(bound) + "\n");
        std::string mp = dir.write("b.map", m);
        mpz_class expected = brute(g, bound, [](const std::vector<int>&, const std::vector<int>&) { return true; });
        for (const char* key : {"-key=visited", "-key=graph"}) {
            auto r = runProgram(QUODREL_BIN, {key, kExamples + "small.cnf", mp});
            EXPECT_EQ(countOf(r.out), expected.get_str()) << "bound " << bound << " " << key;
        }
    }
}

// With the graph key nothing is simplified, unless an output of the
// simplification is asked for; the count is the same either way.
TEST(CacheKeyChoice, TheGraphKeySkipsSimplificationUnlessItsOutputsAreWanted) {
    TempDir dir;
    const std::string cnf = kExamples + "grid5.cnf", map = kExamples + "grid5.map";
    auto plain = runProgram(QUODREL_BIN, {cnf, map});
    EXPECT_NE(plain.out.find("c o Simplification skipped: the graph key counts on the graph itself.\n"),
              std::string::npos);
    EXPECT_EQ(countOf(plain.out), "8512");
    auto withOut = runProgram(QUODREL_BIN, {"-ppout=" + dir.file("pp.cnf"), cnf, map});
    EXPECT_EQ(withOut.out.find("Simplification skipped"), std::string::npos);
    EXPECT_NE(lineStartingWith(withOut.out, "c o engine: frontier"), "");
    EXPECT_EQ(countOf(withOut.out), "8512");
    EXPECT_FALSE(readFile(dir.file("pp.cnf")).empty());
    auto visited = runProgram(QUODREL_BIN, {"-key=visited", cnf, map});
    EXPECT_EQ(visited.out.find("Simplification skipped"), std::string::npos);
}
