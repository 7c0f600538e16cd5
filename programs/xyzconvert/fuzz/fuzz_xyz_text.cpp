// libFuzzer target: an XYZ text file of any bytes through everything that reads outside files here: the line
// kinds with the field split and the column count, the label reader, and the cutter's counting pass and writer
// (with a column choice taken from the first byte).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FileCutter.h"
#include "XyzText.h"
#include "XyzTextReader.h"

namespace {
std::string scratch(const char* name)
{
    return "/tmp/fuzz_xyz_text." + std::to_string(::getpid()) + "." + name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string input = scratch("xyz"), output = scratch("out");
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }

    CXyzTextReader reader;
    if (reader.Open(input)) {
        std::vector<XyzHeaderEntry> header;
        reader.ReadHeader(header);
        std::int64_t columns = -1;
        std::string line;
        std::int64_t number = 0;
        while (reader.ReadLine(line, number) && number < 20) columns = std::max(columns, xyz::CountTokens(line));
        reader.Rewind();
        std::vector<std::string> fields;
        while (reader.ReadLine(line, number)) {
            if (xyz::Classify(line) == xyz::LineKind::Header) (void)xyz::HeaderName(line);
            xyz::SplitLine(line, std::min<std::int64_t>(columns, 64), fields);
        }
        std::vector<std::string> labels(8);
        xyz::ReadLabelFile(input, labels);

        std::vector<xyz::CutterLine> lines;
        xyz::ScanLines(reader, lines);
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i].selected = (choice >> (i % 8)) & 1u;
        xyz::CutSettings settings;
        for (int c = 0; c < 6; ++c) settings.columnSelected.push_back(((choice >> c) & 1u) != 0);
        settings.labelLine = header.empty() ? -1 : header.back().lineNumber;
        xyz::XyzOutput out;
        if (reader.Reopen() && out.Open(output)) xyz::WriteCut(reader, out, lines, settings);
        reader.Close();
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    return 0;
}
