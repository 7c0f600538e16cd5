#pragma once
// A text source read forward line by line in large blocks: each line comes as a view without its line feed
// (and without a carriage return before it), with the byte position just after it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

class CLineSource {
public:
    CLineSource() = default;
    ~CLineSource();
    CLineSource(const CLineSource&) = delete;
    CLineSource& operator=(const CLineSource&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    std::int64_t Length() const { return m_length; }
    // The next reads start at a byte position.
    void Seek(std::int64_t position);
    // Gives back a buffer that a long line made large; the next read goes on where the last one stopped.
    void Shrink();
    // The next line; false at the end. after is the position just after the line's line feed (or the end).
    // A read error throws CFileException.
    bool Next(std::string_view& line, std::int64_t& after);
    // The next line's first bytes, at most limit of them (without a carriage return before the line feed when
    // the whole line fits); the rest of the line is passed over without being held. False at the end.
    bool NextPrefix(std::string& prefix, std::size_t limit);

private:
    bool fill();
    int m_fd = -1;
    std::string m_path;
    std::int64_t m_length = 0;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0;  // unread bytes in the buffer
    std::int64_t m_bufferPos = 0;  // file position of m_buffer[0]
    bool m_eof = false;
};

}  // namespace kvx
