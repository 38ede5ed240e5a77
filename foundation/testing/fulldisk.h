#pragma once
// A full disk for tests: while a FullDisk lives, no file of this process can
// grow beyond `bytes` (the file-size limit of the process); a write past it
// fails as a write on a full disk does, with an error (EFBIG), instead of
// ending the process. Files already larger stay as they are and can be read.
//
// A FullFileSystem is the real thing where the process may mount one (as
// root, or with the right to mount): a small tmpfs over a folder, filled up,
// so that a write there fails with ENOSPC. It is mounted in a mount namespace
// of the calling thread alone, made private first, so that nothing of it is
// seen outside; mounted() is false where that cannot be done.
//
// A ReadOnlyFolder is a folder that even root cannot write into (which a
// folder's permissions do not stop): the folder bound over itself read-only,
// in a mount namespace of the calling thread alone as above, so that a write
// there fails with EROFS. Where the process may not mount, its permissions
// are taken away instead (r-x); writable() probes whether it can still be
// written (root ignores permissions), for a test to skip then.
//
// An ImmutableFolder refuses, even to root, that anything in it be made,
// removed or renamed (EPERM): the folder's immutable attribute, set while it
// lives. Setting it takes the right to (root); active() is false without it,
// or where the file system keeps no such attribute.
//
// While a WithoutRootRights lives, the calling thread works on files without
// the capabilities that let root pass over their permissions (the other
// threads and the process keep theirs), so that a folder that its owner may
// not write refuses a file there (EACCES) to root as to an ordinary user.
// For an ordinary user nothing changes: the permissions do it already.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// The calling thread in a mount namespace of its own, private, so that what
// it mounts is seen nowhere else; false where that cannot be done.
inline bool mountNamespaceOfOwn()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FullFileSystem
{
public:
    explicit FullFileSystem(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (!mountNamespaceOfOwn())
            return;
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    // Takes every byte left with a file of its own; true once a write
    // failed with ENOSPC.
    bool fill()
    {
        const QByteArray path = m_folder + "/.filler";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 1024 && !full; ++i)
            full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (mountNamespaceOfOwn() && ::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) == 0) {
            m_bound = true;
            if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
                return;
        }
        m_permissions = QFile::permissions(folder);
        m_chmodded = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }
    ~ReadOnlyFolder()
    {
        if (m_chmodded)
            QFile::setPermissions(QFile::decodeName(m_folder), m_permissions);
        if (m_bound)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Whether a new file can still be made in the folder (it is removed again).
    bool writable() const
    {
        const QByteArray probe = m_folder + "/.probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }

private:
    QByteArray m_folder;
    bool m_bound = false;
    bool m_chmodded = false;
    QFileDevice::Permissions m_permissions;
};

class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        int flags = 0;
        if (!attributes(FS_IOC_GETFLAGS, &flags))
            return;
        m_flags = flags;
        flags |= FS_IMMUTABLE_FL;
        m_active = attributes(FS_IOC_SETFLAGS, &flags);
    }
    ~ImmutableFolder()
    {
        if (m_active)
            attributes(FS_IOC_SETFLAGS, &m_flags);
    }
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;

    bool active() const { return m_active; }

private:
    bool attributes(unsigned long request, int *flags) const
    {
        const int fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool done = ::ioctl(fd, request, flags) == 0;
        ::close(fd);
        return done;
    }

    QByteArray m_folder;
    int m_flags = 0;
    bool m_active = false;
};

class WithoutRootRights
{
public:
    WithoutRootRights()
    {
        if (!capabilities(SYS_capget, m_old))
            return;
        __user_cap_data_struct fewer[2] = {m_old[0], m_old[1]};
        fewer[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_changed = capabilities(SYS_capset, fewer);
    }
    ~WithoutRootRights()
    {
        if (m_changed)
            capabilities(SYS_capset, m_old);
    }
    WithoutRootRights(const WithoutRootRights &) = delete;
    WithoutRootRights &operator=(const WithoutRootRights &) = delete;

private:
    // The calling thread's capabilities, read or set (pid 0: this thread).
    static bool capabilities(long call, __user_cap_data_struct *data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(call, &header, data) == 0;
    }

    __user_cap_data_struct m_old[2]{};
    bool m_changed = false;
};
