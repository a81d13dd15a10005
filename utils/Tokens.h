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
    const bool others = separators[0] != '\0';
    // (strchr finds the terminator for '\0': a NUL byte is no separator.)
    auto separates = [&](char c) { return isBlank(c) || (others && c != '\0' && std::strchr(separators, c) != nullptr); };
    const size_t n = line.size();
    for (size_t i = 0; i < n;) {
        while (i < n && separates(line[i])) i++;
        size_t j = i;
        while (j < n && !separates(line[j])) j++;
        if (j > i) tokens.emplace_back(line, i, j - i);
        i = j;
    }
}

inline std::vector<std::string> splitTokens(const std::string& line, const char* separators = "") {
    std::vector<std::string> tokens;
    splitTokens(line, tokens, separators);
    return tokens;
}

}  // namespace Quodrel

#endif
