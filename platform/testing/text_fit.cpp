// Whether each control's text fits the control, measured in the control's own font and style.
#include "kv/testing/text_fit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTreeView>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

#include "kv/ui/dc.h"
#include "kv/ui/dialog_list.h"
#include "kv/ui/gdi.h"
#include "kv/ui/grid.h"
#include "kv/ui/wnd.h"

namespace kvtest {
namespace {

// The rows of a list whose cells are checked: the first ones, as the dialog opens on them.
constexpr int kRowsChecked = 200;

// The width of a text in a font as it is laid out, to the next whole pixel: a text a fraction wider than its
// control is cut or wrapped.
int Advance(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The text as drawn: "&&" is an ampersand, a single "&" only underlines the next letter.
QString Shown(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

struct Checker {
    std::vector<TextMisfit>& out;
    int id = 0;

    void misfit(const char* kind, const QString& text, int needed, int width, const char* why)
    {
        out.push_back({id, kind, text.toStdString(), needed, width, why});
    }

    void label(QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        const QRect room = label->contentsRect();
        const int needed = Advance(label->font(), text);
        if (!label->wordWrap()) {
            if (needed > room.width() || text.contains('\n')) misfit("static", text, needed, room.width(), "cut");
            return;
        }
        // A wrapping static lays its words out as it draws them: each line within its width, the lines within its
        // height (a text a fraction of a pixel too wide for one line takes two).
        const QFontMetrics m(label->font());
        const QRect wrapped = m.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        const int lines = (wrapped.height() + m.lineSpacing() / 2) / m.lineSpacing();
        const int rows = std::max(1, (room.height() + m.lineSpacing() / 2) / m.lineSpacing());
        if (wrapped.width() > room.width())
            misfit("static", text, wrapped.width(), room.width(), "a word cut");
        else if (lines > rows)
            misfit("static", text, needed, room.width() * rows, "lines cut");  // the width of the lines it has
    }

    void groupBox(QGroupBox* box)
    {
        if (box->title().isEmpty()) return;
        // The title stands inside the frame, a small indent from its corner.
        const int needed = Advance(box->font(), Shown(box->title())) + 2 * QFontMetrics(box->font()).averageCharWidth();
        if (needed > box->width()) misfit("group box", box->title(), needed, box->width(), "cut");
    }

    void button(QAbstractButton* button)
    {
        if (button->text().isEmpty()) return;
        const int text = Advance(button->font(), Shown(button->text()));
        const QStyle* style = button->style();
        const char* kind = "button";
        int needed = 0;
        if (qobject_cast<QCheckBox*>(button)) {
            kind = "check box";
            needed = text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        } else if (qobject_cast<QRadioButton*>(button)) {
            kind = "radio button";
            needed = text + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                     style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        } else {
            needed = text + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        }
        if (needed > button->width()) misfit(kind, button->text(), needed, button->width(), "cut");
    }

    // A number must show whole: cut, it reads as another number. Any other text (a path, a name) may run on
    // past the edit's end, but then it is shown from its start.
    void edit(QLineEdit* edit)
    {
        const QString text = edit->displayText();
        if (text.isEmpty()) return;
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.rect = edit->rect();
        frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        const QMargins margins = edit->textMargins();
        // The edit keeps two pixels clear on either side of its text.
        const int width = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width() -
                          margins.left() - margins.right() - 2 * 2;
        const int needed = Advance(edit->font(), text);
        if (needed <= width) return;
        bool number = false;
        text.trimmed().toDouble(&number);
        if (number)
            misfit("edit", text, needed, width, "a number cut");
        else if (edit->cursorPosition() != 0 && !edit->hasSelectedText())
            misfit("edit", text, needed, width, "shown from its end, its start hidden");
    }

    void combo(QComboBox* combo)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.rect = combo->rect();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField,
                                                           combo);
        // The box draws its text one pixel in from the field's sides.
        const int width = field.width() - 2;
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        if (combo->currentIndex() < 0 && !combo->currentText().isEmpty()) texts << combo->currentText();
        // The widest entry stands for the others.
        QString widest;
        int needed = 0;
        for (const QString& text : texts)
            if (const int w = Advance(combo->font(), text); w > needed) needed = w, widest = text;
        if (needed > width) misfit("combo box", widest, needed, width, "its widest entry cut when it is chosen");
    }

    // The widest cut text of each column of a list or grid, its header apart, stands for the others.
    std::map<std::pair<int, bool>, TextMisfit> columns;
    void cell(int column, bool header, const char* kind, const QString& text, int needed, int width)
    {
        TextMisfit& widest = columns[{column, header}];
        if (needed > width && needed > widest.needed) widest = {id, kind, text.toStdString(), needed, width, "cut"};
    }
    void flushColumns()
    {
        for (auto& [column, m] : columns)
            if (m.needed > 0) out.push_back(std::move(m));
        columns.clear();
    }

    void list(QAbstractItemView* view, QHeaderView* header)
    {
        QAbstractItemModel* model = view->model();
        if (!model || !header) return;
        const QStyle* style = view->style();
        if (!header->isHidden()) {
            const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c)) continue;
                const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const int needed = Advance(header->font(), text) + 2 * margin;
                cell(c, true, "list header", text, needed, header->sectionSize(c));
            }
        }
        // A cell's text stands within the focus frame's margins on either side, after its check box and image.
        const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int rows = std::min(model->rowCount(), kRowsChecked);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                if (header->isSectionHidden(c)) continue;
                const QModelIndex index = model->index(r, c);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QFont font = view->font();
                if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
                int needed = Advance(font, text) + margin;
                if (index.data(Qt::CheckStateRole).isValid())
                    needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + margin;
                if (!index.data(Qt::DecorationRole).isNull()) needed += view->iconSize().width() + margin;
                if (auto* tree = qobject_cast<QTreeView*>(view); tree && c == 0 && tree->rootIsDecorated())
                    needed += tree->indentation();
                cell(c, false, "list cell", text, needed, header->sectionSize(c));
            }
        flushColumns();
    }

    // The grid draws each cell's text a few pixels in from its sides, after its image; a cut one ends in an
    // ellipsis.
    void grid(CGridCtrl* grid)
    {
        CClientDC dc(grid);
        const long long rows = std::min<long long>(grid->GetRowCount(), grid->GetFixedRowCount() + kRowsChecked);
        for (long long r = 0; r < rows; ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const int width = grid->GetColumnWidth(c);
                if (width <= 0) continue;  // a hidden column
                GV_ITEM item;
                grid->GetCell(r, c, item);
                if (item.strText.empty()) continue;
                CFont font;
                font.CreateFontIndirect(&item.lfFont);
                CFont* old = dc.SelectObject(&font);
                int needed = dc.GetTextExtent(item.strText).cx + 2 * 3 + 1;
                dc.SelectObject(old);
                if (CImageList* images = grid->GetImageList(); images && item.iImage >= 0)
                    needed += images->ImageSize().cx + 2;
                const bool header = r < grid->GetFixedRowCount();
                cell(c, header, header ? "grid header" : "grid cell", QString::fromStdString(item.strText), needed,
                     width);
            }
        flushColumns();
    }

    void check(QWidget* w)
    {
        id = w->property("kvid").toInt();
        if (auto* g = dynamic_cast<CGridCtrl*>(CWnd::FromWidget(w)))
            grid(g);
        else if (auto* l = qobject_cast<QLabel*>(w))
            label(l);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            groupBox(g);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            button(b);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            edit(e);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            combo(c);
        else if (auto* t = qobject_cast<QTreeView*>(w))
            list(t, t->header());
        else if (auto* t = qobject_cast<QTableView*>(w))
            list(t, t->horizontalHeader());
    }
};

}  // namespace

std::vector<TextMisfit> TextMisfits(QWidget* dialog)
{
    std::vector<TextMisfit> out;
    if (!dialog) return out;
    Checker checker{out};
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // The layer's controls carry their id; an editor a list opens in a cell for the moment does not count.
        if (!w->property("kvid").isValid() ||
            qobject_cast<QAbstractItemView*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            continue;
        checker.check(w);
    }
    return out;
}

std::vector<TextMisfit> TextMisfits(CWnd* dialog)
{
    return TextMisfits(dialog ? dialog->Widget() : nullptr);
}

std::vector<TextMisfit> TemplateTextMisfits(const KVDialogTemplate& table)
{
    const std::unique_ptr<QWidget> built(KVBuildDialogControls(table));
    return TextMisfits(built.get());
}

std::string DescribeMisfits(const std::string& dialog, const std::vector<TextMisfit>& misfits)
{
    std::ostringstream report;
    for (const TextMisfit& m : misfits)
        report << "\n  " << dialog << ", " << m.kind << " " << m.control << " \"" << m.text << "\": " << m.why
               << ", it needs " << m.needed << " px, the control gives " << m.width << " px";
    return report.str();
}

std::string TextMisfitReport(CWnd* dialog, const std::string& name)
{
    return DescribeMisfits(name, TextMisfits(dialog));
}

}  // namespace kvtest
