#include "Placement.h"

#include <algorithm>

namespace tovel {

ScreenRect BesideRect(const ScreenRect& area, int wanted, int wantedHeight, int minimumWidth,
                      const ScreenRect& owner)
{
    // No room to keep it in (Qt's placeholder screen once the last output has gone is 0 x 0):
    // at its own size over the owner's centre, where a window manager puts a window that
    // belongs to another, and nothing divided by the area's width.
    if (area.width <= 0 || area.height <= 0) {
        return {owner.left + owner.width / 2 - wanted / 2,
                owner.top + owner.height / 2 - wantedHeight / 2, wanted, wantedHeight};
    }
    const int areaRight = area.left + area.width;
    const int areaBottom = area.top + area.height;
    const int ownerRight = owner.left + owner.width;
    // The room beside the owner on either side, none where the owner stands past that edge.
    const int roomRight = ownerRight >= area.left ? areaRight - ownerRight : 0;
    const int roomLeft = owner.left <= areaRight ? owner.left - area.left : 0;
    int width = wanted;
    int left = 0;
    if (wanted <= roomRight) {
        left = ownerRight;
    } else if (wanted <= roomLeft) {
        left = owner.left - wanted;
    } else if (std::max(roomRight, roomLeft) >= std::max(minimumWidth, 1)) {
        // Narrower, beside it, rather than over what it explains.
        width = std::max(roomRight, roomLeft);
        left = roomRight >= roomLeft ? ownerRight : owner.left - width;
    } else {
        width = std::min(wanted, area.width);
        left = CentredStart(area.left, areaRight, owner.left + owner.width / 2, width);
    }
    // A narrower text takes more lines: as much taller as it is narrower, within the area.
    const long long grown =
        width < wanted ? static_cast<long long>(wantedHeight) * wanted / width : wantedHeight;
    const int height = static_cast<int>(std::min<long long>(grown, area.height));
    const int top = CentredStart(area.top, areaBottom, owner.top + owner.height / 2, height);
    return {left, top, width, height};
}

} // namespace tovel
