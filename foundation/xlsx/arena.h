#pragma once
// Memory for the many small blocks of a large sheet (the cells of each row,
// the texts), taken from large regions that the kernel is asked to map as huge
// pages (2 MB each) and given back all at once when the arena goes.
//
// Why: a report of 50,000 rows takes some 60 MB of fresh memory for its rows
// and cells, and on a virtual machine each first touch of a 4 KB page costs
// 10-40 us, more than filling the page: 15,000 page faults made a quarter of
// a second. Through huge pages the same memory is mapped by about 30 faults.
// Where the kernel maps no huge pages the arena still works, page by page.
//
// Blocks given back are kept per size and handed out again. When an arena
// goes, its mappings are kept (up to 256 MB in all, marked free for the
// kernel to take under memory pressure) for the next arena: a report run
// after another finds its memory mapped already. An arena belongs to one
// thread at a time; it must outlive every block taken from it.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace xlsx {

class Arena
{
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena();

    // At least `bytes` bytes, aligned for any object of up to 16 bytes'
    // alignment. Throws std::bad_alloc.
    void *allocate(std::size_t bytes);
    // A block from allocate, with the same size.
    void deallocate(void *block, std::size_t bytes) noexcept;
    // From now on blocks given back are left for the arena's end, which
    // frees everything at once: for the owner's destructor, so that its
    // containers go without walking their blocks.
    void forgetBlocks() { m_forget = true; }

private:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kSmall = 4096;          // sizes up to this are kept in steps of 16 bytes
    static constexpr std::size_t kOwnMapping = 1 << 20;  // blocks from this size on are mapped on their own
    static constexpr int kLargeClasses = 9;              // powers of two above kSmall up to kOwnMapping
    struct Free
    {
        Free *next;
    };
    static std::size_t rounded(std::size_t bytes);
    void *take(std::size_t bytes);
    void newRegion(std::size_t atLeast);

    Free *m_small[kSmall / kAlign + 1] = {};
    Free *m_large[kLargeClasses] = {};
    char *m_at = nullptr;
    char *m_end = nullptr;
    std::size_t m_nextRegion = std::size_t(2) << 20;
    struct Mapping
    {
        void *start;
        std::size_t length;
    };
    std::vector<Mapping> m_regions;
    std::vector<Mapping> m_own; // blocks mapped on their own
    bool m_forget = false;
};

// A standard allocator over an arena; without one it takes the heap as
// std::allocator does. Containers carry it along when they are moved, copied
// or swapped, so a container keeps the arena it was made with.
template <typename T>
struct ArenaAllocator
{
    static_assert(alignof(T) <= 16);
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    Arena *arena = nullptr;

    ArenaAllocator() = default;
    explicit ArenaAllocator(Arena *a) : arena(a) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U> &other) : arena(other.arena)
    {
    }

    T *allocate(std::size_t n)
    {
        if (!arena)
            return std::allocator<T>().allocate(n);
        return static_cast<T *>(arena->allocate(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (!arena)
            std::allocator<T>().deallocate(p, n);
        else
            arena->deallocate(p, n * sizeof(T));
    }
    template <typename U>
    bool operator==(const ArenaAllocator<U> &other) const
    {
        return arena == other.arena;
    }
};

} // namespace xlsx
