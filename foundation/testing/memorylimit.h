#pragma once
// No memory left, for tests: while a MemoryLimit lives, the process may map
// no more memory than it had mapped when the limit was made (its address-space
// limit is set to that), so that an allocation that needs new memory fails
// as on a machine with none left: operator new throws std::bad_alloc, a
// mapping fails. Memory already mapped and freed may still serve. The old
// limit is back when the object goes, also while an exception unwinds.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class MemoryLimit
{
public:
    MemoryLimit()
    {
        long kb = -1;
        if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, "VmSize:", 7) == 0)
                    kb = std::strtol(line + 7, nullptr, 10);
            std::fclose(status);
        }
        if (kb <= 0 || getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(kb) * 1024;
        m_active = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~MemoryLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_old);
    }
    MemoryLimit(const MemoryLimit &) = delete;
    MemoryLimit &operator=(const MemoryLimit &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    bool m_active = false;
};
