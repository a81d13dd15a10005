// Parsing and help listing of the process-wide options.
//
// Values are read whole: an integer by the readers' integer reader
// (utils/ParseInt.h), a floating-point value by strtod, and text after the
// number ("-cs=12abc") is refused. An integer is checked against the option's
// range before narrowing, so a value beyond 32 bits is reported as too large
// or too small rather than wrapped into range. Every error is one line in
// the programs' one style, "program: option -NAME=VALUE: what is wrong"
// (utils/Report.h), and status 1.
#include "utils/Options.h"

#include <algorithm>
#include <string>

#include "utils/ParseInt.h"
#include "utils/Report.h"

namespace Sat {

namespace {

// Does not return, so the parse methods below need no way out of their own after calling it. They
// call it before they assign `value`.
[[noreturn]] void optionError(const char* arg, const std::string& what) {
    Quodrel::report("", 0, std::string("option ") + arg + ": " + what);
    exit(1);
}

// A square bracket marks an end that belongs to the range, a round one an end that does not: (0,
// false, 1, true) gives "(0 .. 1]".
std::string rangeText(double b, bool binc, double e, bool einc) {
    char buf[80];
    snprintf(buf, sizeof(buf), "%c%g .. %g%c", binc ? '[' : '(', b, e, einc ? ']' : ')');
    return buf;
}

// Both ends of an integer range belong to it, hence the fixed square brackets. The 32-bit extremes
// are spelled as in the help listing, so 0 to INT32_MAX reads "[0 .. imax]".
std::string rangeText(int b, int e) {
    return "[" + (b == INT32_MIN ? std::string("imin") : std::to_string(b)) + " .. " +
           (e == INT32_MAX ? std::string("imax") : std::to_string(e)) + "]";
}

}  // namespace

// With name "cs", "-cs=12" yields "12" and "-cs=" yields the empty text, which still counts as a
// match. "-csx=1" fails at the test for '=', so an option does not take the arguments of one whose
// longer name starts the same way. The result points into the argument; nothing is copied.
static const char* match(const char* str, const char* name) {
    // "-" name "=" ; returns the value text or nullptr.
    if (*str != '-') return nullptr;
    str++;
    size_t n = strlen(name);
    if (strncmp(str, name, n) != 0) return nullptr;
    str += n;
    if (*str != '=') return nullptr;
    return str + 1;
}

bool DoubleOption::parse(const char* str) {
    const char* span = match(str, name);
    if (span == nullptr) return false;
    char* end = nullptr;
    double tmp = strtod(span, &end);
    // `end == span` means strtod read no number at all. NaN, the one value unequal to itself, must
    // be caught here: its comparisons with the bounds below are all false, so it would pass as in
    // range.
    if (end == span || *end != '\0' || tmp != tmp) optionError(str, std::string("\"") + span + "\" is not a number");
    const std::string r = rangeText(range.begin, range.begin_inclusive, range.end, range.end_inclusive);
    // An excluded end needs the separate equality test. Under the default range, whose ends are
    // the excluded infinities, "inf" and an overflowing "1e999" both read as HUGE_VAL and are
    // refused here.
    if (tmp > range.end || (tmp == range.end && !range.end_inclusive))
        optionError(str, std::string("value ") + span + " is too large (range " + r + ")");
    if (tmp < range.begin || (tmp == range.begin && !range.begin_inclusive))
        optionError(str, std::string("value ") + span + " is too small (range " + r + ")");
    value = tmp;
    return true;
}

void DoubleOption::help(bool verbose) {
    fprintf(stdout, "  -%-12s = %-8s %c%4.2g .. %4.2g%c (default: %g)\n", name, typeName,
            range.begin_inclusive ? '[' : '(', range.begin, range.end, range.end_inclusive ? ']' : ')', value);
    if (verbose) {
        fprintf(stdout, "\n        %s\n", description);
        fprintf(stdout, "\n");
    }
}

bool IntOption::parse(const char* str) {
    const char* span = match(str, name);
    if (span == nullptr) return false;
    int64_t tmp = 0;
    // The full 64-bit bounds are passed rather than the option's own, so a number that merely
    // misses the range still arrives in `tmp` and the tests below can tell too large from too
    // small.
    Quodrel::IntParse read = Quodrel::parseInt(span, strlen(span), INT64_MIN, INT64_MAX, tmp);
    if (read == Quodrel::IntParse::NotANumber) optionError(str, std::string("\"") + span + "\" is not an integer");
    // Digits beyond 64 bits lie outside every range, on the side of their sign.
    if (read == Quodrel::IntParse::OutOfRange) tmp = span[0] == '-' ? INT64_MIN : INT64_MAX;
    const std::string r = rangeText(range.begin, range.end);
    if (tmp > range.end) optionError(str, std::string("value ") + span + " is too large (range " + r + ")");
    if (tmp < range.begin) optionError(str, std::string("value ") + span + " is too small (range " + r + ")");
    // Lossless only because of the two tests above: 3000000000 fits `tmp` but would become
    // -1294967296 here.
    value = static_cast<int32_t>(tmp);
    return true;
}

void IntOption::help(bool verbose) {
    fprintf(stdout, "  -%-12s = %-8s [", name, typeName);
    if (range.begin == INT32_MIN)
        fprintf(stdout, "imin");
    else
        fprintf(stdout, "%4d", range.begin);
    fprintf(stdout, " .. ");
    if (range.end == INT32_MAX)
        fprintf(stdout, "imax");
    else
        fprintf(stdout, "%4d", range.end);
    fprintf(stdout, "] (default: %d)\n", value);
    if (verbose) {
        fprintf(stdout, "\n        %s\n", description);
        fprintf(stdout, "\n");
    }
}

bool StringOption::parse(const char* str) {
    const char* span = match(str, name);
    if (span == nullptr) return false;
    // Keeps a pointer into the argument, so that text must outlive every use of the option. The
    // empty text of "-NAME=" is accepted too.
    value = span;
    return true;
}

void StringOption::help(bool verbose) {
    fprintf(stdout, "  -%-10s = %8s\n", name, typeName);
    if (verbose) {
        fprintf(stdout, "\n        %s\n", description);
        fprintf(stdout, "\n");
    }
}

// Takes no value: what follows the dash must equal the name exactly, so "-NAME=1" is not a match.
// A name must not itself start with "no-", since that part is stripped before the comparison.
bool BoolOption::parse(const char* str) {
    const char* span = str;
    if (*span != '-') return false;
    span++;
    bool b = true;
    if (strncmp(span, "no-", 3) == 0) {
        b = false;
        span += 3;
    }
    if (strcmp(span, name) != 0) return false;
    value = b;
    return true;
}

void BoolOption::help(bool verbose) {
    fprintf(stdout, "  -%s, -no-%s", name, name);
    // The name is printed twice, so two columns go per letter: 5 letters leave 22 spaces. The cast
    // keeps the arithmetic signed; beyond 16 letters `pad` is negative, the loop does nothing, and
    // the single space after it still separates the columns.
    int pad = 32 - 2 * static_cast<int>(strlen(name));
    for (int i = 0; i < pad; i++) fprintf(stdout, " ");
    fprintf(stdout, " ");
    fprintf(stdout, "(default: %s)\n", value ? "on" : "off");
    if (verbose) {
        fprintf(stdout, "\n        %s\n", description);
        fprintf(stdout, "\n");
    }
}

// Only the pointer is stored, here and in setHelpIntro, so the text must still exist when the
// listing is printed.
void setUsageHelp(const char* str) { Option::getUsageString() = str; }
void setHelpIntro(const char* str) { Option::getIntroString() = str; }

namespace {

// Edits (insertions, deletions, substitutions) between a and b.
size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the distance table is enough. Row 0 is the cost of building the first j letters
    // of b from nothing, which is j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            const size_t up = row[j];
            // At this point row[j] still belongs to the previous letter of a, row[j - 1] is
            // already the current one, and `diag` is the previous row's j - 1, saved before it was
            // overwritten. The three terms are a deletion, an insertion, and a substitution or
            // free match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string closestOption(const char* arg) {
    std::string word = arg;
    while (!word.empty() && word[0] == '-') word.erase(0, 1);
    const size_t eq = word.find('=');
    if (eq != std::string::npos) word.erase(eq);
    if (word.rfind("no-", 0) == 0) word.erase(0, 3);
    if (word.empty()) return std::string();
    // Hints need an exact match and go before the edit distance, so a foreign name can lead to an
    // option spelled quite differently.
    for (const auto& h : Option::getHints())
        if (word == h.first) return h.second;
    std::string best;
    // The limit grows with the word, and the + 1 makes the strict test below include it: 4 letters
    // allow 1 edit, 9 letters allow 3. On a tie the earlier option in the list stays.
    size_t bestDistance = std::max<size_t>(1, word.size() / 3) + 1;
    for (const Option* o : Option::getOptionList()) {
        const size_t d = editDistance(word, o->name);
        if (d < bestDistance) {
            bestDistance = d;
            best = o->name;
        }
    }
    return best;
}

void addOptionHint(const char* word, const char* name) { Option::getHints().emplace_back(word, name); }
void setHelpPrefixStr(const char* str) { Option::getHelpPrefixString() = str; }

void parseOptions(int& argc, char** argv, bool strict) {
    int i, j;
    // `j` is the next free slot for an argument that is kept. It starts at 1 because argv[0]
    // stays, and never passes `i`, so nothing unread is overwritten.
    for (i = j = 1; i < argc; i++) {
        const char* str = argv[i];
        const char* prefix = Option::getHelpPrefixString();
        size_t plen = strlen(prefix);
        if (strncmp(str, "--", 2) == 0 && strncmp(str + 2, prefix, plen) == 0 &&
            strncmp(str + 2 + plen, "help", 4) == 0) {
            const char* rest = str + 2 + plen + 4;
            if (*rest == '\0')
                printUsageAndExit(argc, argv);
            else if (strncmp(rest, "-verb", 5) == 0)
                printUsageAndExit(argc, argv, true);
            // any other --help... argument is dropped
        } else {
            bool parsed_ok = false;
            std::vector<Option*>& list = Option::getOptionList();
            // The first option that accepts the argument ends the search, so of two options with
            // the same name only the one earlier in the list is set.
            for (size_t k = 0; !parsed_ok && k < list.size(); k++) parsed_ok = list[k]->parse(argv[i]);
            if (!parsed_ok) {
                if (strict && str[0] == '-') {
                    const std::string near = closestOption(str);
                    Quodrel::report("", 0,
                                    std::string("unknown option \"") + str + "\"" +
                                        (near.empty() ? std::string() : " (did you mean -" + near + "?)") + "; use --" +
                                        Option::getHelpPrefixString() + "help");
                    exit(1);
                } else {
                    argv[j++] = argv[i];
                }
            }
        }
    }
    // `i - j` is the number of arguments removed: of 4 entries with 2 options recognised, the loop
    // ends with i = 4 and j = 2, leaving argc = 2.
    argc -= (i - j);
}

void printUsageAndExit(int /*argc*/, char** argv, bool verbose) {
    const char* usage = Option::getUsageString();
    // The usage text is itself the format and may hold one %s for the program name; a literal
    // percent sign in it must be doubled. The intro below is printed as plain data.
    if (usage != nullptr) fprintf(stdout, usage, argv[0]);
    const char* intro = Option::getIntroString();
    if (intro != nullptr) fprintf(stdout, "\n%s", intro);

    std::vector<Option*>& list = Option::getOptionList();
    // The program's own sections first, the solver core's knobs ("CORE")
    // after them; within a category and type, the options keep their
    // registration order.
    std::stable_sort(list.begin(), list.end(), [](const Option* x, const Option* y) {
        const bool xCore = strncmp(x->category, "CORE", 4) == 0, yCore = strncmp(y->category, "CORE", 4) == 0;
        // Exactly one of the two is a core option here, and x goes first when that one is y.
        if (xCore != yCore) return yCore;
        return Option::OptionLt()(x, y);
    });

    const char* prev_cat = nullptr;
    const char* prev_type = nullptr;
    for (size_t i = 0; i < list.size(); i++) {
        const char* cat = list[i]->category;
        const char* type = list[i]->typeName;
        // `prev_type` is set together with `prev_cat`, so it is not null once the second test is
        // reached.
        if (prev_cat == nullptr || strcmp(cat, prev_cat) != 0)
            fprintf(stdout, "\n%s OPTIONS:\n\n", cat);
        else if (strcmp(type, prev_type) != 0)
            fprintf(stdout, "\n");
        list[i]->help(verbose);
        prev_cat = cat;
        prev_type = type;
    }

    const char* prefix = Option::getHelpPrefixString();
    fprintf(stdout, "\nHELP OPTIONS:\n\n");
    fprintf(stdout, "  --%shelp        Print help message.\n", prefix);
    fprintf(stdout, "  --%shelp-verb   Print verbose help message.\n", prefix);
    fprintf(stdout, "\n");
    fflush(stdout);
    // The flush above pushes buffered text out first, so a failed write shows in ferror and gives
    // status 1.
    exit(ferror(stdout) ? 1 : 0);
}

}  // namespace Sat
