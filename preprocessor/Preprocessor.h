// Vantrel::Preprocessor: simplifies a Quodrel::Instance in place while
// keeping its model count projected onto the graph variables.
#ifndef Vantrel_Preprocessor_h
#define Vantrel_Preprocessor_h

#include "core/Instance.h"
#include "preprocessor/Settings.h"

namespace Vantrel {

class Preprocessor : public PreprocessorSettings {
public:
    Preprocessor() = default;
    explicit Preprocessor(const PreprocessorSettings& s) : PreprocessorSettings(s) {}

    // Returns false when the formula is unsatisfiable (ins->unsat is set).
    bool Simplify(Quodrel::Instance* instance);

    Quodrel::Instance* ins = nullptr;
};

}  // namespace Vantrel

#endif
