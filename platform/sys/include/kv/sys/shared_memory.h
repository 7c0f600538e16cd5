#pragma once
// Named shared memory between processes. Windows-style names ("Global\Kavrel") keep their last
// component. The creator's object removes the name when it goes; a process that opened it keeps its
// mapping, so it can still read what the creator left after the creator ended.
#include <cstddef>
#include <string>

#include "kv/export.h"

class KV_EXPORT CSharedMemory {
public:
    CSharedMemory();
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates the named memory of size bytes, zero-filled; fails when it exists already.
    bool Create(const std::string& name, std::size_t size);
    // Opens existing memory; readOnly maps it for reading only.
    bool Open(const std::string& name, std::size_t size, bool readOnly);
    void Close();
    bool IsOpen() const { return m_data != nullptr; }
    void* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // The system name used for a Windows-style one.
    static std::string SystemName(const std::string& name);

private:
    bool map(int fd, std::size_t size, bool readOnly);
    void* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_name;
    bool m_owner = false;
};
