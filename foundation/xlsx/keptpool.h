#pragma once
// Objects whose memory is worth keeping from one save to the next (blocks
// whose pages are mapped already, so a later save does not fault them in
// again): taken before a save, given back after it; at most Max of a type
// are kept.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace xlsx {

template <class T, std::size_t Max = 16>
class KeptPool
{
public:
    // Moves kept objects into `into` until it holds `count` or none is left.
    static void takeInto(std::vector<std::unique_ptr<T>> &into, std::size_t count)
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        while (into.size() < count && !s.kept.empty()) {
            into.push_back(std::move(s.kept.back()));
            s.kept.pop_back();
        }
    }
    // Keeps the objects of `from` while there is room; the rest are freed
    // with `from`.
    static void giveBack(std::vector<std::unique_ptr<T>> &from)
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        for (auto &object : from)
            if (object && s.kept.size() < Max)
                s.kept.push_back(std::move(object));
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<T>> kept;
    };
    static State &state()
    {
        static State s;
        return s;
    }
};

} // namespace xlsx
