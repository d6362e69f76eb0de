#include "backend/sources/json_facts.h"

#include <cstring>
#include <vector>

namespace pm::json_facts {
namespace {

// Builds the value as nlohmann's own reader does, leaving out the members
// not asked for (and everything inside them), and stops at the first level
// past the deepest allowed.
class KeptParser : public nlohmann::json_sax<json> {
  public:
    KeptParser(std::initializer_list<const char*> keep, size_t maxDepth) : keep_(keep), maxDepth_(maxDepth) {}
    json root;

    bool null() override { return put(json()); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t&) override { return false; } // not in JSON text
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (skipping_) return true;
        leaveOut_ = !wanted(k);
        if (!leaveOut_) key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool wanted(const std::string& k) const {
        if (keep_.size() == 0) return true;
        for (const char* name : keep_)
            if (k == name) return true;
        return false;
    }
    // Where a value goes: the root, the end of the open array, or the
    // member named last in the open object.
    json* place(json&& v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& top = *open_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        return &(top[key_] = std::move(v));
    }
    bool put(json&& v) {
        if (skipping_) return true;
        if (leaveOut_) {
            leaveOut_ = false;
            return true;
        }
        place(std::move(v));
        return true;
    }
    bool open(json&& v) {
        if (++depth_ > maxDepth_) return false;
        if (skipping_ || leaveOut_) {
            leaveOut_ = false;
            ++skipping_;
            return true;
        }
        open_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        --depth_;
        if (skipping_) --skipping_;
        else open_.pop_back();
        return true;
    }

    std::initializer_list<const char*> keep_;
    size_t maxDepth_;
    size_t depth_ = 0;
    size_t skipping_ = 0;   // levels open inside a member left out
    bool leaveOut_ = false; // the value that comes next is left out
    std::vector<json*> open_;
    std::string key_;
};

} // namespace

json parse(std::string_view text, std::initializer_list<const char*> keep, size_t maxDepth) {
    KeptParser p(keep, maxDepth);
    const char* begin = text.empty() ? "" : text.data();
    if (!json::sax_parse(begin, begin + text.size(), &p)) return json(json::value_t::discarded);
    return std::move(p.root);
}

} // namespace pm::json_facts
