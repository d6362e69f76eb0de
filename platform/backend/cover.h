// Whether a rectangle is hidden entirely by others that lie above it: what
// every backend asks to tell a covered window from one that shows.
#pragma once

#include <pm/base.h>

#include <algorithm>
#include <vector>

namespace pm {

// What is left of `piece` outside `cover`, as up to four rectangles, added to `out`.
inline void subtractRect(const RECTL& piece, const RECTL& cover, std::vector<RECTL>& out) {
    RECTL i{std::max(piece.xLeft, cover.xLeft), std::max(piece.yBottom, cover.yBottom),
            std::min(piece.xRight, cover.xRight), std::min(piece.yTop, cover.yTop)};
    if (i.xLeft >= i.xRight || i.yBottom >= i.yTop) {
        out.push_back(piece);
        return;
    }
    if (piece.yBottom < i.yBottom) out.push_back({piece.xLeft, piece.yBottom, piece.xRight, i.yBottom});
    if (i.yTop < piece.yTop) out.push_back({piece.xLeft, i.yTop, piece.xRight, piece.yTop});
    if (piece.xLeft < i.xLeft) out.push_back({piece.xLeft, i.yBottom, i.xLeft, i.yTop});
    if (i.xRight < piece.xRight) out.push_back({i.xRight, i.yBottom, piece.xRight, i.yTop});
}

// Cuts `cover` out of what is left of a rectangle; true when nothing is left.
inline bool cutAway(std::vector<RECTL>& left, const RECTL& cover) {
    std::vector<RECTL> next;
    for (const RECTL& piece : left) subtractRect(piece, cover, next);
    left.swap(next);
    return left.empty();
}

} // namespace pm
