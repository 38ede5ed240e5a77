#include "foundation/xlsx/arena.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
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

} // namespace

Arena::~Arena()
{
    for (const Mapping &m : m_regions)
        ::munmap(m.start, m.length);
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
    if (bytes >= kOwnMapping)
        return mapHuge(hugeLength(bytes));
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
    if (!block)
        return;
    if (bytes >= kOwnMapping) {
        ::munmap(block, hugeLength(bytes));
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
    void *region = mapHuge(length);
    m_regions.push_back({region, length});
    m_at = static_cast<char *>(region);
    m_end = m_at + length;
    if (m_nextRegion < kMaxRegion)
        m_nextRegion *= 2;
}

} // namespace xlsx
