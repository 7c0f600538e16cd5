// The SeaSPY log reader on any bytes: the format check, the preview of the records, the settings as detected
// and the data pass into a survey file that is read back.
#include <cstdint>
#include <cstdio>

#include "fuzz_common.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/ascii_settings.h"
#include "kv/exchange/progress_dlg.h"

namespace {

// The import of an opened log with the settings the dialog proposes, without the dialog.
struct SeaSpyImport : CAsciiFileReader {
    int Run(CKVFileUtil* out)
    {
        kvx::CAsciiImportSettings settings;
        settings.csv = 0;
        settings.channels = &m_channels;
        settings.previewLines = &m_preview;
        settings.Analyse();
        settings.ApplyKinds();
        m_output = out;
        CImportProgressStep progress("Loading data from the file");
        m_channelCount = static_cast<int>(m_channels.size());
        m_lines.clear();
        m_lines.push_back({"LINE 1", m_recordCount, m_source.Length()});
        return buildOutput(out, progress.dlg,
                           [&](kvx::CChannelFiles& files) { return seaSpyDataPass(files, &progress.dlg); });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::setUp();
    const std::string source = kvfuzz::writeInput(data, size);
    SeaSpyImport reader;
    reader.scratchFolder = std::string(getenv("HOME"));
    if (!reader.OpenSeaSpyFile(source)) return 0;
    const std::string target = std::string(getenv("HOME")) + "/out.kvt";
    std::remove(target.c_str());
    CKVFileUtil out;
    if (!out.SetFileName(target, SVY_CREATE, nullptr)) return 0;
    if (reader.Run(&out)) kvfuzz::readBack(target);
    out.CloseCurFile();
    return 0;
}
