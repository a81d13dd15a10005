// Reading both input files into an instance. The map is read after the CNF,
// but a plain-path declaration in it says from which clause on the CNF's
// clauses are side constraints, which are kept as read: the map's comment
// lines are looked at first.
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "io/OutputFile.h"
#include "utils/Tokens.h"

namespace Quodrel {

void Instance::load(std::istream& cnf, std::istream& map, bool allPairs, const std::string& cnfFile,
                    const std::string& mapFile) {
    std::stringstream mapText;
    mapText << map.rdbuf();
    std::string line;
    std::vector<std::string> tokens;
    long number = 0;
    PlainPath::Declaration d;
    while (std::getline(mapText, line)) {
        number++;
        if (line.empty() || line[0] != 'c') continue;
        tokens.clear();
        splitTokens(line, tokens);
        PlainPath::parseDeclaration(tokens, number, d);
    }
    keepRawFrom = d.wellFormed ? d.clauses : -1;
    mapText.clear();
    mapText.seekg(0);
    loadCNF(cnf, cnfFile);
    loadGraph(mapText, allPairs, mapFile);
}

namespace {

// Opens `path` for reading, or throws an InputError naming it. A folder is
// refused: a stream on it opens, and would read as an empty file.
void openInput(const std::string& path, std::ifstream& in) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw InputError(OutputFile::message(path, EISDIR, "cannot open the file"));
    errno = 0;
    in.open(path);
    if (!in.is_open()) throw InputError(OutputFile::message(path, errno, "cannot open the file"));
}

}  // namespace

std::string Instance::fingerprint() const {
    uint64_t cnf = clausePrefixHash.empty() ? PlainPath::kClauseSeed : clausePrefixHash.back();
    cnf = PlainPath::step(cnf, nDeclaredVars);
    return PlainPath::hex(cnf) + " " + PlainPath::hex(graphHash);
}

void Instance::loadFiles(const std::string& cnfPath, const std::string& mapPath, bool allPairs) {
    std::ifstream cnf, map;
    openInput(cnfPath, cnf);
    openInput(mapPath, map);
    load(cnf, map, allPairs, cnfPath, mapPath);
}

}  // namespace Quodrel
