// The place a reader has reached in an input file (its kind and line
// number), used to read numbers and to word the errors for input the data
// model cannot hold: "quodrel: CNF file line 7: <problem>".
#ifndef Quodrel_InputLine_h
#define Quodrel_InputLine_h

#include <istream>
#include <string>
#include <vector>

#include "io/Instance.h"

namespace Quodrel {

struct InputLine {
    const char* kind;  // "CNF file" or "graph map"
    long number;       // 1-based line number; 0 while no line has been read

    InputLine(const char* k) : kind(k), number(0) {}

    // "quodrel: <kind> line <n>: "
    std::string where() const;

    // Ends the reading with an InputError naming this line.
    [[noreturn]] void fail(const std::string& problem) const;

    // The leading number of `token` (see readInt), with errors naming this line.
    int readNumber(const std::string& token) const;

    // Reads on to the next line that has tokens and splits it into `tokens`
    // (cleared first); empty and blank lines are skipped but counted.
    // Returns false at the end of the stream.
    bool nextTokens(std::istream& in, std::vector<std::string>& tokens) {
        std::string line;
        while (std::getline(in, line)) {
            number++;
            if (line.empty()) continue;
            tokens.clear();
            Tokens(line, tokens);
            if (!tokens.empty()) return true;
        }
        return false;
    }
};

}  // namespace Quodrel

#endif
