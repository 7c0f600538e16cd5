#pragma once
// The spreadsheet toolbar: the commands of the spreadsheet view and two boxes, the Name Box (8777), which names
// the current cell, and the Value Box (8778), which shows its value. The main frame owns it and shows it while
// a spreadsheet view is active.
#include <string>

#include "kv/core/types.h"
#include "kv/export.h"
#include "kv/ui/bars.h"
#include "kv/ui/controls.h"

constexpr UINT IDC_NAME_BOX = 8777;
constexpr UINT IDC_VALUE_BOX = 8778;

class KV_EXPORT CSSToolBar : public CToolBar {
public:
    CSSToolBar();
    ~CSSToolBar() override;

    // Names the current cell in the Name Box and keeps what the Value Box takes for it.
    void SetCurCell(const std::string& name, DataType type, DisplayFormat format, const std::string& templateText,
                    int decimals, int width);
    void SetCurCellValue(const std::string& text);
    std::string GetValue() const;
    // The key filter of both boxes: TRUE swallows a key the current cell cannot take; Enter posts the apply
    // message to the active view.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The Value Box follows the update handler of its command.
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;
    void OnChangeEditValue() { }

    CEdit m_nameBox;
    CEdit m_valueBox;
    DataType m_dataType = static_cast<DataType>(-1);
    DisplayFormat m_displayFormat = DF_NOT_GIVEN;
    std::string m_templateText;
    int m_decimals = 2;
    int m_width = 0;

private:
    int CheckDateTemplate(const MSG* msg) const;
    int CheckTimeTemplate(const MSG* msg) const;
};
