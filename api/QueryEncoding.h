// The query's graph and constraints in the encoder's types
// (encode/): the arcs numbered as directedArcs numbers them, each
// at-most group's vertices sorted and kept once.
#ifndef Quodrel_QueryEncoding_h
#define Quodrel_QueryEncoding_h

#include "api/PathQuery.h"
#include "encode/Constraints.h"
#include "encode/Graph.h"

namespace Quodrel {

Encode::Graph encoderGraph(const QueryGraph& g);
Encode::Constraints encoderConstraints(const PathConstraints& c);

}  // namespace Quodrel

#endif
