// Command-line options as process-wide objects. Constructing an option
// registers it; parseOptions sets values and removes recognised arguments;
// printUsageAndExit prints the listing grouped by section and value type.
#ifndef Sat_Options_h
#define Sat_Options_h

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>


namespace Sat {

// With `strict`, an argument that starts with '-' and matches no option ends the program with
// status 1. Otherwise it stays in argv among the positional ones, in the original order, for the
// caller to handle.
void parseOptions(int& argc, char** argv, bool strict = false);
void printUsageAndExit(int argc, char** argv, bool verbose = false);
void setUsageHelp(const char* str);
// The text between "--" and "help": with "x-" the arguments are "--x-help" and "--x-help-verb". It
// must be set before parseOptions runs and must not be null, as its length is taken there.
void setHelpPrefixStr(const char* str);
// A text printed after the usage line in the listing ("--help"): what the
// program does and the options a user needs first.
void setHelpIntro(const char* str);
// The option an unknown argument most likely meant: a word the program
// names for it (addOptionHint, e.g. another tool's name of an option), or
// the option name within a few edits; "" when none is close.
std::string closestOption(const char* arg);
// Both texts are copied. Give them bare: `word` is compared after the dashes, a leading "no-" and
// the value have been cut off, and the error message puts the dash before `name` itself.
void addOptionHint(const char* word, const char* name);

// The registry holds plain pointers and the destructor does not take them out, so an option must
// live until the last call that walks the list. The name, description and category are kept as
// pointers too.
class Option {
protected:
    const char* name;
    const char* description;
    const char* category;
    const char* typeName;

    // A static inside a function is built on first use, so options defined as globals in different
    // source files can register during start-up whatever the order of their construction.
    static std::vector<Option*>& getOptionList() {
        static std::vector<Option*> options;
        return options;
    }
    static const char*& getUsageString() {
        static const char* usage_str = nullptr;
        return usage_str;
    }
    static const char*& getIntroString() {
        static const char* intro_str = nullptr;
        return intro_str;
    }
    static std::vector<std::pair<std::string, std::string>>& getHints() {
        static std::vector<std::pair<std::string, std::string>> hints;
        return hints;
    }
    static const char*& getHelpPrefixString() {
        static const char* help_prefix_str = "";
        return help_prefix_str;
    }

    // Orders by category, then by value type. Options equal in both compare as equivalent, and the
    // listing needs a stable sort to keep them in registration order.
    struct OptionLt {
        bool operator()(const Option* x, const Option* y) const {
            int test1 = strcmp(x->category, y->category);
            return test1 < 0 || (test1 == 0 && strcmp(x->typeName, y->typeName) < 0);
        }
    };

    Option(const char* name_, const char* desc_, const char* cate_, const char* type_)
        : name(name_), description(desc_), category(cate_), typeName(type_) {
        getOptionList().push_back(this);
    }

public:
    virtual ~Option() {}
    // False means the argument is not this option's and nothing has changed, so the next option
    // can be tried. A numeric option that matches but has a bad value ends the program instead of
    // returning false.
    virtual bool parse(const char* str) = 0;
    virtual void help(bool verbose = false) = 0;

    friend void parseOptions(int& argc, char** argv, bool strict);
    friend void printUsageAndExit(int argc, char** argv, bool verbose);
    friend void setUsageHelp(const char* str);
    friend void setHelpPrefixStr(const char* str);
    friend void setHelpIntro(const char* str);
    friend std::string closestOption(const char* arg);
    friend void addOptionHint(const char* word, const char* name);
};

struct DoubleRange {
    double begin;
    double end;
    bool begin_inclusive;
    bool end_inclusive;
    DoubleRange(double b, bool binc, double e, bool einc) : begin(b), end(e), begin_inclusive(binc), end_inclusive(einc) {}
};

class DoubleOption : public Option {
protected:
    DoubleRange range;
    double value;

public:
    // The order here is category, name, description, while the base class takes the name first.
    // All three are C strings, so the compiler will not notice a swap.
    DoubleOption(const char* c, const char* n, const char* d, double def = double(),
                 DoubleRange r = DoubleRange(-HUGE_VAL, false, HUGE_VAL, false))
        : Option(n, d, c, "<double>"), range(r), value(def) {}

    operator double(void) const { return value; }
    // Writing through this reference, or by assignment, skips the range test; only parse applies
    // it. The default value is not tested either.
    operator double&(void) { return value; }
    DoubleOption& operator=(double x) {
        value = x;
        return *this;
    }

    bool parse(const char* str) override;
    void help(bool verbose = false) override;
};

// Both ends are allowed values, unlike DoubleRange, where each end says whether it belongs.
struct IntRange {
    int begin;
    int end;
    IntRange(int b, int e) : begin(b), end(e) {}
};

class IntOption : public Option {
protected:
    IntRange range;
    int32_t value;

public:
    IntOption(const char* c, const char* n, const char* d, int32_t def = int32_t(),
              IntRange r = IntRange(INT32_MIN, INT32_MAX))
        : Option(n, d, c, "<int32>"), range(r), value(def) {}

    operator int32_t(void) const { return value; }
    operator int32_t&(void) { return value; }
    IntOption& operator=(int32_t x) {
        value = x;
        return *this;
    }

    bool parse(const char* str) override;
    void help(bool verbose = false) override;
};

class StringOption : public Option {
    const char* value;

public:
    // Without a default the value stays null until the argument is given, so callers must test for
    // null before reading the text.
    StringOption(const char* c, const char* n, const char* d, const char* def = nullptr)
        : Option(n, d, c, "<string>"), value(def) {}

    operator const char*(void) const { return value; }
    operator const char*&(void) { return value; }
    StringOption& operator=(const char* x) {
        value = x;
        return *this;
    }

    bool parse(const char* str) override;
    void help(bool verbose = false) override;
};

class BoolOption : public Option {
    bool value;

public:
    // The initial value has no default argument, so each switch has to state whether it starts on
    // or off.
    BoolOption(const char* c, const char* n, const char* d, bool v) : Option(n, d, c, "<bool>"), value(v) {}

    operator bool(void) const { return value; }
    operator bool&(void) { return value; }
    BoolOption& operator=(bool b) {
        value = b;
        return *this;
    }

    bool parse(const char* str) override;
    void help(bool verbose = false) override;
};

}  // namespace Sat

#endif
