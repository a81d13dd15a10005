// The solver core's command-line options; their values seed every new
// Solver (later changes do not reach an existing one).
#ifndef Sat_SolverOptions_h
#define Sat_SolverOptions_h

#include "utils/Options.h"

namespace Sat {

extern BoolOption opt_incremental;
extern DoubleOption opt_K;
extern DoubleOption opt_R;
extern IntOption opt_size_lbd_queue;
extern IntOption opt_size_trail_queue;
extern IntOption opt_first_reduce_db;
extern IntOption opt_inc_reduce_db;
extern IntOption opt_spec_inc_reduce_db;
extern IntOption opt_lb_lbd_frozen_clause;
extern IntOption opt_lb_size_minimzing_clause;
extern IntOption opt_lb_lbd_minimzing_clause;
extern DoubleOption opt_var_decay;
extern DoubleOption opt_clause_decay;
extern DoubleOption opt_random_var_freq;
extern DoubleOption opt_random_seed;
extern IntOption opt_ccmin_mode;
extern IntOption opt_phase_saving;
extern BoolOption opt_rnd_init_act;
extern DoubleOption opt_garbage_frac;
extern BoolOption opt_certified;
extern StringOption opt_certified_file;

}  // namespace Sat

#endif
