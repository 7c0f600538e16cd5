#include "kv/core/SessionChannels.h"

#include "kv/core/FileSession.h"
#include "kv/core/GridAppData.h"
#include "kv/core/PlotterAppData.h"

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

KVReopenState ReopenStateOf(const CFileSession& session)
{
    KVReopenState state;
    state.line = session.currentProfile;
    if (const CPlotterAppData* plot = session.GetPlotterAppData())
        for (int curve = 0; curve < plot->GetCurveNumber(); ++curve)
            if (plot->GetChannelIndex(curve) != -1) state.plotterChannels.push_back(plot->GetChannelIndex(curve));
    if (const CGridAppData* grid = session.GetGridAppData()) {
        state.grid.data = RewrittenChannelIndex(session, grid->GetDataChannelIndex());
        state.grid.x = RewrittenChannelIndex(session, grid->GetXChannelIndex());
        state.grid.y = RewrittenChannelIndex(session, grid->GetYChannelIndex());
    }
    return state;
}
