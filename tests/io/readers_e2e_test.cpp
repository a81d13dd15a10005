// The readers through the real binary: the statistics line of a good map,
// and a corpus of malformed files (fixtures in tests/data/bad, named after
// their defect, plus generated garbage) that must end with the specified
// line or one clear error line and status 1, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "support/Run.h"

using testsupport::runProgram;

namespace {

const std::string kData = QUODREL_TEST_DATA;
// What the program prints before it starts on the files. The failure tests compare standard output
// with this text as a whole, so a change to the banner or to the announcement shows up in every
// test here.
const std::string kPrefix =
    "c o WARNING: for repeatability, setting FPU to use double precision\n"
    "c o Quodrel-0.1\n"
    "c o Reading from the files ...\n";
// Shared by all rows of the first test, so each map fixture used there must come out with 3 nodes,
// 2 edges and bound 5, whatever its line ends or mode.
const std::string kStats3 = "c o Graph Stat[original]: 3 nodes, 2 edges, maxpathlen=5\n";

std::string good(const std::string& name) { return kData + "/readers/" + name; }
std::string bad(const std::string& name) { return kData + "/bad/" + name; }

// The expected message: "C:" or "M:" at its start stands for
// "quodrel: CNF-PATH:" or "quodrel: MAP-PATH:".
std::string expanded(const std::string& err, const std::string& cnf, const std::string& map) {
    // rfind with position 0 is a test for "starts with". substr(1) drops only the letter and keeps
    // the colon, so "C:3: literal 4 ..." becomes "quodrel: <cnf>:3: literal 4 ...".
    if (err.rfind("C:", 0) == 0) return "quodrel: " + cnf + err.substr(1);
    // A message without a line number works the same way: "M: the map has no ..." becomes
    // "quodrel: <map>: the map has no ...".
    if (err.rfind("M:", 0) == 0) return "quodrel: " + map + err.substr(1);
    return err;
}

// Streamed into the checks below, so it is built only when one of them fails. It shows both
// streams and the signal, since a wrong status alone does not tell how the run ended.
std::string failureReport(const testsupport::RunResult& r) {
    return "status " + std::to_string(r.status) + ", signal " + std::to_string(r.termSignal) + "\n--- stdout\n" +
           r.out + "--- stderr\n" + r.err;
}

TEST(ReadersEndToEnd, PrintTheOriginalGraphStatistics) {
    // Here err is the complete expected text of standard error, not the "C:"/"M:" short form, and
    // is compared without expanded(). The last row shows that a complaint need not stop the run:
    // the clause without its 0 is reported, yet status 0 and the statistics line are still
    // required.
    struct Case {
        const char* name;
        std::string cnf, map;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"path of three vertices", good("path3.cnf"), good("path3.map"), {}, ""},
        {"CRLF line ends", good("crlf.cnf"), good("crlf.map"), {}, ""},
        {"all pairs", good("allpairs5.cnf"), good("allpairs5.map"), {"-allpairs"}, ""},
        {"truncated last clause",
         bad("truncated.cnf"),
         good("path3.map"),
         {},
         "quodrel: " + bad("truncated.cnf") +
             ":3: clause line ends without 0; the clause goes on at the next clause line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Options go first, then the CNF file, then the map; the program is given the two files in
        // this fixed order in every test.
        std::vector<std::string> args = c.options;
        args.push_back(c.cnf);
        args.push_back(c.map);
        auto r = runProgram(QUODREL_BIN, args);
        EXPECT_EQ(r.status, 0) << failureReport(r);
        // Only the start of standard output is compared, because the run goes on after the
        // statistics line and what follows is not this test's concern. Output shorter than the
        // expected text also compares unequal.
        EXPECT_EQ(r.out.compare(0, kPrefix.size() + kStats3.size(), kPrefix + kStats3), 0) << failureReport(r);
        // Exact comparison, so the three rows with an empty err also demand that the reader raises
        // no complaint about a good file.
        EXPECT_EQ(r.err, c.err);
    }
}

// One clear line on standard error and status 1; standard output stops
// after the reading announcement.
TEST(ReadersEndToEnd, RejectMalformedFilesWithOneClearLine) {
    // Each row pairs one defective file with a good partner, so the message can only come from the
    // named defect. The partner is chosen to fit the mode: the allpairs5 formula has the 5
    // variables that the maps with "s" lines refer to.
    struct Case {
        const char* cnf;  // in tests/data/bad unless it starts with "readers/"
        const char* map;
        bool allPairs;
        const char* err;
    } cases[] = {
        {"var-beyond-header.cnf", "readers/path3.map", false, "C:3: literal 4 outside the 3 variables of the header\n"},
        {"negative-var-beyond-header.cnf", "readers/path3.map", false,
         "C:3: literal -7 outside the 3 variables of the header\n"},
        {"clause-before-header.cnf", "readers/path3.map", false, "C:1: literal 1 comes before the \"p cnf\" header\n"},
        {"negative-var-count.cnf", "readers/path3.map", false, "C:1: variable count -3 in the header is negative\n"},
        {"header-shrinks-below-used-var.cnf", "readers/path3.map", false,
         "C:3: header declares 3 variables but line 2 already uses variable 5\n"},
        {"huge-literal.cnf", "readers/path3.map", false, "C:2: number 99999999999 outside the signed 32-bit range\n"},
        {"huge-var-count.cnf", "readers/path3.map", false, "C:1: number 4294967296 outside the signed 32-bit range\n"},
        {"int-min-literal.cnf", "readers/path3.map", false,
         "C:2: literal -2147483648 outside the 3 variables of the header\n"},
        {"empty.cnf", "readers/path3.map", false, "M:2: edge variable 1 outside the 0 variables of the CNF file\n"},
        {"readers/path3.cnf", "edge-before-header.map", false, "M:1: edge line comes before the \"p map\" header\n"},
        {"readers/path3.cnf", "edge-var-beyond-cnf.map", false,
         "M:3: edge variable 4 outside the 3 variables of the CNF file\n"},
        {"readers/path3.cnf", "edge-var-zero.map", false,
         "M:2: edge variable 0 outside the 3 variables of the CNF file\n"},
        {"readers/path3.cnf", "edge-vertex-beyond-header.map", false,
         "M:3: edge vertex 4 outside the 3 vertices of the header\n"},
        {"readers/path3.cnf", "truncated-edge.map", false, "M:3: edge line needs a variable and two vertices\n"},
        {"readers/allpairs5.cnf", "vertex-line-without-allpairs.map", false,
         "M:4: the map has vertex (\"s\") lines, which need the option \"-allpairs\"\n"},
        {"readers/allpairs5.cnf", "vertex-line-before-header.map", true,
         "M:1: vertex line comes before the \"p map\" header\n"},
        {"readers/allpairs5.cnf", "vertex-var-beyond-cnf.map", true,
         "M:3: vertex variable 6 outside the 5 variables of the CNF file\n"},
        {"readers/allpairs5.cnf", "vertex-beyond-header.map", true,
         "M:3: vertex 4 outside the 3 vertices of the header\n"},
        {"readers/allpairs5.cnf", "allpairs-vertex-without-s-line.map", true,
         "M:7: vertex 2 has no \"s\" line; all-pairs mode needs the variable of every vertex\n"},
        {"readers/allpairs5.cnf", "s-missing-vertex.map", true, "M:2: \"s\" line needs a variable and a vertex\n"},
        {"readers/path3.cnf", "target-beyond-header.map", false,
         "M:3: target vertex 4 outside the 3 vertices of the header\n"},
        {"readers/path3.cnf", "t-missing-target.map", false, "M:3: \"t\" line needs a source and a target vertex\n"},
        {"readers/path3.cnf", "l-missing-bound.map", false, "M:5: \"l\" line needs a length bound\n"},
        {"readers/path3.cnf", "negative-vertex-count.map", false, "M:1: vertex count -3 in the header is negative\n"},
        {"readers/path3.cnf", "negative-length.map", false, "M:2: length bound -1 is negative\n"},
        {"readers/path3.cnf", "no-vertices.map", false,
         "M:2: the map has no \"t\" line naming vertices among its 0 vertices (source and target "
         "default to vertex 1)\n"},
        {"readers/path3.cnf", "huge-vertex-count.map", false,
         "M:1: number 3000000000 outside the signed 32-bit range\n"},
        {"readers/path3.cnf", "empty.map", false, "M: the map has no \"p map\" header\n"},
    };
    for (const auto& c : cases) {
        // "readers/path3.map" becomes kData/readers/path3.map, the same file good("path3.map")
        // gives; a bare name such as "empty.cnf" is looked up in kData/bad.
        auto path = [](const std::string& f) { return f.rfind("readers/", 0) == 0 ? kData + "/" + f : bad(f); };
        std::vector<std::string> args;
        if (c.allPairs) args.push_back("-allpairs");
        args.push_back(path(c.cnf));
        args.push_back(path(c.map));
        auto r = runProgram(QUODREL_BIN, args);
        // Must stand before the checks, as it labels only failures raised while it is in scope, up
        // to the end of this loop pass.
        SCOPED_TRACE(std::string(c.cnf) + " + " + c.map);
        EXPECT_EQ(r.status, 1) << failureReport(r);
        // The whole stream is compared, so a second line fails the row. The paths are built just
        // as for the command line, hence the program must repeat them as it was given them.
        EXPECT_EQ(r.err, expanded(c.err, path(c.cnf), path(c.map)));
        // Equality also rules out "c o Invalid argument", which belongs to the tokens tested
        // further down and not to numbers out of range or misplaced lines.
        EXPECT_EQ(r.out, kPrefix);
    }
}

// A token that is not a number: the specified "c o Invalid argument", and
// the reader's message naming the file, line and token on standard error.
TEST(ReadersEndToEnd, ReportTokensThatAreNotNumbersAsInvalidArgument) {
    // There is no mode column: all rows run without "-allpairs". The trailing-letters rows require
    // that a token is refused as a whole, so "12abc" must not be taken as 12.
    struct Case {
        const char* cnf;
        const char* map;
        const char* err;
    } cases[] = {
        {"percent-line.cnf", "readers/path3.map", "C:4: token \"%\" is not a number\n"},
        {"not-a-number.cnf", "readers/path3.map", "C:2: token \"x\" is not a number\n"},
        {"readers/path3.cnf", "not-a-number.map", "M:3: token \"z\" is not a number\n"},
        {"trailing-letters.cnf", "readers/path3.map", "C:2: token \"12abc\" is not a number\n"},
        {"readers/path3.cnf", "trailing-letters.map", "M:3: token \"2abc\" is not a number\n"},
    };
    for (const auto& c : cases) {
        auto path = [](const std::string& f) { return f.rfind("readers/", 0) == 0 ? kData + "/" + f : bad(f); };
        auto r = runProgram(QUODREL_BIN, {path(c.cnf), path(c.map)});
        SCOPED_TRACE(std::string(c.cnf) + " + " + c.map);
        EXPECT_EQ(r.status, 1) << failureReport(r);
        EXPECT_EQ(r.out, kPrefix + "c o Invalid argument\n");
        EXPECT_EQ(r.err, expanded(c.err, path(c.cnf), path(c.map)));
    }
}

// Generated garbage: random bytes, a line of a million digits, NUL bytes,
// and long runs of blanks. Whatever the bytes, the run ends with status 0
// and the statistics line, or status 1 with the invalid-argument line or
// one "quodrel: ..." line; never a signal.
TEST(ReadersEndToEnd, SurviveGarbage) {
    testsupport::TempDir dir;
    const unsigned seed = 20261214;
    // The standard fixes the output sequence of mt19937, and the code uses rng() directly instead
    // of a distribution, whose results may differ between libraries. The same seed thus gives the
    // same files everywhere.
    std::mt19937 rng(seed);
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 4; i++) {
        // 200 to 2199 bytes, each then set to one of all 256 values, so NUL bytes and line ends
        // can occur too.
        std::string bytes(200 + rng() % 2000, '\0');
        for (char& b : bytes) b = static_cast<char>(rng() & 0xff);
        files.push_back({"random" + std::to_string(i), bytes});
    }
    files.push_back({"digits", "p cnf 3 1\n" + std::string(1000000, '7') + " 0\n"});
    // The length must be given, since construction from the bare literal would stop at the NUL
    // after 11 characters. It is 10 for the header line plus 7 for the clause line; adjust it when
    // the text changes.
    files.push_back({"nul", std::string("p cnf 3 1\n1\0 2 0\n", 17)});
    files.push_back({"blanks", "p cnf 3 1\n" + std::string(100000, ' ') + "1 2 0\n"});
    files.push_back({"only-newlines", std::string(10000, '\n')});

    for (const auto& f : files) {
        // Each content is tried in both roles against a good partner, which makes 16 runs for the
        // 8 files.
        for (int asMap = 0; asMap < 2; asMap++) {
            std::string path = dir.write(f.first, f.second);
            std::vector<std::string> args = asMap ? std::vector<std::string>{good("path3.cnf"), path}
                                                  : std::vector<std::string>{path, good("path3.map")};
            auto r = runProgram(QUODREL_BIN, args);
            SCOPED_TRACE(f.first + (asMap ? " as map" : " as CNF") + ", seed " + std::to_string(seed));
            EXPECT_EQ(r.termSignal, 0) << failureReport(r);
            // Garbage may still form a readable file. Its sizes are not known here, so only the
            // start of the statistics line is looked for, without numbers.
            if (r.status == 0) {
                EXPECT_NE(r.out.find("c o Graph Stat[original]: "), std::string::npos) << failureReport(r);
                continue;
            }
            // ASSERT leaves the whole test, so after any other status the remaining files are not
            // tried; the checks below make sense only for status 1.
            ASSERT_EQ(r.status, 1) << failureReport(r);
            bool invalid = r.out == kPrefix + "c o Invalid argument\n";
            std::vector<std::string> errLines = testsupport::lines(r.err);
            // back() on an empty vector is undefined, hence the guard. With no error lines, last
            // is empty and the "clear" form cannot match.
            std::string last = errLines.empty() ? "" : errLines.back();
            // Either file may be named, not just the garbage one: a CNF file that declares no
            // variables is accepted by itself, and the fault then shows at the first edge of the
            // good map, as in the empty.cnf row above.
            bool clear = r.out == kPrefix && (last.rfind("quodrel: " + args[0] + ":", 0) == 0 ||
                                              last.rfind("quodrel: " + args[1] + ":", 0) == 0);
            EXPECT_TRUE(invalid || clear) << failureReport(r);
            // Only the readers' complaints, in the same style, may come before the error line.
            for (size_t i = 0; i + 1 < errLines.size(); i++)
                EXPECT_EQ(errLines[i].rfind("quodrel: " + path + ":", 0), 0u) << errLines[i];
        }
    }
}

}  // namespace
