/*
 * Builds malformed or oversized xlsx archives from a valid workbook for tests of how the engine
 * copes, and measures the process's peak memory. Each writer reads every entry's expanded bytes
 * with libzip into Part records, changes or adds entries, deflates them, and writes a zip by hand
 * in writeArchive, whose headers take CRC and expanded size from the Part fields rather than from
 * the data; that is what lets writeExpanding declare sizes the data lacks. resetPeak must run
 * before peakGrowthMb; they share g_residentAtReset and read Linux's /proc/self files.
 */
#include "hostiletemplates.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace hostile {
namespace {

// writeArchive copies crc, size and method into the headers unchecked, so they describe the entry
// only as far as the code that filled them made them.
struct Part
{
    std::string name;
    std::string bytes;        // as stored in the archive
    std::uint32_t crc = 0;
    std::uint32_t size = 0;   // declared expanded size
    std::uint16_t method = 8; // deflated
};

// Every part of the workbook, read with libzip itself.
bool readParts(const QString &path, std::vector<Part> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    bool ok = true;
    // Reading stops at the first entry that cannot be stat'ed, opened or read; entries read before
    // that stay in parts, but the result is false.
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_file_t *file = nullptr;
        // zip_fopen_index yields an entry's expanded content, so each Part leaves here with
        // uncompressed bytes and crc and size still 0.
        ok = zip_stat_index(archive, zip_uint64_t(i), 0, &st) == 0 && (file = zip_fopen_index(archive, zip_uint64_t(i), 0));
        if (!ok)
            break;
        Part part;
        part.name = st.name;
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            part.bytes.append(buffer, size_t(n));
        // zip_fread returns 0 at the end and -1 on an error, so only a clean end counts.
        ok = n == 0;
        zip_fclose(file);
        parts.push_back(std::move(part));
    }
    zip_close(archive);
    return ok;
}

// Little-endian, as zip headers store every integer.
void put16(std::string &out, std::uint16_t v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}

void put32(std::string &out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

// The part's bytes deflated, with their CRC and size.
bool deflatePart(Part &p)
{
    // CRC and size come from the uncompressed bytes, before these are replaced by the compressed
    // stream.
    p.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(p.bytes.data()), uInt(p.bytes.size())));
    p.size = std::uint32_t(p.bytes.size());
    p.method = 8;
    z_stream z{};
    // Window bits -15 give raw deflate data without zlib's header and checksum, the form a zip
    // entry stores.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound plus slack lets one Z_FINISH call end the stream; if it does not, the result is
    // false.
    std::string out(deflateBound(&z, uLong(p.bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(p.bytes.data());
    z.avail_in = uInt(p.bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    p.bytes = std::move(out);
    return ok;
}

// A zip archive of the parts, their headers as the parts say.
bool writeArchive(const QString &path, const std::vector<Part> &parts)
{
    std::string out, directory;
    for (const Part &p : parts) {
        // The offset is taken before the local header is appended, for the central entry to point
        // back to.
        const std::uint32_t offset = std::uint32_t(out.size());
        // The local header and the central directory entry are built from the same fields in one
        // pass; the central one adds the version made by, the trailing fields and the offset.
        for (std::string *header : {&out, &directory}) {
            const bool central = header == &directory;
            put32(*header, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(*header, 20); // made by
            put16(*header, 20);     // needed to extract
            put16(*header, 0);      // flags
            put16(*header, p.method);
            put16(*header, 0);      // time
            put16(*header, 0x21);   // date: 1 January 1980
            put32(*header, p.crc);
            // The compressed size is the stored byte count, the expanded size p.size as given,
            // which need not match the data.
            put32(*header, std::uint32_t(p.bytes.size()));
            put32(*header, p.size);
            put16(*header, std::uint16_t(p.name.size()));
            put16(*header, 0); // extra field
            if (central) {
                put16(*header, 0); // comment
                put16(*header, 0); // disk
                put16(*header, 0); // internal attributes
                put32(*header, 0); // external attributes
                put32(*header, offset);
            }
            *header += p.name;
        }
        out += p.bytes;
    }
    const std::uint32_t directoryOffset = std::uint32_t(out.size());
    out += directory;
    // End record: disks 0, the entry count for this disk and in all, the directory's size and
    // offset, no comment; counts are 16-bit and offsets 32-bit, with no zip64 records.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, std::uint16_t(parts.size()));
    put16(out, std::uint16_t(parts.size()));
    put32(out, std::uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

// A raw deflate stream of `megabytes` MB of zeros: one megabyte deflated
// and ended by a full flush (no reference reaches back before it), repeated,
// then the last, empty block.
bool zerosDeflated(std::uint64_t megabytes, std::string &stream, std::uint32_t &crc)
{
    // Only one megabyte is compressed; its compressed chunk is repeated, so building the stream
    // costs the compressed size times megabytes, not the expanded size.
    const std::string zeros(size_t(1) << 20, '\0');
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::string chunk(deflateBound(&z, uLong(zeros.size())) + 64, '\0'), tail(64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef *>(chunk.data());
    z.avail_out = uInt(chunk.size());
    // Z_FULL_FLUSH ends the chunk on a byte boundary without the final-block bit, so copies can
    // follow one another.
    bool ok = deflate(&z, Z_FULL_FLUSH) == Z_OK && z.avail_in == 0;
    chunk.resize(chunk.size() - z.avail_out);
    z.next_out = reinterpret_cast<Bytef *>(tail.data());
    z.avail_out = uInt(tail.size());
    // Finishing with no input left yields only the last, empty block, kept in tail.
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    tail.resize(tail.size() - z.avail_out);
    deflateEnd(&z);
    if (!ok)
        return false;
    stream.clear();
    stream.reserve(chunk.size() * megabytes + tail.size());
    const uLong one = crc32(0, reinterpret_cast<const Bytef *>(zeros.data()), uInt(zeros.size()));
    uLong all = 0;
    for (std::uint64_t i = 0; i < megabytes; ++i) {
        stream += chunk;
        // crc32_combine extends the CRC by another megabyte of zeros without reading them;
        // megabytes 3 gives the CRC of 3 MiB of zeros, and 0 leaves only tail with CRC 0.
        all = crc32_combine(all, one, z_off_t(zeros.size()));
    }
    stream += tail;
    crc = std::uint32_t(all);
    return true;
}

// -1 if the file cannot be read or no line starts with field; the values are in kB, so 2048 kB
// becomes 2 MB.
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Stays -1 until resetPeak reads the resident size; peakGrowthMb reports -1 while it is negative.
double g_residentAtReset = -1;

} // namespace

// Only the first entry named part changes: depth opening <a> tags then as many closing ones go
// before its last closing tag, e.g. depth 2 inserts <a><a></a></a>; false if no entry has the name
// or it has no closing tag.
bool writeDeep(const QString &source, const QString &target, const char *part, int depth)
{
    std::vector<Part> parts;
    if (!readParts(source, parts))
        return false;
    for (Part &p : parts) {
        if (p.name != part)
            continue;
        const size_t end = p.bytes.rfind("</");
        if (end == std::string::npos)
            return false;
        std::string nested;
        // Each level takes 7 bytes, 3 for <a> and 4 for </a>.
        nested.reserve(size_t(depth) * 7);
        for (int i = 0; i < depth; ++i)
            nested += "<a>";
        for (int i = 0; i < depth; ++i)
            nested += "</a>";
        p.bytes.insert(end, nested);
        // Every entry is deflated again, since readParts left them expanded and writeArchive marks
        // them deflated.
        for (Part &q : parts)
            if (!deflatePart(q))
                return false;
        return writeArchive(target, parts);
    }
    return false;
}

bool writeExpanding(const QString &source, const QString &target, const QList<Expansion> &expansions)
{
    std::vector<Part> parts;
    if (!readParts(source, parts))
        return false;
    for (Part &q : parts)
        if (!deflatePart(q))
            return false;
    int n = 0;
    for (const Expansion &e : expansions) {
        Part p;
        // Each expansion becomes a new entry xl/media/image<n>.png, numbered from 1, with no
        // content type added.
        p.name = "xl/media/image" + std::to_string(++n) + ".png";
        p.method = 8;
        if (!zerosDeflated(e.megabytes, p.bytes, p.crc))
            return false;
        // A declared of 0 means the true size megabytes << 20, e.g. 5 gives 5242880; a size past
        // 32 bits, such as 4096 MB with nothing declared, cannot go in the header and fails.
        const std::uint64_t size = e.declared ? e.declared : e.megabytes << 20;
        if (size > 0xffffffffu)
            return false;
        p.size = std::uint32_t(size);
        parts.push_back(std::move(p));
    }
    return writeArchive(target, parts);
}

bool writePartTwice(const QString &source, const QString &target, const std::string &part, const std::string &bytes)
{
    std::vector<Part> parts;
    if (!readParts(source, parts))
        return false;
    // The extra entry goes after all others, so when the source already holds part the archive
    // ends with two entries of that name, the new bytes last.
    parts.push_back(Part{part, bytes});
    for (Part &q : parts)
        if (!deflatePart(q))
            return false;
    return writeArchive(target, parts);
}

bool resetPeak()
{
    // "5" sets the peak back to the memory in use now (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // The resident size is read before the reset so the baseline is not taken after it; false when
    // clear_refs cannot be written or VmRSS was not read.
    g_residentAtReset = statusMb("VmRSS:");
    return clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5") == 1 && g_residentAtReset >= 0;
}

double peakGrowthMb()
{
    const double peak = statusMb("VmHWM:");
    // Growth is VmHWM minus the resident size at reset, both in MB; -1 if either reading failed.
    return peak < 0 || g_residentAtReset < 0 ? -1 : peak - g_residentAtReset;
}

} // namespace hostile
