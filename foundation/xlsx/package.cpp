#include "foundation/xlsx/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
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

// What libzip reads one part from: its deflated bytes and where libzip reads next.
struct DeflatedSource
{
    std::shared_ptr<const DeflatedPart> part;
    size_t position = 0;
};

// The commands that the zip sources here answer alike: their error (none of
// their own) and what they support.
zip_int64_t otherSourceCommand(void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_ERROR: {
        zip_error_t error;
        zip_error_init(&error);
        const zip_int64_t n = zip_error_to_data(&error, data, length);
        zip_error_fini(&error);
        return n;
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// A zip source of bytes that are deflated already: libzip stores them as
// they are (the method, size and CRC in its stat tell it so).
zip_int64_t readDeflated(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<DeflatedSource *>(state);
    const DeflatedPart &part = *source->part;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const size_t n = std::min<size_t>(size_t(length), part.length - source->position);
        std::memcpy(data, part.block.data() + source->position, n);
        source->position += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = part.size;
        st->comp_size = part.length;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = part.crc;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC
            | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    default:
        return otherSourceCommand(data, length, command);
    }
}

// A part deflated while libzip reads it: the producer's pieces go through
// zlib straight into libzip's buffer. Its size and CRC are known at the end,
// when libzip asks for them.
struct StreamedSource
{
    const std::function<std::string_view()> *next = nullptr;
    z_stream zs{};
    bool open = false;
    bool inputDone = false;
    bool finished = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t written = 0;

    ~StreamedSource() { close(); }
    void close()
    {
        if (open)
            deflateEnd(&zs);
        open = false;
    }
};

zip_int64_t readStreamed(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<StreamedSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->close();
        source->zs = z_stream{};
        if (deflateInit2(&source->zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return -1;
        source->open = true;
        source->inputDone = source->finished = false;
        source->crc = 0;
        source->size = source->written = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (!source->open || source->finished)
            return 0;
        z_stream &zs = source->zs;
        zs.next_out = static_cast<Bytef *>(data);
        zs.avail_out = uInt(std::min<zip_uint64_t>(length, 1u << 30));
        const uInt room = zs.avail_out;
        while (zs.avail_out > 0 && !source->finished) {
            if (zs.avail_in == 0 && !source->inputDone) {
                std::string_view piece;
                try {
                    piece = (*source->next)();
                } catch (...) {
                    return -1;
                }
                source->inputDone = piece.empty();
                if (!piece.empty()) // crc32_z of no buffer is the initial value, not the CRC so far
                    source->crc = std::uint32_t(
                        crc32_z(source->crc, reinterpret_cast<const Bytef *>(piece.data()), piece.size()));
                source->size += piece.size();
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
                zs.avail_in = uInt(piece.size());
            }
            const int result = deflate(&zs, source->inputDone ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                source->finished = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                return -1;
        }
        source->written += room - zs.avail_out;
        return zip_int64_t(room - zs.avail_out);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        source->close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        if (source->finished) {
            st->size = source->size;
            st->comp_size = source->written;
            st->crc = source->crc;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
        }
        return sizeof(zip_stat_t);
    }
    default:
        return otherSourceCommand(data, length, command);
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

    Package package;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    package.m_parts.reserve(size_t(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        Part part;
        part.name = st.name;
        if (!part.name.empty() && part.name.back() == '/')
            continue; // folders carry nothing
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            zip_close(archive);
            throw Error(QStringLiteral("cannot read the part %1 of the workbook").arg(QString::fromStdString(part.name)));
        }
        if (st.valid & ZIP_STAT_SIZE)
            part.data.reserve(size_t(st.size));
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            part.data.append(buffer, size_t(n));
        zip_fclose(file);
        if (n < 0) {
            zip_close(archive);
            throw Error(QStringLiteral("the part %1 of the workbook is damaged").arg(QString::fromStdString(part.name)));
        }
        package.m_parts.push_back(std::move(part));
    }
    zip_close(archive);
    return package;
}

Package Package::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    return fromBytes(file.readAll());
}

std::string *Package::find(const std::string &name)
{
    for (auto &p : m_parts)
        if (p.name == name)
            return p.deflated ? nullptr : &p.data;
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
            p = Part{name, std::move(data), nullptr, nullptr};
            return;
        }
    m_parts.push_back(Part{name, std::move(data), nullptr, nullptr});
}

void Package::setStreamed(const std::string &name, std::function<std::string_view()> next)
{
    Part part{name, std::string(), nullptr, std::move(next)};
    for (auto &p : m_parts)
        if (p.name == name) {
            p = std::move(part);
            return;
        }
    m_parts.push_back(std::move(part));
}

void Package::setDeflated(const std::string &name, std::string_view bytes)
{
    Part part{name, std::string(), deflateBytes(bytes), nullptr};
    for (auto &p : m_parts)
        if (p.name == name) {
            p = std::move(part);
            return;
        }
    m_parts.push_back(std::move(part));
}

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

void Package::save(const QString &path) const
{
    const QFileInfo target(path);
    const QFileDevice::Permissions permissions = target.exists()
        ? target.permissions()
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A temporary name beside the target, so that the final rename stays on one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.%1.XXXXXX").arg(target.fileName()));
    if (!temp.open())
        throw Error(QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();

    int errorCode = 0;
    zip_t *archive = zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive)
        throw Error(QStringLiteral("cannot create %1").arg(tempPath));
    std::list<DeflatedSource> sources; // alive until the archive is closed
    std::list<StreamedSource> streamed;
    for (const Part &part : m_parts) {
        zip_source_t *src;
        if (part.stream) {
            streamed.emplace_back();
            streamed.back().next = &part.stream;
            src = zip_source_function(archive, readStreamed, &streamed.back());
        } else {
            try {
                sources.push_back({part.deflated ? part.deflated : deflateBytes(part.data)});
            } catch (...) {
                zip_discard(archive);
                throw;
            }
            src = zip_source_function(archive, readDeflated, &sources.back());
        }
        zip_int64_t index = src ? zip_file_add(archive, part.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            const QString text = QString::fromLocal8Bit(zip_strerror(archive));
            zip_discard(archive);
            throw Error(QStringLiteral("cannot write the workbook: %1").arg(text));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        const QString text = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        throw Error(QStringLiteral("cannot write the workbook: %1").arg(text));
    }
    // Every byte on the disk before the workbook replaces the old one.
    {
        const int fd = ::open(QFile::encodeName(tempPath).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced) {
            QFile::remove(tempPath);
            throw Error(QStringLiteral("cannot write the workbook: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tempPath);
        throw Error(QStringLiteral("cannot replace %1").arg(path));
    }
    // The temporary file is private to the user; give the workbook the permissions of the file it replaces.
    QFile::setPermissions(target.absoluteFilePath(), permissions);
}

} // namespace xlsx
