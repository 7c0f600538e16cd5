#pragma once
// The one reader of the loaded XYZ file: the main dialog owns it, every tool reads the file again through it.
// Every line it hands over is upper-cased and without its line break (the carriage return of CR LF dropped).
#include <cstdint>
#include <string>
#include <vector>

#include "XyzText.h"
#include "kv/sys/file.h"

// A line of the header block and its file line number (the first line of the file is 1).
struct XyzHeaderEntry {
    std::string text;
    std::int64_t lineNumber = 0;
};

class CXyzTextReader : public CStdioFile {
public:
    CXyzTextReader() = default;
    // Opens for reading; says "Could not open file!" and answers false when it cannot.
    bool Open(const std::string& path);
    // Opens the last opened file again (no message); true when open afterwards.
    bool Reopen();
    // Closes; the path and the data start are kept.
    void Close() override;
    // Closes and forgets the path.
    void CloseAndReset();
    void Rewind();
    void SeekDataStart();
    // The next line, upper-cased, and its number (lines read since the last Rewind or Close); false and -1 at
    // the end of the file or on a read failure.
    bool ReadLine(std::string& line, std::int64_t& number);
    // The header block: the comment lines up to the first data record (line headers among them passed over);
    // the data start is set after the last of them, and the reader stands after the first data record.
    // Only the first `keep` comment lines are kept; the others are counted (HeaderLinesNotKept), so a file of many
    // comments costs the lines the Header list shows, not the file's size.
    static constexpr std::size_t kHeaderLinesKept = 1000;
    void ReadHeader(std::vector<XyzHeaderEntry>& header, std::size_t keep = kHeaderLinesKept);
    std::int64_t HeaderLinesNotKept() const { return m_headerNotKept; }
    // Skips to the next line header; counter counts every line read.
    void FindNextLine(std::string& name, std::int64_t& counter);
    // Counts one survey line's non-empty records and their characters up to the next line header, whose name
    // it gives; counter then is the file line number of that header. At the end of the file counter stays.
    bool CountLineBlock(std::int64_t& counter, std::string& name, std::int64_t& records, std::int64_t& characters);

    bool IsOpen() const { return m_open; }
    bool EndReached() const { return m_endReached; }
    // Whether a read failed (the end of the file was taken for it).
    bool ReadFailed() const { return m_readFailed; }
    std::int64_t LineCounter() const { return m_lineCounter; }
    std::int64_t FileLength() const { return m_fileLength; }
    std::int64_t DataStart() const { return m_dataStart; }
    std::int64_t Position() const;
    const std::string& Path() const { return m_path; }
    bool PathKnown() const { return m_pathKnown; }

private:
    bool openFile(const std::string& path);
    // The next line, upper-cased, without counting it.
    bool readRaw(std::string& line);

    std::int64_t m_lineCounter = 0;
    bool m_endReached = false;
    bool m_readFailed = false;
    std::int64_t m_fileLength = 0;
    std::int64_t m_dataStart = 0;
    std::int64_t m_headerNotKept = 0;
    bool m_open = false;
    std::string m_path;
    bool m_pathKnown = false;
};
