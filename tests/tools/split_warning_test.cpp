// quodrel-split warns when the parts would not divide the work: an instance
// that quodrel counts with the frontier engine is swept whole for every
// part. Instances the counting search counts are split without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/Run.h"

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kSplit = std::string(QUODREL_TOOLS_DIR) + "/quodrel-split";
const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples";
const std::string kWarning = "quodrel-split: warning: quodrel counts this instance with the frontier engine";

TEST(SplitWarning, SaysWhenThePartsMultiplyTheWork) {
    TempDir dir;
    // The declared grid: the frontier engine counts it.
    const std::string cnf = kExamples + "/grid4.cnf", map = kExamples + "/grid4.map";
    // The same CNF with a declared clause changed (its first literal
    // negated): the declaration no longer matches, and the counting search
    // counts it.
    std::string text = readFile(cnf);
    size_t at = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] != 'c' && line[0] != 'p' && std::count(line.begin(), line.end(), ' ') >= 2) {
            at = start;
            break;
        }
        start = end + 1;
    }
    ASSERT_NE(at, 0u);
    if (text[at] == '-')
        text.erase(at, 1);
    else
        text.insert(at, "-");
    const std::string changed = dir.write("changed.cnf", text);

    struct Case {
        std::string cnf;
        std::string parts;
        bool warned;
    } cases[] = {{cnf, "-parts=4", true}, {cnf, "-parts=1", false}, {changed, "-parts=4", false}};
    for (const Case& c : cases) {
        auto r = runProgram(kSplit, {c.parts, c.cnf, map, dir.file("cubes.txt")});
        SCOPED_TRACE(c.cnf + " " + c.parts);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(kWarning) != std::string::npos, c.warned) << r.err;
    }
}

}  // namespace
