#pragma once
// The zip package of an .xlsx workbook, held in memory: every part by its
// name, in the order of the archive. Reading and writing go through libzip.
#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlsx {

// Every failure of the workbook engine: a file that cannot be read or written,
// a package that is no workbook, a sheet that is missing, a cell outside the sheet.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class Package
{
public:
    // Appends the next piece of a part to chunk; false when the part is complete.
    using Producer = std::function<bool(std::string &chunk)>;

    struct Part
    {
        std::string name;
        std::string data;
        Producer producer; // when set, the part is written from it instead of data
    };

    // Throws Error when the bytes are no zip archive.
    static Package fromBytes(const QByteArray &bytes);
    static Package fromFile(const QString &path);

    // nullptr when the package has no such part.
    std::string *find(const std::string &name);
    const std::string *find(const std::string &name) const;
    void remove(const std::string &name);
    void set(const std::string &name, std::string data);
    // The part is produced piece by piece while the package is written, so that
    // a large part never needs to exist in memory as a whole.
    void setProducer(const std::string &name, Producer producer);

    // Writes the package to path through a temporary file in the same folder
    // that replaces the target in one step. Throws Error on failure.
    void save(const QString &path) const;
    const std::vector<Part> &parts() const { return m_parts; }

private:
    std::vector<Part> m_parts;
};

} // namespace xlsx
