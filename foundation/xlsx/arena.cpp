#include "foundation/xlsx/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

namespace xlsx {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMaxRegion = std::size_t(32) << 20;

// `length` bytes (a multiple of kHugePage) starting at a huge page's border,
// advised for huge pages.
void *mapHuge(std::size_t length)
{
    void *raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t tail = start + length + kHugePage - (aligned + length);
    if (tail > 0)
        ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    void *block = reinterpret_cast<void *>(aligned);
    ::madvise(block, length, MADV_HUGEPAGE); // a kernel that maps no huge pages answers EINVAL: pages as usual
    return block;
}

std::size_t hugeLength(std::size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Mappings that arenas gone left for the next ones, so that a report run
// after another finds its memory mapped already (on this kind of virtual
// machine even a huge page costs several milliseconds the first time). They
// are marked free: under memory pressure the kernel takes their pages back
// (a later arena then reads zeros there, which it does not mind), otherwise
// they stay.
class KeptMappings
{
public:
    // A kept mapping of at least `length` bytes (the largest when `largest`,
    // else the smallest), or none (start null).
    std::pair<void *, std::size_t> take(std::size_t length, bool largest)
    {
        std::lock_guard lock(m_mutex);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->second < length)
                continue;
            if (best == m_kept.end() || (largest ? it->second > best->second : it->second < best->second))
                best = it;
        }
        if (best == m_kept.end())
            return {nullptr, 0};
        const auto found = *best;
        m_kept.erase(best);
        m_bytes -= found.second;
        return found;
    }
    void giveBack(void *start, std::size_t length)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_bytes + length <= kMaxKept) {
                ::madvise(start, length, MADV_FREE);
                m_kept.emplace_back(start, length);
                m_bytes += length;
                return;
            }
        }
        ::munmap(start, length);
    }

private:
    static constexpr std::size_t kMaxKept = std::size_t(256) << 20;
    std::mutex m_mutex;
    std::vector<std::pair<void *, std::size_t>> m_kept;
    std::size_t m_bytes = 0;
};

KeptMappings &kept()
{
    static KeptMappings *k = new KeptMappings; // never destroyed: arenas may outlive static objects
    return *k;
}

} // namespace

Arena::~Arena()
{
    for (const Mapping &m : m_regions)
        kept().giveBack(m.start, m.length);
    for (const Mapping &m : m_own)
        kept().giveBack(m.start, m.length);
}

std::size_t Arena::rounded(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes <= kSmall)
        return (bytes + kAlign - 1) & ~(kAlign - 1);
    return std::bit_ceil(bytes);
}

void *Arena::allocate(std::size_t bytes)
{
    if (bytes >= kOwnMapping) {
        const std::size_t length = hugeLength(bytes);
        auto [start, keptLength] = kept().take(length, false);
        m_own.reserve(m_own.size() + 1);
        if (!start) {
            start = mapHuge(length);
            keptLength = length;
        }
        m_own.push_back({start, keptLength});
        return start;
    }
    const std::size_t size = rounded(bytes);
    Free **list = size <= kSmall ? &m_small[size / kAlign] : &m_large[std::countr_zero(size) - std::countr_zero(kSmall) - 1];
    if (Free *f = *list) {
        *list = f->next;
        return f;
    }
    return take(size);
}

void Arena::deallocate(void *block, std::size_t bytes) noexcept
{
    if (!block || m_forget)
        return;
    if (bytes >= kOwnMapping) {
        auto it = std::find_if(m_own.begin(), m_own.end(), [&](const Mapping &m) { return m.start == block; });
        if (it != m_own.end()) {
            kept().giveBack(it->start, it->length);
            m_own.erase(it);
        }
        return;
    }
    const std::size_t size = rounded(bytes);
    Free **list = size <= kSmall ? &m_small[size / kAlign] : &m_large[std::countr_zero(size) - std::countr_zero(kSmall) - 1];
    Free *f = static_cast<Free *>(block);
    f->next = *list;
    *list = f;
}

void *Arena::take(std::size_t size)
{
    if (std::size_t(m_end - m_at) < size)
        newRegion(size);
    void *block = m_at;
    m_at += size;
    return block;
}

void Arena::newRegion(std::size_t atLeast)
{
    // Regions grow from 2 MB to 32 MB, so that a small sheet stays small.
    std::size_t length = m_nextRegion;
    while (length < atLeast)
        length *= 2;
    m_regions.reserve(m_regions.size() + 1);
    auto [region, keptLength] = kept().take(atLeast, true);
    if (region) {
        length = keptLength;
    } else {
        region = mapHuge(length);
    }
    m_regions.push_back({region, length});
    m_at = static_cast<char *>(region);
    m_end = m_at + length;
    if (m_nextRegion < kMaxRegion)
        m_nextRegion *= 2;
}

} // namespace xlsx
