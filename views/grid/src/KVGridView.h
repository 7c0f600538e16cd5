#pragma once
// The grid view: the window of a grid document. It shows a white map area until the map layers come, and ends
// its document when the session ends.
#include "kv/ui/view.h"

class CKVGridDoc;

class CKVGridView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CKVGridView();
    ~CKVGridView() override;
    void OnDraw(CDC* dc) override;
    CKVGridDoc* GetGridDocument() const;
    LRESULT OnSessionEnd(WPARAM, LPARAM);
};
