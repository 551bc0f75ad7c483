#pragma once
// The one centre-and-clamp rule by which every front-end places a window on the work area:
// centred, then moved inside it.

namespace tovel {

// Along one axis: extent centred on centre (the division truncated), then moved inside
// [low, high) (high exclusive), its low end first where it is larger than the room.
constexpr int CentredStart(int low, int high, int centre, int extent)
{
    int start = centre - extent / 2;
    if (start < low)
        start = low;
    else if (start + extent > high)
        start = high - extent;
    return start;
}

} // namespace tovel
