#pragma once
// The movable elements that lie over the grid view's map: the colour-bar legend, the scale bar, the north arrow and
// a free text. Each keeps its position in window pixels; the view owns one of each and moves them when its window
// is resized.
class CKVGridView;

class CLegendElement {
public:
    explicit CLegendElement(CKVGridView* view) : m_pView(view) { }
    void SetPosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }

    CKVGridView* m_pView;  // not owned
    int m_x = 0, m_y = 0;
};

class CScaleBarElement {
public:
    explicit CScaleBarElement(CKVGridView* view) : m_pView(view) { }

    CKVGridView* m_pView;  // not owned
    int m_x = 200, m_y = 100;
};

class CNorthArrowElement {
public:
    explicit CNorthArrowElement(CKVGridView* view) : m_pView(view) { }

    CKVGridView* m_pView;  // not owned
    int m_x = 100, m_y = 100;
};

class CTextElement {
public:
    explicit CTextElement(CKVGridView* view) : m_pView(view) { }

    CKVGridView* m_pView;  // not owned
    int m_x = 100, m_y = 200;
};
