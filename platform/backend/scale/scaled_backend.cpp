/*
 * Wraps a backend so that callers see logical coordinates while the wrapped one keeps device
 * coordinates. Rectangles and positions going down are multiplied; events, monitors, window frames
 * and the pointer coming up are divided, with the rounding chosen by use. The free functions hold
 * the arithmetic and the adapter applies it. The two directions must stay matched, so that a
 * logical position sent down reads back unchanged.
 */
#include "backend/scale/scaled_backend.h"

#include <algorithm>

namespace pm {

// Division truncates toward zero, so a negative value with a remainder needs one less: at factor
// 2, -3 / 2 is -1 and becomes -2, while -4 gives -2 directly. Otherwise device pixels -1 and 1
// would both land on logical 0.
LONG toLogical(LONG device, int factor) {
    LONG q = device / factor;
    return (device % factor != 0 && device < 0) ? q - 1 : q;
}

namespace {
// Rounds up by flooring the negated value: at factor 2, 3 becomes -toLogical(-3), which is 2.
LONG toLogicalUp(LONG device, int factor) {
    return -toLogical(-device, factor);
}
RECTL toDevice(const RECTL& r, int f) {
    return RECTL{r.xLeft * f, r.yBottom * f, r.xRight * f, r.yTop * f};
}
} // namespace

// Both edges move outward: at factor 2, a span 3..5 becomes 1..3, which is device 2..6.
RECTL toLogicalCovering(const RECTL& r, int f) {
    return RECTL{toLogical(r.xLeft, f), toLogical(r.yBottom, f), toLogicalUp(r.xRight, f),
                 toLogicalUp(r.yTop, f)};
}

// The size is rounded by itself, not from the far edge: at factor 2, a span 3..7 gives 1..3, where
// the covering version gives 1..4.
RECTL toLogical(const RECTL& r, int f) {
    LONG x = toLogical(r.xLeft, f), y = toLogical(r.yBottom, f);
    return RECTL{x, y, x + toLogicalUp(r.xRight - r.xLeft, f),
                 y + toLogicalUp(r.yTop - r.yBottom, f)};
}

// At factor 2, a client edge at 11 with a left border of 3 puts the frame edge at 8. These map to
// 5 and 4, so the border is 1; rounding the 3 up alone would give 2.
RECTL toLogicalDecor(const RECTL& rect, const RECTL& decor, int f) {
    RECTL frame = toLogical(RECTL{rect.xLeft - decor.xLeft, rect.yBottom - decor.yBottom,
                                  rect.xRight + decor.xRight, rect.yTop + decor.yTop},
                            f);
    RECTL client = toLogical(rect, f);
    // Sizes round up separately, so a difference can fall below 0. At factor 2, a client 2..3 with
    // a left border of 1 and no right border gives client 1..2 and frame 0..1: the right side
    // would be -1.
    return RECTL{std::max<LONG>(client.xLeft - frame.xLeft, 0),
                 std::max<LONG>(client.yBottom - frame.yBottom, 0),
                 std::max<LONG>(frame.xRight - client.xRight, 0),
                 std::max<LONG>(frame.yTop - client.yTop, 0)};
}

CursorImage enlarge(const CursorImage& image, int f) {
    CursorImage big;
    big.cx = image.cx * f;
    big.cy = image.cy * f;
    // The middle of the hot pixel's block, which maps back to that pixel.
    big.hotspot = POINTL{image.hotspot.x * f + f / 2, image.hotspot.y * f + f / 2};
    big.argb.resize(size_t(big.cx) * size_t(big.cy));
    // An image with fewer pixels than its size claims is not read; the result keeps its full size
    // and the pixels that resize gave it.
    if (image.argb.size() < size_t(image.cx) * size_t(image.cy)) return big;
    for (LONG y = 0; y < big.cy; ++y)
        for (LONG x = 0; x < big.cx; ++x)
            big.argb[size_t(y) * size_t(big.cx) + size_t(x)] =
                image.argb[size_t(y / f) * size_t(image.cx) + size_t(x / f)];
    return big;
}

namespace {

class ScaledBackend : public Backend {
  public:
    ScaledBackend(std::shared_ptr<Backend> device, int factor)
        : device_(std::move(device)), f_(factor) {}

    int scale() override { return f_; }
    SIZEL screenSize() override {
        SIZEL s = device_->screenSize();
        // A leftover device column or row is not counted: 1367 wide at factor 2 gives 683.
        return SIZEL{s.cx / f_, s.cy / f_};
    }
    NativeId createWindow(NativeKind kind, const std::string& title, NativeId picture) override {
        return device_->createWindow(kind, title, picture);
    }
    void destroyWindow(NativeId id) override { device_->destroyWindow(id); }
    void setMouseThrough(NativeId id, bool through) override {
        device_->setMouseThrough(id, through);
    }
    void setTitle(NativeId id, const std::string& title) override {
        device_->setTitle(id, title);
    }
    void applyBatch(const std::vector<WindowConfig>& changes) override {
        std::vector<WindowConfig> big(changes);
        for (WindowConfig& c : big)
            c.rect = toDevice(c.rect, f_);
        device_->applyBatch(big);
    }
    // The core draws windows at the display's density (Surface::scale), so
    // their pixels go on as they are.
    void present(NativeId id, const Surface& pixels, const RECTL& damage) override {
        // The damage is multiplied by the surface's own scale, not f_, so that it matches the
        // pixels handed over with it.
        device_->present(id, pixels, toDevice(damage, pixels.scale));
    }
    void setCursor(const CursorImage* image) override {
        if (!image) return device_->setCursor(nullptr);
        CursorImage big = enlarge(*image, f_);
        device_->setCursor(&big);
    }
    bool grabPointer(bool grab) override { return device_->grabPointer(grab); }
    bool grabKeyboard(bool grab) override { return device_->grabKeyboard(grab); }
    POINTL pointerPos() override { return logical(device_->pointerPos()); }
    void setPointerPos(POINTL pos) override {
        // The middle of the logical pixel, which maps back to it.
        device_->setPointerPos(POINTL{pos.x * f_ + f_ / 2, pos.y * f_ + f_ / 2});
    }
    NativeId activeWindow() override { return device_->activeWindow(); }
    bool foreignInfo(NativeId id, ForeignInfo& info) override {
        if (!device_->foreignInfo(id, info)) return false;
        info.frame = toLogical(info.frame, f_);
        return true;
    }
    void setTaskEntry(NativeId owner, const std::string& title, const CursorImage* icon) override {
        if (!icon) return device_->setTaskEntry(owner, title, nullptr);
        CursorImage big = enlarge(*icon, f_);
        device_->setTaskEntry(owner, title, &big);
    }
    void removeTaskEntry(NativeId owner) override { device_->removeTaskEntry(owner); }
    int64_t now() override { return device_->now(); }
    bool pollEvent(BackendEvent& ev) override {
        if (!device_->pollEvent(ev)) return false;
        ev.pos = logical(ev.pos);
        // The decorations must be converted before the rectangle, because toLogicalDecor needs
        // ev.rect still in device pixels.
        ev.decor = toLogicalDecor(ev.rect, ev.decor, f_);
        // An exposed area may grow but must not lose a pixel that needs drawing; other rectangles
        // must keep their size on the way back.
        ev.rect = ev.type == BackendEvent::Type::Exposed ? toLogicalCovering(ev.rect, f_)
                                                          : toLogical(ev.rect, f_);
        return true;
    }
    bool wait(int64_t deadline) override { return device_->wait(deadline); }
    bool claimInstance(const std::string& name) override { return device_->claimInstance(name); }
    std::vector<RECTL> monitors() override {
        std::vector<RECTL> m = device_->monitors();
        for (RECTL& r : m)
            r = toLogical(r, f_);
        return m;
    }

  private:
    POINTL logical(POINTL p) const {
        return POINTL{pm::toLogical(p.x, f_), pm::toLogical(p.y, f_)};
    }

    std::shared_ptr<Backend> device_;
    int f_;
};

} // namespace

std::shared_ptr<Backend> scaleBackend(std::shared_ptr<Backend> device, int factor) {
    // A null device is handed back as null, so the caller can still see that there is none. Past
    // this line the factor is at least 2.
    if (!device || factor <= 1) return device;
    return std::make_shared<ScaledBackend>(std::move(device), factor);
}

} // namespace pm
