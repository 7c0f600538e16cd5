#pragma once
// Writing the primitives a metafile DC received as an enhanced (EMF) or Windows (WMF) metafile. Internal
// to the UI layer.
#include <string>
#include <vector>

#include "kv/sys/atomic_file.h"
#include "kv/ui/dc.h"

class QImage;

namespace kvui {

struct MetafileSetup {
    bool windows = false;  // WMF instead of EMF
    std::string path;
    int width = 1, height = 1;  // the picture in device pixels
    int dpi = 96;
    RECT frame{};  // HIMETRIC (0.01 mm)
    std::string description;
};

// Whether a file of this name is written as a metafile (".emf", ".wmf", any case), and which kind.
bool IsMetafileName(const std::string& path, bool* windows);

class MetafileWriter {
public:
    // Opens the file (in fact a copy beside it, which replaces it when the whole file was written);
    // ok() tells whether it could be made.
    explicit MetafileWriter(const MetafileSetup& setup);
    ~MetafileWriter();
    MetafileWriter(const MetafileWriter&) = delete;
    MetafileWriter& operator=(const MetafileWriter&) = delete;
    bool ok() const { return m_ok; }
    // Writes the records of the primitives (device coordinates, MM_TEXT) and the end of the file.
    bool write(const std::vector<KVDrawOp>& ops);
    // Writes a raster picture over the whole frame and the end of the file.
    bool writeImage(const QImage& img);
    const std::string& error() const { return m_error; }
    struct Sink;

private:
    bool close();
    MetafileSetup m_setup;
    kvsys::AtomicFile m_file;
    Sink* m_sink = nullptr;
    bool m_ok = false;
    std::string m_error;
};

}  // namespace kvui
