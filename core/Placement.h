#pragma once
// The rules by which every front-end places its windows on the work area: the form centred, then
// moved inside it; the help beside the window it came from.

namespace tovel {

// A window's or an area's place in pixels: its left and top edges and its size.
struct ScreenRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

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

// The outer rectangle of a window that keeps owner (an outer rectangle too) in view: right
// beside it, else left beside it, at its wanted size where area has the room; else at the
// width of the wider side's room where that is at least minimumWidth, taller by as much as it is
// narrower (the lines its text then takes) within the area's height; else at its size centred
// over it. Always at the height of the owner's centre, and kept inside the area as the form is,
// never taller than the area.
ScreenRect BesideRect(const ScreenRect& area, int wanted, int wantedHeight, int minimumWidth,
                      const ScreenRect& owner);

} // namespace tovel
