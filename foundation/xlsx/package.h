#pragma once
// The zip package of an .xlsx workbook, held in memory: every part by its
// name, in the order of the archive. Reading and writing go through libzip;
// the small parts are deflated in one go by libdeflate, a part written in
// pieces (a sheet) piece by piece by ISA-L's deflate on a few threads, and
// libzip gets the deflated bytes and stores them as they are.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

class QFileDevice;
class QTemporaryFile;

namespace xlsx {

// Every failure of the workbook engine: a file that cannot be read or written,
// a package that is no workbook, a sheet that is missing, a cell outside the sheet.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A file that could not be written, with the errno of the step that failed
// (writeFailureOf in foundation/textfile.h tells what kind of failure it is)
// and whether for want of room: the disk or the user's quota is full, or the
// file grew larger than a file may.
class WriteError : public Error
{
public:
    WriteError(const QString &message, int error);
    int error() const { return m_error; }
    bool noRoom() const;

private:
    int m_error;
};

// A new temporary file beside the file at path, named ".<name>.XXXXXX" in the
// same folder, so that renaming it over the file replaces the file in one
// step. It is open, and locked (flock) while it lives, so that the save of
// another workbook of that name leaves it alone; it is removed when destroyed
// unless it replaced the file. Throws WriteError when it cannot be made.
std::unique_ptr<QTemporaryFile> temporaryBeside(const QString &path);
// Writes every byte at the file's position. Throws WriteError.
void writeAll(QFileDevice &file, std::string_view bytes);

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

// How many pieces of a part in pieces are written and deflated at once, on
// as many threads (the saving thread among them): 0 (the default) picks by
// the processors the program may use, at most 4 (up to 8 while as many
// processors are idle when the save starts), and by the part's size (one
// thread per 16 pieces, about 8 MB of a sheet's XML); 1 does everything on
// the saving thread. The bytes written are the same for every setting.
void setSaveThreads(unsigned threads);
unsigned saveThreads();

// The most bytes that the parts of one package may expand to, all together,
// and so the most that one part may: 512 MB. The templates are a few
// kilobytes (a site's template with a picture a few megabytes) and the
// largest sheet the program writes, plan and result of a year of 50,000
// sub-activities, is 105 MB of XML; a package that says it holds more, or a
// part that expands beyond the size it declares, is refused as damaged
// before its bytes take the memory. The file of a package may not be larger
// either.
constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t(512) << 20;

class Package
{
public:
    // Writes piece `piece` of a part in pieces into the writer's buffer number
    // `slot` (below the slot count given to setPieces) and answers its bytes, which
    // may also lie elsewhere; they must stay as they are until the writer is
    // called again with the same slot. Called on several threads at once,
    // each with a slot of its own.
    using PieceWriter = std::function<std::string_view(std::size_t piece, std::size_t slot)>;

    struct Part
    {
        std::string name;
        std::string data; // the part's bytes, unless written in pieces
        // Set by setPieces.
        std::size_t pieceCount = 0;
        std::size_t pieceSlots = 0;
        PieceWriter writePiece;
    };

    // Throws Error when the bytes are no zip archive, or when its parts would
    // expand beyond kMaxExpandedBytes or beyond the sizes they declare.
    static Package fromBytes(const QByteArray &bytes);
    static Package fromFile(const QString &path);
    // The bytes of a package file (fromFile reads it so). Throws Error when
    // it cannot be read or is larger than kMaxExpandedBytes.
    static QByteArray readFile(const QString &path);

    // nullptr when the package has no such part (or holds it in pieces only).
    std::string *find(const std::string &name);
    const std::string *find(const std::string &name) const;
    void remove(const std::string &name);
    void set(const std::string &name, std::string data);
    // The part as `count` pieces, written by `write` into `slotCount` buffers
    // (pieceSlots() keeps every thread busy) while the package is saved: the part's bytes
    // are the pieces one after another. Each piece
    // is deflated on its own (ended by a sync flush, the last one by the end
    // of the stream) right after it is written, while other threads write
    // and deflate the next pieces, so a large part never lies in memory whole
    // and its deflated bytes do not depend on the number of threads. The
    // writer and what it refers to must live until save returns.
    void setPieces(const std::string &name, std::size_t count, std::size_t slotCount, PieceWriter write);
    // The buffers a piece writer needs: pieces written but not yet stored.
    static std::size_t pieceSlots();

    // Writes the package to path through a temporary file in the same folder
    // that replaces the target in one step (replaceWithTemporary,
    // foundation/textfile.h: a link at path is replaced, not written
    // through): the temporary given (made by temporaryBeside(path); what it
    // holds is replaced), else one of its own. Throws Error on failure
    // (WriteError when a write, the sync or the rename failed, saying whether
    // for want of room); the target stays as it was, and a temporary of its
    // own is removed.
    void save(const QString &path, QTemporaryFile *temporary = nullptr) const;
    const std::vector<Part> &parts() const { return m_parts; }
    // Every part, a name that the archive holds twice among them (find
    // answers the first).
    std::vector<Part> &parts() { return m_parts; }

private:
    std::vector<Part> m_parts;
};

} // namespace xlsx
