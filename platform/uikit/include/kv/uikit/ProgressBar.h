#pragma once
// A progress bar inside one pane of the main window's status bar, with a message written into the pane to the
// left of the bar. The main frame drives one through UM_STATUS_PROGRESS; the spreadsheet's formula calculator,
// the grid view, the magnetics tools and the map viewer make their own on the same status bar. Each of them
// carries its own copy (kv_uikit, linked privately and hidden).
#include <string>

#include "kv/ui/bars.h"
#include "kv/ui/controls.h"

constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CProgressBar : public CProgressCtrl {
    DECLARE_MESSAGE_MAP()
public:
    CProgressBar();
    CProgressBar(const char* text, int sizePercent = 100, int maxValue = 100, BOOL smooth = FALSE, int pane = 0);
    // Clears the pane and destroys the control.
    ~CProgressBar() override;

    // The main window's status bar: its message bar when it is a frame, else its descendant with the
    // status-bar id; null when there is none.
    static CStatusBar* GetStatusBar();
    // Makes the control over the pane (a control made before is destroyed first: the object keeps one).
    BOOL Create(const char* text, int sizePercent = 100, int maxValue = 100, BOOL smooth = FALSE, int pane = 0);
    void SetText(const char* text);
    BOOL SetSize(int percent);
    COLORREF SetBarColour(COLORREF colour);
    COLORREF SetBkColour(COLORREF colour);
    BOOL SetRange(int lower, int upper, int step = 1);
    int SetPos(int pos);
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    // Hides the bar and gives the pane its text back ("Ready" for pane 0).
    void Clear();
    // Writes the message and places the bar after it.
    BOOL Resize();
    BOOL OnEraseBkgnd(CDC* dc);

    const std::string& Message() const { return m_message; }
    CRect LastRect() const { return m_lastRect; }
    int Size() const { return m_size; }
    int Pane() const { return m_pane; }

    // Where the bar goes in a pane: right of the message (its width plus four blanks) when there is one, its
    // width sizePercent of the room left, a tenth of the pane's height off at top and bottom.
    static CRect BarRect(const RECT& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent);

private:
    bool hasControl() const { return GetSafeHwnd() != nullptr; }
    void showBar();
    int m_size = 100;
    int m_pane = 0;
    std::string m_message;
    std::string m_savedText;
    CRect m_lastRect;
    COLORREF m_barColour = CLR_DEFAULT, m_bkColour = CLR_DEFAULT;
};
