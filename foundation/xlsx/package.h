#pragma once
// The zip package of an .xlsx workbook, held in memory: every part by its
// name, in the order of the archive. Reading and writing go through libzip;
// the parts are deflated in one go by libdeflate (about three times zlib's
// speed at its fastest level, and smaller) and handed to libzip deflated.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

// Every failure of the workbook engine: a file that cannot be read or written,
// a package that is no workbook, a sheet that is missing, a cell outside the sheet.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A block of memory mapped for one large buffer (a sheet's XML, its deflated
// bytes). It grows by remapping, so its bytes are never copied, and its pages
// are mapped in one call as it grows rather than by one page fault each while
// it fills: on a virtual machine a fault can cost more than writing the page.
class MappedBlock
{
public:
    MappedBlock() = default;
    MappedBlock(const MappedBlock &) = delete;
    MappedBlock &operator=(const MappedBlock &) = delete;
    ~MappedBlock();

    char *data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    // At least `capacity` bytes, the contents kept. Throws std::bad_alloc.
    void reserve(std::size_t capacity);

private:
    char *m_data = nullptr;
    std::size_t m_capacity = 0;
};

// A part's deflated bytes (raw deflate) with the size and CRC-32 of the bytes
// before deflating.
struct DeflatedPart
{
    MappedBlock block;
    std::size_t length = 0; // of the deflated bytes in block
    std::uint32_t crc = 0;
    std::uint64_t size = 0;

    std::string_view bytes() const { return std::string_view(block.data(), length); }
};

class Package
{
public:
    struct Part
    {
        std::string name;
        std::string data;                             // the part's bytes, unless deflated
        std::shared_ptr<const DeflatedPart> deflated; // set by setDeflated
        // Set by setStreamed: the part's next piece, valid until the next
        // call; empty at the end.
        std::function<std::string_view()> stream;
    };

    // Throws Error when the bytes are no zip archive.
    static Package fromBytes(const QByteArray &bytes);
    static Package fromFile(const QString &path);

    // nullptr when the package has no such part (or holds it deflated only).
    std::string *find(const std::string &name);
    const std::string *find(const std::string &name) const;
    void remove(const std::string &name);
    void set(const std::string &name, std::string data);
    // The part from bytes that are deflated at once and not kept: a large part
    // that the caller produced in a buffer of its own goes into the package
    // without a copy of its text.
    void setDeflated(const std::string &name, std::string_view bytes);
    // The part produced piece by piece while the package is written and
    // deflated as it comes (zlib), so that a large part never lies in memory
    // whole: a few small buffers are used over and over.
    void setStreamed(const std::string &name, std::function<std::string_view()> next);

    // Writes the package to path through a temporary file in the same folder
    // that replaces the target in one step. Throws Error on failure.
    void save(const QString &path) const;
    const std::vector<Part> &parts() const { return m_parts; }

private:
    std::vector<Part> m_parts;
};

} // namespace xlsx
