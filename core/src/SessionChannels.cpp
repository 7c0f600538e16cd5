#include "kv/core/SessionChannels.h"

#include "kv/core/FileSession.h"

int RewrittenChannelIndex(const CFileSession& session, int fileIndex)
{
    if (fileIndex < 0 || session.IsFileChannelMarkedToDelete(fileIndex)) return -1;
    int kept = 0;
    for (int position = 0; position < session.GetChannelNumber(); ++position) {
        const int channel = session.GetFileChanIndex(position);
        if (channel == fileIndex) return kept;
        if (channel >= 0 && !session.IsFileChannelMarkedToDelete(channel)) ++kept;
    }
    return -1;
}
