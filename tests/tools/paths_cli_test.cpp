// quodrel-paths as a user meets it: the JSON output against the bare one,
// exit statuses and messages, standard input, the SNAP header that says
// undirected, the warning for a target out of reach, the temporary files
// (gone after every run, also an interrupted one), and graph files whose
// vertex count is far above the vertices with arcs.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <gmpxx.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Each test starts the built programs as separate processes through runProgram and judges them by
// exit status, standard output and standard error alone. The directories come from macros that the
// build has to define. The helpers below take the JSON output apart without a JSON library, so the
// checks depend on the exact spacing the program prints.
const std::string kPaths = std::string(QUODREL_TOOLS_DIR) + "/quodrel-paths";
const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kSource = QUODREL_SOURCE_DIR;

// A strict reader of one JSON value: true when `text` is exactly one value
// (and white space). Strings are kept as they are written.
class Json {
public:
    // Keeps a reference to the text and no copy, so the string must outlive the reader. A Json
    // built around json.out and used in the same expression meets this.
    explicit Json(const std::string& t) : s(t) {}
    // Good for one call per object, since the position is not set back. Text left after the value
    // makes it false, so two objects in a row or a stray message behind the JSON fail.
    bool document() {
        space();
        if (!value()) return false;
        space();
        return i == s.size();
    }

private:
    const std::string& s;
    // The read position shared by all methods. A method that succeeds leaves it just past what it
    // read. After a failure it may stand anywhere, which does no harm because the callers give up
    // at once and never try another reading.
    size_t i = 0;
    void space() {
        while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) i++;
    }
    bool literal(const char* w) {
        size_t n = strlen(w);
        // A text that ends early, as "tru", compares as shorter and so as different. compare()
        // throws when i is beyond the end, so the caller must have checked i first, as value()
        // does.
        if (s.compare(i, n, w) != 0) return false;
        i += n;
        return true;
    }
    // Expects i on the opening quote and leaves it behind the closing one. Object keys and string
    // values both go through here.
    bool string() {
        if (i >= s.size() || s[i] != '"') return false;
        for (i++; i < s.size(); i++) {
            // Steps over the character after a backslash without looking at it, so an escaped
            // quote does not end the string: "a\"b" is read as one string. A backslash at the very
            // end moves i past the text, and the loop ends in failure.
            if (s[i] == '\\') {
                i++;
                continue;
            }
            if (s[i] == '"') return ++i, true;
            // Raw control characters, such as a line break, are not allowed inside a JSON string.
            // Without the cast, bytes of UTF-8 text would be negative where char is signed and
            // would be refused here too.
            if (static_cast<unsigned char>(s[i]) < 0x20) return false;
        }
        return false;
    }
    bool number() {
        size_t start = i;
        if (i < s.size() && s[i] == '-') i++;
        while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == 'e' || s[i] == '+'))
            i++;
        // Fails when nothing was consumed. This is how value() turns down a character that starts
        // no JSON value, since every such character ends up here.
        return i > start;
    }
    // Reads one value of any kind by looking at its first character, and calls itself for the
    // members of objects and arrays. Both containers share one loop; they differ in the closing
    // character and in the key an object wants before each value.
    bool value() {
        space();
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            i++;
            space();
            // The empty container needs its own exit, because the loop below demands a value first
            // and would refuse {} and [].
            if (i < s.size() && s[i] == close) return ++i, true;
            for (;;) {
                space();
                if (c == '{') {
                    if (!string()) return false;
                    space();
                    // The index moves past the colon within the test itself, so value() starts
                    // right behind it.
                    if (i >= s.size() || s[i++] != ':') return false;
                }
                if (!value()) return false;
                space();
                // After a comma the loop insists on another member, so a trailing comma fails: in
                // [1,] the next value() meets the bracket and number() consumes nothing.
                if (i < s.size() && s[i] == ',') {
                    i++;
                    continue;
                }
                if (i < s.size() && s[i] == close) return ++i, true;
                return false;
            }
        }
        if (c == '"') return string();
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        return number();
    }
};

// The text of a field `"name": ...` up to its end (string fields unquoted).
std::string field(const std::string& json, const std::string& name) {
    // The first match in the whole text wins, at whatever depth. A name that is used again in
    // nested rows therefore gives the outer field only if that one is printed first.
    size_t at = json.find("\"" + name + "\": ");
    if (at == std::string::npos) return "<none>";
    // Skips the two quotes, the colon and the space besides the name: for "count" that is 5 + 4 =
    // 9 characters, which puts at on the first character of the value.
    at += name.size() + 4;
    if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
    // Ends at the first comma or brace, which suits numbers and true or false. An array is cut at
    // its first comma, so for arrays the result only tells that the field is there.
    return json.substr(at, json.find_first_of(",}", at) - at);
}

// Lists one directory without descending into it. Names that begin with a dot are left out, which
// drops the entries "." and ".." as well. A directory that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
}

}  // namespace

TEST(PathsCli, JsonParsesAndHoldsTheBareCount) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> jsonFields;  // must be present
    };
    const std::string small = kSource + "/examples/small.txt";
    const Case cases[] = {
        {"grid", {"-grid=5"}, {"target", "source"}},
        {"grid with constraints", {"-grid=4", "-avoid=6", "-at-most=1:7,10,11"}, {"target"}},
        {"targets", {"-source=1", "-targets=6,3", small}, {"targets"}},
        {"all pairs", {"-allpairs", small}, {"mode"}},
        {"per source", {"-allpairs", "-per-source", "-visit=3", small}, {"sources"}},
    };
    // Runs the same arguments twice, without and with --json, so the bare output serves as the
    // reference and no count has to be written into the table.
    for (const Case& c : cases) {
        auto bare = runProgram(kPaths, c.args);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        auto json = runProgram(kPaths, args);
        ASSERT_EQ(bare.status, 0) << c.name << bare.err;
        ASSERT_EQ(json.status, 0) << c.name << json.err;
        EXPECT_TRUE(Json(json.out).document()) << c.name << ": " << json.out;
        EXPECT_EQ(field(json.out, "complete"), "true") << c.name;
        EXPECT_NE(field(json.out, "engine"), "<none>") << c.name;
        EXPECT_NE(field(json.out, "cpu_time"), "<none>") << c.name;
        for (const std::string& f : c.jsonFields) EXPECT_NE(field(json.out, f), "<none>") << c.name << " " << f;
        // The bare output is the count, or rows "KEY COUNT" whose counts sum to it.
        mpz_class sum = 0;
        // In a line without a space rfind gives npos, and npos + 1 wraps to 0, so a bare count is
        // taken whole; of a row "3 5" only the 5 is added. The sum is a GMP integer because counts
        // may outgrow 64 bits.
        for (const std::string& line : testsupport::lines(bare.out))
            sum += mpz_class(line.substr(line.rfind(' ') + 1));
        // field() returns the first "count" in the text, so the total must be printed before the
        // counts of the rows.
        EXPECT_EQ(field(json.out, "count"), sum.get_str()) << c.name;
        // The first entry of jsonFields also selects the row check, so "targets" or "sources" must
        // stay in front in the cases that print rows.
        if (c.jsonFields[0] == "targets" || c.jsonFields[0] == "sources")
            for (const std::string& line : testsupport::lines(bare.out)) {
                std::string key = line.substr(0, line.find(' ')), count = line.substr(line.find(' ') + 1);
                // A row "3 5" must appear in the JSON as : 3, "count": "5", with the key a bare
                // number and the count in quotes. The field name before the key is not checked.
                EXPECT_NE(json.out.find(": " + key + ", \"count\": \"" + count + "\""), std::string::npos)
                    << c.name << ": row " << line << " in " << json.out;
            }
    }
}

TEST(PathsCli, ErrorsExitWithStatusOneAndSayWhat) {
    TempDir dir;
    // The arcs 1->2->3 make 1 to 3 the only vertices, which is why 9 and 7 are refused below, and
    // 3->1 is no arc because the file is read as directed.
    std::string g = dir.write("g.txt", "1 2\n2 3\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;  // the start of standard error
    };
    const Case cases[] = {
        {"no graph", {}, "USAGE: quodrel-paths GRAPH"},
        {"missing file", {"-source=1", "-target=2", dir.file("none.txt")},
         "quodrel-paths: " + dir.file("none.txt") + ": cannot open the file"},
        {"bad line", {"-source=1", "-target=2", dir.write("bad.txt", "1 2\n2 x\n")},
         "quodrel-paths: " + dir.file("bad.txt") + ":2: 'x' is not a vertex number"},
        {"no source", {"-target=2", g}, "quodrel-paths: no source vertex given (use -source=V)"},
        {"target out of range", {"-source=1", "-target=9", g}, "quodrel-paths: target vertex 9 is not a vertex of"},
        {"avoid not a vertex", {"-source=1", "-target=3", "-avoid=7", g}, "quodrel-paths: -avoid=7: 7 is not a vertex"},
        {"pair twice the same", {"-source=1", "-target=3", "-forbid-pairs=2:2", g},
         "quodrel-paths: -forbid-pairs=2:2: '2:2' names one vertex twice"},
        {"at-most without K", {"-source=1", "-target=3", "-at-most=2", g}, "quodrel-paths: -at-most=2: '2' is not K:V"},
        {"arc not in the graph", {"-source=1", "-target=3", "-use-arcs=3:1", g},
         "quodrel-paths: -use-arcs: the graph has no arc 3->1"},
        {"per source without all pairs", {"-per-source", g}, "quodrel-paths: -per-source needs -allpairs"},
        {"both directions", {"-undirected", "-directed", "-source=1", "-target=3", g},
         "quodrel-paths: -undirected and -directed exclude each other"},
    };
    for (const Case& c : cases) {
        auto r = runProgram(kPaths, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // Compares the start only, so further text such as the rest of the usage may follow.
        // Standard error shorter than the message counts as different.
        EXPECT_EQ(r.err.compare(0, c.message.size(), c.message), 0) << c.name << ": " << r.err;
    }
    // No quodrel to run: the message names where it looked.
    auto r = runProgram("/usr/bin/env", {"QUODREL=" + dir.file("nothing"), kPaths, "-grid=2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot find the program quodrel (looked at $QUODREL (" + dir.file("nothing") + ")"),
              std::string::npos)
        << r.err;
}

TEST(PathsCli, ReadsStandardInput) {
    // A shell is needed for the redirection; the argument "-" stands for the graph on standard
    // input. The single quotes keep paths with spaces in one piece.
    auto r = runProgram("/bin/sh", {"-c", "'" + kPaths + "' -source=1 -target=6 - < '" + kSource + "/examples/small.txt'"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "12\n");
}

// A SNAP file whose header says undirected, with one pair stored both ways:
// read undirected (one edge per pair), unless -directed; the same for
// quodrel-encode.
TEST(PathsCli, SnapHeaderSaysUndirected) {
    TempDir dir;
    std::string snap = dir.write("u.txt",
                                 "# Undirected graph (each unordered pair of nodes is saved once): u.txt\n"
                                 "# Nodes: 4 Edges: 4\n# FromNodeId\tToNodeId\n0\t1\n1\t2\n2\t1\n3\t2\n0\t3\n");
    // Undirected: the square 0-1-2-3-0; from 0 to 2: two paths.
    auto r = runProgram(kPaths, {"-source=0", "-target=2", snap});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    // The pair 1 and 2 is stored as 1->2 and as 2->1, so one of the five lines repeats an edge and
    // four edges remain.
    EXPECT_NE(r.err.find("1 lines repeat an edge"), std::string::npos) << r.err;
    // Directed: 0->1->2 only (3->2 points the other way from 0->3).
    r = runProgram(kPaths, {"-directed", "-source=0", "-target=2", snap});
    EXPECT_EQ(r.status, 0) << r.err;
    // As stored, both 0->1->2 and 0->3->2 lead from 0 to 2, so this query gives 2 in either
    // reading. Only the opposite query tells the readings apart.
    EXPECT_EQ(r.out, "2\n");
    // Read as directed, 2 leads only to 1 and 1 only back to 2, so 0 is out of reach. Read as
    // undirected, 2-1-0 and 2-3-0 are the two paths.
    r = runProgram(kPaths, {"-directed", "-source=2", "-target=0", snap});
    EXPECT_EQ(r.out, "0\n");
    r = runProgram(kPaths, {"-source=2", "-target=0", snap});
    EXPECT_EQ(r.out, "2\n");
    auto e = runProgram(kEncode, {"-source=2", "-target=0", snap, dir.file("e")});
    EXPECT_EQ(e.status, 0) << e.err;
    // The encoder notes in the CNF itself how it read the graph.
    EXPECT_NE(testsupport::readFile(dir.file("e.cnf")).find("undirected (as its header says)"), std::string::npos);
}

TEST(PathsCli, WarnsWhenTheTargetIsOutOfReach) {
    TempDir dir;
    std::string g = dir.write("g.txt", "1 2\n2 3\n3 4\n");
    auto r = runProgram(kPaths, {"-source=4", "-target=1", g});
    // An unreachable target is a valid question with the answer 0, so the status stays 0 and only
    // standard error carries the warning.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_NE(r.err.find("warning: vertex 1 cannot be reached from vertex 4 (the graph was read as directed; "
                         "-undirected reads every edge both ways): the count is 0"),
              std::string::npos)
        << r.err;
    // The target can be reached here, but the chain 1->2->3->4 needs 3 arcs and the bound allows
    // 2, so the warning has to give the bound as the reason.
    r = runProgram(kPaths, {"-source=1", "-target=4", "-maxlen=2", g});
    EXPECT_NE(r.err.find("within 2 arcs (the shortest path has 3)"), std::string::npos) << r.err;
    r = runProgram(kPaths, {"-undirected", "-source=4", "-target=1", g});
    EXPECT_EQ(r.out, "1\n");
    // Once the target is in reach, standard error must be quite empty, so a warning printed
    // needlessly fails here.
    EXPECT_EQ(r.err, "");
    auto e = runProgram(kEncode, {"-source=4", "-target=1", g, dir.file("e")});
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.err.find("quodrel-encode: warning: vertex 1 cannot be reached from vertex 4 (the graph was read as "
                         "directed"),
              std::string::npos)
        << e.err;
}

// The temporary files go on every way out: a count, an error in quodrel's
// run, and a count stopped by the CPU-time limit (status 2, a lower bound).
TEST(PathsCli, LeavesNoTemporaryFilesAndStopsAtTheCpuLimit) {
    TempDir tmp;
    auto r = runProgram("/usr/bin/env", {"TMPDIR=" + tmp.path(), kPaths, "-grid=4"});
    EXPECT_EQ(r.out, "184\n");
    r = runProgram("/usr/bin/env", {"TMPDIR=" + tmp.path(), kPaths, "-grid=4", "-mem-lim=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quodrel-paths: "), std::string::npos) << r.err;
    // The grid must be too large to finish within one second of CPU time; if it finished, the
    // status and the "complete" field would both differ.
    r = runProgram("/usr/bin/env", {"TMPDIR=" + tmp.path(), kPaths, "-grid=13", "-cpu-lim=1", "--json"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(field(r.out, "complete"), "false") << r.out;
    EXPECT_NE(r.err.find("the count is incomplete (the CPU-time limit of 1 s)"), std::string::npos) << r.err;
    // The three runs above share one TMPDIR, so this single look covers the full count, the failed
    // run and the stopped one.
    EXPECT_TRUE(filesIn(tmp.path()).empty());
    r = runProgram("/usr/bin/env", {"TMPDIR=" + tmp.path(), kPaths, "-grid=13"},
                   {SIGINT, 1.0, "", 600});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(filesIn(tmp.path()).empty());
}

// A Matrix Market size line far above the entries: from source to target
// only the vertices with arcs (and those named) are kept, named as in the
// file; all pairs beyond 32-bit variable numbers are refused.
TEST(PathsCli, SparseVertexNumbersStayCheap) {
    TempDir dir;
    std::string big = dir.write("big.mtx",
                                "%%MatrixMarket matrix coordinate pattern general\n100000000 100000000 3\n"
                                "1 99999999\n99999999 100000000\n1 100000000\n");
    auto r = runProgram(kPaths, {"-source=1", "-target=100000000", big}, {0, 0, "", 60});
    EXPECT_EQ(r.status, 0) << r.err;
    // The paths are the direct arc and the way through 99999999. Avoiding that vertex below leaves
    // the direct arc, hence 1.
    EXPECT_EQ(r.out, "2\n");
    r = runProgram(kPaths, {"-source=1", "-target=100000000", "-avoid=99999999", big}, {0, 0, "", 60});
    EXPECT_EQ(r.out, "1\n");
    auto e = runProgram(kEncode, {"-source=1", "-target=100000000", big, dir.file("e")}, {0, 0, "", 60});
    EXPECT_EQ(e.status, 0) << e.err;
    std::string map = testsupport::readFile(dir.file("e.map"));
    // Three vertices have arcs, 1, 99999999 and 100000000, and they are numbered 1 to 3 in that
    // order. The comment line in the map leads back to the number in the file, while the "t" line
    // uses the new numbers.
    EXPECT_NE(map.find("c vertex 3 id 100000000\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nt 1 3\n"), std::string::npos) << map;

    // The smallest excess: 2147483647 vertices and 1 arc need 2147483648 variables, one more than
    // a signed 32-bit number can hold.
    std::string huge = dir.write("huge.mtx",
                                 "%%MatrixMarket matrix coordinate pattern general\n2147483647 2147483647 1\n1 2\n");
    e = runProgram(kEncode, {"-allpairs", huge, dir.file("h")}, {0, 0, "", 60});
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err,
              "quodrel-encode: all-pairs mode needs one variable per vertex and per arc: 2147483647 vertices and 1 "
              "arcs exceed the 2147483647 variables a DIMACS file can number\n");
    r = runProgram(kPaths, {"-allpairs", huge}, {0, 0, "", 60});
    EXPECT_EQ(r.status, 1);
}

// cmake --install puts every program into the prefix, and the installed
// quodrel-paths runs the quodrel beside it, whatever the PATH holds.
TEST(PathsCli, InstalledProgramsFindEachOther) {
    TempDir prefix;
    const std::string build = std::string(QUODREL_TOOLS_DIR) + "/..";
    // Installs from the build directory above the tools into a temporary prefix, so cmake must be
    // on the PATH and all programs must have been built before.
    auto r = runProgram("/bin/sh", {"-c", "cmake --install '" + build + "' --prefix '" + prefix.path() + "'"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name :
         {"quodrel", "quodrel-paths", "quodrel-encode", "quodrel-sat", "quodrel-split", "quodrel-sum"}) {
        struct stat st;
        std::string path = prefix.file(std::string("bin/") + name);
        // Must be an ASSERT: after a failed stat the mode read below would be uninitialised.
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << path;
    }
    auto v = runProgram(prefix.file("bin/quodrel-paths"), {"--version"});
    EXPECT_EQ(v.out, "quodrel-paths 0.1\n");
    // The -i clears the environment, so no QUODREL variable and no PATH of the caller can help.
    // With only the system directories left, a correct count shows that the installed quodrel was
    // found beside the program.
    r = runProgram("/usr/bin/env", {"-i", "PATH=/usr/bin:/bin", prefix.file("bin/quodrel-paths"), "-grid=3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "12\n");
}
