// The one integer reader of every reader and of the option parser: a whole
// token in base 10, an optional sign and at least one digit, nothing before
// or after ("12abc", " 12" and "+" are not numbers), within the bounds the
// caller gives. Digits beyond any 64-bit value are read as out of range, not
// wrapped.
#ifndef Quodrel_ParseInt_h
#define Quodrel_ParseInt_h

#include <cstdint>
#include <string>

namespace Quodrel {

enum class IntParse { Ok, NotANumber, OutOfRange };

inline IntParse parseInt(const char* text, size_t length, int64_t lo, int64_t hi, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == length) return IntParse::NotANumber;
    // The magnitude saturates one past 2^63, beyond every bound a caller can give.
    const uint64_t cap = (uint64_t{1} << 63) + 1;
    uint64_t m = 0;
    for (; i < length; i++) {
        char c = text[i];
        if (c < '0' || c > '9') return IntParse::NotANumber;
        m = m > cap / 10 ? cap : m * 10 + static_cast<uint64_t>(c - '0');
        if (m > cap) m = cap;
    }
    if (m == cap || (!negative && m > static_cast<uint64_t>(INT64_MAX))) return IntParse::OutOfRange;
    int64_t v = negative ? (m == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(m)) : static_cast<int64_t>(m);
    if (v < lo || v > hi) return IntParse::OutOfRange;
    value = v;
    return IntParse::Ok;
}

inline IntParse parseInt(const std::string& token, int64_t lo, int64_t hi, int64_t& value) {
    return parseInt(token.data(), token.size(), lo, hi, value);
}

// A whole token as a signed 32-bit integer.
inline IntParse parseInt32(const std::string& token, int& value) {
    int64_t v = 0;
    IntParse r = parseInt(token, INT32_MIN, INT32_MAX, v);
    if (r == IntParse::Ok) value = static_cast<int>(v);
    return r;
}

// The token as shown in a message: at most 40 characters, then "...".
inline std::string shownToken(const std::string& token) {
    return token.size() <= 40 ? token : token.substr(0, 40) + "...";
}

}  // namespace Quodrel

#endif
