// The "Grid" class (class 36, QwiGrid): a table of text and number cells
// with heading rows at the top and heading columns at the left, per-cell
// display attributes and number formats, editing in place, and the
// insertion and deletion of rows and columns.
//
// The cells live in GridCells, an item model of our own: one slot per cell
// of the whole grid (heading cells included) in row order, each holding
// the cell's text and, once it has been given an attribute, a number or a
// format, its GridCell record.  The view (GridView, a QTableView) shows
// the data cells through the model; the heading rows are painted by its
// horizontal header and the heading columns by its vertical header, so
// that they stay in place while the data scroll.
//
// Numbering: APL code counts data rows and columns from 1 and heading rows
// and columns from ¯1 (the one next to the data) outwards; 0 names no
// cell.  Inside, a cell is addressed by its "control" row and column,
// counted from 0 over the whole grid, heading ones first.
//
// Everything here runs on the GUI thread.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/guisys/qwi_visbase.h"

inline constexpr int CLASS_GRID = 36;

// Alignment codes of a cell: horizontal part in bits 0-2, vertical part in
// bits 3-5; 0 takes the cell's default.
inline constexpr int GRID_ALIGN_LEFT = 1;
inline constexpr int GRID_ALIGN_RIGHT = 2;
inline constexpr int GRID_ALIGN_CENTRE = 4;
inline constexpr int GRID_ALIGN_TOP = 8;
inline constexpr int GRID_ALIGN_BOTTOM = 16;
inline constexpr int GRID_ALIGN_MIDDLE = 32;
inline constexpr int GRID_ALIGN_HEADING = GRID_ALIGN_CENTRE | GRID_ALIGN_MIDDLE;
inline constexpr int GRID_ALIGN_NUMBER = GRID_ALIGN_TOP | GRID_ALIGN_RIGHT;
inline constexpr int GRID_ALIGN_TEXT = GRID_ALIGN_TOP | GRID_ALIGN_LEFT;
// The most characters a cell keeps (a line break counts two).
inline constexpr int GRID_TEXT_LIMIT = 2046;
inline constexpr int GRID_FORMAT_LIMIT = 2047;

// A cell's record: its display attributes, whether it is a number cell
// with its number and format, and its flags.  -1 colours and font style
// take the grid's.
struct GridCell {
    bool number = false;
    int alignment = 0;
    QString format;
    int32_t textColour = -1;
    int32_t backColour = -1;
    int32_t fontStyle = -1;
    double value = 0;
    bool valid = false;
    bool noSelect = false;
    bool unprotected = false;
};

// One cell: its text (line breaks as '\n') and its record, when it has one.
struct GridSlot {
    QString text;
    GridCell record;
    bool hasRecord = false;
};

// What APL code gives one cell: a number or a text.
struct GridValue {
    bool isText = false;
    double number = 0;
    QString text;
};

// The text of a number by a picture format: digit placeholders 0 and #,
// the decimal point, the thousands separator ",", an exponent E+ E- e+ e-,
// quoted literal text, and up to three sections (positive; negative;
// zero) separated by ";".  The separators shown are `decimal` and
// `thousands`.  An empty picture gives the general form of 15 significant
// digits.
QString FormatGridNumber(double value, const QString& picture, QChar decimal, QChar thousands);
// The number of a text typed into a number cell: the whole text must be a
// number, written with `decimal` as its decimal separator.
bool ReadGridNumber(const QString& text, QChar decimal, double& value);

class QwiGrid;
class ViewportMouse;

// Every cell of the grid.  The model's rows and columns are the data rows
// and columns; the heading cells are read by the headers.
class GridCells : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int HeadRows() const { return headRows_; }
    int HeadColumns() const { return headColumns_; }
    bool IsHeading(int row, int column) const { return row < headRows_ || column < headColumns_; }
    GridSlot& At(int row, int column) { return cells_[size_t(row) * size_t(columns_) + size_t(column)]; }
    const GridSlot& At(int row, int column) const { return cells_[size_t(row) * size_t(columns_) + size_t(column)]; }
    // The cell's record, made with its start values when it has none.
    GridCell& Record(int row, int column);
    // The model index of a control cell (invalid for a heading cell).
    QModelIndex IndexOf(int row, int column) const;
    // The text the in-place editor starts with.
    QString EditText(int row, int column) const;
    // A cell's alignment, its default when it has none of its own.
    int Alignment(int row, int column) const;

    // Whole-grid changes: counts of cells (cells beyond the new counts are
    // dropped, new cells are empty) and of heading rows and columns.
    void Resize(int rows, int columns);
    void SetHeadings(int rows, int columns);
    // Replaces every slot by the given ones of the given counts; the
    // view keeps its sizes by position.
    void Rebuild(std::vector<GridSlot> laid_out, int rows, int columns);
    // Cells shown anew: a block of control cells.
    void Repaint(int top, int left, int bottom, int right);
    void RepaintAll();

    bool editing = true;

private:
    std::vector<GridSlot> cells_ = std::vector<GridSlot>(25);
    int rows_ = 5;
    int columns_ = 5;
    int headRows_ = 1;
    int headColumns_ = 1;
};

// The current cell's moves pass the grid's check first.
class GridSelection : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    QwiGrid* grid = nullptr;
    // Moves by APL code's "selection" and by the grid itself: unchecked.
    bool unchecked = false;
};

// A header that paints the heading cells: the horizontal one the heading
// rows above each data column, the vertical one the heading columns left
// of each data row.
class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}
    QSize sizeHint() const override;
    QwiGrid* grid = nullptr;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
};

// Paints the heading cells where heading rows and heading columns meet,
// over the view's corner button.
class GridCorner : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QwiGrid* grid = nullptr;
};

class GridView : public QTableView {
public:
    explicit GridView(QWidget* parent) : QTableView(parent) {}
    void UpdateGeometries() { updateGeometries(); }
    // Closes the in-place editor without keeping its text.
    void CloseEditor();
    QwiGrid* grid = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// Paints the data cells and makes their in-place editor.
class GridPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QwiGrid* grid = nullptr;
    // The editor open now, if any.
    mutable QPointer<QWidget> editor;
};

class QwiGrid : public QwiVisctrl {
public:
    QwiGrid(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void ApplyColours(int32_t fore, int32_t back) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Destroy() override;

    // The current cell may move to a control cell: false for heading
    // cells and cells that may not be selected; else "onSelChange" fires.
    bool MayEnter(int row, int column);
    bool Selectable(int row, int column) const;
    // The user's edit of a cell: stored at once, reported by "onChange"
    // once the current cell's move (if any) has been reported.
    void CommitEdit(int row, int column, const QString& text);
    // Paints one cell into `rect` (heading cells by the headers, data
    // cells by the delegate).
    void PaintCell(QPainter& painter, const QRect& rect, int row, int column, bool selected) const;
    // The number's text in the cell's format, with the separators of the
    // locale as TakeSeparators last found them.
    QString NumberText(const GridCell& record) const;
    void TakeSeparators();
    // Heading row heights and heading column widths, by control position.
    int HeadRowHeight(int row) const;
    int HeadColumnWidth(int column) const;

    GridView* view = nullptr;
    GridCells* cells = nullptr;
    GridSelection* selection = nullptr;
    GridHeader* topHeader = nullptr;
    GridHeader* leftHeader = nullptr;
    GridCorner* corner = nullptr;
    double conversionErrorValue = -1.7E308;
    int32_t headColour;
    bool openOnEntry = true;

private:
    // The cell-addressed members (qwi_grid_cells.cpp).
    int CellMember(int member, const uint8_t* value);
    int ReadCells(int member, const std::vector<int>& rows, const std::vector<int>& columns);
    int SetCell(int member, int row, int column, const GridValue& given);
    int DeleteLines(bool rows, const uint8_t* value);
    int InsertLines(bool rows, const uint8_t* value);
    // Control row or column of a cell number; -1 when it names none.
    int ControlRow(int n) const;
    int ControlColumn(int n) const;

    int SetCount(bool rows, const uint8_t* value);
    int SetHeadCount(bool rows, const uint8_t* value);
    int MoveCurrent(int row, int column);
    int SetSelection(const uint8_t* value);
    int SetFirstVisible(const uint8_t* value);
    int Sizes(bool columns, const uint8_t* value);
    int PointToCell(const uint8_t* value);
    void SetStyle(int style);
    void ApplyGridLines();
    void PlaceCurrent(int row, int column);
    int CurrentRow() const;
    int CurrentColumn() const;
    void HeadingsChanged();

    int style_;
    int borderStyle_;
    bool gridLines_ = true;
    std::vector<int> headRowHeights_;
    std::vector<int> headColumnWidths_;
    QChar decimal_ = QLatin1Char('.');
    QChar thousands_ = QLatin1Char(',');
    ViewportMouse* mouse_ = nullptr;
};
