// The list view over a tree widget without branches, and its editable cells.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "kv/ui/listctrl.h"
#include "ui_private.h"

using kvui::FromQ;
using kvui::ToQ;

// Carries out the CListCtrl and CHeaderCtrl calls on two Qt tree views: ListView keeps its rows as
// tree items, while OwnerView shows rows whose cells OwnerModel asks of the owner through
// LVN_GETDISPINFO. MakeListViewWidget picks one by LVS_OWNERDATA, and later calls find out by cast
// which one they have. Clicks, keys and selection changes leave through ListViewBase as
// notifications; finished cell edits and flipped check cells reach the parent as registered
// messages. Cell kinds, entries and disabled marks live in item data roles that setters, painting
// and mouse handling share. KVWidgetReady must run before owner cells can show anything.
UINT KVListEditChangedMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_EDIT_CHANGED");
    return id;
}

// Sent by finishEdit when another entry of a drop-down cell was chosen, with the row in WPARAM and
// the column in LPARAM. The id is registered on the first call and kept in the static after that.
UINT KVListComboSelectionMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
    return id;
}

// Sent when a press flips a cell of kind CheckCell, with row and column as parameters. The check
// box of a whole row goes another way: it is told by LVN_ITEMCHANGED with the state image bits.
UINT KVListCheckboxClickedMessage()
{
    static const UINT id = RegisterWindowMessage("WM_XLISTCTRL_CHECKBOX_CLICKED");
    return id;
}

namespace {
// On the header item of a ListView this same role holds the column's LVCFMT format instead, which
// InsertItem reads to align new rows.
constexpr int kKindRole = Qt::UserRole + 1;  // CellKind of a cell
constexpr int kEntriesRole = Qt::UserRole + 2;  // QStringList of a drop-down cell
constexpr int kChosenRole = Qt::UserRole + 3;  // chosen entry of a drop-down cell
// Stored as "disabled", so a cell on which nobody set the role reads as false and counts as
// enabled.
constexpr int kDisabledRole = Qt::UserRole + 4;
constexpr int kDataRole = Qt::UserRole;  // item data (column 0)
// The image index of a row, kept in column 0 beside the icon made from it, so that the icon can be
// made again when another image list is set.
constexpr int kImageRole = Qt::UserRole + 5;

class ListView;

// Grid lines between the cells when the list asks for them.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by SetExtendedStyle from LVS_EX_GRIDLINES. It changes the row height as well as the
    // painting, so the view has to be laid out again after a change.
    bool grid = false;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt(o);
        // Only the copy of the options loses the enabled flag, so the style draws this one cell
        // greyed while the item itself stays enabled and can still be selected with its row.
        if (i.data(kDisabledRole).toBool()) opt.state &= ~QStyle::State_Enabled;
        QStyledItemDelegate::paint(p, opt, i);
        if (grid) {
            p->save();
            p->setPen(QColor(192, 192, 192));
            // Each cell draws just its bottom and right edge; the cells above and to the left
            // supply the other two, so no line is drawn twice.
            p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
            p->drawLine(o.rect.topRight(), o.rect.bottomRight());
            p->restore();
        }
    }
    // Rows between grid lines leave room above and below their text, as the native list's do.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        // With a font 16 pixels high a row is at least 20 high. GetCountPerPage uses the same font
        // height plus 4 when an empty list has no row to measure.
        if (grid) s.setHeight(std::max(s.height(), o.fontMetrics.height() + 4));
        return s;
    }
};

// What both kinds of list view share: the notices of clicks, keys, headings and selection.
template <class Base>
class ListViewBase : public Base {
public:
    explicit ListViewBase(QWidget* parent) : Base(parent)
    {
        this->setRootIsDecorated(false);
        this->setItemsExpandable(false);
        this->setUniformRowHeights(true);
        this->setAllColumnsShowFocus(true);
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->header()->setSectionsMovable(false);
        this->header()->setSectionsClickable(true);  // LVS_NOSORTHEADER turns it off
        this->header()->setStretchLastSection(false);
        this->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The view is the parent and so destroys the delegate; the pointer is kept only to reach
        // its grid flag later.
        delegate = new Delegate(this);
        this->setItemDelegate(delegate);
        QObject::connect(this->header(), &QHeaderView::sectionClicked, this, [this](int section) {
            // The check image in the heading is turned over before the notice goes out, so a
            // handler of LVN_COLUMNCLICK that reads the heading finds its new state.
            if (CListCtrl* o = owner()) o->GetHeaderCtrl()->KVTurnCheckOver(section);
            NMLISTVIEW nm;
            nm.iItem = -1;
            nm.iSubItem = section;
            send(nm.hdr, LVN_COLUMNCLICK);
        });
    }
    Delegate* delegate;
    // Raised around insertions, deletions and resets of the rows, so that selection changes caused
    // by the program's own row handling send no LVN_ITEMCHANGED. It has to be lowered again
    // afterwards, or the owner hears of no later selection.
    bool quietSelection = false;
    // Says whether a press at the start of column 0 or the space bar turns a row's check over. For
    // owner-data lists the model holds a flag of its own that decides whether a box is shown;
    // SetExtendedStyle sets both.
    bool checkBoxes = false;

    // Looked up at each use instead of being stored. While the widget belongs to no CListCtrl the
    // cast gives null, send returns 0 and the notices are dropped.
    CListCtrl* owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromWidget(const_cast<ListViewBase*>(this))); }
    LRESULT send(NMHDR& hdr, int code)
    {
        CListCtrl* o = owner();
        return o ? o->KVNotifyParent(hdr, code) : 0;
    }
    void sendToParent(UINT msg, int row, int col)
    {
        if (CListCtrl* o = owner(); o && o->GetParent()) o->GetParent()->SendMessage(msg, WPARAM(row), LPARAM(col));
    }
    // Gives the row and column under a point in viewport coordinates, with row -1 where there is
    // no cell. The column is then taken from the heading above that x, so a click below the last
    // row still tells its column; it is -1 beyond the last heading too.
    void hit(const QPoint& pos, int& row, int& col) const
    {
        const QModelIndex i = this->indexAt(pos);
        row = i.isValid() ? i.row() : -1;
        col = i.isValid() ? i.column() : -1;
        if (!i.isValid()) col = this->header()->logicalIndexAt(pos.x());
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
    // Whether a press at pos hits the check box of its row (the start of the first column).
    bool onCheckBox(const QPoint& pos) const
    {
        if (!checkBoxes) return false;
        const QModelIndex i = this->indexAt(pos);
        if (!i.isValid() || i.column() != 0) return false;
        const QRect cell = this->visualRect(i);
        // The box is taken as the style's indicator width plus 6 pixels from the left edge of the
        // cell. With an indicator of 13 and a cell starting at 0, x from 0 to 18 hits the box and
        // 19 does not.
        const int box = this->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
        return pos.x() >= cell.left() && pos.x() < cell.left() + box;
    }
    // The check box of a row turned over, as a click or the space bar does; the owner hears of it.
    virtual bool checked(int row) const = 0;
    virtual void setChecked(int row, bool on) = 0;
    // Reads the old state first, because the notice carries both. ListView stores the new state in
    // setChecked; an OwnerView stores nothing, so there the notice is what makes the owner change
    // its own record.
    void toggleCheck(int row)
    {
        const bool was = checked(row);
        setChecked(row, !was);
        notifyCheck(row, was, !was);
    }
    void notifyCheck(int row, bool was, bool now)
    {
        // State image 2 means checked and 1 unchecked, and the macro shifts the index left by 12
        // bits. Checking a row therefore reports a change from 0x1000 to 0x2000.
        stateChanged(row, INDEXTOSTATEIMAGEMASK(was ? 2 : 1), INDEXTOSTATEIMAGEMASK(now ? 2 : 1));
    }
    // LVN_ITEMCHANGED for a change of a row's state.
    void stateChanged(int row, UINT was, UINT now)
    {
        NMLISTVIEW nm;
        nm.iItem = row;
        nm.uChanged = LVIF_STATE;
        nm.uOldState = was;
        nm.uNewState = now;
        send(nm.hdr, LVN_ITEMCHANGED);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The base class goes first, so selection notices that the release itself causes reach the
        // owner before the click does.
        Base::mouseReleaseEvent(e);
        activate(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, e->position().toPoint(), e->modifiers());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        Base::mouseDoubleClickEvent(e);
        activate(e->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK, e->position().toPoint(), e->modifiers());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (checkBoxes && e->key() == Qt::Key_Space && this->currentIndex().isValid()) {
            toggleCheck(this->currentIndex().row());
            // The key ends here: passed on to the base class, the space bar could change the
            // selection as well as the check.
            return;
        }
        Base::keyPressEvent(e);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            NMHDR h;
            send(h, NM_RETURN);
        }
    }
    // Turns Qt's ranges into one LVN_ITEMCHANGED per row, lost rows before gained ones. Moving the
    // selection from row 2 to row 5 first reports row 2 from LVIS_SELECTED to 0, then row 5 from 0
    // to LVIS_SELECTED. The base class runs first so the view has taken up the change by then.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        Base::selectionChanged(selected, deselected);
        if (quietSelection) return;
        auto rowsOf = [](const QItemSelection& s) {
            std::vector<int> rows;
            // Just the ranges that start at column 0 count, which keeps a row from being reported
            // more than once if its columns arrive in separate ranges.
            for (const QItemSelectionRange& r : s)
                if (r.left() == 0)
                    for (int row = r.top(); row <= r.bottom(); ++row) rows.push_back(row);
            return rows;
        };
        for (int r : rowsOf(deselected)) stateChanged(r, LVIS_SELECTED, 0);
        for (int r : rowsOf(selected)) stateChanged(r, 0, LVIS_SELECTED);
    }
};

class ListView : public ListViewBase<QTreeWidget> {
public:
    explicit ListView(QWidget* parent) : ListViewBase<QTreeWidget>(parent)
    {
        setColumnCount(0);
        setHeaderLabels({});
    }
    // The one open cell editor, or null. Being a QPointer it turns null by itself if the widget is
    // destroyed. editRow and editCol belong to it and are -1 while no cell is edited.
    QPointer<QWidget> editor;
    int editRow = -1, editCol = -1;

    bool checked(int row) const override
    {
        QTreeWidgetItem* it = topLevelItem(row);
        return it && it->checkState(0) == Qt::Checked;
    }
    void setChecked(int row, bool on) override
    {
        if (QTreeWidgetItem* it = topLevelItem(row)) it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        int row, col;
        hit(e->position().toPoint(), row, col);
        // A press on another cell, or on none, closes the open editor and keeps its input. This
        // happens before any check flips, so the parent gets the edit message ahead of the message
        // about the new click.
        if (editor && !(row == editRow && col == editCol)) finishEdit(true);
        // The flip is done by hand because the items lack Qt::ItemIsUserCheckable, without which
        // the delegate does not change a check on a click.
        if (e->button() == Qt::LeftButton && row >= 0 && onCheckBox(e->position().toPoint())) toggleCheck(row);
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
        ListViewBase<QTreeWidget>::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton) {
            int row, col;
            // The position is tested anew after the base class has sent NM_CLICK, so the cell
            // opened for editing is the one under the mouse after the owner's handler has run.
            hit(e->position().toPoint(), row, col);
            if (row >= 0 && col >= 0) startEdit(row, col);
        }
    }
    // Opens an editor over an EditCell or ComboCell and returns false for other kinds, disabled
    // cells and missing rows. In those cases an editor open elsewhere is left alone. The mouse
    // release and StartCellEdit both come here.
    bool startEdit(int row, int col)
    {
        QTreeWidgetItem* it = topLevelItem(row);
        if (!it || it->data(col, kDisabledRole).toBool()) return false;
        const int kind = it->data(col, kKindRole).toInt();
        if (kind != CListCtrl::EditCell && kind != CListCtrl::ComboCell) return false;
        // Must come before editRow and editCol are set: finishEdit resets both to -1, which would
        // leave the new editor without a cell to write to.
        finishEdit(true);
        editRow = row;
        editCol = col;
        const QRect r = visualRect(indexFromItem(it, col));
        if (kind == CListCtrl::EditCell) {
            auto* e = new QLineEdit(it->text(col), viewport());
            e->setProperty("kvid", 1);
            e->setGeometry(r);
            e->selectAll();
            // Qt emits editingFinished for the Enter key and for loss of focus alike, so leaving
            // the field keeps the text just as Enter does.
            connect(e, &QLineEdit::editingFinished, this, [this] { finishEdit(true); });
            editor = e;
        } else {
            auto* c = new QComboBox(viewport());
            c->setProperty("kvid", 1);
            c->addItems(it->data(col, kEntriesRole).toStringList());
            c->setCurrentIndex(it->data(col, kChosenRole).toInt());
            c->setGeometry(r);
            // The activated signal comes when the user picks an entry, not from setCurrentIndex
            // above. Picking the entry already chosen also emits it, which closes the editor
            // without a message.
            connect(c, qOverload<int>(&QComboBox::activated), this, [this] { finishEdit(true); });
            editor = c;
        }
        editor->show();
        editor->setFocus();
        return true;
    }
    // Closes the open editor. With keep, a changed value goes into the item and the parent is
    // told; otherwise the input is dropped. Without an editor it does nothing, so callers need not
    // check first.
    void finishEdit(bool keep)
    {
        if (!editor) return;
        QPointer<QWidget> ed = editor;
        // Cleared before anything else because hiding the line edit takes its focus and can emit
        // editingFinished, which calls this method again. The nested call then finds no editor and
        // returns at once.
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
                // Compares indexes, not texts. With entry 1 stored and entry 3 picked, the role
                // becomes 3, the cell shows the text of entry 3 and the selection message goes
                // out. An index of -1, nothing chosen in the box, never overwrites the stored one.
                if (c->currentIndex() != it->data(col, kChosenRole).toInt() && c->currentIndex() >= 0) {
                    it->setData(col, kChosenRole, c->currentIndex());
                    it->setText(col, c->currentText());
                    notice = KVListComboSelectionMessage();
                }
            }
        }
        ed->hide();
        // Deleted later rather than at once, since this method often runs inside a signal of that
        // very widget.
        ed->deleteLater();
        // Sent last, when the item holds the new value and the editor state is cleared, so the
        // parent's handler can read the cell or start another edit.
        if (notice) sendToParent(notice, row, col);
    }
};

// The rows of an owner-data list: none kept, each cell asked of the owner when it is shown.
class OwnerModel : public QAbstractTableModel {
public:
    struct Heading {
        QString text;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        QIcon icon;
    };
    std::vector<Heading> headings;
    int rows = 0;
    // Fills one cell by asking the owner for the fields in the mask. KVWidgetReady sets it; as
    // long as it is empty, fetch yields blank cells.
    std::function<bool(int, int, UINT, LVITEM&)> ask;
    std::function<QIcon(int)> image;  // a row image of the small image list
    bool checkBoxes = false;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headings.size());
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        return i.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    // Alignment comes from the headings without troubling the owner. Text, the icon of column 0
    // and the check of column 0 go through fetch; other roles return nothing, so the view uses its
    // defaults.
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= rows || i.column() >= columnCount()) return {};
        if (role == Qt::TextAlignmentRole) return int(headings[std::size_t(i.column())].align);
        const bool wanted = role == Qt::DisplayRole || (role == Qt::DecorationRole && i.column() == 0 && image) ||
                            (role == Qt::CheckStateRole && i.column() == 0 && checkBoxes);
        if (!wanted) return {};
        const LVITEM& cell = fetch(i.row(), i.column());
        if (role == Qt::DisplayRole) return kvui::ToQ(cell.pszText);
        if (role == Qt::DecorationRole) return image(cell.iImage);
        // The state image index sits in bits 12 to 15: 0x2000 gives 2 and shows a check, while
        // 0x1000 or an unanswered 0 shows an empty box.
        return ((cell.state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        const Heading& h = headings[std::size_t(section)];
        if (role == Qt::DisplayRole) return h.text;
        if (role == Qt::DecorationRole) return h.icon.isNull() ? QVariant() : QVariant(h.icon);
        if (role == Qt::TextAlignmentRole) return int(h.align);
        return {};
    }
    // Accepts the same roles that headerData gives out, so CHeaderCtrl::SetItem can write to this
    // model and to that of a tree widget through one interface. An unknown role or a section out
    // of range returns false and changes nothing.
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override
    {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return false;
        Heading& h = headings[std::size_t(section)];
        if (role == Qt::DisplayRole)
            h.text = value.toString();
        else if (role == Qt::DecorationRole)
            h.icon = value.value<QIcon>();
        else if (role == Qt::TextAlignmentRole)
            h.align = Qt::Alignment(value.toInt());
        else
            return false;
        emit headerDataChanged(o, section, section);
        return true;
    }
    // A negative count becomes 0. The reset makes the view drop its selection and current row, and
    // the kept cell is forgotten before endResetModel, when the view may start asking again.
    void setRows(int n)
    {
        beginResetModel();
        rows = std::max(0, n);
        forget();
        endResetModel();
    }
    // Needs at between 0 and the number of headings, which InsertColumn sees to. The kept cell is
    // forgotten because its column number may mean another column after the insertion.
    void insertHeading(int at, Heading h)
    {
        beginInsertColumns({}, at, at);
        headings.insert(headings.begin() + at, std::move(h));
        forget();
        endInsertColumns();
    }
    void removeHeading(int at)
    {
        beginRemoveColumns({}, at, at);
        headings.erase(headings.begin() + at);
        forget();
        endRemoveColumns();
    }
    // Painting a cell asks for several of its roles in a row: the owner is asked once for them.
    const LVITEM& fetch(int row, int col) const
    {
        // Holds a single cell. Painting cell (5, 0) with images and check boxes asks once for
        // text, image and state together, and the icon and check roles are then answered from
        // m_cell. The returned reference is good only until the next fetch of another cell.
        if (row != m_row || col != m_col) {
            m_cell = LVITEM{};
            UINT mask = LVIF_TEXT;
            if (col == 0 && image) mask |= LVIF_IMAGE;
            if (col == 0 && checkBoxes) mask |= LVIF_STATE;
            if (!ask || !ask(row, col, mask, m_cell)) m_cell = LVITEM{};
            m_row = row;
            m_col = col;
        }
        return m_cell;
    }
    // Row -1 matches no real cell, so the next fetch asks the owner again. Needed whenever the
    // owner's data or the mask of wanted fields may have changed.
    void forget() { m_row = m_col = -1; }

private:
    mutable int m_row = -1, m_col = -1;
    mutable LVITEM m_cell;
};

class OwnerView : public ListViewBase<QTreeView> {
public:
    explicit OwnerView(QWidget* parent) : ListViewBase<QTreeView>(parent)
    {
        model = new OwnerModel;
        model->setParent(this);
        setModel(model);
    }
    OwnerModel* model;
    bool checked(int row) const override
    {
        // Read through the model, hence from the owner. When the model shows no check boxes, data
        // returns an empty value and the row counts as unchecked.
        return model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // The owner keeps the check: the notice tells it, and the row is asked for again.
    void setChecked(int, bool) override { model->forget(); }
    void mousePressEvent(QMouseEvent* e) override
    {
        int row, col;
        hit(e->position().toPoint(), row, col);
        if (e->button() == Qt::LeftButton && row >= 0 && onCheckBox(e->position().toPoint())) {
            toggleCheck(row);
            viewport()->update();
        }
        QTreeView::mousePressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // The owner learns which rows come, and is asked afresh for each.
        model->forget();
        // The hint goes out before the base class paints, giving the owner a chance to load the
        // rows in one go. If rows 10 to 30 are in view it gets 10 and 30; where the list ends
        // above the bottom edge, the last row stands in.
        const QModelIndex first = indexAt(QPoint(1, 1));
        if (first.isValid()) {
            QModelIndex last = indexAt(QPoint(1, viewport()->height() - 2));
            NMLVCACHEHINT hint;
            hint.iFrom = first.row();
            hint.iTo = last.isValid() ? last.row() : model->rows - 1;
            send(hint.hdr, LVN_ODCACHEHINT);
        }
        QTreeView::paintEvent(e);
    }
};

// Gives null for an owner-data list, just as ownerView gives null for the other kind. Methods try
// one and then the other, so a control without either widget falls through to their failure value.
ListView* view(const CListCtrl* c)
{
    return dynamic_cast<ListView*>(c->Widget());
}

OwnerView* ownerView(const CListCtrl* c)
{
    return dynamic_cast<OwnerView*>(c->Widget());
}

// Either kind of list, for what both do alike.
QTreeView* tree(const CListCtrl* c)
{
    return qobject_cast<QTreeView*>(c->Widget());
}

// A format other than centre or right becomes left. LVCFMT_LEFT is 0, so a column whose format was
// never stored also comes out left aligned.
Qt::Alignment alignOf(int format)
{
    return (format == LVCFMT_CENTER  ? Qt::AlignHCenter
            : format == LVCFMT_RIGHT ? Qt::AlignRight
                                     : Qt::AlignLeft) |
           Qt::AlignVCenter;
}
}  // namespace

// The kind of view is fixed here by LVS_OWNERDATA for the life of the widget; the other styles are
// applied to it just once. With LVS_NOSORTHEADER the header emits no sectionClicked, so neither
// LVN_COLUMNCLICK nor the check in a heading reacts.
QWidget* kvui::MakeListViewWidget(DWORD style, QWidget* parent)
{
    QTreeView* v = style & LVS_OWNERDATA ? static_cast<QTreeView*>(new OwnerView(parent)) : new ListView(parent);
    v->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
    if (style & LVS_NOCOLUMNHEADER) v->setHeaderHidden(true);
    if (style & LVS_NOSORTHEADER) v->header()->setSectionsClickable(false);
    if (style & LVS_SHOWSELALWAYS) {
        QPalette p = v->palette();
        // Gives the inactive palette the active highlight colours, so the selection keeps its look
        // when the window loses the focus.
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

void CListCtrl::KVWidgetReady()
{
    if (OwnerView* o = ownerView(this))
        o->model->ask = [this](int item, int subItem, UINT mask, LVITEM& out) {
            return KVAskOwner(item, subItem, mask, out);
        };
}

// Sends LVN_GETDISPINFO and copies whatever the handler put into the item. True means that the
// cell exists, not that the owner answered: without an answer the caller gets empty text, image -1
// and the state as it was sent. Painting, GetItemText and GetItemState all rely on it.
bool CListCtrl::KVAskOwner(int item, int subItem, UINT mask, LVITEM& out) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount()) return false;
    NMLVDISPINFO nm;
    nm.item.mask = mask;
    nm.item.iItem = item;
    nm.item.iSubItem = subItem;
    nm.item.stateMask = mask & LVIF_STATE ? LVIS_STATEIMAGEMASK : 0;
    // Preset to -1 so that an owner who leaves the field alone gets no icon instead of image 0.
    nm.item.iImage = -1;
    const_cast<CListCtrl*>(this)->KVNotifyParent(nm.hdr, LVN_GETDISPINFO);
    out = nm.item;
    return true;
}

BOOL CListCtrl::SetItemCount(int count)
{
    return SetItemCountEx(count, LVSICF_NOINVALIDATEALL);
}

// Resets the model even when the count stays the same, which clears the selection without notices.
// The flags have no effect. A list that keeps its own rows takes the call as a success and does
// nothing.
BOOL CListCtrl::SetItemCountEx(int count, DWORD)
{
    if (count < 0 || !tree(this)) return FALSE;
    if (OwnerView* o = ownerView(this)) {
        o->quietSelection = true;
        o->model->setRows(count);
        o->quietSelection = false;
    }
    return TRUE;
}

// Repaints the whole viewport; the row numbers are only checked for their order. The kept cell
// goes first so that changed data is asked for again.
BOOL CListCtrl::RedrawItems(int first, int last)
{
    QTreeView* t = tree(this);
    if (!t || first > last) return FALSE;
    if (OwnerView* o = ownerView(this)) o->model->forget();
    t->viewport()->update();
    return TRUE;
}

// ------------------------------------------------------------------------------------------- headings

int CHeaderCtrl::GetItemCount() const
{
    return m_list.GetColumnCount();
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    QTreeView* t = tree(&m_list);
    if (!t || !item || index < 0 || index >= GetItemCount()) return FALSE;
    QAbstractItemModel* m = t->model();
    if (item->mask & HDI_TEXT) item->pszText = FromQ(m->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString());
    if (item->mask & HDI_WIDTH) item->cxy = t->columnWidth(index);
    // The heading's image index is kept as a dynamic property of the view, named after the column,
    // since the model stores just the finished icon. A column that never had one reports -1.
    const QVariant image = t->property(("kvheadimage" + std::to_string(index)).c_str());
    if (item->mask & HDI_IMAGE) item->iImage = image.isValid() ? image.toInt() : -1;
    if (item->mask & HDI_FORMAT) {
        const auto a = Qt::Alignment(m->headerData(index, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        item->fmt = (a & Qt::AlignHCenter ? HDF_CENTER
                     : a & Qt::AlignRight ? HDF_RIGHT
                                          : HDF_LEFT) |
                    HDF_STRING | (image.isValid() && image.toInt() >= 0 ? HDF_IMAGE : 0);
    }
    if (item->mask & HDI_LPARAM)
        item->lParam = t->property(("kvheadparam" + std::to_string(index)).c_str()).toLongLong();
    return TRUE;
}

// Applies the parts named in the mask. The image index is checked before anything is written, so a
// refused call leaves the heading as it was. Without an image list an index of 0 or more is
// refused, while a negative one is accepted and removes the icon.
BOOL CHeaderCtrl::SetItem(int index, HDITEM* item)
{
    QTreeView* t = tree(&m_list);
    if (!t || !item || index < 0 || index >= GetItemCount()) return FALSE;
    if ((item->mask & HDI_IMAGE) && item->iImage >= 0 && (!m_images || item->iImage >= m_images->GetImageCount()))
        return FALSE;
    QAbstractItemModel* m = t->model();
    if (item->mask & HDI_TEXT) m->setHeaderData(index, Qt::Horizontal, ToQ(item->pszText), Qt::DisplayRole);
    if (item->mask & HDI_WIDTH) t->setColumnWidth(index, std::max(0, item->cxy));
    if (item->mask & HDI_FORMAT)
        m->setHeaderData(index, Qt::Horizontal,
                         int(alignOf(item->fmt & HDF_CENTER  ? LVCFMT_CENTER
                                     : item->fmt & HDF_RIGHT ? LVCFMT_RIGHT
                                                             : LVCFMT_LEFT)),
                         Qt::TextAlignmentRole);
    if (item->mask & HDI_LPARAM)
        t->setProperty(("kvheadparam" + std::to_string(index)).c_str(), qlonglong(item->lParam));
    // The icon is built again for a new index and also when the format merely asks for an image.
    // In the second case the index stored earlier is used: with 2 stored, setting HDF_IMAGE alone
    // shows image 2.
    const bool shows = (item->mask & HDI_IMAGE) || ((item->mask & HDI_FORMAT) && (item->fmt & HDF_IMAGE));
    if (shows) {
        const std::string key = "kvheadimage" + std::to_string(index);
        if (item->mask & HDI_IMAGE) t->setProperty(key.c_str(), item->iImage);
        const int image = t->property(key.c_str()).isValid() ? t->property(key.c_str()).toInt() : -1;
        const QIcon icon = m_images && image >= 0 && image < m_images->GetImageCount()
                               ? QIcon(QPixmap::fromImage(m_images->KVImages()->images[std::size_t(image)]))
                               : QIcon();
        m->setHeaderData(index, Qt::Horizontal, icon, Qt::DecorationRole);
    }
    t->header()->viewport()->update();
    return TRUE;
}

// Treats heading images 1 and 2 as the two states of a check box and swaps them: 3 - 1 is 2 and 3
// - 2 is 1. Headings with another image, or a list with fewer than three, are left alone. The mask
// names only the image, so SetItem leaves text, width and format untouched.
void CHeaderCtrl::KVTurnCheckOver(int index)
{
    if (!m_images || m_images->GetImageCount() < 3) return;
    HDITEM h;
    h.mask = HDI_IMAGE;
    if (!GetItem(index, &h) || (h.iImage != 1 && h.iImage != 2)) return;
    h.iImage = 3 - h.iImage;
    SetItem(index, &h);
}

CImageList* CHeaderCtrl::SetImageList(CImageList* images)
{
    CImageList* old = m_images;
    m_images = images;
    return old;
}

// A position below 0 or past the end appends the column, and the return value is the position
// really used. A negative width becomes 100 pixels.
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int)
{
    if (OwnerView* o = ownerView(this)) {
        const int n = o->model->columnCount();
        if (column < 0 || column > n) column = n;
        o->model->insertHeading(column, {ToQ(heading), alignOf(format), QIcon()});
        o->setColumnWidth(column, width >= 0 ? width : 100);
        return column;
    }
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
    if (OwnerView* o = ownerView(this)) {
        if (column < 0 || column >= o->model->columnCount()) return FALSE;
        o->model->removeHeading(column);
        return TRUE;
    }
    ListView* v = view(this);
    if (!v || column < 0 || column >= v->columnCount()) return FALSE;
    const int n = v->columnCount();
    QTreeWidgetItem* h = v->headerItem();
    // Runs from the left, the reverse of InsertColumn. Removing column 1 of 4 copies 2 into 1 and
    // 3 into 2; the surplus last column is then cut off by setColumnCount.
    for (int c = column; c + 1 < n; ++c) {
        h->setText(c, h->text(c + 1));
        v->setColumnWidth(c, v->columnWidth(c + 1));
        for (int r = 0; r < v->topLevelItemCount(); ++r)
            v->topLevelItem(r)->setText(c, v->topLevelItem(r)->text(c + 1));
    }
    v->setColumnCount(n - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    QTreeView* t = tree(this);
    return t && t->model() ? t->model()->columnCount() : 0;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeView* v = tree(this);
    return v && column >= 0 && column < GetColumnCount() ? v->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    QTreeView* v = tree(this);
    if (!v || column < 0 || column >= GetColumnCount()) return FALSE;
    // Any negative width, such as LVSCW_AUTOSIZE, fits the column to its contents.
    if (width < 0)
        v->resizeColumnToContents(column);
    else
        v->setColumnWidth(column, width);
    return TRUE;
}

std::string CListCtrl::GetColumnHeading(int column) const
{
    QTreeView* t = tree(this);
    return t && column >= 0 && column < GetColumnCount()
               ? FromQ(t->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
               : std::string();
}

int CListCtrl::InsertItem(int item, const std::string& text)
{
    return InsertItem(item, text, -1);
}

// Works only on a list that keeps its own rows; an owner-data list returns -1. A position out of
// range appends, so callers should go on with the returned row and not the one they passed.
int CListCtrl::InsertItem(int item, const std::string& text, int image)
{
    ListView* v = view(this);
    if (!v) return -1;
    const int n = v->topLevelItemCount();
    if (item < 0 || item > n) item = n;
    auto* it = new QTreeWidgetItem;
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int c = 0; c < v->columnCount(); ++c)
        it->setTextAlignment(c, alignOf(v->headerItem()->data(c, kKindRole).toInt()));
    it->setText(0, ToQ(text));
    // A row gets a box only once it has a check state, so one added to a list with check boxes
    // needs the state set even though it starts unchecked.
    if (m_exStyle & LVS_EX_CHECKBOXES) it->setCheckState(0, Qt::Unchecked);
    {
        QSignalBlocker b(v);
        // The blocker stops signals of the view itself. Selection changes arrive from the separate
        // selection model, so they need this flag as well.
        v->quietSelection = true;
        v->insertTopLevelItem(item, it);
        v->quietSelection = false;
    }
    // Done after the insertion because SetItemImage finds the item by its row number.
    if (image >= 0) SetItemImage(item, image);
    return item;
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    if (!item) return -1;
    const int i = InsertItem(item->iItem, item->pszText, item->mask & LVIF_IMAGE ? item->iImage : -1);
    // Data and state go to the returned row i, which differs from item->iItem when that was out of
    // range.
    if (i >= 0 && (item->mask & LVIF_PARAM)) SetItemData(i, static_cast<DWORD_PTR>(item->lParam));
    if (i >= 0 && (item->mask & LVIF_STATE)) SetItemState(i, item->state, item->stateMask);
    return i;
}

BOOL CListCtrl::DeleteItem(int item)
{
    ListView* v = view(this);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return FALSE;
    // An open editor knows its cell only by row number, which would mean another item after the
    // removal. It is closed first and its input dropped.
    v->finishEdit(false);
    v->quietSelection = true;
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete v->takeTopLevelItem(item);
    v->quietSelection = false;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    if (ownerView(this)) return SetItemCount(0);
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
    if (OwnerView* o = ownerView(this)) return o->model->rows;
    ListView* v = view(this);
    return v ? v->topLevelItemCount() : 0;
}

namespace {
// Null for a row out of range and for every row of an owner-data list. Methods that start from it
// therefore refuse an owner-data list or return their default without a check of their own.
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
    if (ownerView(this)) {
        // Each call sends a notification of its own and passes by the cell the model keeps, so the
        // text is always as current as the owner's answer.
        LVITEM cell;
        return KVAskOwner(item, subItem, LVIF_TEXT, cell) ? cell.pszText : std::string();
    }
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
        // Column 0 goes through SetItemImage, which also remembers the index. In other columns
        // only the icon is set, and an index outside the list leaves the old icon in place.
        if (subItem == 0)
            SetItemImage(item, image);
        else if (m_small && image >= 0 && image < m_small->GetImageCount())
            itemAt(this, item)->setIcon(subItem, QIcon(QPixmap::fromImage(m_small->KVImages()->images[size_t(image)])));
    }
    if (mask & LVIF_STATE) SetItemState(item, state, stateMask);
    if (mask & LVIF_PARAM) SetItemData(item, static_cast<DWORD_PTR>(lParam));
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* i)
{
    return i ? SetItem(i->iItem, i->iSubItem, i->mask, i->pszText, i->iImage, i->state, i->stateMask, i->lParam)
             : FALSE;
}

// Fills just the fields named in the mask. The text is that of the sub-item, whereas image, state
// and data belong to the row as a whole.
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

// The index is stored even if no image fits it yet. With image 4 set before there is a list, the
// row has no icon but GetItemImage returns 4, and SetImageList later makes the icon from it. A
// negative index clears the icon.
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

// Row -1 means all rows. Bits outside the mask stay as they are. quietSelection is not raised
// here, so the owner gets LVN_ITEMCHANGED for a changed selection as it would after a click.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    if (OwnerView* o = ownerView(this)) {
        if (item == -1) {
            if (mask & LVIS_SELECTED) {
                if (state & LVIS_SELECTED)
                    o->selectAll();
                else
                    o->clearSelection();
            }
            return TRUE;
        }
        if (item < 0 || item >= o->model->rows) return FALSE;
        const QModelIndex i = o->model->index(item, 0);
        if (mask & LVIS_SELECTED)
            o->selectionModel()->select(i, (state & LVIS_SELECTED ? QItemSelectionModel::Select
                                                                  : QItemSelectionModel::Deselect) |
                                               QItemSelectionModel::Rows);
        // NoUpdate moves the focus and leaves the selection alone. Taking LVIS_FOCUSED away has no
        // effect in either kind of list; the focus leaves a row only when another gets it.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            o->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        return TRUE;
    }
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
    // State 0x2000 yields index 2 and checks the row; other indexes clear it. No notice is sent
    // for it here, unlike SetCheck on a list with check boxes.
    if (mask & LVIS_STATEIMAGEMASK) it->setCheckState(0, ((state >> 12) & 0xF) == 2 ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    if (OwnerView* o = ownerView(this)) {
        if (item < 0 || item >= o->model->rows) return 0;
        const QModelIndex i = o->model->index(item, 0);
        UINT st = 0;
        if (o->selectionModel()->isSelected(i)) st |= LVIS_SELECTED;
        if (o->currentIndex().row() == item) st |= LVIS_FOCUSED;
        // The owner is asked only if the caller wants the check bits, so walks over the selection
        // such as GetNextItem cause no LVN_GETDISPINFO.
        if ((m_exStyle & LVS_EX_CHECKBOXES) && (mask & LVIS_STATEIMAGEMASK)) {
            LVITEM cell;
            if (KVAskOwner(item, 0, LVIF_STATE, cell)) st |= cell.state & LVIS_STATEIMAGEMASK;
        }
        return st & mask;
    }
    ListView* v = view(this);
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == it) s |= LVIS_FOCUSED;
    // Mirrors what a click reports: 2 shifted by 12 for a checked row, 1 shifted by 12 for an
    // unchecked one. Without the check box style these bits stay 0.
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
    if (OwnerView* o = ownerView(this)) {
        for (const QModelIndex& i : o->selectionModel()->selectedRows()) out.push_back(i.row());
        // Qt promises no order for selectedRows. Sorting gives callers ascending rows, and
        // GetFirstSelectedItemPosition takes the front one as the topmost.
        std::sort(out.begin(), out.end());
        return out;
    }
    ListView* v = view(this);
    if (!v) return out;
    for (int i = 0; i < v->topLevelItemCount(); ++i)
        if (v->topLevelItem(i)->isSelected()) out.push_back(i);
    return out;
}

int CListCtrl::GetSelectionMark() const
{
    if (OwnerView* o = ownerView(this)) return o->currentIndex().isValid() ? o->currentIndex().row() : -1;
    ListView* v = view(this);
    return v && v->currentItem() ? v->indexOfTopLevelItem(v->currentItem()) : -1;
}

int CListCtrl::SetSelectionMark(int item)
{
    const int old = GetSelectionMark();
    if (OwnerView* o = ownerView(this)) {
        if (item >= 0 && item < o->model->rows)
            o->selectionModel()->setCurrentIndex(o->model->index(item, 0), QItemSelectionModel::NoUpdate);
        return old;
    }
    if (QTreeWidgetItem* it = itemAt(this, item)) view(this)->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    return old;
}

// A position is the row number plus 1, so that row 0 differs from null, which means the end.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const std::vector<int> s = SelectedItems();
    return s.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(s.front() + 1));
}

// Returns the row in pos and moves pos to the next selected one. With rows 0 and 4 selected, pos
// starts as 1; the first call returns 0 and sets pos to 5, the second returns 4 and sets null. A
// loop has to stop at null, because a call with null returns -1 and begins again at the first row.
// Removing rows during the walk shifts what a position means.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int item = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    const int next = GetNextItem(item, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return item;
}

// The search begins after start, so -1 covers the list from its first row. It returns -1 when
// nothing further matches.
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
    if (OwnerView* o = ownerView(this)) {
        if (item < 0 || item >= o->model->rows) return FALSE;
        o->scrollTo(o->model->index(item, 0));
        return TRUE;
    }
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it) return FALSE;
    view(this)->scrollToItem(it);
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    if (OwnerView* o = ownerView(this)) {
        // Looks at the point just inside the upper left corner, so a row that is partly scrolled
        // out still counts as the top one. An empty list gives 0.
        const QModelIndex i = o->indexAt(QPoint(1, 1));
        return i.isValid() ? i.row() : 0;
    }
    ListView* v = view(this);
    if (!v) return 0;
    QTreeWidgetItem* it = v->itemAt(QPoint(1, 1));
    return it ? v->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const
{
    if (OwnerView* o = ownerView(this)) {
        // All rows have the same height, so the first one stands for them. The division drops a
        // row that is cut off: a viewport of 205 pixels with rows of 20 gives 10.
        const int h = o->model->rows ? o->visualRect(o->model->index(0, 0)).height() : o->fontMetrics().height() + 4;
        return h > 0 ? o->viewport()->height() / h : 0;
    }
    ListView* v = view(this);
    if (!v) return 0;
    const int h = v->topLevelItemCount() ? v->visualItemRect(v->topLevelItem(0)).height()
                                         : v->fontMetrics().height() + 4;
    return h > 0 ? v->viewport()->height() / h : 0;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    if (OwnerView* o = ownerView(this)) {
        if (!rect || item < 0 || item >= o->model->rows) return FALSE;
        // Starts with the first cell, which is the answer for codes other than LVIR_BOUNDS; for
        // the whole row the rectangles of the remaining columns are joined to it.
        QRect r = o->visualRect(o->model->index(item, 0));
        if (code == LVIR_BOUNDS)
            for (int c = 1; c < o->model->columnCount(); ++c) r = r.united(o->visualRect(o->model->index(item, c)));
        *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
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
    if (OwnerView* o = ownerView(this)) {
        if (item < 0 || item >= o->model->rows || subItem < 0 || subItem >= o->model->columnCount()) return FALSE;
        const QRect r = o->visualRect(o->model->index(item, subItem));
        rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
    ListView* v = view(this);
    const QRect r = v->visualRect(v->indexFromItem(it, subItem));
    rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

// Fills in row, column and flags and returns the row, or -1 where there is none. Both HitTest
// forms end up here. Below the last row iSubItem can still name a column, so callers should judge
// by iItem.
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    if (!info) return -1;
    const QPoint p(info->pt.x, info->pt.y);
    bool onBox = false;
    if (ListView* v = view(this)) {
        v->hit(p, info->iItem, info->iSubItem);
        onBox = v->onCheckBox(p);
    } else if (OwnerView* o = ownerView(this)) {
        o->hit(p, info->iItem, info->iSubItem);
        onBox = o->onCheckBox(p);
    } else {
        return -1;
    }
    info->flags = info->iItem < 0 ? LVHT_NOWHERE : onBox ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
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

// Replaces the whole extended style and returns the old one; to add a style, callers have to pass
// the old bits along.
DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    const DWORD old = m_exStyle;
    m_exStyle = style;
    const bool boxes = style & LVS_EX_CHECKBOXES;
    if (ListView* v = view(this)) {
        v->delegate->grid = style & LVS_EX_GRIDLINES;
        v->checkBoxes = boxes;
        // Rows receive a state only when the boxes are newly switched on, so setting the style
        // again does not wipe the checks already made.
        if (boxes && !(old & LVS_EX_CHECKBOXES))
            for (int i = 0; i < v->topLevelItemCount(); ++i) v->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        v->doItemsLayout();  // the rows take the height the grid lines ask for
        v->viewport()->update();
    } else if (OwnerView* o = ownerView(this)) {
        o->delegate->grid = style & LVS_EX_GRIDLINES;
        o->checkBoxes = boxes;
        o->model->checkBoxes = boxes;
        // The kept cell may have been fetched without its state, which the new mask would now ask
        // for.
        o->model->forget();
        o->doItemsLayout();
        o->viewport()->update();
    }
    return old;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    // Any kind other than LVSIL_STATE shares one slot, m_small. A state list is only stored for
    // GetImageList and affects no row.
    CImageList*& slot = kind == LVSIL_STATE ? m_state : m_small;
    CImageList* old = slot;
    slot = list;
    if (OwnerView* o = ownerView(this); o && kind != LVSIL_STATE) {
        if (list) {
            o->setIconSize(QSize(list->ImageSize().cx, list->ImageSize().cy));
            // Holds the bare pointer, so the list must outlive its use here or be replaced first.
            // The index is checked at each call, so images added later are found without setting
            // the list again.
            o->model->image = [list](int i) {
                return i >= 0 && i < list->GetImageCount()
                           ? QIcon(QPixmap::fromImage(list->KVImages()->images[std::size_t(i)]))
                           : QIcon();
            };
        } else {
            // With no callback the model stops asking the owner for images and shows no icons.
            o->model->image = nullptr;
        }
        o->model->forget();
        return old;
    }
    if (ListView* v = view(this); v && list && kind != LVSIL_STATE) {
        v->setIconSize(QSize(list->ImageSize().cx, list->ImageSize().cy));
        // Goes over the remembered indexes again, so rows that were given their image before the
        // list arrived now get their icons.
        for (int i = 0; i < v->topLevelItemCount(); ++i) SetItemImage(i, GetItemImage(i));
    }
    return old;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind == LVSIL_STATE ? m_state : m_small;
}

// Works through the Base colour of the palette and returns FALSE for an owner-data list.
// SetTextBkColor comes here too, so background and text background are one setting.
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
    const bool was = it->checkState(0) == Qt::Checked;
    it->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    // A list with check boxes tells its owner of the change, as a click does.
    if (ListView* v = view(this); v && v->checkBoxes && was != (check != 0)) v->notifyCheck(item, was, check != 0);
    return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const
{
    // Asks the owner through GetItemState, which yields the bits only under LVS_EX_CHECKBOXES;
    // without that style the answer is FALSE.
    if (ownerView(this)) return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
    QTreeWidgetItem* it = itemAt(this, item);
    return it && it->checkState(0) == Qt::Checked;
}

void CListCtrl::SetCellKind(int item, int subItem, CellKind kind)
{
    QTreeWidgetItem* it = itemAt(this, item);
    if (!it || subItem < 0) return;
    it->setData(subItem, kKindRole, static_cast<int>(kind));
    // The cell needs a check state before a box is drawn. One that is already there is kept, so
    // setting the kind again does not clear it.
    if (kind == CheckCell && it->data(subItem, Qt::CheckStateRole).isNull()) it->setCheckState(subItem, Qt::Unchecked);
}

CListCtrl::CellKind CListCtrl::GetCellKind(int item, int subItem) const
{
    QTreeWidgetItem* it = itemAt(this, item);
    return it ? static_cast<CellKind>(it->data(subItem, kKindRole).toInt()) : Text;
}

// Makes the cell a drop-down whatever it was before. The text shown is the chosen entry; an index
// outside the entries shows nothing but is still stored, so with -1 the cell is blank and
// GetComboSelection returns -1.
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

// Also turns the cell into a CheckCell. No message goes to the parent; that happens only when the
// user clicks.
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

// A disabled cell is drawn greyed by the delegate, refuses startEdit and ignores a press on its
// check. Its row can still be selected.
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

// Applies the same rules as a click, so false comes back for a plain or disabled cell, a missing
// row and an owner-data list.
bool CListCtrl::StartCellEdit(int item, int subItem)
{
    ListView* v = view(this);
    return v && v->startEdit(item, subItem);
}

void CListCtrl::EndCellEdit(bool keep)
{
    if (ListView* v = view(this)) v->finishEdit(keep);
}

// Null while no cell is edited. The widget belongs to the list and is deleted soon after the edit
// ends, so the result should not be kept.
CWnd* CListCtrl::GetCellEditor() const
{
    ListView* v = view(this);
    return v && v->editor ? CWnd::FromWidget(v->editor) : nullptr;
}
