// Placeholder until the preprocessing pipeline lands.
#include "preprocessor/Preprocessor.h"

namespace Vantrel {

bool Preprocessor::Simplify(Quodrel::Instance* instance) {
    ins = instance;
    return !instance->unsat;
}

}  // namespace Vantrel
