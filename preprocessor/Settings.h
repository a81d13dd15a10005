// The preprocessor's settings block, filled from the command line and copied
// into the preprocessor in one piece when the counter is built.
#ifndef Vantrel_Settings_h
#define Vantrel_Settings_h

#include <cstdint>

namespace Vantrel {

struct PreprocessorSettings {
    int varLimit = 200000;
    double timeLimit = 120.0;
    double reps = 20;
    int verb = 0;
    int64_t satConflictBudget = 50000;
    bool doEquiv = true;
    int equivVarLimit = 150000;
    bool doElim = true;
    int veReps = 400;
    int dveReps = 10;  // elimination with the definability flag, which the pipeline never asks for
    bool veMore = true;
    bool doStrengthen = true;
    double dveTimeLimit = 60.0;  // kept for the command line: no step reads it
};

}  // namespace Vantrel

#endif
