#include "foundation/xlsx/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace xlsx {
namespace {

QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// The state of one produced part while libzip reads it. The producer runs on
// a thread of its own and hands over pieces through a short queue, so that
// the part's XML is produced while libzip deflates the pieces before it: the
// save takes about as long as the slower of the two instead of their sum.
// The pieces' buffers go round between the two threads and are reused.
struct ProducedPart
{
    explicit ProducedPart(const Package::Producer *p) : producer(p) {}
    ~ProducedPart() { stop(); }

    const Package::Producer *producer;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> ready;  // produced, not yet read
    std::vector<std::string> spare; // read, for reuse
    bool done = false;              // the producer gave its last piece (or failed)
    bool failed = false;
    bool cancelled = false;
    std::thread worker;
    std::string current; // the piece libzip is reading
    size_t position = 0;

    static constexpr size_t kQueued = 4;

    void start()
    {
        stop();
        ready.clear();
        current.clear();
        position = 0;
        done = failed = cancelled = false;
        worker = std::thread([this] { produce(); });
    }
    void stop()
    {
        if (!worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(lock);
            cancelled = true;
        }
        changed.notify_all();
        worker.join();
    }
    void produce()
    {
        bool more = true;
        while (more) {
            std::string piece;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [this] { return cancelled || ready.size() < kQueued; });
                if (cancelled)
                    return;
                if (!spare.empty()) {
                    piece = std::move(spare.back());
                    spare.pop_back();
                }
            }
            piece.clear();
            try {
                more = (*producer)(piece);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                failed = done = true;
                changed.notify_all();
                return;
            }
            std::lock_guard<std::mutex> hold(lock);
            ready.push_back(std::move(piece));
            done = !more;
            changed.notify_all();
        }
    }
    // The next piece into current; false at the end (or on failure).
    bool next()
    {
        std::unique_lock<std::mutex> hold(lock);
        spare.push_back(std::move(current));
        current = std::string();
        position = 0;
        changed.notify_all();
        changed.wait(hold, [this] { return !ready.empty() || done; });
        if (ready.empty())
            return false;
        current = std::move(ready.front());
        ready.pop_front();
        changed.notify_all();
        return true;
    }
};

zip_int64_t readProduced(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *part = static_cast<ProducedPart *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        part->start();
        return 0;
    case ZIP_SOURCE_READ: {
        char *out = static_cast<char *>(data);
        zip_uint64_t written = 0;
        while (written < length) {
            if (part->position == part->current.size()) {
                if (!part->next())
                    break;
                continue;
            }
            const size_t n = std::min<size_t>(length - written, part->current.size() - part->position);
            std::memcpy(out + written, part->current.data() + part->position, n);
            part->position += n;
            written += n;
        }
        if (written == 0) {
            std::lock_guard<std::mutex> hold(part->lock);
            if (part->failed)
                return -1;
        }
        return zip_int64_t(written);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        part->stop();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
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
            return &p.data;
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
            p.data = std::move(data);
            p.producer = nullptr;
            return;
        }
    m_parts.push_back({name, std::move(data), nullptr});
}

void Package::setProducer(const std::string &name, Producer producer)
{
    for (auto &p : m_parts)
        if (p.name == name) {
            p.data.clear();
            p.producer = std::move(producer);
            return;
        }
    m_parts.push_back({name, std::string(), std::move(producer)});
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
    std::list<ProducedPart> produced; // alive until the archive is closed
    for (const Part &part : m_parts) {
        zip_source_t *src;
        if (part.producer) {
            produced.emplace_back(&part.producer);
            src = zip_source_function(archive, readProduced, &produced.back());
        } else {
            src = zip_source_buffer(archive, part.data.data(), part.data.size(), 0);
        }
        zip_int64_t index = src ? zip_file_add(archive, part.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            const QString text = QString::fromLocal8Bit(zip_strerror(archive));
            zip_discard(archive);
            throw Error(QStringLiteral("cannot write the workbook: %1").arg(text));
        }
        // Fast deflate: the sheet parts are large and repetitive, level 1 keeps them small enough.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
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
