// The example scripts for counting in parts: they find the programs of this
// checkout's build folder, sum the parts right, run from any folder, and
// refuse a work folder made for another instance instead of summing its old
// parts. Slurm runs through a stand-in sbatch that runs each job at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/Run.h"

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";
const std::string kSource = QUODREL_SOURCE_DIR;

const char* kStubSbatch = R"(#!/usr/bin/env bash
# Stand-in for Slurm's sbatch: runs the job at once, here.
array="" out="" wrap="" exports=()
while [ $# -gt 0 ]; do
  case $1 in
    --parsable|--dependency=*|--job-name=*) ;;
    --array=*) array=${1#--array=} ;;
    --output=*) out=${1#--output=} ;;
    --export=*) IFS=, read -ra e <<< "${1#--export=}"; for x in "${e[@]}"; do [ "$x" = ALL ] || exports+=("$x"); done ;;
    --wrap) wrap=$2; shift ;;
    *) break ;;
  esac
  shift
done
if [ -n "$wrap" ]; then bash -c "$wrap" > "$out"; echo 43; exit 0; fi
for i in $(seq "${array#1-}"); do
  log=${out//%A/42}; log=${log//%a/$i}
  env "${exports[@]}" SLURM_ARRAY_TASK_ID=$i SLURM_SUBMIT_DIR=$PWD bash "$@" > "$log" 2>&1
done
echo 42
)";

void encodeGrid(const TempDir& dir, int n, const std::string& name) {
    auto e = runProgram(kEncode, {"-grid=" + std::to_string(n), dir.file(name)});
    ASSERT_EQ(e.status, 0) << e.err;
}

// Runs a shell command line in `cwd` with `path`, then the folders of the
// programs under test, before the PATH (the build folder need not be the
// checkout's build/).
testsupport::RunResult shell(const std::string& cwd, const std::string& path, const std::string& command) {
    std::string bin = QUODREL_BIN;
    bin = bin.substr(0, bin.rfind('/'));
    return runProgram("/bin/bash", {"-c", "cd '" + cwd + "' && PATH='" + path + "':'" + bin + "':'" +
                                              QUODREL_TOOLS_DIR + "':$PATH " + command});
}

}  // namespace

TEST(PathsScripts, ParallelRefusesAWorkFolderOfAnotherInstance) {
    if (system("command -v parallel > /dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir dir;
    encodeGrid(dir, 4, "g4");
    encodeGrid(dir, 5, "g5");
    const std::string script = kSource + "/examples/parallel/count-parallel.sh";
    auto r = shell(dir.path(), "", "'" + script + "' -j 2 -p 4 work g4.cnf g4.map");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c complete path count 184\n"), std::string::npos) << r.out << r.err;
    r = shell(dir.path(), "", "'" + script + "' -j 2 -p 4 work g5.cnf g5.map");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("path count"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("count-parallel.sh: work holds the parts of another instance"), std::string::npos) << r.err;
    // The same instance again resumes and sums the same.
    r = shell(dir.path(), "", "'" + script + "' -j 2 -p 4 work g4.cnf g4.map");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c complete path count 184\n"), std::string::npos) << r.out;
}

TEST(PathsScripts, SlurmRunsFromAnyFolderAndRefusesAnotherInstance) {
    TempDir dir;
    encodeGrid(dir, 4, "g4");
    encodeGrid(dir, 5, "g5");
    std::string stub = dir.path() + "/bin";
    mkdir(stub.c_str(), 0755);
    dir.write("bin/sbatch", kStubSbatch);
    chmod(dir.file("bin/sbatch").c_str(), 0755);
    const std::string submit = kSource + "/examples/slurm/submit.sh";

    auto r = shell(dir.path(), stub, "'" + submit + "' work 4 g5.cnf g5.map");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(testsupport::readFile(dir.file("work/total.txt")).find("c complete path count 8512\n"),
              std::string::npos);
    struct stat st;
    EXPECT_EQ(stat(dir.file("work/logs/quodrel-part-42_4.log").c_str(), &st), 0) << "the task logs are in work/logs";

    r = shell(dir.path(), stub, "'" + submit + "' work 4 g4.cnf g4.map");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds the parts of another instance"), std::string::npos) << r.err;
    // A task run by hand with another instance is refused too.
    r = shell(dir.path(), "", "'" + kSource + "/examples/slurm/count-task.sh' 1 work/cubes.txt g4.cnf g4.map");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("are not the instance work was made for"), std::string::npos) << r.err;
}
