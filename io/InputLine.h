// The place a reader has reached in an input file (its name and line
// number), used to read numbers and to word the errors for input the data
// model cannot hold: "quodrel: FILE:LINE: <problem>" (utils/Report.h).
#ifndef Quodrel_InputLine_h
#define Quodrel_InputLine_h

#include <istream>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "utils/Tokens.h"

namespace Quodrel {

struct InputLine {
    std::string file;  // the file's name as given, or what stands for it
    long number;       // 1-based line number; 0 while no line has been read

    explicit InputLine(const std::string& f) : file(f), number(0) {}

    // "quodrel: FILE:LINE: " (without LINE before the first line)
    std::string where() const;

    // Ends the reading with an InputError naming this line.
    [[noreturn]] void fail(const std::string& problem) const;

    // A complaint that does not end the reading, on standard error.
    void warn(const std::string& problem) const;

    // `token` as a whole signed 32-bit integer (see readInt), with errors
    // naming this line.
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
            splitTokens(line, tokens);
            if (!tokens.empty()) return true;
        }
        return false;
    }
};

}  // namespace Quodrel

#endif
