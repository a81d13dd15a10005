// The Configuration record built from the option table: defaults, and that
// every field takes its own option's value (set in process, then reset).
#include "app/Config.h"

#include <gtest/gtest.h>

using namespace Quodrel;

namespace {

// Parses option arguments in process and sets every program option back to
// its default at the end of scope.
class OptionValues {
public:
    // The option table is shared by the whole process, so a value left set would leak into later
    // tests. The destructor also runs when a failed ASSERT leaves the test early.
    ~OptionValues() { resetOptions(); }
    // Offers the arguments to the option table, as the command line does.
    void set(std::initializer_list<const char*> args) {
        // Fills the slot of the program name, so the real arguments start at index 1.
        std::vector<char*> argv{const_cast<char*>("quodrel")};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        int argc = static_cast<int>(argv.size());
        parseOptions(argc, argv.data());
        // parseOptions takes recognised arguments out and lowers argc: three arguments start it at
        // 4, and only the program name may remain. A failure here returns from set alone, and the
        // calling test goes on.
        ASSERT_EQ(argc, 1) << "an argument was not taken as an option";
    }
};

// Sets nothing itself, so it relies on every earlier test in the process having restored the
// options.
TEST(Configuration, DefaultsComeFromTheOptions) {
    Configuration c;
    EXPECT_FALSE(c.backjump);
    EXPECT_EQ(c.bjThreshold, 0.5);
    EXPECT_TRUE(c.removeSatClauses);
    EXPECT_EQ(c.removeSatisfiedThd, 2);
    EXPECT_FALSE(c.restart);
    EXPECT_TRUE(c.useCache);
    EXPECT_EQ(c.cacheSize, 4000);
    EXPECT_EQ(c.ppOut, "NULL");
    EXPECT_EQ(c.mapOut, "NULL");
    EXPECT_FALSE(c.allPairs);
    EXPECT_FALSE(c.progress);
    EXPECT_EQ(c.varLimit, 200000);
    EXPECT_EQ(c.timeLimit, 120.0);
    EXPECT_EQ(c.reps, 20.0);
    EXPECT_EQ(c.verb, 0);
    EXPECT_EQ(c.satConflictBudget, 50000);
    EXPECT_TRUE(c.doEquiv);
    EXPECT_EQ(c.equivVarLimit, 150000);
    EXPECT_TRUE(c.doElim);
    EXPECT_EQ(c.veReps, 400);
    EXPECT_TRUE(c.veMore);
    EXPECT_TRUE(c.doStrengthen);
    EXPECT_EQ(c.verbosity, 1);
    EXPECT_EQ(c.cpuLimit, INT32_MAX);
    EXPECT_EQ(c.memLimit, INT32_MAX);
    EXPECT_EQ(c.keyMode, "auto");
    // Null pointers here, unlike ppOut and mapOut, whose unset value is the four-letter text NULL.
    EXPECT_EQ(c.cube, nullptr);
    EXPECT_EQ(c.cubesFile, nullptr);
    EXPECT_EQ(c.cubeIndex, 0);
}

// Values differ from the defaults checked above, and numbers of similar options differ from one
// another (11, 13 and 14), so a field wired to the wrong option shows up. A new option needs a
// value chosen the same way.
TEST(Configuration, EveryFieldTakesItsOwnOption) {
    OptionValues values;
    values.set({"-bj",
                "-bjthd=0.25",
                "-no-rmvsatcl",
                "-rmvsatclthd=7",
                "-restart",
                "-no-cc",
                "-cs=12",
                "-ppout=out.cnf",
                "-mapout=m.txt",
                "-allpairs",
                "-progress",
                "-varlim=11",
                "-pptimelim=3.5",
                "-ppreps=5",
                "-ppverb=1",
                "-pp_sat_bdj=2147483647",
                "-no-pp_ee",
                "-ee-varlim=13",
                "-no-pp_ve",
                "-ve_reps=14",
                "-no-ve_more",
                "-no-pp_cs",
                "-verb=0",
                "-cpu-lim=30",
                "-mem-lim=40",
                "-key=visited",
                "-cube=3,-4",
                "-cubes=c.txt",
                "-cube-index=2",
                "-threads=3"});
    // The record takes its values when constructed, so it must come after set.
    Configuration c;
    EXPECT_TRUE(c.backjump);
    EXPECT_EQ(c.bjThreshold, 0.25);
    EXPECT_FALSE(c.removeSatClauses);
    EXPECT_EQ(c.removeSatisfiedThd, 7);
    EXPECT_TRUE(c.restart);
    EXPECT_FALSE(c.useCache);
    EXPECT_EQ(c.cacheSize, 12);
    EXPECT_EQ(c.ppOut, "out.cnf");
    EXPECT_EQ(c.mapOut, "m.txt");
    EXPECT_TRUE(c.allPairs);
    EXPECT_TRUE(c.progress);
    EXPECT_EQ(c.varLimit, 11);
    EXPECT_EQ(c.timeLimit, 3.5);
    EXPECT_EQ(c.reps, 5.0);
    EXPECT_EQ(c.verb, 1);
    EXPECT_EQ(c.satConflictBudget, int64_t{2147483647});
    EXPECT_FALSE(c.doEquiv);
    EXPECT_EQ(c.equivVarLimit, 13);
    EXPECT_FALSE(c.doElim);
    EXPECT_EQ(c.veReps, 14);
    EXPECT_FALSE(c.veMore);
    EXPECT_FALSE(c.doStrengthen);
    EXPECT_EQ(c.verbosity, 0);
    EXPECT_EQ(c.cpuLimit, 30);
    EXPECT_EQ(c.memLimit, 40);
    EXPECT_EQ(c.keyMode, "visited");
    // Compares characters; EXPECT_EQ on these pointers would compare addresses.
    EXPECT_STREQ(c.cube, "3,-4");
    EXPECT_STREQ(c.cubesFile, "c.txt");
    EXPECT_EQ(c.cubeIndex, 2);
    EXPECT_EQ(c.threads, 3);
}

TEST(Configuration, OwnsCopiesOfTheTexts) {
    OptionValues values;
    char arg[] = "-ppout=first.cnf";
    values.set({arg});
    Configuration c;
    // The prefix "-ppout=" fills indices 0 to 6, so index 7 is the first letter of the value: a
    // record sharing the buffer would now read "Xirst.cnf".
    arg[7] = 'X';  // the option points into the argument; the record must not
    EXPECT_EQ(c.ppOut, "first.cnf");
    // Replaces the earlier value within the same scope. The threshold 0 must arrive as 0, not fall
    // back to the default 2.
    values.set({"-ppout=", "-rmvsatclthd=0"});
    Configuration d;
    EXPECT_EQ(d.ppOut, "");
    EXPECT_EQ(d.removeSatisfiedThd, 0);
    values.set({"-ppout=NULL"});
    EXPECT_EQ(Configuration().ppOut, "NULL");
}

}  // namespace
