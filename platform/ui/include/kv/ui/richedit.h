#pragma once
// The rich edit control: text with character formats (face, size, bold, italic, underline, strike-out,
// colour) per run of characters, a default format, and a selection whose format can be read and set.
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/gdi.h"

constexpr DWORD CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4, CFM_STRIKEOUT = 0x8, CFM_PROTECTED = 0x10,
                CFM_CHARSET = 0x08000000, CFM_OFFSET = 0x10000000, CFM_FACE = 0x20000000, CFM_COLOR = 0x40000000,
                CFM_SIZE = 0x80000000, CFM_EFFECTS = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT;
constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
constexpr DWORD CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_STRIKEOUT = 0x8, CFE_PROTECTED = 0x10,
                CFE_AUTOCOLOR = 0x40000000;
// Notices the parent asks for (SetEventMask).
constexpr DWORD ENM_NONE = 0x0, ENM_CHANGE = 0x1, ENM_UPDATE = 0x2, ENM_SELCHANGE = 0x80000;
constexpr int EN_SELCHANGE = 0x0702;

// A character format: dwMask names the fields that count, dwEffects holds the CFE_ flags.
struct CHARFORMAT {
    UINT cbSize = sizeof(CHARFORMAT);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;  // twips (1/20 point)
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = DEFAULT_CHARSET;
    BYTE bPitchAndFamily = 0;
    char szFaceName[LF_FACESIZE] = {};
};

// The rich edit library needs no loading here; dialogs that ask for it get TRUE.
inline BOOL AfxInitRichEdit()
{
    return TRUE;
}
inline BOOL AfxInitRichEdit2()
{
    return TRUE;
}

class KV_EXPORT CRichEditCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The text as the control holds it (lines end in CR LF).
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    long GetTextLength() const;
    int GetLineCount() const;

    // Selection by character index: (0, -1) selects everything, a start of -1 removes the selection.
    void SetSel(long start, long end);
    void GetSel(long& start, long& end) const;
    std::string GetSelText() const;
    void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);

    // The format of text typed or set from now on, and of the whole text.
    BOOL SetDefaultCharFormat(CHARFORMAT& format);
    DWORD GetDefaultCharFormat(CHARFORMAT& format) const;
    // The format of the selection (of the insertion point when nothing is selected). Getting it returns
    // the mask of the attributes that are the same over the whole selection.
    BOOL SetSelectionCharFormat(CHARFORMAT& format);
    DWORD GetSelectionCharFormat(CHARFORMAT& format) const;
    // The format of the character at an index (the one after it, at the end).
    DWORD KVCharFormatAt(long index, CHARFORMAT& format) const;

    COLORREF SetBackgroundColor(BOOL systemColor, COLORREF color);
    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const { return m_eventMask; }
    void LimitText(long maxChars = 0);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL CanUndo() const;
    void Undo();
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);

private:
    DWORD m_eventMask = ENM_NONE;
    CHARFORMAT m_default;
};
