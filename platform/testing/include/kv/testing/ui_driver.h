#pragma once
// Driving windows of the UI layer in tests: clicks and keys as a user gives them (through Qt's input
// events, so the controls react as they would on screen), and rendering a window to a PNG file.
#include <string>
#include <vector>

#include "kv/sys/types.h"
#include "kv/ui/wnd.h"

namespace kvtest {

enum Modifier : unsigned { None = 0, Shift = 1, Ctrl = 2 };

// A left click in the middle of a window (a button, a check box), or at a point of its client area.
void Click(CWnd* wnd, unsigned modifiers = None);
void ClickAt(CWnd* wnd, CPoint point, unsigned modifiers = None, bool right = false, bool doubleClick = false);
// Clicks the control with this id of a dialog or window.
void ClickItem(CWnd* parent, int id, unsigned modifiers = None);
// A left-button drag: pressed at the first point, moved through the others, released at the last; the
// modifiers are held throughout.
void Drag(CWnd* wnd, const std::vector<CPoint>& path, unsigned modifiers = None);
// Gives the window the focus and types the text into it, key by key.
void Type(CWnd* wnd, const std::string& text);
// One key with modifiers (a virtual key: VK_RETURN, VK_DOWN, 'A').
void PressKey(CWnd* wnd, int virtualKey, unsigned modifiers = None);
// The window's geometry in its parent's client coordinates (the screen's for a top-level window).
CRect Geometry(CWnd* wnd);
// Renders the window as it is shown (offscreen) and writes it; returns false when the file could not be
// written.
bool RenderToPng(CWnd* wnd, const std::string& path);
// The folder for artefacts of the test run that are kept (KV_TEST_ARTEFACTS, else build/test-artefacts
// next to the test program).
std::string ArtefactPath(const std::string& name);

}  // namespace kvtest
