// The option framework through the binary: the help listing on standard
// output (the usage line and what the program does, the program's sections
// in byte order, then the solver core's, type groups, every option's line
// byte for byte, descriptions in the verbose listing), option errors with
// their exact messages and a near option named, and the values that must be
// accepted.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Run.h"

using testsupport::runProgram;

namespace {

// Short runs are checked against this line as the whole of standard output, so one more printed
// line, or a change in its wording, fails the usage, dropped-help-word and option error tests
// together.
const std::string kFpu = "c o WARNING: for repeatability, setting FPU to use double precision\n";

// One option's listing line, its help section, its type group (0 bool,
// 1 double, 2 int32, 3 string) and its description.
struct Listed {
    // Matched by content against the titles in kSectionOrder. A title spelled differently here
    // leaves the row out of expectedListing(), and the listing comparison then fails on the
    // printed option that has no counterpart.
    const char* section;
    // Also the position of the option's block within its section: expectedListing() walks the
    // values 0 to 3 in ascending order, so a row with another number would never be picked up.
    int group;
    // The complete printed line with its column spacing but no newline. It includes the default,
    // so a changed default or range in the program needs the same edit here.
    const char* line;
    // Read only by the verbose test. A description may end in its own newline, as those of
    // -cpu-lim and -mem-lim do, and that newline is part of what must be printed.
    const char* description;
};

// Rows may stand in any order, because expectedListing() selects them by section and group and
// then sorts. The set must be complete in both directions: whole groups are compared, so an option
// printed without a row fails just as a row without a printed option does.
const Listed kListing[] = {
    // solver core
    {"CORE", 0, "  -incremental, -no-incremental           (default: off)", "Use incremental SAT solving"},
    {"CORE", 0, "  -rnd-init, -no-rnd-init                 (default: off)", "Randomize the initial activity"},
    {"CORE", 1, "  -var-decay    = <double> (   0 ..    1) (default: 0.8)", "The variable activity decay factor"},
    {"CORE", 1, "  -cla-decay    = <double> (   0 ..    1) (default: 0.999)", "The clause activity decay factor"},
    {"CORE", 1, "  -rnd-freq     = <double> [   0 ..    1] (default: 0)",
     "The frequency with which the decision heuristic tries to choose a random variable"},
    {"CORE", 1, "  -rnd-seed     = <double> (   0 ..  inf) (default: 9.16483e+07)",
     "Used by the random variable selection"},
    {"CORE", 1, "  -gc-frac      = <double> (   0 ..  inf) (default: 0.2)",
     "The fraction of wasted memory allowed before a garbage collection is triggered"},
    {"CORE", 2, "  -ccmin-mode   = <int32>  [   0 ..    2] (default: 2)",
     "Controls conflict clause minimization (0=none, 1=basic, 2=deep)"},
    {"CORE", 2, "  -phase-saving = <int32>  [   0 ..    2] (default: 2)",
     "Controls the level of phase saving (0=none, 1=limited, 2=full)"},
    {"CORE -- CERTIFIED UNSAT", 0, "  -certified, -no-certified               (default: off)",
     "Certified UNSAT using DRUP format"},
    {"CORE -- CERTIFIED UNSAT", 3, "  -certified-output = <string>", "Certified UNSAT output file"},
    {"CORE -- MINIMIZE", 2, "  -minSizeMinimizingClause = <int32>  [   3 .. imax] (default: 30)",
     "The min size required to minimize clause"},
    {"CORE -- MINIMIZE", 2, "  -minLBDMinimizingClause = <int32>  [   3 .. imax] (default: 6)",
     "The min LBD required to minimize clause"},
    {"CORE -- REDUCE", 2, "  -firstReduceDB = <int32>  [   0 .. imax] (default: 2000)",
     "The number of conflicts before the first reduce DB"},
    {"CORE -- REDUCE", 2, "  -incReduceDB  = <int32>  [   0 .. imax] (default: 300)", "Increment for reduce DB"},
    {"CORE -- REDUCE", 2, "  -specialIncReduceDB = <int32>  [   0 .. imax] (default: 1000)",
     "Special increment for reduce DB"},
    {"CORE -- REDUCE", 2, "  -minLBDFrozenClause = <int32>  [   0 .. imax] (default: 30)",
     "Protect clauses if their LBD decrease and is lower than (for one turn)"},
    {"CORE -- RESTART", 1, "  -K            = <double> (   0 ..    1) (default: 0.8)",
     "The constant used to force restart"},
    {"CORE -- RESTART", 1, "  -R            = <double> (   1 ..    5) (default: 1.4)",
     "The constant used to block restart"},
    {"CORE -- RESTART", 2, "  -szLBDQueue   = <int32>  [  10 .. imax] (default: 50)",
     "The size of moving average for LBD (restarts)"},
    {"CORE -- RESTART", 2, "  -szTrailQueue = <int32>  [  10 .. imax] (default: 5000)",
     "The size of moving average for trail (block restarts)"},
    // driver
    {"MAIN", 2, "  -verb         = <int32>  [   0 ..    1] (default: 1)", "Verbosity level (0=silent, 1=some)."},
    {"MAIN", 2, "  -cpu-lim      = <int32>  [   0 .. imax] (default: 2147483647)",
     "Limit on CPU time allowed in seconds.\n"},
    {"MAIN", 2, "  -mem-lim      = <int32>  [   0 .. imax] (default: 2147483647)",
     "Limit on memory usage in megabytes.\n"},
    // program: counter
    {"Quodrel -- MAIN", 0, "  -cc, -no-cc                             (default: on)", "Use cache"},
    {"Quodrel -- MAIN", 0, "  -bj, -no-bj                             (default: off)", "Backjumping"},
    {"Quodrel -- MAIN", 0, "  -rmvsatcl, -no-rmvsatcl                 (default: on)", "Remove satisfied clauses"},
    {"Quodrel -- MAIN", 0, "  -restart, -no-restart                   (default: off)", "Restarting"},
    {"Quodrel -- MAIN", 0, "  -allpairs, -no-allpairs                 (default: off)", "Count paths of all pairs"},
    {"Quodrel -- MAIN", 0, "  -progress, -no-progress                 (default: off)",
     "Progress bar for allpairs counting"},
    {"Quodrel -- MAIN", 1, "  -bjthd        = <double> (   0 ..    1) (default: 0.5)", "Backjumping threshold"},
    {"Quodrel -- MAIN", 2, "  -cs           = <int32>  [   1 .. imax] (default: 4000)",
     "Maximum component cache size (MB) (not strict)"},
    {"Quodrel -- MAIN", 2, "  -rmvsatclthd  = <int32>  [   0 .. imax] (default: 2)",
     "Threshold of removing satisfied clauses"},
    {"Quodrel -- MAIN", 3, "  -key        = <string>",
     "Cache key: auto (graph key when the map declares a plain path encoding of the CNF, otherwise residual raced against visited), "
     "visited, residual (the formula left after the path), or graph (you vouch that the CNF is a plain path "
     "encoding)"},
    {"Quodrel -- MAIN", 3, "  -engine     = <string>",
     "Engine for a formula that declares a plain path encoding: auto (chosen by the frontier's cost estimate), "
     "frontier, graph, or search (the counting search)"},
    {"Quodrel -- MAIN", 2, "  -threads      = <int32>  [   1 ..   64] (default: 1)",
     "Threads of the frontier engine (the count is the same for any number)"},
    {"Quodrel -- MAIN", 0, "  -by-length, -no-by-length               (default: off)",
     "Also print the number of paths of each length ('c o length K: N')"},
    {"Quodrel -- MAIN", 3, "  -mapout     = <string>",
     "Outfile for map between the original input and the preprocessed one."},
    {"Quodrel -- MAIN", 2, "  -cube-index   = <int32>  [   0 .. imax] (default: 0)",
     "Count the cube on this line of the -cubes file (from 1)"},
    {"Quodrel -- MAIN", 3, "  -cube       = <string>",
     "Count only the paths that agree with these graph literals (e.g. 3,-7,12)"},
    {"Quodrel -- MAIN", 3, "  -cubes      = <string>", "File of cubes, one per line (with -cube-index)"},
    {"Quodrel -- MAIN", 3, "  -gout       = <string>", "Outfile for graph."},
    {"Quodrel -- MAIN", 2, "  -vs           = <int32>  [   0 ..    1] (default: 1)",
     "Variable Selection Heuristics (kept for compatibility; no effect)"},
    // program: preprocessor
    {"Quodrel -- Preprocessor", 0, "  -pp_ee, -no-pp_ee                       (default: on)",
     "Use equivalent literal elimination."},
    {"Quodrel -- Preprocessor", 0, "  -pp_ve, -no-pp_ve                       (default: on)",
     "Use variable elimination."},
    {"Quodrel -- Preprocessor", 0, "  -ve_more, -no-ve_more                   (default: on)",
     "VE: target more variables"},
    {"Quodrel -- Preprocessor", 0, "  -pp_cs, -no-pp_cs                       (default: on)", "Clause Strengthening"},
    {"Quodrel -- Preprocessor", 1, "  -pptimelim    = <double> [   0 .. 1.8e+308] (default: 120)",
     "Time threshold of preprocessing (not precise)."},
    {"Quodrel -- Preprocessor", 2, "  -varlim       = <int32>  [   0 .. imax] (default: 200000)",
     "limit on #Vars in Preprocessing."},
    {"Quodrel -- Preprocessor", 2, "  -ppreps       = <int32>  [   1 .. imax] (default: 20)",
     "#reps of the main loop of preprocessing."},
    {"Quodrel -- Preprocessor", 2, "  -ppverb       = <int32>  [   0 ..    1] (default: 0)",
     "Preprocessing verbosity level (0=some, 1=more)."},
    {"Quodrel -- Preprocessor", 2, "  -ee-varlim    = <int32>  [   0 .. imax] (default: 150000)",
     "limit on #Vars in equivalent literal elimination."},
    {"Quodrel -- Preprocessor", 2, "  -ve_reps      = <int32>  [   0 .. imax] (default: 400)",
     "VE: the number of repetitions"},
    {"Quodrel -- Preprocessor", 2, "  -pp_sat_bdj   = <int32>  [   1 .. imax] (default: 50000)",
     "conflict budget for the last sat solving"},
    {"Quodrel -- Preprocessor", 3, "  -ppout      = <string>", "Outfile for Simplified CNF"},
    {"Quodrel -- Preprocessor", 2, "  -dve_reps     = <int32>  [   0 .. imax] (default: 10)",
     "DefVE: the number of repetitions (kept for compatibility; no effect)"},
    {"Quodrel -- Preprocessor", 1, "  -dve_timelim  = <double> [   0 .. 1.8e+308] (default: 60)",
     "DefVE: time limit (kept for compatibility; no effect)"},
};

// The printed order, not a plain sort of all titles: "CORE" would sort before "MAIN", yet the
// core's sections come last. Within each part bytes decide, so "MAIN" precedes "Quodrel" (M before
// Q) and "CORE -- REDUCE" precedes "CORE -- RESTART" (D before S). A new section needs an entry
// here, or expectedListing() leaves its rows out.
const char* const kSectionOrder[] = {
    "MAIN",           "Quodrel -- MAIN", "Quodrel -- Preprocessor", "CORE", "CORE -- CERTIFIED UNSAT", "CORE -- MINIMIZE",
    "CORE -- REDUCE", "CORE -- RESTART"};

// Compared as an exact suffix of the output in both the short and the verbose listing. The leading
// newline is the blank line after whatever comes before the help section.
const std::string kHelpTail =
    "\nHELP OPTIONS:\n\n"
    "  --help        Print help message.\n"
    "  --help-verb   Print verbose help message.\n\n";

// The common form of the printed listing and the one built from the table, so that the two can be
// compared with ==. Sections and groups keep their printed order; only the lines inside a group
// are put into a canonical one.
struct Section {
    std::string title;
    std::vector<std::vector<std::string>> groups;  // each sorted
};

// Sections of a listing in printed order; within a group the order of
// options is not fixed, so each group is sorted.
std::vector<Section> parseListing(const std::string& err) {
    std::vector<Section> out;
    // A blank line only sets this flag, and the group is created when the next option line
    // arrives. Title, blank, A, B, blank, C therefore gives the groups {A, B} and {C}, and neither
    // the blank after a title nor several blanks in a row produce an empty group.
    bool newGroup = true;
    for (const std::string& l : testsupport::lines(err)) {
        // The suffix " OPTIONS:" has 9 characters, and the strict comparison demands at least one
        // more for the title. "MAIN OPTIONS:" has 13, so its first 4 become the title.
        if (l.size() > 9 && l.compare(l.size() - 9, 9, " OPTIONS:") == 0) {
            out.push_back({l.substr(0, l.size() - 9), {}});
            // Forces the section's first option line to open a group; without it, back() below
            // could be called on an empty list of groups.
            newGroup = true;
        } else if (l.empty()) {
            newGroup = true;
        } else if (!out.empty()) {
            if (newGroup) out.back().groups.emplace_back();
            out.back().groups.back().push_back(l);
            newGroup = false;
        }
    }
    // Both loops take references, since sorting copies would leave the result in printed order and
    // make the comparison depend on it.
    for (Section& s : out)
        for (auto& g : s.groups) std::sort(g.begin(), g.end());
    return out;
}

// Builds from kListing what parseListing() should return for the short listing, with the same
// grouping and the same sorting inside groups.
std::vector<Section> expectedListing() {
    std::vector<Section> out;
    for (const char* title : kSectionOrder) {
        Section s{title, {}};
        for (int group = 0; group < 4; group++) {
            std::vector<std::string> lines;
            // The section is compared as a std::string because == on two const char* would compare
            // addresses, not text.
            for (const Listed& o : kListing)
                if (o.section == std::string(title) && o.group == group) lines.push_back(o.line);
            // A type without options gets no group, just as the parser never yields an empty one.
            // "CORE -- RESTART", for example, has rows of types 1 and 2 only and ends up with two
            // groups: -K and -R, then -szLBDQueue and -szTrailQueue.
            if (lines.empty()) continue;
            std::sort(lines.begin(), lines.end());
            s.groups.push_back(lines);
        }
        out.push_back(s);
    }
    // The help flags have no rows in the table, but the parser reads "HELP OPTIONS:" as a title
    // like the others. The two lines are already in sorted order, as the space after "--help" is a
    // smaller byte than the '-' in "--help-verb".
    out.push_back({"HELP", {{"  --help        Print help message.", "  --help-verb   Print verbose help message."}}});
    return out;
}

// Must return void, because ASSERT_EQ leaves the function with a plain return. A failed assertion
// here ends only this helper; the calling test goes on.
void expectSameListing(const std::vector<Section>& actual, const std::vector<Section>& expected) {
    // Fatal because the loop indexes both vectors by the expected size; with fewer actual sections
    // it would read past the end.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(actual[i].title, expected[i].title);
        EXPECT_EQ(actual[i].groups, expected[i].groups) << "section " << expected[i].title;
    }
}

TEST(Help, ListsUsageThenEverySectionInByteOrder) {
    auto r = runProgram(QUODREL_BIN, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string usage = std::string("c USAGE: ") + QUODREL_BIN + " [options] <input-CNFfile> <input-GraphMapfile>\n";
    // Fatal because the next check starts comparing at usage.size(), and compare() throws when
    // that position lies beyond the end of the output.
    ASSERT_EQ(r.out.compare(0, usage.size(), usage), 0) << r.out;
    // 25 is the length of the literal, counting its newline and the trailing space; the two must
    // change together.
    EXPECT_EQ(r.out.compare(usage.size(), 25, "\nCounts the simple paths "), 0) << r.out;
    // The engines are named before the first section, which is the driver's.
    EXPECT_LT(r.out.find("Engines: -engine=auto"), r.out.find(" OPTIONS:"));
    // "\nMAIN" is 5 characters, so the sum is the position of the " OPTIONS:" in that title. The
    // leading newline keeps "Quodrel -- MAIN OPTIONS:" from matching in its place.
    EXPECT_EQ(r.out.find(" OPTIONS:"), r.out.find("\nMAIN OPTIONS:") + 5);
    // Sizes are unsigned, so with output shorter than the tail the subtraction on the next line
    // would wrap around to a huge position.
    ASSERT_GE(r.out.size(), kHelpTail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - kHelpTail.size()), kHelpTail);
    expectSameListing(parseListing(r.out), expectedListing());
    // Every section title is preceded by a blank line and followed by one.
    for (const char* title : kSectionOrder)
        EXPECT_NE(r.out.find("\n\n" + std::string(title) + " OPTIONS:\n\n"), std::string::npos) << title;
}

// Looks for each option's block anywhere in the output, so order and sections are left to the
// short listing's test. parseListing() would not fit here: it would take the description lines for
// options.
TEST(Help, VerboseListingAddsEachDescription) {
    for (const char* flag : {"--help-verb", "--help-verbose"}) {
        auto r = runProgram(QUODREL_BIN, {flag});
        SCOPED_TRACE(flag);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const Listed& o : kListing) {
            // The option's line, a blank line, the description indented by 8 spaces, and a blank
            // line. For a description that ends in a newline, the block ends in two blank lines.
            std::string block = std::string(o.line) + "\n\n        " + o.description + "\n\n";
            EXPECT_NE(r.out.find(block), std::string::npos) << o.line;
        }
        EXPECT_EQ(r.out.substr(r.out.size() - kHelpTail.size()), kHelpTail);
    }
}

// The "default" column shows the current value: -cs reads 17 instead of 4000, and -cc reads off.
// The listing tests therefore pass the help flag alone, as an option before it could change a line
// they compare.
TEST(Help, ShowsValuesParsedBeforeTheHelpFlag) {
    auto r = runProgram(QUODREL_BIN, {"-cs=17", "-no-cc", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  -cs           = <int32>  [   1 .. imax] (default: 17)\n"), std::string::npos);
    EXPECT_NE(r.out.find("  -cc, -no-cc                             (default: off)\n"), std::string::npos);
}

// Without its two files the program prints its usage line and ends with
// status 1.
const std::string kUsageLine =
    std::string("c USAGE: ") + QUODREL_BIN + " [options] <input-CNFfile> <input-GraphMapfile>\n";

// Unlike "--verb=1", which is reported as an unknown option, this word produces no message of its
// own. The run goes on to the check for file arguments and fails there, which is why the usage
// line appears on standard error.
TEST(Help, OtherHelpWordsAreDroppedSilently) {
    auto r = runProgram(QUODREL_BIN, {"--helpme"});
    EXPECT_EQ(r.status, 1);  // no file arguments remain
    EXPECT_EQ(r.out, kFpu);
    EXPECT_EQ(r.err, kUsageLine);
}

TEST(Usage, MissingFilesPrintTheUsageLineWithStatus1) {
    // The first element spells out its type because the list's element type is deduced from it;
    // the bare braces after it have no type of their own. The cases are no argument, one file, and
    // an option with one file, which shows that options do not count as files.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"only.cnf"}, {"-cs=5", "only.cnf"}}) {
        auto r = runProgram(QUODREL_BIN, args);
        // The sizes 0, 1 and 2 differ, so the number alone tells which case failed.
        SCOPED_TRACE(args.size());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kFpu);
        EXPECT_EQ(r.err, kUsageLine);
    }
}

// One line in the programs' one style: the option as given, then what is
// wrong with its value (with the range), or that no such option exists.
TEST(OptionErrors, AreReportedByteForByteWithStatus1) {
    // A parenthesis in a range excludes the bound and a bracket includes it: 1 is too large for
    // -bjthd in (0 .. 1), while -rnd-freq=1 in [0 .. 1] is accepted in the next test. The wide
    // integers guard against narrowing: cut to 32 bits, 4294967297 would become 1 and -4294967296
    // would become 0, both inside their ranges. Values too long even for 64 bits must still be
    // called too large or too small according to their sign, with their digits printed as given.
    struct Case {
        // Passed as a single argument without a shell, so "-cs= 5" reaches the program with its
        // space, which must be refused and not skipped. A near option is named without its value
        // or "no-" prefix: "-no-allpair" leads to -allpairs. "-foo" and "-" get no suggestion.
        const char* arg;
        // All of standard error, not a prefix, so a second message or a usage line after the error
        // would fail the case.
        const char* err;
    } cases[] = {
        {"-verb=2", "quodrel: option -verb=2: value 2 is too large (range [0 .. 1])\n"},
        {"-bjthd=1", "quodrel: option -bjthd=1: value 1 is too large (range (0 .. 1))\n"},
        {"-bjthd=0", "quodrel: option -bjthd=0: value 0 is too small (range (0 .. 1))\n"},
        {"-ppreps=0", "quodrel: option -ppreps=0: value 0 is too small (range [1 .. imax])\n"},
        {"-cs=0", "quodrel: option -cs=0: value 0 is too small (range [1 .. imax])\n"},
        {"-K=1", "quodrel: option -K=1: value 1 is too large (range (0 .. 1))\n"},
        {"-ccmin-mode=-1", "quodrel: option -ccmin-mode=-1: value -1 is too small (range [0 .. 2])\n"},
        {"-cs=4294967297", "quodrel: option -cs=4294967297: value 4294967297 is too large (range [1 .. imax])\n"},
        {"-rmvsatclthd=-4294967296",
         "quodrel: option -rmvsatclthd=-4294967296: value -4294967296 is too small (range [0 .. imax])\n"},
        {"-cpu-lim=2147483648",
         "quodrel: option -cpu-lim=2147483648: value 2147483648 is too large (range [0 .. imax])\n"},
        {"-cs=99999999999999999999999",
         "quodrel: option -cs=99999999999999999999999: value 99999999999999999999999 is too large (range [1 .. "
         "imax])\n"},
        {"-cs=-99999999999999999999999",
         "quodrel: option -cs=-99999999999999999999999: value -99999999999999999999999 is too small (range [1 .. "
         "imax])\n"},
        {"-cs=12abc", "quodrel: option -cs=12abc: \"12abc\" is not an integer\n"},
        {"-verb=abc", "quodrel: option -verb=abc: \"abc\" is not an integer\n"},
        {"-cs=", "quodrel: option -cs=: \"\" is not an integer\n"},
        {"-cs= 5", "quodrel: option -cs= 5: \" 5\" is not an integer\n"},
        {"-bjthd=0.5x", "quodrel: option -bjthd=0.5x: \"0.5x\" is not a number\n"},
        {"-bjthd=nan", "quodrel: option -bjthd=nan: \"nan\" is not a number\n"},
        {"-foo", "quodrel: unknown option \"-foo\"; use --help\n"},
        {"-", "quodrel: unknown option \"-\"; use --help\n"},
        {"-cc=1", "quodrel: unknown option \"-cc=1\" (did you mean -cc?); use --help\n"},
        {"-css=5", "quodrel: unknown option \"-css=5\" (did you mean -cs?); use --help\n"},
        {"-enigne=graph", "quodrel: unknown option \"-enigne=graph\" (did you mean -engine?); use --help\n"},
        {"-no-allpair", "quodrel: unknown option \"-no-allpair\" (did you mean -allpairs?); use --help\n"},
        {"-cs", "quodrel: unknown option \"-cs\" (did you mean -cs?); use --help\n"},
        {"--verb=1", "quodrel: unknown option \"--verb=1\" (did you mean -verb?); use --help\n"},
        // Kept for compatibility: range-checked.
        {"-vs=2", "quodrel: option -vs=2: value 2 is too large (range [0 .. 1])\n"},
        {"-dve_reps=-1", "quodrel: option -dve_reps=-1: value -1 is too small (range [0 .. imax])\n"},
    };
    for (const auto& c : cases) {
        // Two file arguments are given so that the run cannot end for lack of them; the exact
        // error text then shows that the option stopped it, before any complaint about the files
        // themselves.
        auto r = runProgram(QUODREL_BIN, {c.arg, "a.cnf", "a.map"});
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, kFpu);
    }
}

// Accepted options leave nothing on standard error but the usage line:
// without file arguments the run then ends with status 1.
TEST(OptionErrors, BoundaryAndOddValuesAreAccepted) {
    // Covers the closed ends of ranges (0, 1, 2147483647), values just inside open ones (0.001,
    // 0.999), an explicit plus sign, an exponent (5e-1 is 0.5) and an empty string value.
    // 2147483647 is the largest int32; the error test above refuses the next integer for -cpu-lim.
    for (const char* arg : {"-bjthd=0.999", "-bjthd=0.001", "-no-cc", "-cc", "-ppout=", "-pptimelim=0", "-mapout=m.txt",
                            "-verb=0", "-verb=+1", "-cs=2147483647", "-rmvsatclthd=0", "-cpu-lim=2147483647",
                            "-rnd-freq=1", "-certified-output=p.drup", "-bjthd=5e-1", "-vs=0", "-vs=1",
                            "-dve_reps=0", "-dve_timelim=0", "-gout=g.txt"}) {
        // With the option as the only argument, status 1 is expected even on success, so it is the
        // exact standard error that separates an accepted option from a rejected one.
        auto r = runProgram(QUODREL_BIN, {arg});
        SCOPED_TRACE(arg);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, kUsageLine);
        EXPECT_EQ(r.out, kFpu);
    }
}

// The map's content and round trip are checked in mapout_test.cpp.
TEST(OptionErrors, MapoutIsAcceptedAndWritesTheMap) {
    // The map is written into a temporary directory, which keeps the output apart from the test
    // data that the inputs come from.
    testsupport::TempDir dir;
    // Held as a std::string because the macro and the file names below are joined with +, which
    // two string literals do not support.
    std::string data = QUODREL_TEST_DATA;
    auto r = runProgram(QUODREL_BIN,
                        {"-mapout=" + dir.file("m.txt"), data + "/readers/path3.cnf", data + "/readers/path3.map"});
    EXPECT_EQ(r.status, 0) << r.err;
    // access() with F_OK returns 0 when the file exists and says nothing about its contents, so an
    // empty map would pass here.
    EXPECT_EQ(access(dir.file("m.txt").c_str(), F_OK), 0);
}

}  // namespace
