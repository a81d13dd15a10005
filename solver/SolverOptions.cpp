// Registration of the solver core's options, in listing order.
#include "solver/SolverOptions.h"

namespace Sat {

// Defines the solver core's tunable settings as global option objects, each with a category, a
// name, a help text, a default and, for numbers, a permitted range. The objects are constructed in
// the order written here during static initialisation, so their values should be read only after
// that. The category pointers are constant-initialised and therefore ready before the first option
// uses them.
static const char* _cat = "CORE";
static const char* _cr = "CORE -- RESTART";
static const char* _cred = "CORE -- REDUCE";
static const char* _cm = "CORE -- MINIMIZE";
static const char* _certified = "CORE -- CERTIFIED UNSAT";

// While incremental mode is off, Solver::isSelector is false for every variable and computeLBD
// counts all literals.
BoolOption opt_incremental(_cat, "incremental", "Use incremental SAT solving", false);
DoubleOption opt_K(_cr, "K", "The constant used to force restart", 0.8, DoubleRange(0, false, 1, false));
DoubleOption opt_R(_cr, "R", "The constant used to block restart", 1.4, DoubleRange(1, false, 5, false));
IntOption opt_size_lbd_queue(_cr, "szLBDQueue", "The size of moving average for LBD (restarts)", 50,
                             IntRange(10, INT32_MAX));
IntOption opt_size_trail_queue(_cr, "szTrailQueue", "The size of moving average for trail (block restarts)", 5000,
                               IntRange(10, INT32_MAX));
IntOption opt_first_reduce_db(_cred, "firstReduceDB", "The number of conflicts before the first reduce DB", 2000,
                              IntRange(0, INT32_MAX));
// The wide upper limit is workable because Solver::growReduceInterval adds in 64 bits and clamps
// to INT32_MAX.
IntOption opt_inc_reduce_db(_cred, "incReduceDB", "Increment for reduce DB", 300, IntRange(0, INT32_MAX));
IntOption opt_spec_inc_reduce_db(_cred, "specialIncReduceDB", "Special increment for reduce DB", 1000,
                                 IntRange(0, INT32_MAX));
IntOption opt_lb_lbd_frozen_clause(_cred, "minLBDFrozenClause",
                                   "Protect clauses if their LBD decrease and is lower than (for one turn)", 30,
                                   IntRange(0, INT32_MAX));
IntOption opt_lb_size_minimzing_clause(_cm, "minSizeMinimizingClause", "The min size required to minimize clause",
                                       30, IntRange(3, INT32_MAX));
IntOption opt_lb_lbd_minimzing_clause(_cm, "minLBDMinimizingClause", "The min LBD required to minimize clause", 6,
                                      IntRange(3, INT32_MAX));
// Zero is excluded because varDecayActivity divides by the factor. At 0.8 the increment grows by
// 1/0.8 = 1.25 per decay, so later bumps weigh more without touching the stored activities.
DoubleOption opt_var_decay(_cat, "var-decay", "The variable activity decay factor", 0.8,
                           DoubleRange(0, false, 1, false));
DoubleOption opt_clause_decay(_cat, "cla-decay", "The clause activity decay factor", 0.999,
                              DoubleRange(0, false, 1, false));
// Both ends are inclusive, so the default 0 is accepted.
DoubleOption opt_random_var_freq(_cat, "rnd-freq",
                                 "The frequency with which the decision heuristic tries to choose a random variable", 0,
                                 DoubleRange(0, true, 1, true));
// Zero is excluded because drand multiplies the seed, so zero would yield zero forever.
DoubleOption opt_random_seed(_cat, "rnd-seed", "Used by the random variable selection", 91648253,
                             DoubleRange(0, false, HUGE_VAL, false));
IntOption opt_ccmin_mode(_cat, "ccmin-mode", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", 2,
                         IntRange(0, 2));
IntOption opt_phase_saving(_cat, "phase-saving", "Controls the level of phase saving (0=none, 1=limited, 2=full)", 2,
                           IntRange(0, 2));
BoolOption opt_rnd_init_act(_cat, "rnd-init", "Randomize the initial activity", false);
// At 0.20, checkGarbage collects an arena of 1,000,000 words once more than 200,000 are wasted.
DoubleOption opt_garbage_frac(_cat, "gc-frac",
                              "The fraction of wasted memory allowed before a garbage collection is triggered", 0.20,
                              DoubleRange(0, false, HUGE_VAL, false));
BoolOption opt_certified(_certified, "certified", "Certified UNSAT using DRUP format", false);
// The default is the text NULL, not a null pointer, so testing for it means comparing strings.
StringOption opt_certified_file(_certified, "certified-output", "Certified UNSAT output file", "NULL");

}  // namespace Sat
