// "--version" on every program, and "cmake --install" putting the three
// programs into the prefix's bin folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/Run.h"

using testsupport::runProgram;

// Runs each command line and compares the whole standard output with the program name and version
// 0.1, so a version change has to be made here and in the install test below.
TEST(Version, EachProgramNamesItself) {
    const std::string tools = std::string(QUODREL_TOOLS_DIR) + "/";
    struct Case {
        std::string program, name;
        std::vector<std::string> args;
    };
    // Rows with further arguments mix the option with other options and with file names the test
    // never creates. Status 0 and an empty error stream show that the version is printed without
    // complaint about them, wherever the option stands.
    const Case cases[] = {
        {QUODREL_BIN, "quodrel", {"--version"}},
        {QUODREL_BIN, "quodrel", {"-verb=0", "--version", "missing.cnf"}},
        {tools + "quodrel-sat", "quodrel-sat", {"--version"}},
        {tools + "quodrel-encode", "quodrel-encode", {"--version"}},
        {tools + "quodrel-split", "quodrel-split", {"--version"}},
        {tools + "quodrel-split", "quodrel-split", {"-parts=4", "--version", "missing.cnf"}},
        {tools + "quodrel-sum", "quodrel-sum", {"--version"}},
        {tools + "quodrel-sum", "quodrel-sum", {"cubes.txt", "--version"}},
    };
    for (const Case& c : cases) {
        auto r = runProgram(c.program, c.args);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.name + " 0.1\n") << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(Version, InstallPutsEveryProgram) {
    testsupport::TempDir prefix;
    // The tools folder lies directly inside the build tree, so its parent is the folder that cmake
    // --install needs.
    const std::string build = std::string(QUODREL_TOOLS_DIR) + "/..";
    auto r = runProgram("/bin/sh", {"-c", "cmake --install '" + build + "' --prefix '" + prefix.path() + "'"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name :
         {"quodrel", "quodrel-sat", "quodrel-encode", "quodrel-paths", "quodrel-split", "quodrel-sum"}) {
        struct stat st;
        std::string path = prefix.file(std::string("bin/") + name);
        // This has to be an assertion that ends the test, because st is filled in only when stat
        // succeeds and its mode is read next.
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << path;
        auto v = runProgram(path, {"--version"});
        EXPECT_EQ(v.out, std::string(name) + " 0.1\n");
    }
}
