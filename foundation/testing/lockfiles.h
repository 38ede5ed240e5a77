#pragma once
// Lock files of spreadsheet programs for tests, and the box a report shows
// when its working copy is held by a lock that names nobody.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace lockfiles {

// Writes bytes as the lock file at path.
inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// LibreOffice's lock line: its own user name, the login, the host, the time
// and the profile's URL.
inline QByteArray libreOffice(const QString &name, const QString &login, const QString &host)
{
    return QStringLiteral("%1,%2,%3,15.12.2026 18:34,file:///home/%2/.config/libreoffice/4;")
        .arg(name, login, host)
        .toUtf8();
}

// Excel's owner file: a length byte and the legacy name padded to 54 bytes,
// then the length in 16 bits and the name in UTF-16, 165 bytes in all.
inline QByteArray excel(const QString &name)
{
    const QByteArray legacy = name.toLatin1();
    QByteArray b(1, char(legacy.size()));
    b += legacy;
    b += QByteArray(54 - b.size(), ' ');
    b += char(name.size());
    b += char(0);
    b += QByteArray(reinterpret_cast<const char *>(name.utf16()), 2 * name.size());
    b += QByteArray(165 - b.size(), '\0');
    return b;
}

// A child process that holds a file open, as a spreadsheet program holds
// the workbook it shows, until the Holder ends.
class Holder
{
public:
    Holder() = default;
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // True once the child has the file open.
    bool start(const QString &path)
    {
        m_process.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; exec sleep 600"),
                         QStringLiteral("sh"), path});
        return m_process.waitForStarted(30000) && m_process.waitForReadyRead(30000)
            && m_process.readAllStandardOutput().startsWith("ready");
    }

private:
    QProcess m_process;
};

// The report's box for a working copy held by a lock that names no user
// (an empty lock file): the copy, and the lock to delete when nobody has the
// copy open.
inline QString unknownHolderBox(const QString &copyPath, const QString &lockPath)
{
    return QStringLiteral("คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ\n"
                          "ไฟล์ที่เปิดค้างอยู่\n%1\n"
                          "ไม่ทราบว่าผู้ใดเปิดอยู่\n"
                          "หากไม่มีผู้ใดเปิดไฟล์นี้อยู่ ให้ลบไฟล์ล็อก\n%2\nแล้วสั่งพิมพ์ใหม่")
        .arg(QFileInfo(copyPath).absoluteFilePath(), QFileInfo(lockPath).absoluteFilePath());
}

} // namespace lockfiles
