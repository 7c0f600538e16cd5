/*
 * Shows the current cell's name and value in two boxes, passing over a box whose window does not
 * exist, while the cell's type, format, template, decimals and width are kept in members either
 * way.
 */
#include "kv/spreadsheet/SSToolBar.h"

CSSToolBar::CSSToolBar() = default;
CSSToolBar::~CSSToolBar() = default;

void CSSToolBar::SetCurCell(const std::string& name, DataType type, DisplayFormat format,
                            const std::string& templateText, int decimals, int width)
{
    if (m_nameBox.GetSafeHwnd()) m_nameBox.SetWindowText(name);
    m_dataType = type;
    m_displayFormat = format;
    m_templateText = templateText;
    m_decimals = decimals;
    m_width = width;
}

void CSSToolBar::SetCurCellValue(const std::string& text)
{
    if (m_valueBox.GetSafeHwnd()) m_valueBox.SetWindowText(text);
}

std::string CSSToolBar::GetValue() const
{
    return m_valueBox.GetSafeHwnd() ? m_valueBox.GetWindowText() : std::string();
}
