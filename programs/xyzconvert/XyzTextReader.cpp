/*
 * Reads one text file line by line in upper case and keeps the state its users share: the data
 * start, the line count, and whether the end or a read failure was met. Lines are fetched through
 * readRaw; ReadLine counts them, while FindNextLine and CountLineBlock move through the file
 * without touching that count. Once the end is met, reads answer false until a rewind, a seek to
 * the data start or a new open.
 */
#include "XyzTextReader.h"

#include "kv/prompt.h"

bool CXyzTextReader::openFile(const std::string& path)
{
    if (m_open) CStdioFile::Abort();
    m_open = false;
    // On failure the reader is left closed but the earlier path stays, so Reopen would return to
    // the earlier file.
    if (!CStdioFile::Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText)) return false;
    m_path = path;
    m_pathKnown = true;
    m_endReached = false;
    m_readFailed = false;
    try {
        m_fileLength = CStdioFile::GetLength();
    } catch (const CFileException&) {
        // An unknown length is taken as 0, which ProgressPercent shows as 100.
        m_fileLength = 0;
    }
    m_open = true;
    return true;
}

bool CXyzTextReader::Open(const std::string& path)
{
    if (openFile(path)) return true;
    AfxMessageBox("Could not open file!");
    return false;
}

bool CXyzTextReader::Reopen()
{
    // A reader already open stays where it stands; a caller that needs the beginning must rewind.
    if (m_open) return true;
    if (!m_pathKnown || m_path.empty()) return false;
    return openFile(m_path);
}

void CXyzTextReader::Close()
{
    if (m_open) CStdioFile::Abort();
    m_open = false;
    m_lineCounter = 0;
}

void CXyzTextReader::CloseAndReset()
{
    Close();
    m_endReached = false;
    m_path.clear();
    m_pathKnown = false;
}

void CXyzTextReader::Rewind()
{
    if (m_open) Seek(0, begin);
    // The read failure mark is not cleared here; only opening the file does that.
    m_endReached = false;
    m_lineCounter = 0;
}

void CXyzTextReader::SeekDataStart()
{
    // The line counter is left alone, so numbers from ReadLine after this seek do not restart with
    // the data.
    if (m_open) Seek(m_dataStart, begin);
    m_endReached = false;
}

std::int64_t CXyzTextReader::Position() const
{
    return m_open ? GetPosition() : 0;
}

bool CXyzTextReader::readRaw(std::string& line)
{
    if (!m_open || m_endReached) {
        m_endReached = true;
        return false;
    }
    bool got = false;
    try {
        got = ReadString(line);
    } catch (const CFileException&) {
        // Falls through to the end-of-file path; ReadFailed is what lets WritePass tell a broken
        // read from a real end.
        m_readFailed = true;
    }
    if (!got) {
        m_endReached = true;
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    xyz::UpperCase(line);
    return true;
}

bool CXyzTextReader::ReadLine(std::string& line, std::int64_t& number)
{
    if (!readRaw(line)) {
        number = -1;
        return false;
    }
    number = ++m_lineCounter;
    return true;
}

void CXyzTextReader::ReadHeader(std::vector<XyzHeaderEntry>& header, std::size_t keep)
{
    header.clear();
    m_headerNotKept = 0;
    m_dataStart = Position();
    std::string line;
    std::int64_t number = 0;
    while (ReadLine(line, number)) {
        const xyz::LineKind kind = xyz::Classify(line);
        // Leaves before the data start is moved, so SeekDataStart returns to this record although
        // it has been read. An empty line is a record too and ends the block.
        if (kind == xyz::LineKind::Record) break;
        if (kind == xyz::LineKind::Comment) {
            if (header.size() < keep)
                header.push_back({line, number});
            else
                ++m_headerNotKept;
        }
        m_dataStart = Position();
    }
}

void CXyzTextReader::FindNextLine(std::string& name, std::int64_t& counter)
{
    name.clear();
    std::string line;
    // An empty name afterwards means that the file ended without another header.
    while (name.empty() && readRaw(line)) {
        ++counter;
        if (xyz::Classify(line) == xyz::LineKind::Header) name = xyz::HeaderName(line);
    }
}

bool CXyzTextReader::CountLineBlock(std::int64_t& counter, std::string& name, std::int64_t& records,
                                    std::int64_t& characters)
{
    records = 0;
    characters = 0;
    std::int64_t read = 0;
    std::string line;
    while (readRaw(line)) {
        ++read;
        switch (xyz::Classify(line)) {
        case xyz::LineKind::Header:
            name = xyz::HeaderName(line);
            counter += read;
            return true;
        case xyz::LineKind::Record:
            if (!line.empty()) {
                ++records;
                characters += static_cast<std::int64_t>(line.size());
            }
            break;
        case xyz::LineKind::Comment: break;
        }
    }
    // The end of the file also answers true, with name unchanged; EndReached tells the two apart.
    return true;
}
