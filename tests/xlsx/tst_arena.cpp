// The workbook's arena: blocks of every size class are aligned, never
// overlap, keep what is written into them while others are taken and given
// back, and are handed out again after they are given back; containers over
// it keep their arena through copies and moves.
#include "foundation/xlsx/arena.h"

#include <QTest>

#include <cstdint>
#include <cstring>
#include <vector>

class TstArena : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void containers();
    void mappingsKeptForTheNextArena();
};

namespace {

struct Block
{
    unsigned char *at;
    std::size_t size;
    unsigned char mark;
};

bool intact(const Block &b)
{
    for (std::size_t i = 0; i < b.size; ++i)
        if (b.at[i] != static_cast<unsigned char>(b.mark + i % 7))
            return false;
    return true;
}

void fill(Block &b)
{
    for (std::size_t i = 0; i < b.size; ++i)
        b.at[i] = static_cast<unsigned char>(b.mark + i % 7);
}

} // namespace

void TstArena::blocks_data()
{
    QTest::addColumn<std::vector<std::size_t>>("sizes");
    // Small sizes are kept in steps of 16 bytes, larger ones in powers of two,
    // from 1 MB on each block is mapped on its own.
    QTest::newRow("small") << std::vector<std::size_t>{1, 15, 16, 17, 24, 552, 4095, 4096};
    QTest::newRow("powers of two") << std::vector<std::size_t>{4097, 8192, 8193, 262144, 600000, 1048575};
    QTest::newRow("mapped on their own") << std::vector<std::size_t>{1048576, 3 * 1048576 + 1};
    QTest::newRow("mixed, more than one region") << std::vector<std::size_t>{552, 1048575, 40, 900000, 100000, 2097152, 7};
}

void TstArena::blocks()
{
    QFETCH(std::vector<std::size_t>, sizes);
    xlsx::Arena arena;
    std::vector<Block> blocks;
    unsigned char mark = 1;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : sizes) {
            Block b{static_cast<unsigned char *>(arena.allocate(size)), size, mark++};
            QVERIFY(b.at);
            QCOMPARE(reinterpret_cast<std::uintptr_t>(b.at) % 16, std::uintptr_t(0));
            fill(b);
            blocks.push_back(b);
        }
    }
    for (const Block &b : blocks)
        QVERIFY(intact(b)); // no block overlaps another
    // Every other block given back, then taken again at its size: the blocks
    // still held keep their bytes, and a block given back is handed out again.
    std::vector<Block> kept, freed;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        (i % 2 ? freed : kept).push_back(blocks[i]);
    for (const Block &b : freed)
        arena.deallocate(b.at, b.size);
    int reused = 0;
    for (Block b : freed) {
        auto *again = static_cast<unsigned char *>(arena.allocate(b.size));
        if (b.size < 1048576) // own mappings go back to the system
            reused += again == freed[0].at || std::any_of(freed.begin(), freed.end(), [&](const Block &f) { return f.at == again; });
        b.at = again;
        b.mark = mark++;
        fill(b);
        kept.push_back(b);
    }
    for (const Block &b : kept)
        QVERIFY(intact(b));
    const auto small = std::count_if(freed.begin(), freed.end(), [](const Block &b) { return b.size < 1048576; });
    QCOMPARE(reused, int(small));
    for (const Block &b : kept)
        arena.deallocate(b.at, b.size);
}

void TstArena::containers()
{
    xlsx::Arena arena;
    using Vector = std::vector<int, xlsx::ArenaAllocator<int>>;
    Vector a{xlsx::ArenaAllocator<int>(&arena)};
    for (int i = 0; i < 300000; ++i) // grows through every class up to its own mapping
        a.push_back(i);
    Vector copy(a);
    QVERIFY(copy.get_allocator() == a.get_allocator());
    Vector plain;                      // no arena: the heap
    QVERIFY(!(plain.get_allocator() == a.get_allocator()));
    plain = copy;                      // takes the arena along
    QVERIFY(plain.get_allocator() == a.get_allocator());
    Vector moved(std::move(copy));
    a.clear();
    a.shrink_to_fit();
    QCOMPARE(moved.size(), std::size_t(300000));
    QCOMPARE(plain.size(), std::size_t(300000));
    for (int i = 0; i < 300000; i += 997) {
        QCOMPARE(moved[std::size_t(i)], i);
        QCOMPARE(plain[std::size_t(i)], i);
    }
}

// A block mapped on its own goes back to the process when its arena goes
// and the next arena takes it again; blocks given back after forgetBlocks
// are left for the arena's end.
void TstArena::mappingsKeptForTheNextArena()
{
    const std::size_t size = 9 * 1048576 + 1; // 10 MB mapped: no other case here maps that length
    void *first = nullptr;
    {
        xlsx::Arena a;
        first = a.allocate(size);
        std::memset(first, 0x5a, size);
        void *small = a.allocate(100);
        a.forgetBlocks();
        a.deallocate(small, 100);
        a.deallocate(first, size);
    }
    xlsx::Arena b;
    auto *again = static_cast<unsigned char *>(b.allocate(size));
    QCOMPARE(static_cast<void *>(again), first);
    std::memset(again, 0x11, size); // writable through its whole length
    QCOMPARE(again[size - 1], static_cast<unsigned char>(0x11));
    b.deallocate(again, size);
}

QTEST_GUILESS_MAIN(TstArena)
#include "tst_arena.moc"
