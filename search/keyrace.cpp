// The key race of the counting search: the residual key against the
// visited-set key.
//
// Neither key recurs best on every formula. On sparse graphs the residual key
// forgets the vertices that no ending can reach, and states from different
// prefixes meet (a foreign grid 6: 22 thousand decisions against 720
// thousand). On dense graphs every unvisited vertex stays reachable, so the
// visited set is as good a key, and it costs a bit per vertex where the
// residual key walks the open formula (a foreign complete digraph on 12
// vertices: about the same decisions, five times the time). The race looks
// the first states up under both keys, each in a cache of its own, and keeps
// the one that pays. Both keys are exact (the visited set with the arcs where
// the formula tells apart paths with the same vertices), so a hit under
// either key is the state's count, before and after the race.
//
// The visited-set key is stored only for the first state at a vertex (as in
// the visited-key search), and so looked up only there.
#include <cstdlib>
#include <cstring>

#include "search/Counter.h"

namespace Quodrel {

namespace {

// Test hook: QUODREL_KEY_RACE="N" ends the race after N first states instead
// of kRaceStates, "N:visited" or "N:residual" also names the winner, so that
// tests reach both outcomes on graphs small enough for a brute force.
void raceOverride(uint64_t& length, int& winner) {
    const char* e = getenv("QUODREL_KEY_RACE");
    if (e == nullptr || *e == '\0') return;
    char* end = nullptr;
    unsigned long long n = strtoull(e, &end, 10);
    if (end == e || n == 0) return;
    length = n;
    if (strcmp(end, ":visited") == 0) winner = 1;
    if (strcmp(end, ":residual") == 0) winner = 2;
}

}  // namespace

void Counter::startKeyRace() {
    keyRace = KeyRace::Off;
    raceStates = raceResidualHits = raceVisitedHits = 0;
    raceLength = kRaceStates;
    raceWinner = 0;
    raceOverride(raceLength, raceWinner);
    // All-pairs mode empties its cache at each source; a single cache keeps
    // that simple.
    if (!keyRaceAllowed || !residualKey || !config.useCache || instance.allPairs) return;
    visitedOnArcs = leafCheck && arcKeyNeeded == 1;
    const int nbits = visitedOnArcs ? static_cast<int>(instance.edgeHead.size()) : graphVertices;
    if (nbits < 1) return;
    free(visitedKey.bits);
    visitedKey.nbits = nbits;
    visitedKey.bits = allocKeyWords(nbits);
    visitedCache.init(graphVertices, config.cacheSize);
    visitedCache.keyBytes = 4u * static_cast<uint32_t>((nbits + 31) / 32);
    visitedCache.entryBytes = visitedCache.keyBytes + 32u;
    raceBudget = cache.capacityBytes;
    visitedCache.capacityBytes = cache.capacityBytes / 2;
    cache.capacityBytes -= visitedCache.capacityBytes;
    keyRace = KeyRace::Racing;
}

const mpz_class* Counter::lookupVisited(int v) {
    if (v < 0 || v >= visitedCache.vertexEnabled.size() || !visitedCache.vertexEnabled[v]) return nullptr;
    genkey(visitedKey, visitedOnArcs);
    return visitedCache.lookup(v, visitedKey);
}

void Counter::storeVisited(const mpz_class& count) {
    int v = path.last();
    if (v < 0 || v >= visitedCache.vertexEnabled.size() || !visitedCache.vertexEnabled[v]) return;
    genkey(visitedKey, visitedOnArcs);
    visitedCache.store(v, visitedKey, count);
}

void Counter::tallyKeyRace(bool visitedHit, bool residualHit) {
    raceVisitedHits += visitedHit ? 1 : 0;
    raceResidualHits += residualHit ? 1 : 0;
    if (++raceStates < raceLength) return;
    // Where neither key recurs (the residual key under one hit in a hundred
    // states), the cheaper one stays.
    const bool visitedWins = raceWinner != 0 ? raceWinner == 1
                                             : 2 * raceVisitedHits >= raceResidualHits || 100 * raceResidualHits < raceStates;
    if (visitedWins) {
        keyRace = KeyRace::VisitedOnly;
        cache.emptyMaps();
        cache.usedBytes = 0;
        visitedCache.capacityBytes = raceBudget;
    } else {
        keyRace = KeyRace::ResidualOnly;
        visitedCache.emptyMaps();
        visitedCache.usedBytes = 0;
        cache.capacityBytes = raceBudget;
    }
}

}  // namespace Quodrel
