#pragma once

struct rcHeightfield;

namespace hm {

// Takes walkable spans beside a drop deeper than `walkableClimb`, or among neighbours whose
// heights differ by more than that, out of the walkable area. The same spans as Recast's ledge
// filter, but each neighbour column is walked once per column rather than once per span, which
// made that filter a third of a house's mesh build.
void filterLedgeSpans(int walkableHeight, int walkableClimb, rcHeightfield& solid);

}  // namespace hm
