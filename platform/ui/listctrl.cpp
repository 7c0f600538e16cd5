// The list view over a tree widget without branches, and its editable cells.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "kv/ui/listctrl.h"
#include "ui_private.h"

using kvui::FromQ;
using kvui::ToQ;

UINT KVListEditChangedMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_EDIT_CHANGED");
    return id;
}

UINT KVListComboSelectionMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
    return id;
}

UINT KVListCheckboxClickedMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_CHECKBOX_CLICKED");
    return id;
}

namespace {
constexpr int kKindRole = Qt::UserRole + 1;     // CellKind of a cell
constexpr int kEntriesRole = Qt::UserRole + 2;  // QStringList of a drop-down cell
constexpr int kChosenRole = Qt::UserRole + 3;   // chosen entry of a drop-down cell
constexpr int kDisabledRole = Qt::UserRole + 4;
constexpr int kDataRole = Qt::UserRole;         // item data (column 0)
constexpr int kImageRole = Qt::UserRole + 5;

class ListView;

// Grid lines between the cells when the list asks for them.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool grid = false;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt(o);
        if (i.data(kDisabledRole).toBool()) opt.state &= ~QStyle::State_Enabled;
        QStyledItemDelegate::paint(p, opt, i);
        if (grid) {
            p->save();
            p->setPen(QColor(192, 192, 192));
            p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
            p->drawLine(o.rect.topRight(), o.rect.bottomRight());
            p->restore();
        }
    }
};

class ListView : public QTreeWidget {
public:
    explicit ListView(QWidget* parent) : QTreeWidget(parent)
    {
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        header()->setSectionsMovable(false);
        header()->setStretchLastSection(false);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        delegate = new Delegate(this);
        setItemDelegate(delegate);
        setColumnCount(0);
        setHeaderLabels({});
        connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
            NMLISTVIEW nm;
            nm.iItem = -1;
            nm.iSubItem = section;
            send(nm.hdr, LVN_COLUMNCLICK);
        });
    }
    Delegate* delegate;
    QPointer<QWidget> editor;
    int editRow = -1, editCol = -1;
    bool quietSelection = false;

    CListCtrl* owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromWidget(const_cast<ListView*>(this))); }
    LRESULT send(NMHDR& hdr, int code)
    {
        CListCtrl* o = owner();
        return o ? o->KVNotifyParent(hdr, code) : 0;
    }
    void sendToParent(UINT msg, int row, int col)
    {
        if (CListCtrl* o = owner(); o && o->GetParent()) o->GetParent()->SendMessage(msg, WPARAM(row), LPARAM(col));
    }
    void hit(const QPoint& pos, int& row, int& col) const
    {
        const QModelIndex i = indexAt(pos);
        row = i.isValid() ? i.row() : -1;
        col = i.isValid() ? i.column() : -1;
        if (!i.isValid()) {
            const int c = header()->logicalIndexAt(pos.x());
            col = c;
        }
    }
    void activate(int code, const QPoint& pos, Qt::KeyboardModifiers mods)
    {
        NMITEMACTIVATE nm;
        hit(pos, nm.iItem, nm.iSubItem);
        nm.ptAction = POINT{pos.x(), pos.y()};
        if (mods & Qt::ShiftModifier) nm.uKeyFlags |= 0x4;
        if (mods & Qt::ControlModifier) nm.uKeyFlags |= 0x1;
        send(nm.hdr, code);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        int row, col;
        hit(e->position().toPoint(), row, col);
        if (editor && !(row == editRow && col == editCol)) finishEdit(true);
        // A check cell flips before anything else learns of the click.
        if (e->button() == Qt::LeftButton && row >= 0 && col >= 0) {
            QTreeWidgetItem* it = topLevelItem(row);
            if (it->data(col, kKindRole).toInt() == CListCtrl::CheckCell && !it->data(col, kDisabledRole).toBool()) {
                const bool on = it->checkState(col) == Qt::Checked;
                it->setCheckState(col, on ? Qt::Unchecked : Qt::Checked);
                sendToParent(KVListCheckboxClickedMessage(), row, col);
            }
        }
        QTreeWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseReleaseEvent(e);
        const QPoint pos = e->position().toPoint();
        activate(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, pos, e->modifiers());
        if (e->button() == Qt::LeftButton) {
            int row, col;
            hit(pos, row, col);
            if (row >= 0 && col >= 0) startEdit(row, col);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseDoubleClickEvent(e);
        activate(e->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK, e->position().toPoint(), e->modifiers());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        QTreeWidget::keyPressEvent(e);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            NMHDR h;
            send(h, NM_RETURN);
        }
    }
    bool startEdit(int row, int col)
    {
        QTreeWidgetItem* it = topLevelItem(row);
        if (!it || it->data(col, kDisabledRole).toBool()) return false;
        const int kind = it->data(col, kKindRole).toInt();
        if (kind != CListCtrl::EditCell && kind != CListCtrl::ComboCell) return false;
        finishEdit(true);
        editRow = row;
        editCol = col;
        const QRect r = visualRect(indexFromItem(it, col));
        if (kind == CListCtrl::EditCell) {
            auto* e = new QLineEdit(it->text(col), viewport());
            e->setProperty("kvid", 1);
            e->setGeometry(r);
            e->selectAll();
            connect(e, &QLineEdit::editingFinished, this, [this] { finishEdit(true); });
            editor = e;
        } else {
            auto* c = new QComboBox(viewport());
            c->setProperty("kvid", 1);
            c->addItems(it->data(col, kEntriesRole).toStringList());
            c->setCurrentIndex(it->data(col, kChosenRole).toInt());
            c->setGeometry(r);
            connect(c, qOverload<int>(&QComboBox::activated), this, [this] { finishEdit(true); });
            editor = c;
        }
        editor->show();
        editor->setFocus();
        return true;
    }
    void finishEdit(bool keep)
    {
        if (!editor) return;
        QPointer<QWidget> ed = editor;
        editor = nullptr;
        const int row = editRow, col = editCol;
        editRow = editCol = -1;
        QTreeWidgetItem* it = row >= 0 ? topLevelItem(row) : nullptr;
        UINT notice = 0;
        if (it && keep) {
            if (auto* e = qobject_cast<QLineEdit*>(ed.data())) {
                if (e->text() != it->text(col)) {
                    it->setText(col, e->text());
                    notice = KVListEditChangedMessage();
                }
            } else if (auto* c = qobject_cast<QComboBox*>(ed.data())) {
                if (c->currentIndex() != it->data(col, kChosenRole).toInt() && c->currentIndex() >= 0) {
                    it->setData(col, kChosenRole, c->currentIndex());
                    it->setText(col, c->currentText());
                    notice = KVListComboSelectionMessage();
                }
            }
        }
        ed->hide();
        ed->deleteLater();
        if (notice) sendToParent(notice, row, col);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QTreeWidget::selectionChanged(selected, deselected);
        if (quietSelection) return;
        auto rowsOf = [](const QItemSelection& s) {
            std::vector<int> rows;
            for (const QModelIndex& i : s.indexes())
                if (i.column() == 0) rows.push_back(i.row());
            return rows;
        };
        for (int r : rowsOf(deselected)) {
            NMLISTVIEW nm;
            nm.iItem = r;
            nm.uOldState = LVIS_SELECTED;
            nm.uChanged = LVIF_STATE;
            send(nm.hdr, LVN_ITEMCHANGED);
        }
        for (int r : rowsOf(selected)) {
            NMLISTVIEW nm;
            nm.iItem = r;
            nm.uNewState = LVIS_SELECTED;
            nm.uChanged = LVIF_STATE;
            send(nm.hdr, LVN_ITEMCHANGED);
        }
    }
};

ListView* view(const CListCtrl* c)
{
    return dynamic_cast<ListView*>(c->Widget());
}

Qt::Alignment alignOf(int format)
{
    return (format == LVCFMT_CENTER ? Qt::AlignHCenter : format == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignVCenter;
}
}  // namespace

QWidget* kvui::MakeListViewWidget(DWORD style, QWidget* parent)
{
    auto* v = new ListView(parent);
    v->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    if (style & LVS_NOCOLUMNHEADER) v->setHeaderHidden(true);
    if (style & LVS_NOSORTHEADER) v->header()->setSectionsClickable(false);
    if (style & LVS_SHOWSELALWAYS) {
        QPalette p = v->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
        v->setPalette(p);
    }
    return v;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::ListView, {}, style, rect, parent, id);
}

void CListCtrl::KVWidgetReady() {}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int)
{
    ListView* v = view(this);
    if (!v) return -1;
    const int n = v->columnCount();
    if (column < 0 || column > n) column = n;
    QTreeWidgetItem* h = v->headerItem();
    v->setColumnCount(n + 1);
    // Shift the headings right of the new column.
    for (int c = n; c > column; --c) {
        h->setText(c, h->text(c - 1));
        h->setTextAlignment(c, Qt::Alignment(h->textAlignment(c - 1)));
        v->setColumnWidth(c, v->columnWidth(c - 1));
        for (int r = 0; r < v->topLevelItemCount(); ++r) {
            QTreeWidgetItem* it = v->topLevelItem(r);
            it->setText(c, it->text(c - 1));
            it->setTextAlignment(c, Qt::Alignment(it->textAlignment(c - 1)));
        }
    }
    h->setText(column, ToQ(heading));
    h->setTextAlignment(column, alignOf(format));
    for (int r = 0; r < v->topLevelItemCount(); ++r) {
        v->topLevelItem(r)->setText(column, {});
        v->topLevelItem(r)->setTextAlignment(column, alignOf(format));
    }
    h->setData(column, kKindRole, format);
    v->setColumnWidth(column, width >= 0 ? width : 100);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    ListView* v = view(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    const int n = v->columnCount();
    QTreeWidgetItem* h = v->headerItem();
    for (int c = column; c + 1 < n; ++c) {
        h->setText(c, h->text(c + 1));
        v->setColumnWidth(c, v->columnWidth(c + 1));
        for (int r = 0; r < v->topLevelItemCount(); ++r) v->topLevelItem(r)->setText(c, v->topLevelItem(r)->text(c + 1));
    }
    v->setColumnCount(n - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    ListView* v = view(this);
    return v ? v->columnCount() : 0;
}

int CListCtrl::GetColumnWidth(int column) const
{
    ListView* v = view(this);
    return v && column >= 0 && column < v->columnCount() ? v->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    ListView* v = view(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    if (width < 0) v->resizeColumnToContents(column);
    else v->setColumnWidth(column, width);
    return TRUE;
}

std::string CListCtrl::GetColumnHeading(int column) const
{
    ListView* v = view(this);
    return v && column >= 0 && column < v->columnCount() ? FromQ(v->headerItem()->text(column)) : std::string();
}

int CListCtrl::InsertItem(int item, const std::string& text)
{
    return InsertItem(item, text, -1);
}

int CListCtrl::InsertItem(int item, const std::string& text, int image)
{
    ListView* v = view(this);
    if (!v) return -1;
    const int n = v->topLevelItemCount();
    if (item < 0 || item > n) item = n;
    auto* it = new QTreeWidgetItem;
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int c = 0; c < v->columnCount(); ++c) it->setTextAlignment(c, alignOf(v->headerItem()->data(c, kKindRole).toInt()));
    it->setText(0, ToQ(text));
    if (m_exStyle & LVS_EX_CHECKBOXES) it->setCheckState(0, Qt::Unchecked);
    {
        QSignalBlocker b(v);
        v->quietSelection = true;
        v->insertTopLevelItem(item, it);
        v->quietSelection = false;
    }
    if (image >= 0) SetItemImage(item, image);
    return item;
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    if (!item) return -1;
    const int i = InsertItem(item->iItem, item->pszText, item->mask & LVIF_IMAGE ? item->iImage : -1);
    if (i >= 0 && (item->mask & LVIF_PARAM)) SetItemData(i, static_cast<DWORD_PTR>(item->lParam));
    if (i >= 0 && (item->mask & LVIF_STATE)) SetItemState(i, item->state, item->stateMask);
    return i;
}

BOOL CListCtrl::DeleteItem(int item)
{
    ListView* v = view(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    v->finishEdit(false);
    v->quietSelection = true;
    delete v->takeTopLevelItem(item);
    v->quietSelection = false;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    ListView* v = view(this);
    if (!v) return FALSE;
    v->finishEdit(false);
    v->quietSelection = true;
    v->clear();
    v->quietSelection = false;
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    ListView* v = view(this);
    return v ? v->topLevelItemCount() : 0;
}

namespace {
QTreeWidgetItem* itemAt(const CListCtrl* c, int item)
{
    ListView* v = view(c);
    return v && item >= 0 && item < v->topLevelItemCount() ? v->topLevelItem(item) : nullptr;
}
}  // namespace

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
    it->setText(subItem, ToQ(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && subItem >= 0 ? FromQ(it->text(subItem)) : std::string();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    it->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it ? static_cast<DWORD_PTR>(it->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, const std::string& text, int image, UINT state,
                        UINT stateMask, LPARAM lParam)
{
    if (!itemAt(this, item)) return FALSE;
    if (mask & LVIF_TEXT) SetItemText(item, subItem, text);
    if (mask & LVIF_IMAGE) {
        if (subItem == 0) SetItemImage(item, image);
        else if (m_small && image >= 0 && image < m_small->GetImageCount())
            itemAt(this, item)->setIcon(subItem, QIcon(QPixmap::fromImage(m_small->KVImages()->images[size_t(image)])));
    }
    if (mask & LVIF_STATE) SetItemState(item, state, stateMask);
    if (mask & LVIF_PARAM) SetItemData(item, static_cast<DWORD_PTR>(lParam));
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* i)
{
    return i ? SetItem(i->iItem, i->iSubItem, i->mask, i->pszText, i->iImage, i->state, i->stateMask, i->lParam) : FALSE;
}

BOOL CListCtrl::GetItem(LVITEM* i) const
{
    if (!i || !itemAt(this, i->iItem)) return FALSE;
    if (i->mask & LVIF_TEXT) i->pszText = GetItemText(i->iItem, i->iSubItem);
    if (i->mask & LVIF_IMAGE) i->iImage = GetItemImage(i->iItem);
    if (i->mask & LVIF_STATE) i->state = GetItemState(i->iItem, i->stateMask);
    if (i->mask & LVIF_PARAM) i->lParam = static_cast<LPARAM>(GetItemData(i->iItem));
    return TRUE;
}

int CListCtrl::GetItemImage(int item) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && it->data(0, kImageRole).isValid() ? it->data(0, kImageRole).toInt() : -1;
}

BOOL CListCtrl::SetItemImage(int item, int image)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    it->setData(0, kImageRole, image);
    if (m_small && image >= 0 && image < m_small->GetImageCount())
        it->setIcon(0, QIcon(QPixmap::fromImage(m_small->KVImages()->images[static_cast<std::size_t>(image)])));
    else
        it->setIcon(0, QIcon());
    return TRUE;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    ListView* v = view(this);
    if (!v) return FALSE;
    if (item == -1) {
        for (int i = 0; i < GetItemCount(); ++i) SetItemState(i, state, mask);
        return TRUE;
    }
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    if (mask & LVIS_SELECTED) it->setSelected(state & LVIS_SELECTED);
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED) v->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_STATEIMAGEMASK) it->setCheckState(0, ((state >> 12) & 0xF) == 2 ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    ListView* v = view(this);
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == it) s |= LVIS_FOCUSED;
    if (m_exStyle & LVS_EX_CHECKBOXES) s |= (it->checkState(0) == Qt::Checked ? 2u : 1u) << 12;
    return s & mask;
}

UINT CListCtrl::GetSelectedCount() const
{
    return static_cast<UINT>(SelectedItems().size());
}

std::vector<int> CListCtrl::SelectedItems() const
{
    std::vector<int> out;
    ListView* v = view(this);
    if (!v) return out;
    for (int i = 0; i < v->topLevelItemCount(); ++i)
        if (v->topLevelItem(i)->isSelected()) out.push_back(i);
    return out;
}

int CListCtrl::GetSelectionMark() const
{
    ListView* v = view(this);
    return v && v->currentItem() ? v->indexOfTopLevelItem(v->currentItem()) : -1;
}

int CListCtrl::SetSelectionMark(int item)
{
    const int old = GetSelectionMark();
    if (QTreeWidgetItem* it = itemAt(this, item)) view(this)->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    return old;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const std::vector<int> s = SelectedItems();
    return s.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(s.front() + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int item = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    const int next = GetNextItem(item, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return item;
}

int CListCtrl::GetNextItem(int start, int flags) const
{
    const int n = GetItemCount();
    for (int i = start + 1; i < n; ++i) {
        if (flags == LVNI_ALL) return i;
        if ((flags & LVNI_SELECTED) && (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)) return i;
        if ((flags & LVNI_FOCUSED) && (GetItemState(i, LVIS_FOCUSED) & LVIS_FOCUSED)) return i;
    }
    return -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    view(this)->scrollToItem(it);
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    ListView* v = view(this);
    if (!v) return 0;
    QTreeWidgetItem* it = v->itemAt(QPoint(1, 1));
    return it ? v->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const
{
    ListView* v = view(this);
    if (!v) return 0;
    const int h = v->topLevelItemCount() ? v->visualItemRect(v->topLevelItem(0)).height() : v->fontMetrics().height() + 4;
    return h > 0 ? v->viewport()->height() / h : 0;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || !rect) return FALSE;
    ListView* v = view(this);
    QRect r = v->visualItemRect(it);
    if (code != LVIR_BOUNDS) r = v->visualRect(v->indexFromItem(it, 0));
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, RECT& rect) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
    ListView* v = view(this);
    const QRect r = v->visualRect(v->indexFromItem(it, subItem));
    rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    ListView* v = view(this);
    if (!v || !info) return -1;
    v->hit(QPoint(info->pt.x, info->pt.y), info->iItem, info->iSubItem);
    info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return info->iItem;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    return SubItemHitTest(info);
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO i;
    i.pt = point;
    const int r = SubItemHitTest(&i);
    if (flags) *flags = i.flags;
    return r;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    const DWORD old = m_exStyle;
    m_exStyle = style;
    if (ListView* v = view(this)) {
        v->delegate->grid = style & LVS_EX_GRIDLINES;
        if ((style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (int i = 0; i < v->topLevelItemCount(); ++i) v->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        v->viewport()->update();
    }
    return old;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    CImageList*& slot = kind == LVSIL_STATE ? m_state : m_small;
    CImageList* old = slot;
    slot = list;
    if (ListView* v = view(this); v && list && kind != LVSIL_STATE) {
        v->setIconSize(QSize(list->ImageSize().cx, list->ImageSize().cy));
        for (int i = 0; i < v->topLevelItemCount(); ++i) SetItemImage(i, GetItemImage(i));
    }
    return old;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind == LVSIL_STATE ? m_state : m_small;
}

BOOL CListCtrl::SetBkColor(COLORREF c)
{
    ListView* v = view(this);
    if (!v) return FALSE;
    QPalette p = v->palette();
    p.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    v->setPalette(p);
    return TRUE;
}

BOOL CListCtrl::SetTextColor(COLORREF c)
{
    ListView* v = view(this);
    if (!v) return FALSE;
    QPalette p = v->palette();
    p.setColor(QPalette::Text, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    v->setPalette(p);
    return TRUE;
}

BOOL CListCtrl::SetTextBkColor(COLORREF c)
{
    return SetBkColor(c);
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    it->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && it->checkState(0) == Qt::Checked;
}

void CListCtrl::SetCellKind(int item, int subItem, CellKind kind)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || subItem < 0) return;
    it->setData(subItem, kKindRole, static_cast<int>(kind));
    if (kind == CheckCell && it->data(subItem, Qt::CheckStateRole).isNull()) it->setCheckState(subItem, Qt::Unchecked);
}

CListCtrl::CellKind CListCtrl::GetCellKind(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it ? static_cast<CellKind>(it->data(subItem, kKindRole).toInt()) : Text;
}

void CListCtrl::SetComboList(int item, int subItem, const std::vector<std::string>& entries, int selected)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return;
    QStringList l;
    for (const auto& e : entries) l << ToQ(e);
    it->setData(subItem, kKindRole, static_cast<int>(ComboCell));
    it->setData(subItem, kEntriesRole, l);
    it->setData(subItem, kChosenRole, selected);
    it->setText(subItem, selected >= 0 && selected < l.size() ? l[selected] : QString());
}

std::vector<std::string> CListCtrl::GetComboList(int item, int subItem) const
{
    std::vector<std::string> out;
    if (QTreeWidgetItem* it = itemAt(this, item))
        for (const QString& s : it->data(subItem, kEntriesRole).toStringList()) out.push_back(FromQ(s));
    return out;
}

int CListCtrl::GetComboSelection(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && it->data(subItem, kChosenRole).isValid() ? it->data(subItem, kChosenRole).toInt() : -1;
}

void CListCtrl::SetCellCheck(int item, int subItem, int check)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return;
    it->setData(subItem, kKindRole, static_cast<int>(CheckCell));
    it->setCheckState(subItem, check ? Qt::Checked : Qt::Unchecked);
}

int CListCtrl::GetCellCheck(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && it->checkState(subItem) == Qt::Checked ? 1 : 0;
}

void CListCtrl::SetCellEnabled(int item, int subItem, bool enabled)
{
    if (QTreeWidgetItem* it = itemAt(this, item)) it->setData(subItem, kDisabledRole, !enabled);
}

bool CListCtrl::IsCellEnabled(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it && !it->data(subItem, kDisabledRole).toBool();
}

void CListCtrl::SetCellBold(int item, int subItem, bool bold)
{
    if (QTreeWidgetItem* it = itemAt(this, item)) {
        QFont f = it->font(subItem);
        f.setBold(bold);
        it->setFont(subItem, f);
    }
}

void CListCtrl::SetCellColors(int item, int subItem, COLORREF text, COLORREF background)
{
    if (QTreeWidgetItem* it = itemAt(this, item)) {
        it->setForeground(subItem, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
        it->setBackground(subItem, QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    }
}

bool CListCtrl::StartCellEdit(int item, int subItem)
{
    ListView* v = view(this);
    return v && v->startEdit(item, subItem);
}

void CListCtrl::EndCellEdit(bool keep)
{
    if (ListView* v = view(this)) v->finishEdit(keep);
}

CWnd* CListCtrl::GetCellEditor() const
{
    ListView* v = view(this);
    return v && v->editor ? CWnd::FromWidget(v->editor) : nullptr;
}
