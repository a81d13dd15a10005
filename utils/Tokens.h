// The one tokenizer of every reader: a line is split at blanks (space, tab,
// and the line-end and form-feed characters, so a CRLF file reads like an LF
// one); readers that also separate at other characters (a cube's commas)
// name them.
#ifndef Quodrel_Tokens_h
#define Quodrel_Tokens_h

#include <cstring>
#include <string>
#include <vector>

namespace Quodrel {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Appends the tokens of `line` to `tokens`: the runs of characters that are
// neither blanks nor one of `separators`.
inline void splitTokens(const std::string& line, std::vector<std::string>& tokens, const char* separators = "") {
    std::string cur;
    for (char c : line) {
        if (isBlank(c) || (c != '\0' && std::strchr(separators, c) != nullptr)) {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) tokens.push_back(cur);
}

inline std::vector<std::string> splitTokens(const std::string& line, const char* separators = "") {
    std::vector<std::string> tokens;
    splitTokens(line, tokens, separators);
    return tokens;
}

}  // namespace Quodrel

#endif
