// The bridge from the counter to the preprocessor. Placeholder until the
// preprocessing pipeline lands: reports the run as still to be counted.
#include "core/Counter.h"

namespace Quodrel {

bool Counter::preprocess() {
    state = 2;
    return false;
}

}  // namespace Quodrel
