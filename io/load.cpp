// Reading both input files into an instance. The map is read after the CNF,
// but a plain-path declaration in it says from which clause on the CNF's
// clauses are side constraints, which are kept as read: the map's comment
// lines are looked at first.
#include <sstream>
#include <string>
#include <vector>

#include "io/Instance.h"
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

}  // namespace Quodrel
