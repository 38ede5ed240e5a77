#include "foundation/xlsx/package.h"

#include "foundation/parallel.h"
#include "foundation/textfile.h"
#include "foundation/xlsx/keptpool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlsx {
namespace {

QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Parts up to this size are deflated harder: it costs next to nothing on a
// few kilobytes. Larger ones (the sheet) at the fastest level, which keeps a
// sheet's XML at about a tenth of its size.
constexpr size_t kSmallPart = 256 * 1024;

std::shared_ptr<const DeflatedPart> deflateBytes(std::string_view bytes)
{
    const int level = bytes.size() <= kSmallPart ? 6 : 1;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    auto out = std::make_shared<DeflatedPart>();
    // Room for the usual case first (the XML of a sheet deflates to about a
    // tenth), then, when that is too little, for the worst case.
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), bytes.size());
    out->block.reserve(std::min(bound, bytes.size() / 4 + 4096));
    out->length = libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(), out->block.data(),
                                              out->block.capacity());
    if (out->length == 0) {
        out->block.reserve(bound);
        out->length = libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(), out->block.data(),
                                                  out->block.capacity());
        if (out->length == 0)
            throw Error(QStringLiteral("cannot write the workbook: the compression failed"));
    }
    out->crc = std::uint32_t(libdeflate_crc32(0, bytes.data(), bytes.size()));
    out->size = bytes.size();
    return out;
}

std::atomic<unsigned> g_saveThreads{0};

// A large sheet is saved on as many threads as the program may use, up to
// kUsualSaveThreads, and up to kMostSaveThreads while that many processors
// are idle. The pieces are stored in order, so a thread that waits for a
// processor holds up the others: on a busy machine 8 threads saved slower
// than 4, on an idle one faster.
constexpr unsigned kUsualSaveThreads = 4;
constexpr unsigned kMostSaveThreads = 8;

// The most threads a save may take: the set number, else by the processors.
unsigned mostThreadsForSave()
{
    if (const unsigned set = g_saveThreads.load())
        return set;
    return std::min(parallel::processors(), kMostSaveThreads);
}

// The threads of the save that starts now (at most mostThreadsForSave()).
unsigned threadsForSave()
{
    if (const unsigned set = g_saveThreads.load())
        return set;
    const unsigned usable = parallel::processors();
    const unsigned usual = std::min(usable, kUsualSaveThreads);
    if (usable <= usual)
        return usual;
    // More while that many processors are idle: the threads ready to run
    // right now (the fourth field of /proc/loadavg, "4/912", this one among
    // them) leave the rest idle.
    unsigned running = 0;
    if (FILE *f = std::fopen("/proc/loadavg", "re")) {
        double load[3];
        unsigned all = 0;
        if (std::fscanf(f, "%lf %lf %lf %u/%u", &load[0], &load[1], &load[2], &running, &all) != 5)
            running = usable; // unknown: as busy
        std::fclose(f);
    } else {
        running = usable;
    }
    const unsigned others = running > 0 ? running - 1 : 0;
    const unsigned idle = others >= usable ? 0 : usable - others;
    return std::clamp(idle, usual, std::min(usable, kMostSaveThreads));
}

// The room first made for the deflated bytes of a piece of that size.
size_t deflatedRoom(size_t bytes)
{
    return bytes / 4 + 64 * 1024;
}

// ISA-L's deflate at level 1: on the XML of a sheet about twice libdeflate's
// speed at its fastest level and six times zlib's, and smaller than both.
class PieceDeflater
{
public:
    PieceDeflater() : m_levelBuffer(ISAL_DEF_LVL1_DEFAULT) {}

    // Deflates bytes into out from a fresh stream: ended by a sync flush
    // (an empty stored block, so the next piece starts on a byte of its own
    // with no block left open), or as the end of the whole stream when last.
    // Answers the length written; false on failure.
    bool deflate(std::string_view bytes, bool last, MappedBlock &out, size_t &length)
    {
        isal_deflate_init(&m_stream);
        m_stream.level = 1;
        m_stream.level_buf = m_levelBuffer.data();
        m_stream.level_buf_size = uint32_t(m_levelBuffer.size());
        m_stream.gzip_flag = IGZIP_DEFLATE;
        m_stream.end_of_stream = last ? 1 : 0;
        m_stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
        m_stream.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data()));
        m_stream.avail_in = uint32_t(bytes.size());
        // The usual case is a fifth or less of the input; more room when not.
        out.reserve(deflatedRoom(bytes.size()));
        length = 0;
        for (;;) {
            m_stream.next_out = reinterpret_cast<uint8_t *>(out.data()) + length;
            m_stream.avail_out = uint32_t(std::min<size_t>(out.capacity() - length, UINT32_MAX));
            const uint32_t room = m_stream.avail_out;
            if (isal_deflate(&m_stream) != COMP_OK)
                return false;
            length += room - m_stream.avail_out;
            const int state = m_stream.internal_state.state;
            // A flush is complete once all input is taken and room is left
            // (or a new block is due); the stream once it has ended.
            const bool done = m_stream.avail_in == 0
                && (last ? state == ZSTATE_END : m_stream.avail_out > 0 || state == ZSTATE_NEW_HDR);
            if (done)
                return true;
            if (m_stream.avail_out > 0 && room - m_stream.avail_out == 0 && m_stream.avail_in == 0)
                return false; // no progress with room left
            out.reserve(out.capacity() + bytes.size() / 2 + 64 * 1024);
        }
    }

private:
    isal_zstream m_stream{};
    std::vector<uint8_t> m_levelBuffer;
};

// A part in pieces while it is saved. Pieces are claimed in order by worker
// threads and by the saving thread (while it waits for the next piece); each
// is written into slot piece % (slot count), its CRC-32 taken and deflated
// into that slot; the saving thread writes the slots to the file in piece
// order, and a slot takes its next piece only after the one before is
// written. The part's size and CRC are known at the end.
class PieceSource
{
public:
    PieceSource(const Package::PieceWriter &write, size_t count, size_t slotCount)
        : m_write(write), m_count(count), m_slotCount(slotCount)
    {
    }
    ~PieceSource()
    {
        stop();
        // The slots' blocks serve the next save.
        KeptPool<Slot>::giveBack(m_slots);
    }

    // Starts the threads that help. False when there is no memory for a slot.
    bool start()
    {
        stop();
        m_failed = false;
        m_stopping = false;
        m_outOfMemory = false;
        m_claimed = m_read = 0;
        m_crc = 0;
        m_size = m_written = 0;
        if (m_slots.empty())
            KeptPool<Slot>::takeInto(m_slots, m_slotCount);
        try {
            while (m_slots.size() < m_slotCount)
                m_slots.push_back(std::make_unique<Slot>());
        } catch (...) {
            if (m_slots.empty())
                return false;
        }
        for (auto &slot : m_slots)
            slot->piece = kNone;
        // Threads beside the saving one, no more than the slots keep busy.
        // Unless set, a thread is worth starting for kPiecesPerThread pieces
        // or more: a small sheet saves faster on one thread than it takes to
        // wake others and map their memory, the more so on a busy machine.
        const size_t threads = g_saveThreads.load() ? g_saveThreads.load()
                                                    : std::min<size_t>(threadsForSave(), 1 + m_count / kPiecesPerThread);
        const size_t helpers = std::min<size_t>({threads - 1, m_slots.size() > 2 ? m_slots.size() - 2 : 0,
                                                 m_count > 1 ? m_count - 1 : 0});
        // One slot when the saving thread works alone (each piece is read
        // right after it is written, in the same buffer); with others, one
        // for each thread's piece and one for the piece being read.
        m_used = helpers == 0 ? 1 : std::min(m_slots.size(), helpers + 2);
        {
            std::lock_guard lock(m_mutex);
            m_working = helpers;
        }
        const size_t started = helpers ? parallel::pool().startCopies(helpers, [this] { work(); }) : 0;
        if (started < helpers) { // the saving thread does the rest
            std::lock_guard lock(m_mutex);
            m_working -= helpers - started;
        }
        return true;
    }

    // The deflated bytes of the next piece, in order, once they are there
    // (the saving thread writes and deflates pieces meanwhile); they stay
    // until release(). False on failure.
    bool next(std::string_view &deflated)
    {
        Slot &slot = *m_slots[m_read % m_used];
        if (!waitFor(slot))
            return false;
        deflated = std::string_view(slot.out.data(), slot.length);
        return true;
    }

    // The piece given by next() is written: its slot takes another piece.
    void release()
    {
        Slot &slot = *m_slots[m_read % m_used];
        m_crc = std::uint32_t(crc32_combine(m_crc, slot.crc, z_off_t(slot.size)));
        m_size += slot.size;
        m_written += slot.length;
        {
            std::lock_guard lock(m_mutex);
            slot.piece = kNone;
            ++m_read;
        }
        m_changed.notify_all();
        if (m_read == m_count)
            stop();
    }

    size_t count() const { return m_count; }


    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_working == 0; });
    }

    std::uint32_t crc() const { return m_crc; }
    std::uint64_t size() const { return m_size; }
    std::uint64_t written() const { return m_written; }
    // Whether a piece failed for want of memory (after next() answered false).
    bool outOfMemory()
    {
        std::lock_guard lock(m_mutex);
        return m_outOfMemory;
    }

private:
    static constexpr size_t kNone = size_t(-1);
    struct Slot
    {
        size_t piece = kNone; // the piece whose deflated bytes the slot holds
        MappedBlock out;
        size_t length = 0;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };

    // Claims the next piece when its slot is free (or, for a worker, waits
    // for it), writes and deflates it. False when there is none to do.
    bool doOne(std::unique_lock<std::mutex> &lock, bool mayWait)
    {
        for (;;) {
            if (m_stopping || m_failed || m_claimed == m_count)
                return false;
            if (m_claimed < m_read + m_used)
                break;
            if (!mayWait)
                return false;
            m_changed.wait(lock);
        }
        const size_t piece = m_claimed++;
        const size_t slotIndex = piece % m_used;
        Slot &slot = *m_slots[slotIndex];
        lock.unlock();
        bool ok = false;
        bool outOfMemory = false;
        try {
            const std::string_view bytes = m_write(piece, slotIndex);
            slot.crc = bytes.empty() ? 0 : crc32_gzip_refl(0, reinterpret_cast<const unsigned char *>(bytes.data()),
                                                           uint64_t(bytes.size()));
            slot.size = bytes.size();
            // Each thread keeps its deflater: the pool's threads are kept
            // from one save to the next.
            thread_local std::unique_ptr<PieceDeflater> deflater;
            if (!deflater)
                deflater = std::make_unique<PieceDeflater>();
            ok = deflater->deflate(bytes, piece + 1 == m_count, slot.out, slot.length);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        } catch (...) {
            ok = false;
        }
        lock.lock();
        if (ok)
            slot.piece = piece;
        else
            m_failed = true;
        m_outOfMemory = m_outOfMemory || outOfMemory;
        m_changed.notify_all();
        return true;
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        while (doOne(lock, true)) {
        }
        --m_working;
        m_changed.notify_all();
    }

    static constexpr size_t kPiecesPerThread = 16;

    // Until the slot holds the piece to be written next; the saving thread
    // works on pieces meanwhile. False on failure.
    bool waitFor(Slot &slot)
    {
        std::unique_lock lock(m_mutex);
        while (slot.piece != m_read) {
            if (m_failed)
                return false;
            if (!doOne(lock, false))
                m_changed.wait(lock);
        }
        return true;
    }

    const Package::PieceWriter &m_write;
    const size_t m_count;
    const size_t m_slotCount;
    std::vector<std::unique_ptr<Slot>> m_slots;
    size_t m_working = 0; // pool threads still in work()
    size_t m_used = 1;    // slots in use
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_claimed = 0; // pieces handed to a thread
    size_t m_read = 0;    // pieces written to the file
    bool m_failed = false;
    bool m_outOfMemory = false;
    bool m_stopping = false;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_written = 0;
};

// The zip archive of a package written straight to an open file: for each
// part a local header, the deflated bytes and, at the end, the central
// directory, laid out as libzip lays them out (no data descriptors, no extra
// fields, made on Unix by version 6.3, files of mode 0666). A part whose size
// and CRC are known only once it is written gets its header's three fields
// filled in afterwards.
// Sizes of 4 GB or more (zip64) are refused: no sheet comes near that.
[[noreturn]] void failedWriting(const QString &path, int error)
{
    if (!error)
        error = EIO;
    throw WriteError(QStringLiteral("cannot write the workbook %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
                     error);
}

void writeToDescriptor(int fd, const QString &path, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), size_t(1) << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failedWriting(path, n < 0 ? errno : EIO);
        bytes.remove_prefix(size_t(n));
    }
}

class ZipWriter
{
public:
    ZipWriter(int fd, const QString &path) : m_fd(fd), m_path(path)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        m_dosTime = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
        m_dosDate = std::uint16_t((std::max(local.tm_year - 80, 0) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    }

    // Starts a part: its local header, with the CRC and the sizes when known.
    void begin(const std::string &name, std::uint32_t crc, std::uint64_t size, std::uint64_t deflatedSize)
    {
        if (name.size() > 0xFFFF || m_entries.size() >= 0xFFFF)
            throw Error(QStringLiteral("cannot write the workbook: too many or too long part names"));
        // A name beyond ASCII is marked as UTF-8.
        const bool utf8 = std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; });
        Entry entry{name, crc, 0, 0, checkedOffset(m_offset), std::uint16_t(utf8 ? 0x0800 : 0)};
        setSizes(entry, size, deflatedSize);
        std::string header;
        header.reserve(30 + name.size());
        put32(header, 0x04034b50);
        put16(header, 20); // version needed: deflate
        put16(header, entry.flags);
        put16(header, 8);  // deflated
        put16(header, m_dosTime);
        put16(header, m_dosDate);
        put32(header, entry.crc);
        put32(header, entry.deflatedSize);
        put32(header, entry.size);
        put16(header, std::uint16_t(name.size()));
        put16(header, 0); // extra field
        header += name;
        m_entries.push_back(std::move(entry));
        write(header);
    }

    // The part's CRC and sizes, learnt after its bytes were written: into its
    // local header.
    void end(std::uint32_t crc, std::uint64_t size, std::uint64_t deflatedSize)
    {
        Entry &entry = m_entries.back();
        entry.crc = crc;
        setSizes(entry, size, deflatedSize);
        std::string fields;
        put32(fields, entry.crc);
        put32(fields, entry.deflatedSize);
        put32(fields, entry.size);
        writeAt(entry.offset + 14, fields);
    }

    void write(std::string_view bytes)
    {
        writeToDescriptor(m_fd, m_path, bytes);
        m_offset += bytes.size();
    }

    // The central directory and its end record (the save syncs the file).
    void finish()
    {
        const std::uint32_t directoryOffset = checkedOffset(m_offset);
        std::string directory;
        for (const Entry &entry : m_entries) {
            put32(directory, 0x02014b50);
            put16(directory, 0x033F); // made on Unix by version 6.3
            put16(directory, 20);
            put16(directory, entry.flags);
            put16(directory, 8);
            put16(directory, m_dosTime);
            put16(directory, m_dosDate);
            put32(directory, entry.crc);
            put32(directory, entry.deflatedSize);
            put32(directory, entry.size);
            put16(directory, std::uint16_t(entry.name.size()));
            put16(directory, 0);          // extra field
            put16(directory, 0);          // comment
            put16(directory, 0);          // disk
            put16(directory, 0);          // internal attributes
            put32(directory, 0100666u << 16); // a regular file, rw-rw-rw-
            put32(directory, entry.offset);
            directory += entry.name;
        }
        const std::uint32_t directorySize = checkedOffset(directory.size());
        put32(directory, 0x06054b50);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, std::uint16_t(m_entries.size()));
        put16(directory, std::uint16_t(m_entries.size()));
        put32(directory, directorySize);
        put32(directory, directoryOffset);
        put16(directory, 0); // comment
        write(directory);
    }

private:
    struct Entry
    {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t deflatedSize;
        std::uint32_t offset;
        std::uint16_t flags;
    };

    static void put16(std::string &out, std::uint16_t v)
    {
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
    static void put32(std::string &out, std::uint32_t v)
    {
        put16(out, std::uint16_t(v & 0xFFFF));
        put16(out, std::uint16_t(v >> 16));
    }
    static std::uint32_t checkedOffset(std::uint64_t v)
    {
        if (v >= 0xFFFFFFFFu)
            throw Error(QStringLiteral("cannot write the workbook: it would be 4 GB or larger"));
        return std::uint32_t(v);
    }
    static void setSizes(Entry &entry, std::uint64_t size, std::uint64_t deflatedSize)
    {
        entry.size = checkedOffset(size);
        entry.deflatedSize = checkedOffset(deflatedSize);
    }
    void writeAt(std::uint64_t offset, std::string_view bytes)
    {
        if (::pwrite(m_fd, bytes.data(), bytes.size(), off_t(offset)) != ssize_t(bytes.size()))
            fail();
    }
    [[noreturn]] void fail() { failedWriting(m_path, errno); }

    int m_fd;
    QString m_path;
    std::uint64_t m_offset = 0;
    std::uint16_t m_dosTime = 0;
    std::uint16_t m_dosDate = 0;
    std::vector<Entry> m_entries;
};

// The temporary files of earlier saves of the workbook that never ended
// (the program was killed or the machine stopped while it saved), removed:
// the files ".<name>.XXXXXX" beside it (QTemporaryFile's six letters or
// digits), regular files that no save holds locked. A save in progress
// holds its own locked, and a link or a folder of such a name stays.
void removeLeftoverTemporaries(const QFileInfo &target, const QString &ownTemporary)
{
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
    const QDir folder = target.absoluteDir();
    QDirIterator entries(folder.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QStringView tail = QStringView(name).sliced(prefix.size());
        const bool random = std::all_of(tail.begin(), tail.end(), [](QChar c) {
            return c.unicode() < 128 && std::isalnum(int(c.unicode()));
        });
        const QString path = folder.filePath(name);
        if (!random || path == ownTemporary)
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{}, named{};
        // Locked here: no save holds it. Still the same file under that name: removed.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(encoded.constData(), &named) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlink(encoded.constData());
        ::close(fd);
    }
}

} // namespace

Package Package::fromBytes(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!src) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw Error(QStringLiteral("cannot read the workbook: %1").arg(text));
    }
    zip_t *archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(src);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw Error(QStringLiteral("the file is no workbook (%1)").arg(text));
    }
    zip_error_fini(&error);

    const auto refuse = [archive](const QString &why) {
        zip_close(archive);
        throw Error(why);
    };
    const auto partName = [](const zip_stat_t &st) { return QString::fromUtf8(st.name); };

    // What the parts declare, before any is read: their sizes all together
    // stay within the bound (a part without a declared size may take what
    // the others leave).
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<zip_stat_t> entries;
    entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const std::string_view name(st.name);
        if (!name.empty() && name.back() == '/')
            continue; // folders carry nothing
        if (st.valid & ZIP_STAT_SIZE) {
            declared += std::min<std::uint64_t>(st.size, kMaxExpandedBytes + 1);
            if (declared > kMaxExpandedBytes)
                refuse(QStringLiteral("the workbook is damaged: its parts would take more than %1 MB (up to %2)")
                           .arg(kMaxExpandedBytes >> 20)
                           .arg(partName(st)));
        }
        entries.push_back(st);
    }

    Package package;
    package.m_parts.reserve(entries.size());
    std::uint64_t expanded = 0;
    for (const zip_stat_t &st : entries) {
        Part part;
        part.name = st.name;
        // A part may not yield more than it declares, nor the parts more
        // than the bound: reading stops at the first byte beyond.
        const std::uint64_t room = kMaxExpandedBytes - expanded;
        const std::uint64_t most = (st.valid & ZIP_STAT_SIZE) ? std::min<std::uint64_t>(st.size, room) : room;
        zip_file_t *file = zip_fopen_index(archive, st.index, 0);
        if (!file)
            refuse(QStringLiteral("cannot read the part %1 of the workbook").arg(partName(st)));
        part.data.reserve(size_t(std::min<std::uint64_t>(most, 64u << 20)));
        char buffer[65536];
        zip_int64_t n;
        bool tooLarge = false;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            if (std::uint64_t(n) > most - part.data.size()) {
                tooLarge = true;
                break;
            }
            part.data.append(buffer, size_t(n));
        }
        zip_fclose(file);
        if (tooLarge)
            refuse(QStringLiteral("the part %1 of the workbook is damaged: it expands beyond %2")
                       .arg(partName(st),
                            most < room ? QStringLiteral("its declared size")
                                        : QStringLiteral("%1 MB").arg(kMaxExpandedBytes >> 20)));
        if (n < 0)
            refuse(QStringLiteral("the part %1 of the workbook is damaged").arg(partName(st)));
        expanded += part.data.size();
        package.m_parts.push_back(std::move(part));
    }
    zip_close(archive);
    return package;
}

QByteArray Package::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (std::uint64_t(file.size()) > kMaxExpandedBytes)
        throw Error(QStringLiteral("%1 is no workbook: it is larger than %2 MB").arg(path).arg(kMaxExpandedBytes >> 20));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

Package Package::fromFile(const QString &path)
{
    return fromBytes(readFile(path));
}

std::string *Package::find(const std::string &name)
{
    for (auto &p : m_parts)
        if (p.name == name)
            return p.writePiece ? nullptr : &p.data;
    return nullptr;
}

const std::string *Package::find(const std::string &name) const
{
    return const_cast<Package *>(this)->find(name);
}

void Package::remove(const std::string &name)
{
    std::erase_if(m_parts, [&](const Part &p) { return p.name == name; });
}

void Package::set(const std::string &name, std::string data)
{
    for (auto &p : m_parts)
        if (p.name == name) {
            p = Part{name, std::move(data), 0, 0, nullptr};
            return;
        }
    m_parts.push_back(Part{name, std::move(data), 0, 0, nullptr});
}

void Package::setPieces(const std::string &name, size_t count, size_t slotCount, PieceWriter write)
{
    if (count == 0 || slotCount == 0) { // a deflated stream has at least its last block
        set(name, std::string());
        return;
    }
    Part part{name, std::string(), count, slotCount, std::move(write)};
    for (auto &p : m_parts)
        if (p.name == name) {
            p = std::move(part);
            return;
        }
    m_parts.push_back(std::move(part));
}

size_t Package::pieceSlots()
{
    // Room for every thread's piece and for the one being written to the
    // file, and one more, so that a thread seldom waits for the file; for
    // as many threads as a save may take (a slot costs nothing until used).
    return size_t(mostThreadsForSave()) + 2;
}

void setSaveThreads(unsigned threads) { g_saveThreads = threads; }
unsigned saveThreads() { return threadsForSave(); }

MappedBlock::~MappedBlock()
{
    if (m_data)
        ::munmap(m_data, m_capacity);
}

void MappedBlock::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    capacity = (capacity + page - 1) / page * page;
    void *block = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    char *data = static_cast<char *>(block);
    // The new pages at once; a kernel without this (before Linux 5.14) maps
    // them on first use as usual.
    ::madvise(data + m_capacity, capacity - m_capacity, MADV_POPULATE_WRITE);
    m_data = data;
    m_capacity = capacity;
}

WriteError::WriteError(const QString &message, int error) : Error(message), m_error(error) {}

bool WriteError::noRoom() const
{
    return isNoRoomError(m_error);
}

std::unique_ptr<QTemporaryFile> temporaryBeside(const QString &path)
{
    int error = 0;
    QString errorText;
    std::unique_ptr<QTemporaryFile> temp = temporaryFileBeside(path, &error, &errorText);
    if (!temp)
        throw WriteError(QStringLiteral("cannot write in %1: %2").arg(QFileInfo(path).absolutePath(), errorText),
                         error ? error : EIO);
    // Held while the file lives, so that another save of the workbook
    // leaves the file alone; a save that is killed lets go of it.
    ::flock(temp->handle(), LOCK_EX | LOCK_NB);
    return temp;
}

void writeAll(QFileDevice &file, std::string_view bytes)
{
    writeToDescriptor(file.handle(), file.fileName(), bytes);
}

void Package::save(const QString &path, QTemporaryFile *temporary) const
{
    const QFileInfo target(path);
    // A temporary of its own is removed again when anything fails before
    // the rename.
    std::unique_ptr<QTemporaryFile> own;
    if (!temporary) {
        own = temporaryBeside(path);
        temporary = own.get();
    }
    QTemporaryFile &temp = *temporary;
    const QString tempPath = temp.fileName();
    removeLeftoverTemporaries(target, tempPath);
    // The workbook from the temporary's first byte, whatever it held.
    if (::ftruncate(temp.handle(), 0) != 0 || ::lseek(temp.handle(), 0, SEEK_SET) != 0)
        failedWriting(tempPath, errno);
    ZipWriter zip(temp.handle(), tempPath);
    for (const Part &part : m_parts) {
        if (part.writePiece) {
            // Running out of memory is told as such (std::bad_alloc), not as
            // a workbook that cannot be written.
            PieceSource pieces(part.writePiece, part.pieceCount, part.pieceSlots);
            if (!pieces.start())
                throw std::bad_alloc();
            zip.begin(part.name, 0, 0, 0);
            for (size_t i = 0; i < pieces.count(); ++i) {
                std::string_view deflated;
                if (!pieces.next(deflated)) {
                    if (pieces.outOfMemory())
                        throw std::bad_alloc();
                    throw Error(QStringLiteral("cannot write the workbook: the part %1 could not be written")
                                    .arg(QString::fromStdString(part.name)));
                }
                zip.write(deflated);
                pieces.release();
            }
            zip.end(pieces.crc(), pieces.size(), pieces.written());
        } else {
            const std::shared_ptr<const DeflatedPart> deflated = deflateBytes(part.data);
            zip.begin(part.name, deflated->crc, deflated->size, deflated->length);
            zip.write(deflated->bytes());
        }
    }
    zip.finish();
    // Synced, renamed over the working copy as named (a link there is
    // replaced) with the permissions of the file it replaces, the folder
    // synced. A failure there (a full disk or quota, a folder that cannot be
    // written) says why, as a failed write does.
    if (const int error = replaceWithTemporary(temp.handle(), tempPath, path))
        failedWriting(path, error);
    temp.setAutoRemove(false); // its name is the workbook's now
}

} // namespace xlsx
