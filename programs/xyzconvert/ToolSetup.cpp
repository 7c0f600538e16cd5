/*
 * Readies the controls and files that the tool dialogs need before they can work. SetUpToolButton
 * fits a button's icon and font to its size, and CopyPreview rebuilds the main dialog's data list
 * in a tool's own list, so the main list must be filled first. Before a pass, OpenOutputAndInput
 * opens the output, then the input, and cancels the output if the input fails; a caller goes on
 * with both or with neither. After a failed pass, ReportWriteFailure tells the user which side
 * broke.
 */
#include "ToolSetup.h"

#include <algorithm>
#include <cstdlib>

#include "SaveFlow.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"

namespace {
constexpr COLORREF kMagenta = RGB(255, 0, 255);
}

void SetUpToolButton(CIconTipButton& button, UINT icon, const char* tip, int fontHeight)
{
    RECT client;
    button.GetClientRect(&client);
    button.m_iconId = icon;
    // The icon is square and 8 pixels lower than the client area: a height of 30 gives 22.
    button.m_iconWidth = button.m_iconHeight = client.bottom - client.top - 8;
    // A height given in pixels is never below the dialog's own text, which stays readable.
    LOGFONT dialogFont{};
    // Without a parent or a parent font, lfHeight stays 0 and the given height wins. Windows
    // stores character heights as negative numbers, hence the abs: -11 against a given 8 yields
    // 11.
    if (CWnd* parent = button.GetParent(); parent && parent->GetFont()) parent->GetFont()->GetLogFont(&dialogFont);
    button.m_fontHeight = std::max(fontHeight, std::abs(int(dialogFont.lfHeight)));
    button.RecreateFont();
    button.m_tipText = tip;
    button.m_tipEnabled = 1;
    button.m_faceName = "MS Sans Serif";
    button.RecreateFont();
    // The caption stands whole beside the icon: a smaller icon leaves it the room it needs (16 pixels at least).
    std::string caption = button.GetWindowText();
    CIconTipButton::StripMnemonic(caption);
    if (CDC* dc = button.GetDC()) {
        // The width must be measured in the button's own font, and the old font goes back before
        // the DC is released.
        CFont* old = button.m_fontMade ? dc->SelectObject(&button.m_font) : nullptr;
        const int cx = dc->GetTextExtent(caption).cx;
        if (old) dc->SelectObject(old);
        button.ReleaseDC(dc);
        // Both sides shrink together, one pixel a turn. On a button 100 wide, a caption of 70 and
        // an icon of 22 leave 8; each turn adds one until kCaptionMargin is reached or the icon is
        // down to 16.
        while (button.m_iconWidth > 16 && client.right - button.m_iconWidth - cx < CIconTipButton::kCaptionMargin)
            button.m_iconWidth = --button.m_iconHeight;
    }
}

bool ComboShows(const CComboBox& combo, const char* text)
{
    // With nothing chosen the index is negative, and no text matches.
    const int at = combo.GetCurSel();
    return at >= 0 && combo.GetLBText(at) == text;
}

void SetHeadingChecks(CListCtrl& list, const std::vector<bool>& selected)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    for (std::size_t c = 0; c < selected.size(); ++c) {
        HDITEM item;
        // The mask leaves the heading's text alone, but fmt is replaced as a whole, so HDF_STRING
        // has to be named again for the text to stay visible.
        item.mask = HDI_IMAGE | HDI_FORMAT;
        item.fmt = HDF_IMAGE | HDF_STRING | HDF_CENTER;
        item.iImage = selected[c] ? 2 : 1;
        header->SetItem(static_cast<int>(c), &item);
    }
}

void CopyPreview(CXyzConvertDlg& main, CListCtrl& list, CImageList* headingImages, const std::vector<bool>& selected)
{
    CListCtrl& data = main.DataList();
    const auto& labels = main.Labels();
    // The count is -1 while no file is loaded; it then becomes 0 and no column is made.
    const std::int64_t columns = std::max<std::int64_t>(main.ColumnCount(), 0);
    for (std::int64_t c = 0; c < columns; ++c)
        list.InsertColumn(static_cast<int>(c),
                          xyz::ColumnHeading(c, static_cast<std::size_t>(c) < labels.size()
                                                    ? labels[static_cast<std::size_t>(c)]
                                                    : std::string{}),
                          LVCFMT_CENTER, data.GetColumnWidth(static_cast<int>(c)));
    // The images have to be in place before SetHeadingChecks picks among them by index.
    if (headingImages) {
        headingImages->Create(IDB_HEADING_CHECKS, 16, 1, kMagenta);
        list.GetHeaderCtrl()->SetImageList(headingImages);
    }
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    if (headingImages) SetHeadingChecks(list, selected);
    for (int row = 0; row < data.GetItemCount(); ++row) {
        // InsertItem creates the row along with its first text; the other columns can only be set
        // on a row that exists, so they start at 1.
        list.InsertItem(row, data.GetItemText(row, 0));
        for (int c = 1; c < data.GetColumnCount(); ++c) list.SetItemText(row, c, data.GetItemText(row, c));
    }
}

bool OpenOutputAndInput(CXyzConvertDlg& main, const std::string& outputName, xyz::XyzOutput& output)
{
    if (outputName.empty()) {
        AfxMessageBox(kNoOutputText);
        return false;
    }
    if (!output.Open(outputName)) {
        AfxMessageBox(kOutputNotOpenedText);
        return false;
    }
    if (!main.Reader().Reopen()) {
        output.Cancel();
        AfxMessageBox("The input file could not be opened:\n" + main.InputFileName());
        return false;
    }
    return true;
}

void ReportWriteFailure(CXyzConvertDlg& main, bool readFailed, const xyz::XyzOutput& output)
{
    // A read failure is named first, whatever the output has to say.
    if (readFailed)
        AfxMessageBox("The input file could not be read to its end:\n" + main.InputFileName() +
                      "\nThe output file was left as it was.");
    else
        AfxMessageBox(output.FailureText());
}
