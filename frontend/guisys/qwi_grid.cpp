// The "Grid" class: the model, the view and its headers, the painting and
// editing of cells, and the grid's own members (see qwi_grid.h).  The
// cell-addressed members and the row operations are in qwi_grid_cells.cpp.
#include "frontend/guisys/qwi_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/guisys/qwi_viewport.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;
// Answered by the get and the set of "number", "scrollmode" and "selectionmode", which the grid
// lists but does not carry out. A set without a value is a DOMAIN error instead.
constexpr int NOT_AVAILABLE = 24;

using namespace kovawin::gui_ids;

// Style bits.
constexpr int STYLE_RANGE = 1;
constexpr int STYLE_ROWS = 2;
constexpr int STYLE_TABS = 4;
constexpr int STYLE_VERTICAL_BAR = 16;
constexpr int STYLE_HORIZONTAL_BAR = 64;
constexpr int STYLE_ROW_SIZING = 128;
constexpr int STYLE_COLUMN_SIZING = 256;
constexpr int STYLE_ROW_MOVING = 512;
constexpr int STYLE_COLUMN_MOVING = 1024;
constexpr int STYLE_THUMB_TRACKING = 2048;
// 4 + 16 + 64 + 256 = 340: Tab moves between cells, both scroll bars may appear and columns can be
// resized. Range selection, row sizing and moving of lines start switched off.
constexpr int NEW_GRID_STYLE = STYLE_TABS | STYLE_VERTICAL_BAR | STYLE_HORIZONTAL_BAR | STYLE_COLUMN_SIZING;
// Line bits of "borderstyle".
constexpr int LINES_HEAD_HORIZONTAL = 1;
constexpr int LINES_HEAD_VERTICAL = 2;
constexpr int LINES_DATA_HORIZONTAL = 4;
constexpr int LINES_DATA_VERTICAL = 8;
constexpr int LINES_3D = 16;
// 1 + 2 + 4 + 8, the four kinds of flat line, without the 3D frame.
constexpr int NEW_GRID_LINES = 15;
// "autoeditstart": the user may edit; the editor opens on entering a cell.
constexpr int EDIT_ALLOWED = 2;
constexpr int EDIT_ON_ENTRY = 1;
// The system button-face colour as a colour number.
constexpr int32_t SYSTEM_FACE_COLOUR = -2147483633;

constexpr int DEFAULT_COLUMN_WIDTH = 64;
constexpr int DEFAULT_ROW_HEIGHT = 24;
// Text margins of a cell, by alignment.
constexpr int MARGIN_NEAR = 2;
constexpr int MARGIN_FAR = 4;

// The editor's text as it was when editing began.
constexpr char START_TEXT[] = "gridStartText";

// The locale gives its separators as strings, possibly empty, while the number routines take one
// character. The first character is used, or a plain point when there is none.
QChar decimal_separator() {
    QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QChar thousands_separator() {
    QString group = QLocale().groupSeparator();
    return group.isEmpty() ? QLatin1Char(',') : group.at(0);
}

// The horizontal offset of a text of width w in a cell of width W.
int text_x(int alignment, int W, int w) {
    // The low three bits hold the horizontal place; PaintCell takes the vertical one from the next
    // three. With W = 64 and w = 30 the offsets are 30 for right, 17 for centre and 2 for left. A
    // text wider than its cell gets a negative offset when right-aligned and loses its beginning
    // to the clip.
    switch (alignment & 7) {
        case GRID_ALIGN_RIGHT: return W - w - MARGIN_FAR;
        case GRID_ALIGN_CENTRE: return (W - w) / 2;
        default: return MARGIN_NEAR;
    }
}

}  // namespace

// The model.

int GridCells::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - headRows_; }

// The cells form a flat table, so a valid parent has no children. Heading columns are stored but
// kept out of the model: 5 stored columns with 1 heading give Qt 4.
int GridCells::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_ - headColumns_;
}

QVariant GridCells::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    // Model indices count data cells from 0, while the storage counts the heading lines too. With
    // one heading row and one heading column, index (0, 0) is stored cell (1, 1).
    int row = index.row() + headRows_, column = index.column() + headColumns_;
    if (role == Qt::DisplayRole) return At(row, column).text;
    // The editor gets a number without its display format, so what the user edits can differ from
    // what the cell shows.
    if (role == Qt::EditRole) return EditText(row, column);
    return QVariant();
}

Qt::ItemFlags GridCells::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // With editing off no cell is editable, so Qt opens no editor even when edit() is called
    // directly.
    if (editing) flags |= Qt::ItemIsEditable;
    return flags;
}

GridCell& GridCells::Record(int row, int column) {
    GridSlot& slot = At(row, column);
    // Cells start without a record, and readers fall back to the grid's defaults for them. The
    // record is reset before it is first used, so nothing left in the slot shows through.
    if (!slot.hasRecord) {
        slot.record = GridCell{};
        slot.hasRecord = true;
    }
    return slot.record;
}

QModelIndex GridCells::IndexOf(int row, int column) const {
    // Heading cells have no place in the model, so they answer an invalid index just as positions
    // outside the grid do.
    if (row < headRows_ || column < headColumns_ || row >= rows_ || column >= columns_) return QModelIndex();
    return index(row - headRows_, column - headColumns_);
}

QString GridCells::EditText(int row, int column) const {
    const GridSlot& slot = At(row, column);
    // A valid number is written with up to 15 significant digits, without grouping and with the
    // locale's decimal sign: 1234.5 becomes "1234,5" where the comma is the decimal sign. A number
    // cell whose last entry could not be read gives back the text as typed.
    if (slot.hasRecord && slot.record.number && slot.record.valid) {
        QString text = QString::asprintf("%.15g", slot.record.value);
        QChar point = decimal_separator();
        if (point != QLatin1Char('.')) {
            qsizetype at = text.indexOf(QLatin1Char('.'));
            if (at >= 0) text[at] = point;
        }
        return text;
    }
    return slot.text;
}

int GridCells::Alignment(int row, int column) const {
    const GridSlot& slot = At(row, column);
    // A non-zero alignment in the record wins, even in a heading. After that come the heading,
    // number and text defaults, in that order.
    if (slot.hasRecord && slot.record.alignment != 0) return slot.record.alignment;
    if (IsHeading(row, column)) return GRID_ALIGN_HEADING;
    return slot.hasRecord && slot.record.number ? GRID_ALIGN_NUMBER : GRID_ALIGN_TEXT;
}

void GridCells::Resize(int rows, int columns) {
    // Columns come first because the cells are stored row by row, and a new width moves nearly
    // every cell: in a grid 3 columns wide growing to 4, cell (1, 0) goes from place 3 to place 4.
    // Qt must be told before and after the change, in data columns without the headings.
    if (columns != columns_) {
        int before = columns_ - headColumns_, after = columns - headColumns_;
        if (after < before) beginRemoveColumns(QModelIndex(), after, before - 1);
        else beginInsertColumns(QModelIndex(), before, after - 1);
        std::vector<GridSlot> laid(size_t(rows_) * size_t(columns));
        // Cells in the columns that both widths share are moved across. Those beyond a narrower
        // width are dropped with the old storage, and new columns start as empty slots.
        int kept = std::min(columns, columns_);
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < kept; ++c) laid[size_t(r) * size_t(columns) + size_t(c)] = std::move(At(r, c));
        cells_ = std::move(laid);
        columns_ = columns;
        if (after < before) endRemoveColumns();
        else endInsertColumns();
    }
    // With row-by-row storage a change of rows touches just the tail, so a plain resize is enough.
    // It relies on columns_ already holding the new width.
    if (rows != rows_) {
        int before = rows_ - headRows_, after = rows - headRows_;
        if (after < before) beginRemoveRows(QModelIndex(), after, before - 1);
        else beginInsertRows(QModelIndex(), before, after - 1);
        // Cells beyond a shrunk grid go with their records.
        cells_.resize(size_t(rows) * size_t(columns_));
        rows_ = rows;
        if (after < before) endRemoveRows();
        else endInsertRows();
    }
}

void GridCells::SetHeadings(int rows, int columns) {
    // Moving the border between headings and data leaves the stored cells where they are but
    // changes what each model index means, hence the full reset. The reset drops the current cell
    // and the selection, so callers place the current cell again afterwards.
    beginResetModel();
    headRows_ = rows;
    headColumns_ = columns;
    endResetModel();
}

void GridCells::Rebuild(std::vector<GridSlot> laid_out, int rows, int columns) {
    // Resize tells Qt about new counts and sets them; its cell contents are then replaced. The new
    // cells must be laid out row by row and number exactly rows times columns, because At finds
    // them by that rule.
    Resize(rows, columns);
    cells_ = std::move(laid_out);
    RepaintAll();
}

void GridCells::Repaint(int top, int left, int bottom, int right) {
    // Takes stored positions and clips the block to the data cells. A block that lies in the
    // headings alone gives a negative end row or column, so the index is invalid and no data cell
    // is repainted.
    QModelIndex from = index(std::max(top - headRows_, 0), std::max(left - headColumns_, 0));
    QModelIndex to = index(bottom - headRows_, right - headColumns_);
    if (from.isValid() && to.isValid()) emit dataChanged(from, to);
    // A block that touches the headings refreshes the whole header. The corner button listens to
    // the same signal, so its cells are redrawn as well.
    if (top < headRows_) emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount() - 1, 0));
    if (left < headColumns_) emit headerDataChanged(Qt::Vertical, 0, std::max(rowCount() - 1, 0));
}

void GridCells::RepaintAll() { Repaint(0, 0, rows_ - 1, columns_ - 1); }

// The current cell's moves.

void GridSelection::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    // Moves by mouse, keyboard and MoveCurrent pass through here and may be refused. Placing the
    // cell where it already is asks nothing, and neither do moves made with "unchecked" set, which
    // the grid uses for its own repositioning.
    if (!unchecked && grid && index.isValid() && index != currentIndex()) {
        int row = index.row() + grid->cells->HeadRows(), column = index.column() + grid->cells->HeadColumns();
        // Leaving here drops the selection command along with the move, so a refused cell is
        // neither entered nor selected.
        if (!grid->MayEnter(row, column)) return;
    }
    QItemSelectionModel::setCurrentIndex(index, command);
}

// The headers.

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Destroy clears the pointer while the view still exists; Qt's own size then serves.
    if (!grid) return size;
    int extent = 0;
    // The view gives a header the room its size hint asks for, so the hint is the sum of the
    // heading lines: two heading rows of 24 and 30 pixels make the top header 54 high. With no
    // heading rows the height is 0 and the header disappears.
    if (orientation() == Qt::Horizontal)
        for (int r = 0; r < grid->cells->HeadRows(); ++r) extent += grid->HeadRowHeight(r);
    else
        for (int c = 0; c < grid->cells->HeadColumns(); ++c) extent += grid->HeadColumnWidth(c);
    if (orientation() == Qt::Horizontal) size.setHeight(extent);
    else size.setWidth(extent);
    return size;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    if (!grid) return;
    painter->save();
    if (orientation() == Qt::Horizontal) {
        // One Qt header section stands for a whole stack of heading cells. The column stays fixed
        // while the loop walks down the heading rows, moving y by each row's height.
        int column = logical + grid->cells->HeadColumns();
        int y = rect.top();
        for (int r = 0; r < grid->cells->HeadRows(); ++r) {
            int h = grid->HeadRowHeight(r);
            grid->PaintCell(*painter, QRect(rect.left(), y, rect.width(), h), r, column, false);
            y += h;
        }
    } else {
        // The left header works the other way round: the row is fixed and x moves over the heading
        // columns.
        int row = logical + grid->cells->HeadRows();
        int x = rect.left();
        for (int c = 0; c < grid->cells->HeadColumns(); ++c) {
            int w = grid->HeadColumnWidth(c);
            grid->PaintCell(*painter, QRect(x, rect.top(), w, rect.height()), row, c, false);
            x += w;
        }
    }
    painter->restore();
}

bool GridCorner::eventFilter(QObject* watched, QEvent* event) {
    // Takes over the painting of the view's corner button. Other events pass on to the button, and
    // so does painting once the grid is gone.
    if (!grid || event->type() != QEvent::Paint) return false;
    auto* button = static_cast<QWidget*>(watched);
    QPainter painter(button);
    painter.fillRect(button->rect(), button->palette().color(QPalette::Button));
    int y = 0;
    for (int r = 0; r < grid->cells->HeadRows(); ++r) {
        int x = 0, h = grid->HeadRowHeight(r);
        for (int c = 0; c < grid->cells->HeadColumns(); ++c) {
            int w = grid->HeadColumnWidth(c);
            // PaintCell changes the pen, font and clip, so the state is restored before the next
            // cell is drawn.
            painter.save();
            grid->PaintCell(painter, QRect(x, y, w, h), r, c, false);
            painter.restore();
            x += w;
        }
        y += h;
    }
    // Answering true keeps the button from drawing its own face over the cells.
    return true;
}

// The view.

void GridView::mousePressEvent(QMouseEvent* event) {
    QModelIndex at = indexAt(event->position().toPoint());
    // A press on a cell that may not be selected is swallowed before Qt sees it, so it moves
    // nothing, clears no selection and opens no editor.
    if (grid && at.isValid() &&
        !grid->Selectable(at.row() + grid->cells->HeadRows(), at.column() + grid->cells->HeadColumns())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    QModelIndex at = indexAt(event->position().toPoint());
    // The same rule for dragging: with a button held, the selection does not stretch onto such a
    // cell. Moves without a button pass through.
    if (grid && event->buttons() != Qt::NoButton && at.isValid() &&
        !grid->Selectable(at.row() + grid->cells->HeadRows(), at.column() + grid->cells->HeadColumns())) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void GridView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Opens the editor when the grid gains the focus with a current cell in place. The state test
    // keeps it from opening a second one over an editor already at work.
    if (grid && grid->openOnEntry && grid->cells->editing && currentIndex().isValid() && state() != EditingState)
        edit(currentIndex());
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    QWidget* focus = QApplication::focusWidget();
    // The focus may be on the view or on a child such as the cell editor. When it is elsewhere,
    // for instance because APL code moves the current cell of a grid not in use, no editor opens.
    bool focused = focus && (focus == this || isAncestorOf(focus));
    if (grid && focused && grid->openOnEntry && grid->cells->editing && current.isValid() && state() != EditingState)
        edit(current);
}

void GridView::CloseEditor() {
    auto* painter = static_cast<GridPainter*>(itemDelegate());
    // The editor is closed without committing first, so text typed but not yet taken is dropped.
    // NoHint leaves the current cell where it is.
    if (painter->editor && state() == EditingState) closeEditor(painter->editor, QAbstractItemDelegate::NoHint);
}

// Painting and editing.

void GridPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!grid) return;
    int row = index.row() + grid->cells->HeadRows(), column = index.column() + grid->cells->HeadColumns();
    painter->save();
    grid->PaintCell(*painter, option.rect, row, column, option.state & QStyle::State_Selected);
    // drawRect covers one pixel more than the rectangle's width and height, so the frame is drawn
    // one pixel smaller to stay inside the cell.
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(option.palette.color(QPalette::Text), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget* GridPainter::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    // Typing stops at the same length to which CommitEdit cuts the text.
    line->setMaxLength(GRID_TEXT_LIMIT);
    // Remembered so that CloseEditor can find the open editor.
    editor = line;
    return line;
}

void GridPainter::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    QString text = index.data(Qt::EditRole).toString();
    line->setText(text);
    // The starting text is kept on the editor itself, for setModelData to compare with.
    line->setProperty(START_TEXT, text);
}

void GridPainter::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    QString text = line->text();
    // Unchanged text is not committed. Opening and leaving a cell therefore raises no change
    // event, and a number keeps its full value instead of being read back from its 15 digits.
    if (!grid || text == line->property(START_TEXT).toString()) return;
    // The committed text becomes the new starting text, so a second commit from the same editor
    // does not report the same change twice.
    line->setProperty(START_TEXT, text);
    grid->CommitEdit(index.row() + grid->cells->HeadRows(), index.column() + grid->cells->HeadColumns(), text);
}

// The object.

QwiGrid::QwiGrid(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object),
      headColour(SYSTEM_FACE_COLOUR),
      style_(NEW_GRID_STYLE),
      borderStyle_(NEW_GRID_LINES),
      headRowHeights_(1, DEFAULT_ROW_HEIGHT),
      headColumnWidths_(1, DEFAULT_COLUMN_WIDTH) {
    classId = CLASS_GRID;
    view = new GridView(parent_object->control);
    view->grid = this;
    cells = new GridCells(view);
    topHeader = new GridHeader(Qt::Horizontal, view);
    leftHeader = new GridHeader(Qt::Vertical, view);
    topHeader->grid = this;
    leftHeader->grid = this;
    // The grid's own headers go in before the model, so the view connects the model to them and
    // not to its default ones.
    view->setHorizontalHeader(topHeader);
    view->setVerticalHeader(leftHeader);
    view->setModel(cells);
    selection = new GridSelection(cells, view);
    selection->grid = this;
    // Replaces the selection model that setModel has just made. It must come after setModel, since
    // Qt refuses a selection model that works on another model than the view's.
    view->setSelectionModel(selection);
    auto* painter = new GridPainter(view);
    painter->grid = this;
    view->setItemDelegate(painter);
    for (GridHeader* header : {topHeader, leftHeader}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        // Lets the user drag a line down to one pixel, below the minimum the widget style would
        // impose.
        header->setMinimumSectionSize(1);
    }
    topHeader->setDefaultSectionSize(DEFAULT_COLUMN_WIDTH);
    leftHeader->setDefaultSectionSize(DEFAULT_ROW_HEIGHT);
    view->setCornerButtonEnabled(false);
    corner = new GridCorner(view);
    corner->grid = this;
    // The table view offers no access to its corner button, so it is looked up among the children.
    // The heading cells in the corner belong to neither header, hence the extra repaint when
    // heading data changes.
    if (auto* button = view->findChild<QAbstractButton*>()) {
        button->installEventFilter(corner);
        QObject::connect(cells, &QAbstractItemModel::headerDataChanged, button, [button] { button->update(); });
    }
    view->setWordWrap(false);
    view->setFrameShape(QFrame::StyledPanel);
    view->setFrameShadow(QFrame::Plain);
    // Scrolling by whole lines makes the scroll bar values line numbers. SetFirstVisible and the
    // "view" and "firstvisible" gets depend on this.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    QPalette palette = view->palette();
    // The selection keeps its active colours when the window loses the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
    AttachControl(view);
    mouse_ = new ViewportMouse(this, view->viewport());
    SetStyle(NEW_GRID_STYLE);
    ApplyGridLines();
    cells->editing = true;
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Stored positions, so (1, 1) is the first data cell past one heading row and one heading
    // column. The placement is unchecked and raises no event.
    PlaceCurrent(1, 1);
    // Connected at the end, so nothing done during construction is reported as scrolling. The view
    // is the context object, which lets Destroy cut these connections by naming it as receiver.
    auto scrolled = [this] { FireEvent(EVENT_SCROLL); };
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, scrolled);
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, view, scrolled);
    // A row or column dragged to a new place takes its cells with it; the
    // headers keep their order of sections.
    auto moved = [this](bool rows, int from, int to) {
        // Qt has already moved the section. It is moved back with the header's signals blocked,
        // which would otherwise call this routine again, and the cells are moved instead. Sizes
        // belong to sections, so they stay with the positions and do not travel with the cells.
        GridHeader* header = rows ? leftHeader : topHeader;
        QSignalBlocker block(header);
        header->moveSection(to, from);
        int head = rows ? cells->HeadRows() : cells->HeadColumns();
        int n = rows ? cells->Rows() : cells->Columns();
        int other = rows ? cells->Columns() : cells->Rows();
        std::vector<int> order(static_cast<size_t>(n));
        // Lists for each new place the old line that goes there. With 1 heading and 3 data lines,
        // dragging the first data line to the last place (from 0, to 2) turns 0 1 2 3 into 0 2 3
        // 1; the heading stays first.
        for (int i = 0; i < n; ++i) order[size_t(i)] = i;
        int source = order[size_t(head + from)];
        order.erase(order.begin() + head + from);
        order.insert(order.begin() + head + to, source);
        std::vector<GridSlot> laid_out(size_t(cells->Rows()) * size_t(cells->Columns()));
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < other; ++k) {
                // r and c are the new place and sr and sc the old one. Just the coordinate along
                // the moved direction goes through the order list.
                int r = rows ? i : k, c = rows ? k : i;
                int sr = rows ? order[size_t(i)] : k, sc = rows ? k : order[size_t(i)];
                laid_out[size_t(r) * size_t(cells->Columns()) + size_t(c)] = std::move(cells->At(sr, sc));
            }
        // The counts are unchanged, so Rebuild swaps in the new cells and repaints without telling
        // Qt of added or removed lines.
        cells->Rebuild(std::move(laid_out), cells->Rows(), cells->Columns());
        // Sent once the cells are in place, so a handler reads the new arrangement. Both places
        // are data lines counted from 1.
        FireEvent(rows ? EVENT_ROW_MOVED : EVENT_COL_MOVED, from + 1, to + 1);
    };
    QObject::connect(topHeader, &QHeaderView::sectionMoved, view,
                     [moved](int, int from, int to) { moved(false, from, to); });
    QObject::connect(leftHeader, &QHeaderView::sectionMoved, view,
                     [moved](int, int from, int to) { moved(true, from, to); });
    view->show();
}

void QwiGrid::Destroy() {
    // The view outlives the object until its deletion comes round.
    mouse_->Release();
    delete mouse_;
    mouse_ = nullptr;
    // The view, headers, selection model, corner and painter test this pointer before they use the
    // grid. Clearing it lets them live on without reaching a deleted object.
    view->grid = nullptr;
    topHeader->grid = nullptr;
    leftHeader->grid = nullptr;
    selection->grid = nullptr;
    corner->grid = nullptr;
    static_cast<GridPainter*>(view->itemDelegate())->grid = nullptr;
    // The scroll and move handlers hold a pointer to this object but are bound to the view, which
    // lives longer. They have to be cut here, before the object goes.
    QObject::disconnect(view->verticalScrollBar(), nullptr, view, nullptr);
    QObject::disconnect(view->horizontalScrollBar(), nullptr, view, nullptr);
    QObject::disconnect(topHeader, nullptr, view, nullptr);
    QObject::disconnect(leftHeader, nullptr, view, nullptr);
    QwiVisctrl::Destroy();
}

bool QwiGrid::WidgetEvent(QObject* watched, QEvent* event) {
    if (mouse_ && watched == view->viewport()) return mouse_->Forward(*this, watched, event);
    return QwiVisctrl::WidgetEvent(watched, event);
}

// Takes stored positions. A cell without a record can be selected; headings cannot.
bool QwiGrid::Selectable(int row, int column) const {
    if (cells->IsHeading(row, column)) return false;
    const GridSlot& slot = cells->At(row, column);
    return !(slot.hasRecord && slot.record.noSelect);
}

bool QwiGrid::MayEnter(int row, int column) {
    if (!Selectable(row, column)) return false;
    // The event goes out before the current cell has moved, so a handler still finds the old one
    // through "activecell". Its arguments count data cells from 1: stored cell (3, 2) with one
    // heading row and column is reported as 3 2.
    FireEvent(EVENT_SEL_CHANGE, row - cells->HeadRows() + 1, column - cells->HeadColumns() + 1);
    return true;
}

void QwiGrid::CommitEdit(int row, int column, const QString& typed) {
    GridSlot& slot = cells->At(row, column);
    QString text = typed.left(GRID_TEXT_LIMIT);
    bool ok = true;
    // Read afresh for each commit, so the number is read and formatted by the locale in force now.
    TakeSeparators();
    if (slot.hasRecord && slot.record.number) {
        double number = 0;
        // A readable number is stored and its text rebuilt in the cell's format. Otherwise the
        // typed text stays visible and the cell is marked invalid: "value" then answers
        // conversionErrorValue, and the next edit starts from the typed text.
        if (ReadGridNumber(text, decimal_, number)) {
            slot.record.valid = true;
            slot.record.value = number;
            slot.text = NumberText(slot.record);
        } else {
            slot.record.valid = false;
            slot.text = text;
            ok = false;
        }
    } else {
        slot.text = text;
    }
    cells->Repaint(row, column, row, column);
    // Reported after the current cell's move that ended the edit, if any.
    int r = row - cells->HeadRows() + 1, c = column - cells->HeadColumns() + 1;
    // The queued call holds the view, not the grid. If the grid has gone by then, the view's grid
    // pointer is null and nothing fires; if the view itself has gone, Qt drops the call because
    // the view is its context.
    GridView* shown = view;
    QMetaObject::invokeMethod(
        view, [shown, r, c, ok] {
            // The third argument is 1 when the entry was taken and 0 when a number cell could not
            // read it.
            if (shown->grid) shown->grid->FireEvent(EVENT_CHANGE, r, c, ok ? 1 : 0, 0);
        },
        Qt::QueuedConnection);
}

QString QwiGrid::NumberText(const GridCell& record) const {
    return FormatGridNumber(record.value, record.format, decimal_, thousands_);
}

void QwiGrid::TakeSeparators() {
    decimal_ = decimal_separator();
    thousands_ = thousands_separator();
}

int QwiGrid::HeadRowHeight(int row) const {
    // SetHeadCount changes the heading count before it stores the new sizes. A header asking in
    // between gets the default size instead of reading past the end.
    return row < int(headRowHeights_.size()) ? headRowHeights_[size_t(row)] : leftHeader->defaultSectionSize();
}

int QwiGrid::HeadColumnWidth(int column) const {
    return column < int(headColumnWidths_.size()) ? headColumnWidths_[size_t(column)]
                                                  : topHeader->defaultSectionSize();
}

// Draws in a fixed order: background, heading lines, then text. The view, both headers and the
// corner share it, so a cell looks alike wherever it is drawn. Positions are stored ones, headings
// included.
void QwiGrid::PaintCell(QPainter& painter, const QRect& rect, int row, int column, bool selected) const {
    const GridSlot& slot = cells->At(row, column);
    const GridCell* record = slot.hasRecord ? &slot.record : nullptr;
    bool heading = cells->IsHeading(row, column);
    QPalette palette = view->palette();
    QColor back = palette.color(QPalette::Base);
    if (heading) {
        // The system face colour follows the application's palette, while -1 leaves the heading on
        // the data background. A background in the cell's own record overrides both.
        if (headColour == SYSTEM_FACE_COLOUR) back = QApplication::palette().color(QPalette::Button);
        else if (headColour != -1) back = ColourOfNumber(headColour);
    }
    // A selected cell shows the highlight, whatever its own background.
    if (selected) back = palette.color(QPalette::Highlight);
    else if (record && record->backColour != -1) back = ColourOfNumber(record->backColour);
    painter.fillRect(rect, back);
    // Qt draws grid lines between data cells alone, so headings draw theirs here, along the right
    // and bottom edges.
    if (heading && gridLines_) {
        painter.setPen(palette.color(QPalette::Mid));
        if (borderStyle_ & LINES_HEAD_VERTICAL) painter.drawLine(rect.topRight(), rect.bottomRight());
        if (borderStyle_ & LINES_HEAD_HORIZONTAL) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    QColor fore = selected ? palette.color(QPalette::HighlightedText)
                           : palette.color(heading ? QPalette::ButtonText : QPalette::Text);
    // The cell's own text colour holds even when selected, unlike its background, which gives way
    // to the highlight.
    if (record && record->textColour != -1) fore = ColourOfNumber(record->textColour);
    QFont font = view->font();
    // A font style of -1 means none was given and leaves the grid's font as it is. Any other value
    // decides all four attributes, so 0 turns off a bold grid font for this cell.
    if (record && record->fontStyle != -1) {
        font.setBold(record->fontStyle & FONT_BOLD);
        font.setItalic(record->fontStyle & FONT_ITALIC);
        font.setUnderline(record->fontStyle & FONT_UNDERLINE);
        font.setStrikeOut(record->fontStyle & FONT_STRIKE_OUT);
    }
    if (slot.text.isEmpty()) return;
    painter.setFont(font);
    painter.setPen(fore);
    // Keeps a long or tall text from running into the neighbouring cells.
    painter.setClipRect(rect);
    QFontMetrics metrics(font);
    int alignment = cells->Alignment(row, column);
    int W = rect.width(), H = rect.height(), h = metrics.height();
    QStringList lines = slot.text.split(QLatin1Char('\n'));
    int y = MARGIN_NEAR;
    if (lines.size() == 1) {
        // With a cell 24 high and a font 14 high, y is 6 for bottom, 5 for middle and 2 for top.
        switch (alignment & 56) {
            case GRID_ALIGN_BOTTOM: y = H - h - MARGIN_FAR; break;
            case GRID_ALIGN_MIDDLE: y = (H - h) / 2; break;
            default: break;
        }
    } else {
        // Several lines are placed as one block: three lines of 14 in a cell 60 high make 42, so
        // middle alignment starts them at 9, 23 and 37.
        int total = h * int(lines.size());
        if (alignment & GRID_ALIGN_MIDDLE) y = (H - total) / 2;
        else if (alignment & GRID_ALIGN_BOTTOM) y = H - total - MARGIN_FAR;
    }
    for (const QString& line : lines) {
        // Measured line by line, so right-aligned or centred lines of different lengths each find
        // their own place.
        int x = text_x(alignment, W, metrics.horizontalAdvance(line));
        // drawText takes the baseline, not the top of the text, hence the added ascent.
        painter.drawText(QPoint(rect.left() + x, rect.top() + y + metrics.ascent()), line);
        y += h;
    }
    painter.setClipping(false);
}

void QwiGrid::ApplyColours(int32_t fore, int32_t back) {
    QPalette system = QApplication::palette();
    QPalette palette = view->palette();
    // The colours go into the view's palette, where PaintCell looks them up, so cells without
    // colours of their own follow at the next paint.
    palette.setColor(QPalette::Text, fore == COLOUR_DEFAULT ? system.color(QPalette::ButtonText) : ColourOfNumber(fore));
    palette.setColor(QPalette::Base, back == COLOUR_DEFAULT ? system.color(QPalette::Base) : ColourOfNumber(back));
    view->setPalette(palette);
}

void QwiGrid::SetStyle(int style) {
    // The number is kept as given and answered by "style" unchanged, including bits that have no
    // effect here.
    style_ = style;
    view->setSelectionMode((style & STYLE_RANGE) ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    view->setSelectionBehavior((style & STYLE_ROWS) ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
    view->setTabKeyNavigation(style & STYLE_TABS);
    // A set bar bit permits a bar; it still appears just when the cells do not fit.
    view->setVerticalScrollBarPolicy((style & STYLE_VERTICAL_BAR) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy((style & STYLE_HORIZONTAL_BAR) ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
    leftHeader->setSectionResizeMode((style & STYLE_ROW_SIZING) ? QHeaderView::Interactive : QHeaderView::Fixed);
    topHeader->setSectionResizeMode((style & STYLE_COLUMN_SIZING) ? QHeaderView::Interactive : QHeaderView::Fixed);
    leftHeader->setSectionsMovable(style & STYLE_ROW_MOVING);
    topHeader->setSectionsMovable(style & STYLE_COLUMN_MOVING);
    // Without tracking Qt reports the new position when the thumb is released, so both the
    // scrolling and the scroll event wait for the end of the drag.
    view->verticalScrollBar()->setTracking(style & STYLE_THUMB_TRACKING);
    view->horizontalScrollBar()->setTracking(style & STYLE_THUMB_TRACKING);
}

void QwiGrid::ApplyGridLines() {
    // Qt has one switch for both directions of data lines, so either data bit turns them on.
    // Heading lines come from PaintCell, which is why the headers are repainted below.
    view->setShowGrid(gridLines_ && (borderStyle_ & (LINES_DATA_HORIZONTAL | LINES_DATA_VERTICAL)));
    view->setFrameShadow((borderStyle_ & LINES_3D) ? QFrame::Sunken : QFrame::Plain);
    view->viewport()->update();
    topHeader->viewport()->update();
    leftHeader->viewport()->update();
}

void QwiGrid::PlaceCurrent(int row, int column) {
    // Passes by the check in GridSelection: no selection event is raised, and a cell marked as not
    // selectable can still become current. MoveCurrent is the checked way.
    selection->unchecked = true;
    QModelIndex at = cells->IndexOf(row, column);
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    selection->unchecked = false;
}

int QwiGrid::CurrentRow() const {
    QModelIndex at = selection->currentIndex();
    return at.isValid() ? at.row() + 1 : 0;
}

int QwiGrid::CurrentColumn() const {
    QModelIndex at = selection->currentIndex();
    return at.isValid() ? at.column() + 1 : 0;
}

int QwiGrid::ControlRow(int n) const {
    int head = cells->HeadRows();
    // Data rows count from 1. Negative numbers count heading rows outwards from the data: with 2
    // headings, 1 is stored row 2, -1 is row 1 and -2 is row 0. Zero and numbers out of range
    // answer -1.
    if (n >= 1 && n <= cells->Rows() - head) return head + n - 1;
    if (n <= -1 && -n <= head) return head + n;
    return -1;
}

int QwiGrid::ControlColumn(int n) const {
    int head = cells->HeadColumns();
    if (n >= 1 && n <= cells->Columns() - head) return head + n - 1;
    if (n <= -1 && -n <= head) return head + n;
    return -1;
}

void QwiGrid::HeadingsChanged() {
    // The headers' size hints depend on the heading sizes, so the layout is told to ask for them
    // again and the view is then laid out at once.
    topHeader->updateGeometry();
    leftHeader->updateGeometry();
    view->UpdateGeometries();
    view->viewport()->update();
}

int QwiGrid::SetCount(bool rows, const uint8_t* value) {
    int32_t n = 0;
    if (ReadOneInteger(value, n) != OK || n < 0) return DOMAIN;
    int head = rows ? cells->HeadRows() : cells->HeadColumns();
    // Used below just for its row and column numbers, since the resize may remove the cell or
    // reset the model.
    QModelIndex current = selection->currentIndex();
    int total = head + n;
    // The grid keeps one data line: with none asked for, its last heading
    // line becomes one.
    if (n == 0) {
        // With 2 heading rows and 0 asked for, the total stays 2 and the headings drop to 1,
        // leaving one data row. Without headings the total becomes 1.
        total = std::max(head, 1);
        if (head > 0) {
            std::vector<int>& sizes = rows ? headRowHeights_ : headColumnWidths_;
            if (rows) cells->SetHeadings(head - 1, cells->HeadColumns());
            else cells->SetHeadings(cells->HeadRows(), head - 1);
            sizes.resize(size_t(head - 1));
        }
    }
    if (rows) cells->Resize(total, cells->Columns());
    else cells->Resize(cells->Rows(), total);
    HeadingsChanged();
    int row = current.isValid() ? current.row() : 0, column = current.isValid() ? current.column() : 0;
    // A current cell that fell off the end moves to the last line left: row index 9 becomes 3 when
    // 4 rows remain.
    row = std::min(row, cells->rowCount() - 1);
    column = std::min(column, cells->columnCount() - 1);
    if (!selection->currentIndex().isValid() || current.row() != row || current.column() != column)
        PlaceCurrent(row + cells->HeadRows(), column + cells->HeadColumns());
    return OK;
}

int QwiGrid::SetHeadCount(bool rows, const uint8_t* value) {
    int32_t n = 0;
    if (ReadOneInteger(value, n) != OK || n < 0) return DOMAIN;
    // The open editor belongs to a data cell that may become a heading or shift to another index.
    view->CloseEditor();
    // The number of data lines is held constant. Going from 1 to 2 headings over 5 data rows makes
    // 7 stored rows: the old first data row becomes a heading and an empty row joins the end.
    // Going from 1 to 0 turns the heading into data and drops the last row.
    int data = rows ? cells->rowCount() : cells->columnCount();
    QModelIndex current = selection->currentIndex();
    // Sizes stay with positions: heading lines take the sizes of the lines
    // that become headings, and the data lines keep theirs.
    GridHeader* header = rows ? leftHeader : topHeader;
    std::vector<int>& heads = rows ? headRowHeights_ : headColumnWidths_;
    std::vector<int> sizes(heads.begin(), heads.end());
    for (int i = 0; i < data; ++i) sizes.push_back(header->sectionSize(i));
    sizes.resize(size_t(data + n), header->defaultSectionSize());
    if (rows) cells->Resize(data + n, cells->Columns());
    else cells->Resize(cells->Rows(), data + n);
    if (rows) cells->SetHeadings(n, cells->HeadColumns());
    else cells->SetHeadings(cells->HeadRows(), n);
    heads.assign(sizes.begin(), sizes.begin() + n);
    for (int i = 0; i < data; ++i)
        if (sizes[size_t(n + i)] != header->defaultSectionSize()) header->resizeSection(i, sizes[size_t(n + i)]);
    HeadingsChanged();
    int row = current.isValid() ? std::min(current.row(), cells->rowCount() - 1) : 0;
    int column = current.isValid() ? std::min(current.column(), cells->columnCount() - 1) : 0;
    // The model reset has dropped the current cell, so it is put back at the same data position,
    // or at the nearest one left, without an event.
    PlaceCurrent(row + cells->HeadRows(), column + cells->HeadColumns());
    return OK;
}

int QwiGrid::MoveCurrent(int row, int column) {
    // Row and column count data cells from 1, and index() is invalid outside the grid. The move
    // can still be refused by GridSelection; the answer is OK then too, and callers that care
    // compare the current cell.
    QModelIndex at = cells->index(row - 1, column - 1);
    if (!at.isValid()) return DOMAIN;
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    return OK;
}

int QwiGrid::SetSelection(const uint8_t* value) {
    int32_t block[4] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, block, 4, &count)) return rc == LENGTH ? LENGTH : rc;
    if (count != 4) return LENGTH;
    int rows = cells->rowCount(), columns = cells->columnCount();
    // The block lies wholly inside the data cells.
    if (block[0] < 1 || block[0] > rows || block[1] < 1 || block[1] > columns || block[2] < 0 || block[3] < 0 ||
        block[0] - 1 + block[2] > rows || block[1] - 1 + block[3] > columns)
        return DOMAIN;
    QModelIndex top_left = cells->index(block[0] - 1, block[1] - 1);
    // A height or width of 0 counts as 1 here, so there is still a cell to make current. The block
    // 2 3 4 2 runs from index (1, 2) to index (4, 3).
    QModelIndex bottom_right = cells->index(block[0] - 2 + std::max(block[2], 1), block[1] - 2 + std::max(block[3], 1));
    // Set by APL code, so no event is raised and cells that refuse selection do not stop it.
    selection->unchecked = true;
    // The current cell goes to the bottom right corner without touching the selection, which is
    // then replaced as a whole. An empty block clears it and still moves the current cell.
    selection->setCurrentIndex(bottom_right, QItemSelectionModel::NoUpdate);
    if (block[2] == 0 || block[3] == 0) selection->clearSelection();
    else selection->select(QItemSelection(top_left, bottom_right), QItemSelectionModel::ClearAndSelect);
    selection->unchecked = false;
    return OK;
}

int QwiGrid::SetFirstVisible(const uint8_t* value) {
    int32_t place[2] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, place, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    if (place[0] < 1 || place[0] > cells->rowCount() || place[1] < 1 || place[1] > cells->columnCount())
        return DOMAIN;
    // Pending layout changes are settled first, because a scroll bar limits its value to the range
    // it knows. A line near the end may therefore not reach the top.
    view->UpdateGeometries();
    view->verticalScrollBar()->setValue(place[0] - 1);
    view->horizontalScrollBar()->setValue(place[1] - 1);
    return OK;
}

int QwiGrid::Sizes(bool columns, const uint8_t* value) {
    GridHeader* header = columns ? topHeader : leftHeader;
    std::vector<int>& heads = columns ? headColumnWidths_ : headRowHeights_;
    int head = int(heads.size());
    int data = columns ? cells->columnCount() : cells->rowCount();
    // Line numbers as APL gives them: 0 for the default size, negative for headings counted
    // outwards from the data, positive for data lines from 1.
    auto valid = [&](int32_t n) { return n == 0 || (n < 0 && -n <= head) || (n > 0 && n <= data); };
    auto size_of = [&](int32_t n) {
        if (n == 0) return header->defaultSectionSize();
        if (n < 0) return heads[size_t(head + n)];
        return header->sectionSize(n - 1);
    };
    uint8_t type = RecordTypeOf(value);
    unsigned rank = RecordRankOf(value);
    // A nested pair of line numbers and sizes sets sizes. A simple array of line numbers asks for
    // them instead, and is answered further down.
    if (type == RECORD_NESTED) {
        if (rank != 1 || RecordShapeOf(value, 0) != 2) return LENGTH;
        const uint8_t* indices = RecordItem(value, 0);
        const uint8_t* sizes = RecordItem(value, 1);
        uint64_t n = RecordCountOf(indices), s = RecordCountOf(sizes);
        // One size may serve for the whole list of lines; otherwise the two lists must match in
        // length.
        if (s != 1 && s != n) return LENGTH;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t index = 0, size = 0;
            if (int rc = GetArrayInteger(indices, &index, i)) return rc;
            if (int rc = GetArrayInteger(sizes, &size, s == 1 ? 0 : i)) return rc;
            if (!valid(index)) return 32;
            if (size < 0) return DOMAIN;
            if (index == 0) {
                header->setDefaultSectionSize(size);
                for (int k = 0; k < header->count(); ++k) header->resizeSection(k, size);
                std::fill(heads.begin(), heads.end(), size);
            } else if (index < 0) {
                heads[size_t(head + index)] = size;
            } else {
                header->resizeSection(index - 1, size);
            }
        }
        HeadingsChanged();
        return OK;
    }
    if (type != RECORD_BOOL && type != RECORD_INT && type != RECORD_FLOAT) return DOMAIN;
    if (rank > 1) return 16;
    uint64_t n = RecordCountOf(value);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t index = 0;
        if (int rc = GetArrayInteger(value, &index, i)) return rc;
        if (!valid(index)) return 32;
        out.push_back(size_of(index));
    }
    // The answer is built as an integer vector: 16 bytes of head and 4 for each size, so three
    // sizes take 28 bytes. A set returns just a code, so the vector travels as the pending result.
    std::vector<uint8_t> record(16 + 4 * out.size());
    store_le32(record.data(), 0);
    store_le32(record.data() + RECORD_TOTAL, uint32_t(record.size()));
    store_le32(record.data() + RECORD_TYPE, INT_VECTOR_WORD);
    store_le32(record.data() + RECORD_SHAPE, uint32_t(out.size()));
    for (size_t i = 0; i < out.size(); ++i) store_le32(record.data() + 16 + 4 * i, uint32_t(out[i]));
    SetPendingResult(std::move(record));
    return OK;
}

int QwiGrid::PointToCell(const uint8_t* value) {
    double point[2] = {};
    uint32_t count = 0;
    if (int rc = GetArrayFloats(value, point, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    double fx = 1, fy = 1;
    // The factors turn the caller's units into pixels. The point is given vertical coordinate
    // first.
    GetScaleFactors(fx, fy, false);
    // From the client area (inside the frame) to the data cells' area.
    QPoint at = view->viewport()->mapTo(view, QPoint(0, 0)) - view->contentsRect().topLeft();
    // The viewport starts after the headers, so subtracting its place makes 0 the first data pixel
    // and leaves points in the headings negative.
    int y = int(std::lround(point[0] * fy)) - at.y();
    int x = int(std::lround(point[1] * fx)) - at.x();
    auto locate = [](int offset, int head, const std::function<int(int)>& head_size, QHeaderView* header) {
        if (offset < 0) {
            // Inside the heading lines, counted from the data outwards.
            int edge = 0;
            // Walks from the data outwards. With heading sizes 24 and 20, an offset of -10 lies
            // within the nearer one and gives -1; -30 passes the edge at -20 and gives -2; -50 is
            // beyond both and gives 0.
            for (int i = head - 1; i >= 0; --i) {
                edge -= head_size(i);
                if (offset >= edge) return i - head;
            }
            return 0;
        }
        // The header allows for the scroll position. It answers -1 past the last line, which
        // becomes 0 for "no line".
        int logical = header->logicalIndexAt(offset);
        return logical < 0 ? 0 : logical + 1;
    };
    int row = locate(y, cells->HeadRows(), [this](int r) { return HeadRowHeight(r); }, leftHeader);
    int column = locate(x, cells->HeadColumns(), [this](int c) { return HeadColumnWidth(c); }, topHeader);
    int32_t pair[2] = {row, column};
    std::vector<uint8_t> record(24);
    store_le32(record.data(), 0);
    store_le32(record.data() + RECORD_TOTAL, 24);
    store_le32(record.data() + RECORD_TYPE, INT_VECTOR_WORD);
    store_le32(record.data() + RECORD_SHAPE, 2);
    store_le32(record.data() + 16, uint32_t(pair[0]));
    store_le32(record.data() + 20, uint32_t(pair[1]));
    SetPendingResult(std::move(record));
    return OK;
}

const QwiMemberTable& QwiGrid::Members() {
    using M = QwiGrid;
    constexpr auto current_cell_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        QModelIndex at = o.selection->currentIndex();
        // Without a current cell both "text" and "value" answer an empty text.
        if (!at.isValid()) return ControlTextResult(o, QString(), area, size);
        const GridSlot& slot = o.cells->At(at.row() + o.cells->HeadRows(), at.column() + o.cells->HeadColumns());
        // A number cell answers its value as a float, or the grid's substitute when the last entry
        // could not be read. Other cells give their text for "value" as well.
        if (member == MEMBER_VALUE && slot.hasRecord && slot.record.number)
            return MakeFloatScalar(area, slot.record.valid ? slot.record.value : o.conversionErrorValue);
        return ControlTextResult(o, slot.text, area, size);
    };
    // A plain get of the other cell-addressed members is refused.
    constexpr auto cells_only_get = [](M&, int, uint8_t*, uint32_t) { return DOMAIN; };
    constexpr auto cell_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.CellMember(member, value) : DOMAIN;
    };
    constexpr auto not_available_get = [](M&, int, uint8_t*, uint32_t) { return NOT_AVAILABLE; };
    constexpr auto not_available_set = [](M&, int, const uint8_t* value) { return value ? NOT_AVAILABLE : DOMAIN; };
    constexpr auto lines_set = [](M& o, int member, const uint8_t* value) {
        if (!value) return DOMAIN;
        bool rows = member == MEMBER_DELETEROWS || member == MEMBER_INSERTROWS;
        return member == MEMBER_DELETEROWS || member == MEMBER_DELETECOLS ? o.DeleteLines(rows, value)
                                                                          : o.InsertLines(rows, value);
    };
    constexpr auto count_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.SetCount(member == MEMBER_ROWS, value) : DOMAIN;
    };
    constexpr auto head_count_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.SetHeadCount(member == MEMBER_HEADROWS, value) : DOMAIN;
    };
    constexpr auto current_line_set = IntegerSetter<M>([](M& o, int member, int32_t n) {
        bool row = member == MEMBER_ROW;
        if (n < 1 || n > (row ? o.cells->rowCount() : o.cells->columnCount())) return DOMAIN;
        // The other coordinate stays as it is. It counts as 1 when there is no current cell, for
        // which CurrentRow and CurrentColumn answer 0.
        return row ? o.MoveCurrent(n, std::max(o.CurrentColumn(), 1)) : o.MoveCurrent(std::max(o.CurrentRow(), 1), n);
    });
    constexpr auto view_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        o.view->UpdateGeometries();
        int top = o.view->verticalScrollBar()->value() + 1, left = o.view->horizontalScrollBar()->value() + 1;
        if (member == MEMBER_FIRSTVISIBLE) return MakeIntegerPair(area, top, left);
        QRect shown = o.view->viewport()->rect();
        int rows = 0, columns = 0;
        // Counts the lines that fit completely and stops at the first one cut off: rows of 24 in a
        // viewport 100 high end at 24, 48, 72 and 96, so the count is 4.
        for (int r = top - 1; r < o.cells->rowCount(); ++r, ++rows)
            if (o.leftHeader->sectionViewportPosition(r) + o.leftHeader->sectionSize(r) > shown.height()) break;
        for (int c = left - 1; c < o.cells->columnCount(); ++c, ++columns)
            if (o.topHeader->sectionViewportPosition(c) + o.topHeader->sectionSize(c) > shown.width()) break;
        int32_t block[4] = {top, left, rows, columns};
        return IntegerVectorResult(o, block, 4, area, size);
    };
    constexpr auto view_set = [](M& o, int, const uint8_t* value) {
        return value ? o.SetFirstVisible(value) : DOMAIN;
    };
    constexpr auto sizes_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.Sizes(member == MEMBER_COLSIZE, value) : DOMAIN;
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_TEXT, MemberType::Text, current_cell_get, cell_set},
            {MEMBER_VALUE, MemberType::Any, current_cell_get, cell_set},
            {MEMBER_COLORTEXT, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_COLORBACK, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_FONTSTYLE, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_FORMAT, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_TEXTALIGN, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_ALLOWSELECTION, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_PROTECT, MemberType::Any, cells_only_get, cell_set, {}, MemberShow::Hidden},
            {MEMBER_VALID, MemberType::Any, cells_only_get, cell_set},
            {MEMBER_COLSIZE, MemberType::Any, cells_only_get, sizes_set},
            {MEMBER_ROWSIZE, MemberType::Any, cells_only_get, sizes_set},
            {MEMBER_NUMBER, MemberType::Any, not_available_get, not_available_set, {}, MemberShow::Hidden},
            {MEMBER_SCROLLMODE, MemberType::Any, not_available_get, not_available_set, {}, MemberShow::Hidden},
            {MEMBER_SELECTIONMODE, MemberType::Any, not_available_get, not_available_set, {}, MemberShow::Hidden},
            {MEMBER_DELETEROWS, MemberType::Any, nullptr, lines_set},
            {MEMBER_DELETECOLS, MemberType::Any, nullptr, lines_set},
            {MEMBER_INSERTROWS, MemberType::Any, nullptr, lines_set},
            {MEMBER_INSERTCOLS, MemberType::Any, nullptr, lines_set},
            {MEMBER_ROWS, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.cells->rowCount(); }),
             count_set},
            {MEMBER_COLS, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.cells->columnCount(); }),
             count_set},
            {MEMBER_HEADROWS, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.cells->HeadRows(); }),
             head_count_set},
            {MEMBER_HEADCOLS, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.cells->HeadColumns(); }),
             head_count_set},
            {MEMBER_ROW, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.CurrentRow(); }),
             current_line_set},
            {MEMBER_COL, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.CurrentColumn(); }),
             current_line_set},
            {MEMBER_ACTIVECELL, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerPair(area, o.CurrentRow(), o.CurrentColumn()); },
             [](M& o, int, const uint8_t* value) {
                 int32_t pair[2] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayIntegers(value, pair, 2, &count)) return rc;
                 if (count != 2) return LENGTH;
                 if (pair[0] < 1 || pair[0] > o.cells->rowCount() || pair[1] < 1 || pair[1] > o.cells->columnCount())
                     return DOMAIN;
                 // The move is made in two checked steps, first to the row and then to the column,
                 // so it can raise two events. If the row is refused, the column is not tried and
                 // the cell stays where it was.
                 o.MoveCurrent(pair[0], std::max(o.CurrentColumn(), 1));
                 if (o.CurrentRow() == pair[0]) o.MoveCurrent(pair[0], pair[1]);
                 return OK;
             }},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 // Qt may hold the selection as several ranges, so the smallest block around them
                 // is answered: rows 2 to 3 of column 1 together with row 5 of column 4 give 2 1 4
                 // 4. With nothing selected the current cell stands as a block of one.
                 int top = o.CurrentRow(), left = o.CurrentColumn(), bottom = top, right = left;
                 QItemSelection chosen = o.selection->selection();
                 if (!chosen.isEmpty()) {
                     top = left = INT32_MAX;
                     bottom = right = 0;
                     for (const QItemSelectionRange& range : chosen) {
                         top = std::min(top, range.top() + 1);
                         left = std::min(left, range.left() + 1);
                         bottom = std::max(bottom, range.bottom() + 1);
                         right = std::max(right, range.right() + 1);
                     }
                 }
                 int32_t block[4] = {top, left, bottom - top + 1, right - left + 1};
                 return IntegerVectorResult(o, block, 4, area, size);
             },
             [](M& o, int, const uint8_t* value) { return value ? o.SetSelection(value) : DOMAIN; }},
            {MEMBER_VIEW, MemberType::Integer, view_get, view_set},
            {MEMBER_FIRSTVISIBLE, MemberType::Integer, view_get, view_set},
            {MEMBER_POINTTOCELL, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) { return value ? o.PointToCell(value) : DOMAIN; }},
            {MEMBER_IMAGESIZE, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 o.view->UpdateGeometries();
                 double fx = 1, fy = 1;
                 o.GetScaleFactors(fx, fy, false);
                 QRect shown = o.view->viewport()->rect();
                 // Measures what is really covered by cells: the headings plus either the viewport
                 // or the lines left after the scroll offset, whichever is smaller. Three columns
                 // of 64 in a viewport 300 wide, beside a heading of 64, make 256.
                 int width = o.leftHeader->sizeHint().width() +
                             std::min(shown.width(), o.topHeader->length() - o.topHeader->offset());
                 int height = o.topHeader->sizeHint().height() +
                              std::min(shown.height(), o.leftHeader->length() - o.leftHeader->offset());
                 // Turned back from pixels into the caller's units, height first.
                 double both[2] = {height / fy, width / fx};
                 return MakeFloatVector(area, both, 2, size);
             }},
            BorderMember<M>([](M& o) { return o.view; }),
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style_; }),
             IntegerSetter<M>([](M& o, int32_t style) { o.SetStyle(style); })},
            {MEMBER_FONT},
            {MEMBER_BORDERSTYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.borderStyle_; }),
             IntegerSetter<M>([](M& o, int32_t lines) {
                 o.borderStyle_ = lines;
                 o.ApplyGridLines();
             })},
            {MEMBER_GRIDLINES, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.gridLines_; }),
             BooleanSetter<M>([](M& o, bool on) {
                 o.gridLines_ = on;
                 o.ApplyGridLines();
             })},
            {MEMBER_COLORHEAD, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.headColour; }),
             [](M& o, int, const uint8_t* value) {
                 int32_t first = COLOUR_NOT_GIVEN, second = COLOUR_NOT_GIVEN;
                 if (!value) return DOMAIN;
                 if (int rc = ParseColourPair(value, first, second)) return rc;
                 // The heading has a single colour, so the first of the pair must be given and the
                 // second is not used.
                 if (first == COLOUR_NOT_GIVEN) return DOMAIN;
                 o.headColour = first == COLOUR_DEFAULT ? SYSTEM_FACE_COLOUR : first;
                 o.topHeader->viewport()->update();
                 o.leftHeader->viewport()->update();
                 return OK;
             }},
            {MEMBER_AUTOEDITSTART, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerScalar(area,
                                          (o.cells->editing ? EDIT_ALLOWED : 0) | (o.openOnEntry ? EDIT_ON_ENTRY : 0));
             },
             IntegerSetter<M>([](M& o, int32_t bits) {
                 o.view->CloseEditor();
                 // Asking for opening on entry implies that editing is allowed, so setting 1 reads
                 // back as 3. Setting 0 turns both off.
                 o.cells->editing = bits != 0;
                 o.openOnEntry = bits & EDIT_ON_ENTRY;
                 o.view->setEditTriggers(o.cells->editing ? QAbstractItemView::AllEditTriggers
                                                          : QAbstractItemView::NoEditTriggers);
             })},
            {MEMBER_CONVERSIONERRORVALUE, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeFloatScalar(area, o.conversionErrorValue); },
             [](M& o, int, const uint8_t* value) {
                 double number = 0;
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayFloats(value, &number, 1, &count)) return rc == LENGTH ? LENGTH : rc;
                 if (count != 1) return LENGTH;
                 o.conversionErrorValue = number;
                 return OK;
             }},
            {MEMBER_EDITSTART, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 // Opens the editor on request, whether or not entering a cell would do so. It
                 // does nothing when editing is off or there is no current cell.
                 if (o.cells->editing && o.selection->currentIndex().isValid()) {
                     o.view->setFocus();
                     o.view->edit(o.selection->currentIndex());
                 }
             })},
        },
        {EVENT_SEL_CHANGE, EVENT_CHANGE, EVENT_SCROLL, EVENT_COL_MOVED, EVENT_ROW_MOVED});
    return table;
}
