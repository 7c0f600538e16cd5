/*
 * Creates or opens a POSIX shared memory object and maps it into this process. Create and Open
 * both drop any earlier mapping first, and both finish in map, which takes over the file
 * descriptor and closes it. m_owner is set by Create alone, and Close uses it to decide whether to
 * unlink the name.
 */
#include "kv/sys/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kv/sys/error.h"

CSharedMemory::CSharedMemory() = default;

CSharedMemory::~CSharedMemory()
{
    Close();
}

std::string CSharedMemory::SystemName(const std::string& name)
{
    // Global\Kavrel becomes /Kavrel; a name ending in a separator leaves just /, which Create
    // refuses.
    const auto cut = name.find_last_of("\\/");
    return "/" + (cut == std::string::npos ? name : name.substr(cut + 1));
}

bool CSharedMemory::map(int fd, std::size_t size, bool readOnly)
{
    void* p = ::mmap(nullptr, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved because close may change errno; the mapping itself stays valid without the descriptor.
    const int e = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
        SetLastError(static_cast<DWORD>(e));
        return false;
    }
    m_data = p;
    m_size = size;
    return true;
}

bool CSharedMemory::Create(const std::string& name, std::size_t size)
{
    Close();
    if (size == 0 || SystemName(name) == "/") {
        SetLastError(EINVAL);
        return false;
    }
    const std::string sys = SystemName(name);
    int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(static_cast<DWORD>(errno));
        return false;
    }
    // A new object has length zero; growing it also supplies the zero bytes.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        SetLastError(static_cast<DWORD>(errno));
        ::close(fd);
        ::shm_unlink(sys.c_str());
        return false;
    }
    if (!map(fd, size, false)) {
        ::shm_unlink(sys.c_str());
        return false;
    }
    m_name = sys;
    m_owner = true;
    return true;
}

bool CSharedMemory::Open(const std::string& name, std::size_t size, bool readOnly)
{
    Close();
    const std::string sys = SystemName(name);
    int fd = ::shm_open(sys.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(static_cast<DWORD>(errno));
        return false;
    }
    struct stat st { };
    // Touching pages past the end of the object would raise SIGBUS, so a smaller one is refused
    // before mapping.
    if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size || size == 0) {
        SetLastError(EINVAL);
        ::close(fd);
        return false;
    }
    if (!map(fd, size, readOnly)) return false;
    m_name = sys;
    m_owner = false;
    return true;
}

void CSharedMemory::Close()
{
    if (m_data) ::munmap(m_data, m_size);
    if (m_owner && !m_name.empty()) ::shm_unlink(m_name.c_str());
    m_data = nullptr;
    m_size = 0;
    m_owner = false;
    m_name.clear();
}
