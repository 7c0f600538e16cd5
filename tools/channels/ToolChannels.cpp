/*
 * Reads channel values and texts, lists channels for dialogs and inserts output channels, over
 * either an open session or a survey file. The logic common to both sources sits in templates in
 * the unnamed namespace, and the public overloads forward to them; reading texts differs between
 * the two and is written out for each. The file channel index ties the dialog helpers together: it
 * is stored as item data when a control is filled and read back from the selection.
 */
#include "kv/tools/ToolChannels.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "kv/prompt.h"
#include "kv/ui/controls.h"

namespace kvtools {
namespace {

// The two sources name their type query differently; this pair of overloads lets Listed be written
// once for both.
int TypeOf(CFileSession& session, int channel)
{
    return session.GetColumnDataType(channel);
}

int TypeOf(CKVFileUtil& file, int channel)
{
    return file.GetChannelDataType(channel);
}

template <class Source>
std::vector<double> Read(Source& source, int channel, int line)
{
    long count = 0;
    double* raw = nullptr;
    source.FillDblArrTotalChanData(channel, count, raw, 0, line);
    // The array becomes ours to free, so it is wrapped before the test below: a block that arrives
    // with a count of zero is still released on the early return.
    std::unique_ptr<double[]> owned(raw);
    if (!raw || count <= 0) return {};
    return std::vector<double>(raw, raw + count);
}

// count texts of width bytes each from block.
std::vector<std::string> SplitTexts(const char* block, long count, int width)
{
    std::vector<std::string> out;
    if (!block || width <= 0 || count <= 0) return out;
    out.reserve(static_cast<std::size_t>(count));
    // The explicit length keeps padding blanks and zero bytes in each text. With width 4 and count
    // 2, the block "L1  L2  " gives "L1  " and "L2  ".
    for (long k = 0; k < count; ++k) out.emplace_back(block + k * width, static_cast<std::size_t>(width));
    return out;
}

template <class Source>
std::vector<ListedChannel> InDisplayOrder(Source& source, const std::function<bool(int)>& keep)
{
    std::vector<ListedChannel> out;
    const int n = source.GetChannelNumber();
    for (int position = 0; position < n; ++position) {
        const int channel = source.GetFileChanIndex(position);
        // An index outside 0 to n-1 is dropped before keep or GetChannelName can be called with
        // it.
        if (channel < 0 || channel >= n || !keep(channel)) continue;
        out.push_back({channel, source.GetChannelName(channel)});
    }
    return out;
}

template <class Source>
std::vector<ListedChannel> Listed(Source& source, bool withText)
{
    // The type is queried only when withText is false. The captured reference to source is used
    // only during this call.
    return InDisplayOrder(source, [&source, withText](int c) { return withText || TypeOf(source, c) != DT_TEXT; });
}

template <class Control>
void Fill(Control& control, const std::vector<ListedChannel>& channels)
{
    control.ResetContent();
    for (const ListedChannel& c : channels) {
        // A sorted control may place the new item anywhere, so the index goes to the position
        // AddString returns, not to a running counter.
        const int item = control.AddString(c.name);
        control.SetItemData(item, static_cast<DWORD_PTR>(c.channel));
    }
}

}  // namespace

std::vector<double> ReadChannel(CFileSession& session, int channel, int line)
{
    return Read(session, channel, line);
}

std::vector<double> ReadChannel(CKVFileUtil& file, int channel, int line)
{
    return Read(file, channel, line);
}

TypedChannel ReadTyped(CFileSession& session, int channel, int line)
{
    struct {
        float* f = nullptr;
        double* d = nullptr;
        int* i = nullptr;
        std::int32_t* l = nullptr;
        char* s = nullptr;
    } raw;
    TypedChannel out;
    session.FillCorArrTotalChanData(channel, out.count, raw.f, raw.d, raw.i, raw.l, raw.s, 0, line);
    // Pointers the session did not set are still null, and resetting to null is harmless, so all
    // five are handed over without asking for the type.
    out.f.reset(raw.f), out.d.reset(raw.d), out.i.reset(raw.i), out.l.reset(raw.l), out.s.reset(raw.s);
    return out;
}

std::vector<std::string> ReadTexts(CFileSession& session, int channel, int line)
{
    const TypedChannel typed = ReadTyped(session, channel, line);
    // The text block holds width bytes a location, and count counts the bytes.
    const int width = session.GetChannelArraySize(channel);
    // A byte count of 40 at width 8 gives 5 texts. The width test avoids a division by zero, and a
    // null text block gives an empty result in SplitTexts.
    return SplitTexts(typed.s.get(), width > 0 ? typed.count / width : 0, width);
}

bool IsBlankText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::vector<std::string> ReadTexts(CKVFileUtil& file, int channel, int line)
{
    long count = 0;
    char* s = nullptr;
    file.FillCharArrTotalChanData(channel, count, s, 0, line);  // count counts the locations
    std::unique_ptr<char[]> owned(s);
    // No division by the width here, unlike the session overload, since the count is already in
    // locations. The texts are copied out before owned frees the block.
    return SplitTexts(s, count, file.GetChannelArraySize(channel));
}

std::vector<ListedChannel> ChannelsInDisplayOrder(CFileSession& session, const std::function<bool(int)>& keep)
{
    return InDisplayOrder(session, keep);
}

std::vector<ListedChannel> ChannelsInDisplayOrder(CKVFileUtil& file, const std::function<bool(int)>& keep)
{
    return InDisplayOrder(file, keep);
}

std::vector<ListedChannel> ListChannels(CFileSession& session, bool withText)
{
    return Listed(session, withText);
}

std::vector<ListedChannel> ListChannels(CKVFileUtil& file, bool withText)
{
    return Listed(file, withText);
}

void FillCombo(CComboBox& combo, const std::vector<ListedChannel>& channels)
{
    Fill(combo, channels);
}

void FillList(CListBox& list, const std::vector<ListedChannel>& channels)
{
    Fill(list, channels);
}

int SelectedChannel(const CComboBox& combo)
{
    const int item = combo.GetCurSel();
    // A negative item means no selection; it must not reach GetItemData.
    return item < 0 ? -1 : static_cast<int>(combo.GetItemData(item));
}

std::string SelectedText(const CComboBox& combo)
{
    const int item = combo.GetCurSel();
    return item < 0 ? std::string() : combo.GetLBText(item);
}

int ItemOfChannel(const CComboBox& combo, int channel)
{
    for (int i = 0; i < combo.GetCount(); ++i)
        if (static_cast<int>(combo.GetItemData(i)) == channel) return i;
    return -1;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<int> InsertChannels(CFileSession& session, int position, const std::vector<NewChannelSpec>& channels)
{
    const int before = session.GetChannelNumber();
    // With 6 channels and position -1, two new ones go in at 6 and 7; adding k keeps them in the
    // order given.
    const int at = position < 0 ? before : position;
    for (std::size_t k = 0; k < channels.size(); ++k)
        session.InsertColumn(at + static_cast<int>(k), DT_DOUBLE, channels[k].name, channels[k].units);
    // Success is judged by the channel total alone, so one refused column empties the whole
    // result. The file indices are looked up only once every insertion is known to have gone in.
    if (session.GetChannelNumber() != before + static_cast<int>(channels.size())) return {};
    std::vector<int> out;
    for (std::size_t k = 0; k < channels.size(); ++k) out.push_back(session.GetFileChanIndex(at + static_cast<int>(k)));
    return out;
}

bool RefuseName(const std::string& name)
{
    if (name.find_first_of(",\r\n") == std::string::npos) return false;
    AfxMessageBox("\"" + name + "\" cannot be used as a channel name: names may not contain a comma or a line break.");
    return true;
}

bool RefuseReadOnly(CFileSession* session)
{
    // The null test comes first, so a missing session falls through to the message without being
    // dereferenced.
    if (session && session->GetFileMode() != SVY_READ_ONLY) return false;
    AfxMessageBox("There is no active file opened in Read-Write Mode");
    return true;
}

}  // namespace kvtools
