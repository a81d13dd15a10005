// Seeded fuzzer for the two readers, and the replay of its regression files.
//
// Each case mutates a valid CNF file or graph map (byte changes, inserted
// tokens such as huge or boundary numbers and stray headers, deleted spans,
// duplicated, dropped or swapped lines, truncation) and reads the pair in
// process. A case passes when the reading ends with an InvalidArgument, an
// InputError of one line naming the file kind, or an instance that keeps
// every invariant, whose formula has the same models as the raw clauses of
// the text, and whose edges are those of the text. Each case is written to
// a working folder in the build tree while it is read; a case that fails a
// check is kept as tests/data/fuzz/seed<S>-case<N>.cnf and .map (renamed
// after its defect once understood; "-allpairs" in the name: read in
// all-pairs mode). A case that crashes the process stays in the working
// folder. The replay test reads every case of both folders again (with its
// standard error visible, so a crash report shows).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>

#include "support/ReaderCheck.h"
#include "support/Run.h"

using testsupport::Outcome;

namespace {

const std::string kFuzzDir = std::string(QUODREL_TEST_DATA) + "/fuzz";
const std::string kWorkDir = QUODREL_FUZZ_WORK_DIR;

// ---------------------------------------------------------------- checks

// Why an ended reading is wrong, or "" when it ended as it may.
std::string checkEnding(const testsupport::ReadResult& r) {
    switch (r.outcome) {
        case Outcome::OtherException:
            return "unexpected exception: " + r.message;
        case Outcome::InputError:
            if (r.message.rfind("quodrel: CNF file", 0) != 0 && r.message.rfind("quodrel: graph map", 0) != 0)
                return "input error without its place: " + r.message;
            if (r.message.find('\n') != std::string::npos) return "input error of several lines: " + r.message;
            return "";
        default:
            return "";
    }
}

// Why a case fails, or "". The CNF file is checked alone first, so that a
// formula fault shows even when the map is then rejected.
std::string checkCase(const std::string& cnf, const std::string& map, bool allPairs) {
    testsupport::ReadResult f = testsupport::readTexts(cnf, nullptr, false, false);
    std::string why = checkEnding(f);
    if (!why.empty()) return why;
    if (f.outcome == Outcome::Loaded) {
        why = testsupport::formulaProblems(f.inst);
        if (why.empty()) why = testsupport::modelDifference(f.inst, cnf);
        if (!why.empty()) return why;
    }

    testsupport::ReadResult r = testsupport::readTexts(cnf, &map, allPairs, false);
    why = checkEnding(r);
    if (!why.empty() || r.outcome != Outcome::Loaded) return why;
    why = testsupport::graphProblems(r.inst);
    if (!why.empty()) return why;
    std::vector<std::vector<long>> edges;
    for (const Quodrel::Edge& e : r.inst.edges) edges.push_back({e.var, e.from, e.to});
    if (edges != testsupport::rawEdges(map)) return "edges differ from the text";
    return "";
}

// ---------------------------------------------------------------- keeping failures

// Each case is written out as <work>/<name>.cnf and .map before it is read
// and removed once it has passed, so a case that ends the process (a signal,
// a sanitizer report, a hang killed by the test timeout) stays behind in the
// build tree. A case that fails a check is moved to tests/data/fuzz.
class KeptCase {
    std::string name, cnfPath, mapPath;

public:
    KeptCase(const std::string& n, const std::string& cnf, const std::string& map)
        : name(n), cnfPath(kWorkDir + "/" + n + ".cnf"), mapPath(kWorkDir + "/" + n + ".map") {
        std::ofstream(cnfPath, std::ios::binary) << cnf;
        std::ofstream(mapPath, std::ios::binary) << map;
    }
    void passed() {
        unlink(cnfPath.c_str());
        unlink(mapPath.c_str());
    }
    // Moves the case to where the suite replays it; returns its new path.
    std::string failed() {
        std::string kept = kFuzzDir + "/" + name;
        if (rename(cnfPath.c_str(), (kept + ".cnf").c_str()) != 0 ||
            rename(mapPath.c_str(), (kept + ".map").c_str()) != 0) {
            // Another file system: copy and remove.
            std::ofstream(kept + ".cnf", std::ios::binary) << testsupport::readFile(cnfPath);
            std::ofstream(kept + ".map", std::ios::binary) << testsupport::readFile(mapPath);
            passed();
        }
        return kept + ".cnf";
    }
};

// Sends the readers' complaints to /dev/null while it lives.
class QuietStderr {
    int saved;

public:
    QuietStderr() : saved(dup(2)) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        close(devNull);
    }
    ~QuietStderr() {
        dup2(saved, 2);
        close(saved);
    }
};

// ---------------------------------------------------------------- mutation

struct Template {
    std::string cnf, map;
    bool allPairs;
};

const Template kTemplates[] = {
    {"p cnf 3 2\n1 -2 0\n2 3 0\n", "p map 3 2\n1 1 2\n2 2 3\nt 1 3\nl 5\n", false},
    {"c all pairs\np cnf 5 3\n1 2 0\n-3 4 5 0\n-1 -5\n3 0\n",
     "p map 3 2\n1 1 2\n2 2 3\ns 3 1\ns 4 2\ns 5 3\nt 1 3\nl 5\n", true},
    {"p cnf 10 8\n1 2 -7 0\n-1 8 0\n3 -4 0\n4 5 6 0\n-6 -9 10 0\n7 0\n2 -10 0\n-8 9 0\n",
     "c diamond\np map 6 7\n1 1 2\n2 1 3\n3 2 4\n4 3 4\n5 4 5\n6 5 6\n9 2 6\nt 1 6\nl 4\n", false},
};

const char* const kInserts[] = {
    " 0",           " -",          "0\n",          "\n",          "\r\n",        " 2147483647",
    " -2147483648", " 2147483648", " 99999999999", " 4294967296", "p cnf 3 2\n", "p cnf 1 1\n",
    " 1048577",     " 67108864",   "p cnf 2000000000 2\n", "p map 2000000000 5\n", "p map 1048577 3\n",
    "p map 3 2\n",  "p map 0 0\n", "s 1 1\n",      "t 1 1\n",     "l 5\n",       "c ",
    "%\n",          " 11",         " -11",         " 7",          "1 2",         "p "};

std::string mutate(std::string text, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
    int steps = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < steps; s++) {
        switch (rng() % 9) {
            case 0: {  // change one byte
                if (text.empty()) break;
                const char alphabet[] = "0123456789- \t\n\rpcstlmax%";
                text[pick(text.size())] =
                    rng() % 4 == 0 ? static_cast<char>(rng() & 0xff) : alphabet[pick(sizeof(alphabet) - 1)];
                break;
            }
            case 1:  // insert a token
                text.insert(pick(text.size() + 1), kInserts[pick(sizeof(kInserts) / sizeof(kInserts[0]))]);
                break;
            case 2: {  // delete a span
                size_t at = pick(text.size() + 1);
                text.erase(at, pick(8) + 1);
                break;
            }
            case 3:  // truncate
                text.resize(pick(text.size() + 1));
                break;
            case 4:
            case 5: {  // insert a line of the formats, with small numbers around the sizes
                auto num = [&]() { return std::to_string(static_cast<int>(rng() % 15) - 2); };
                std::string line;
                switch (rng() % 6) {
                    case 0:
                        line = "p cnf " + num() + " " + num();
                        break;
                    case 1:
                        line = "p map " + num() + " " + num();
                        break;
                    case 2:
                        line = std::string(1, "tsl"[rng() % 3]) + " " + num() + " " + num();
                        break;
                    default:
                        for (int k = static_cast<int>(rng() % 4); k > 0; k--) line += num() + " ";
                        if (rng() % 4 != 0) line += "0";
                        break;
                }
                std::vector<std::string> lines = testsupport::textLines(text);
                lines.insert(lines.begin() + static_cast<long>(pick(lines.size() + 1)), line);
                text.clear();
                for (const std::string& l : lines) text += l + "\n";
                break;
            }
            default: {  // duplicate, drop or swap lines
                std::vector<std::string> lines = testsupport::textLines(text);
                if (lines.empty()) break;
                size_t a = pick(lines.size()), b = pick(lines.size());
                int op = static_cast<int>(rng() % 3);
                if (op == 0) lines.insert(lines.begin() + static_cast<long>(b), lines[a]);
                if (op == 1) lines.erase(lines.begin() + static_cast<long>(a));
                if (op == 2) std::swap(lines[a], lines[b]);
                text.clear();
                for (const std::string& l : lines) text += l + "\n";
                break;
            }
        }
    }
    return text;
}

TEST(ReaderFuzz, MutatedFilesAreReadSoundlyOrRejectedClearly) {
    const unsigned seed = 7411;
    const int cases = 6000;
    std::mt19937 rng(seed);
    int failures = 0;
    mkdir(kWorkDir.c_str(), 0755);
    printf("fuzz: seed %u; a case that crashes stays in %s\n", seed, kWorkDir.c_str());
    fflush(stdout);
    QuietStderr quiet;
    for (int i = 0; i < cases; i++) {
        const Template& t = kTemplates[rng() % (sizeof(kTemplates) / sizeof(kTemplates[0]))];
        bool mutateCnf = rng() % 2 == 0;
        std::string cnf = mutateCnf ? mutate(t.cnf, rng) : t.cnf;
        std::string map = mutateCnf ? t.map : mutate(t.map, rng);
        bool allPairs = rng() % 8 == 0 ? !t.allPairs : t.allPairs;
        std::string name = "seed" + std::to_string(seed) + "-case" + std::to_string(i) + (allPairs ? "-allpairs" : "");
        KeptCase kept(name, cnf, map);
        std::string why = checkCase(cnf, map, allPairs);
        if (why.empty()) {
            kept.passed();
        } else {
            ADD_FAILURE() << "seed " << seed << ", case " << i << ": " << why << "\nkept as " << kept.failed();
            if (++failures >= 10) break;
        }
    }
}

// The stems of the cases (".cnf" files) in `dir`; none when it does not exist.
std::vector<std::string> caseStems(const std::string& dir) {
    std::vector<std::string> stems;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return stems;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".cnf") == 0) stems.push_back(dir + "/" + n.substr(0, n.size() - 4));
    }
    closedir(d);
    return stems;
}

// Kept cases, and the cases a crashed fuzzing run left in the build tree.
TEST(ReaderFuzz, KeptCasesStayFixed) {
    std::vector<std::string> stems = caseStems(kFuzzDir);
    EXPECT_FALSE(stems.empty()) << kFuzzDir;
    for (const std::string& stem : caseStems(kWorkDir)) stems.push_back(stem);
    for (const std::string& stem : stems) {
        std::string cnf = testsupport::readFile(stem + ".cnf");
        std::string map = testsupport::readFile(stem + ".map");
        bool allPairs = stem.find("-allpairs") != std::string::npos;
        EXPECT_EQ(checkCase(cnf, map, allPairs), "") << stem;
    }
}

}  // namespace
