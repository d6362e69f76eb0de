// Handle tables: every object the API hands out lives in a table slot and is
// named by kind, generation and index, so a stale or foreign handle fails
// cleanly instead of reaching freed memory.
#pragma once

#include <pm/base.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pm {

// One kind per table, so a handle of one kind is never taken for another.
enum class HandleKind : uint32_t {
    Anchor = 1,
    Queue,
    Window,
    Foreign, // another application's window, reported by the backend
    DeviceContext,
    PresSpace,
    Bitmap,
    Pointer,
    Module,
    Profile,
    FindDir,
    Font,
};

template <class T> class HandleTable {
  public:
    explicit HandleTable(HandleKind kind) : kind_(static_cast<uint32_t>(kind)) {}

    LHANDLE add(std::unique_ptr<T> obj) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return NULLHANDLE;
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[index];
        s.obj = std::move(obj);
        return encode(index, s.generation);
    }

    T* get(LHANDLE h) const {
        uint32_t index;
        if (!decode(h, index)) return nullptr;
        return slots_[index].obj.get();
    }

    // Takes the object out of the table; the handle is dead from here on.
    std::unique_ptr<T> take(LHANDLE h) {
        uint32_t index;
        if (!decode(h, index) || !slots_[index].obj) return nullptr;
        Slot& s = slots_[index];
        std::unique_ptr<T> obj = std::move(s.obj);
        s.generation = (s.generation + 1) & kGenMask;
        if (s.generation == 0) s.generation = 1;
        free_.push_back(index);
        return obj;
    }

    bool remove(LHANDLE h) { return take(h) != nullptr; }

    size_t size() const { return slots_.size() - free_.size(); }

    // Calls f(handle, object&) for every live object.
    template <class F> void forEach(F&& f) const {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].obj) f(encode(i, slots_[i].generation), *slots_[i].obj);
    }

    bool owns(LHANDLE h) const { return (h >> 28) == kind_; }

  private:
    static constexpr uint32_t kGenMask = 0xFFF;
    static constexpr size_t kMaxSlots = 0x10000;
    struct Slot {
        std::unique_ptr<T> obj;
        uint32_t generation = 1;
    };

    LHANDLE encode(uint32_t index, uint32_t gen) const { return (kind_ << 28) | (gen << 16) | index; }

    bool decode(LHANDLE h, uint32_t& index) const {
        if ((h >> 28) != kind_) return false;
        index = h & 0xFFFF;
        if (index >= slots_.size()) return false;
        const Slot& s = slots_[index];
        return s.obj && s.generation == ((h >> 16) & kGenMask);
    }

    uint32_t kind_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

} // namespace pm
