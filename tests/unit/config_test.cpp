// The Configuration record built from the option values: defaults, and that
// every field takes its own option's value (set in process, then restored).
#include "app/Config.h"

#include <gtest/gtest.h>

#include <functional>

#include "solver/SolverOptions.h"

using namespace Quodrel;

namespace {

// Parses option arguments in process and restores every program option's
// value at the end of scope.
class OptionValues {
    // One action per saved option, each holding a reference to the option and a copy of its
    // earlier value.
    std::vector<std::function<void()>> restore;

    // V is the type the option converts to; it cannot be deduced from the argument, so the callers
    // name it.
    template <class O, class V>
    void save(O& o) {
        // The conversion takes the value out of the option now. The action captures this copy by
        // value, because `v` is gone when the destructor runs.
        V v = o;
        restore.push_back([&o, v] { o = v; });
    }

public:
    OptionValues() {
        // An option that a test sets must stand in one of these four lists; otherwise its new
        // value would leak into later tests in the same process.
        for (Sat::IntOption* o : {&opt_vs, &opt_cachesize, &opt_simp_thd, &opt_varlimit, &opt_pprep, &opt_ppverb,
                                  &opt_ee_varlim, &opt_vereps, &opt_dvereps, &opt_sat_bdj})
            save<Sat::IntOption, int32_t>(*o);
        for (Sat::BoolOption* o : {&opt_cache, &opt_bj, &opt_simp, &opt_restart, &opt_allpairs, &opt_progress, &opt_ee,
                                   &opt_ve, &opt_vemore, &opt_cs})
            save<Sat::BoolOption, bool>(*o);
        for (Sat::DoubleOption* o : {&opt_bj_thd, &opt_pptimelim, &opt_dvetimelim}) save<Sat::DoubleOption, double>(*o);
        // For texts only the pointer is saved and put back, not the characters.
        for (Sat::StringOption* o : {&opt_mapout, &opt_graphout, &opt_ppout}) save<Sat::StringOption, const char*>(*o);
    }
    // Runs on an early return from a failed assertion too, so the options are restored in that
    // case as well.
    ~OptionValues() {
        for (auto& r : restore) r();
    }
    // Offers `arg` to every registered option, as the command line does.
    void set(std::initializer_list<const char*> args) {
        // The first entry stands for the program name, which is why one argument is left when all
        // the others were taken.
        std::vector<char*> argv{const_cast<char*>("quodrel")};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        int argc = static_cast<int>(argv.size());
        Sat::parseOptions(argc, argv.data(), true);
        // A failure here leaves only this function; the calling test goes on.
        ASSERT_EQ(argc, 1) << "an argument was not taken as an option";
    }
};

// Needs no OptionValues, as it only reads, but it relies on the other tests having put the options
// back.
TEST(Configuration, DefaultsComeFromTheOptions) {
    Configuration c;
    EXPECT_FALSE(c.backjump);
    EXPECT_EQ(c.bjThreshold, 0.5);
    EXPECT_TRUE(c.removeSatClauses);
    EXPECT_EQ(c.removeSatisfiedThd, 2);
    EXPECT_FALSE(c.restart);
    EXPECT_TRUE(c.useCache);
    EXPECT_EQ(c.cacheSize, 4000);
    // The default is the four-letter text NULL, not a null pointer.
    EXPECT_EQ(c.ppOut, "NULL");
    EXPECT_EQ(c.mapOut, "NULL");
    EXPECT_EQ(c.graphOut, "NULL");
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
    EXPECT_EQ(c.dveReps, 10);
    EXPECT_TRUE(c.veMore);
    EXPECT_EQ(c.dveTimeLimit, 60.0);
    EXPECT_TRUE(c.doStrengthen);
}

// Each checked value differs from the default tested above, and the integer values differ from one
// another, so a field left at its default or fed from another integer option shows up.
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
                "-gout=g.txt",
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
                "-dve_reps=15",
                "-no-ve_more",
                "-dve_timelim=16.5",
                "-no-pp_cs",
                "-vs=0"});
    // Built only after `set`, because the record takes the option values as they are at
    // construction.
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
    EXPECT_EQ(c.graphOut, "g.txt");
    EXPECT_TRUE(c.allPairs);
    EXPECT_TRUE(c.progress);
    EXPECT_EQ(c.varLimit, 11);
    EXPECT_EQ(c.timeLimit, 3.5);
    EXPECT_EQ(c.reps, 5.0);
    EXPECT_EQ(c.verb, 1);
    // The largest 32-bit value must arrive unchanged; the comparison is made in 64 bits.
    EXPECT_EQ(c.satConflictBudget, int64_t{2147483647});
    EXPECT_FALSE(c.doEquiv);
    EXPECT_EQ(c.equivVarLimit, 13);
    EXPECT_FALSE(c.doElim);
    EXPECT_EQ(c.veReps, 14);
    EXPECT_EQ(c.dveReps, 15);
    EXPECT_FALSE(c.veMore);
    EXPECT_EQ(c.dveTimeLimit, 16.5);
    EXPECT_FALSE(c.doStrengthen);
}

TEST(Configuration, OwnsCopiesOfTheTexts) {
    OptionValues values;
    // A writable array, not a literal, so that the text can be changed after parsing.
    char arg[] = "-ppout=first.cnf";
    values.set({arg});
    Configuration c;
    // "-ppout=" takes indexes 0 to 6, so index 7 is the "f" of first.cnf, and the option's text
    // now reads Xirst.cnf.
    arg[7] = 'X';  // the option points into the argument; the record must not
    EXPECT_EQ(c.ppOut, "first.cnf");
    // Nothing after the equals sign and a zero are values in their own right: they must not fall
    // back to the defaults NULL and 2.
    values.set({"-ppout=", "-rmvsatclthd=0"});
    Configuration d;
    EXPECT_EQ(d.ppOut, "");
    EXPECT_EQ(d.removeSatisfiedThd, 0);
    values.set({"-ppout=NULL"});
    EXPECT_EQ(Configuration().ppOut, "NULL");
}

}  // namespace
