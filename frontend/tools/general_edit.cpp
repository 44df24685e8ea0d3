/*
 * Shows a workspace array in a window and lets the user change it, as a grid or, for characters,
 * as text. The window owns an EditArray; the table model and cell delegate hold no data and read
 * it through the window, with the chosen planes and index origin. OpenArray fills the copy, and
 * ShowEditArray brings labels, plane tabs, grid and buttons into line with it. Grid and structural
 * edits save an undo record of the old state before changing the array. Fix and close commit
 * pending typing first; then a fix sends the packed record, while an element editor hands its
 * record to its owner.
 */
#include "frontend/tools/general_edit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdarg>
#include <cstdio>

#include "common/apl_chars.h"
#include "common/error_codes.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/tools/array_text_view.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/classeditwin.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/arraydialog.h"
#include "frontend/tools/deletedlg.h"
#include "frontend/tools/instance_edit.h"

namespace kovawin {

namespace {

constexpr int ALL_WINDOW_KINDS = 0xFFFF;
constexpr int WINDOW_FAILURE = 68;
constexpr QRgb NUMBER_BACKGROUND = qRgb(255, 255, 255);
constexpr QRgb CHARACTER_BACKGROUND = qRgb(255, 255, 224);
constexpr QRgb OBJECT_BACKGROUND = qRgb(240, 240, 255);
// The headings of the current row and column.
constexpr QRgb CURRENT_HEADING_COLOUR = qRgb(0, 0, 255);
constexpr int CELL_MARGIN = 2;
constexpr int NUMBER_RIGHT_MARGIN = 4;
constexpr int SHORTEN_STEPS = 10;
constexpr int SHORTEST_DOTTED = 4;
constexpr int NO_DATA_LEFT = 20, NO_DATA_TOP = 50;
// An element editor opens this far right of and below its opener.
constexpr int ELEMENT_EDITOR_STEP = 20;
// The widest number and integer a column is sized for.
constexpr const char* FLOAT_COLUMN_SAMPLE = "-0.123456789012E-999";
constexpr const char* INTEGER_COLUMN_SAMPLE = "1234567890";
// The room for an element's name: an element editor's title, and an
// instance editor's, which adds " (Instance of )" and a class name of up to
// 100 characters within 512.
constexpr int ELEMENT_NAME_CAPACITY = 255;
constexpr int INSTANCE_NAME_CAPACITY = 512 - (15 + 100);

// The object handle of an element: of an object-reference array, or of a
// nested array's object-reference scalar; 0 for any other element.
uint32_t reference_handle(const EditArray& a, uint64_t element) {
    if (a.Type() == RECORD_REF) return a.HandleAt(element);
    if (a.Type() != RECORD_NESTED) return 0;
    const Record& item = a.ItemAt(element);
    // The whole type word must equal the bare type, so the rank bits have to be zero: a vector of
    // references has a nonzero rank part and gives 0. The size test makes sure the four handle
    // bytes are present before they are read.
    return RecordTypeWord(item) == RECORD_REF && item.size() >= RECORD_SHAPE + 4 ? load_le32(item.data() + RECORD_SHAPE)
                                                                                 : 0;
}

// Boolean, integer and float arrays share one label, so widening an array from Boolean to float
// does not change what the window shows.
QString type_text(uint8_t type) {
    switch (type) {
    case RECORD_CHAR: return "Character";
    case RECORD_REF: return "Object ref";
    case RECORD_NESTED: return "Nested/Mixed";
    default: return "Numeric";
    }
}

// The long preview: at most this many rows, and per row at most this many
// elements of each type; the items of a nested preview of several rows
// take this width.
constexpr uint32_t PREVIEW_ROW_LIMIT = 500;
// A number padded to 11 plus its trailing blank takes 12 characters, the same as "<ChrVector> ",
// so numbers and array markers line up in columns.
constexpr int NESTED_ITEM_WIDTH = 11;
constexpr QChar PREVIEW_HIGH_MINUS = u'\u00AF';

uint32_t preview_row_length(uint8_t type) {
    switch (type) {
    case RECORD_BOOL: return 666;
    case RECORD_INT: return 133;
    case RECORD_FLOAT: return 100;
    case RECORD_CHAR: return 2000;
    case RECORD_REF: return 133;
    default: return 100;
    }
}

// The attribute makes the compiler check the arguments against the format string, which a plain
// variadic function would not get.
QString formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString formatted(const char* format, ...) {
    // vsnprintf cuts a longer result to 63 characters instead of running past the buffer; "%f" of
    // a very large double can reach that length.
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QString::fromLatin1(buffer);
}

// Each hyphen is replaced, the exponent's as well as the sign: "-1.5E-07" becomes a text with two
// high minuses, as APL writes it.
QString high_minus(QString text) { return text.replace(u'-', PREVIEW_HIGH_MINUS); }

QString reference_text(uint32_t handle) { return handle == 0 ? NULL_OBJECT_TEXT : OBJECT_TEXT; }

// Codes below the APL blank are shown as a blank, so every code still fills one position and the
// columns of a character preview stay aligned.
QString character_text(uint8_t code) { return code < APL_BLANK ? QString(u' ') : QString(UnicodeOfAplCode(code)); }

// Element i of a simple array, right-aligned in `width`, with its blank.
QString preview_element(const EditArray& a, uint64_t i, int width) {
    // The width is a minimum: "%*d" takes it from the argument list and pads on the left, and a
    // longer number pushes the rest of its row to the right instead of being cut.
    switch (a.Type()) {
    case RECORD_BOOL:
    case RECORD_INT: return high_minus(formatted("%*d ", width, int(a.NumberAt(i))));
    case RECORD_FLOAT: return high_minus(formatted("%*.6G ", width, a.NumberAt(i)));
    // No blank follows a character here, so that a character array reads as continuous text;
    // preview_item adds the blank when characters stand among other items.
    case RECORD_CHAR: return character_text(a.CharacterAt(i)).rightJustified(width);
    case RECORD_REF: return reference_text(a.HandleAt(i)).rightJustified(width) + u' ';
    default: return "?? ";
    }
}

// The unpadded text of a simple element, which sets a column's width.
QString bare_element(const EditArray& a, uint64_t i) {
    switch (a.Type()) {
    case RECORD_INT: return formatted("%d", int(a.NumberAt(i)));
    // The width is measured with "%f" although preview_element prints with "%G": 3.5 is measured
    // as "3.500000", eight positions, and then printed right-aligned in those eight.
    case RECORD_FLOAT: return formatted("%f", a.NumberAt(i));
    case RECORD_REF: return reference_text(a.HandleAt(i));
    // Booleans and characters take one position, so a single blank stands for them when a column
    // is measured.
    default: return " ";
    }
}

// An item of a nested array: a simple scalar as its value, a character
// followed by a blank; an array, an enclosed scalar too, as its type and
// rank ("<ChrVector> ", "<NstScalar> ").
QString preview_item(const Record& item, int width) {
    std::optional<EditArray> a = EditArray::FromRecord(item.data(), item.size());
    if (!a) return "?? ";
    if (a->Rank() == 0 && a->Type() != RECORD_NESTED) {
        QString scalar = preview_element(*a, 0, width);
        return a->Type() == RECORD_CHAR ? scalar + u' ' : scalar;
    }
    const char* kind = a->Type() == RECORD_BOOL    ? "Bin"
                       : a->Type() == RECORD_INT   ? "Int"
                       : a->Type() == RECORD_FLOAT ? "Flt"
                       : a->Type() == RECORD_CHAR  ? "Chr"
                       : a->Type() == RECORD_REF   ? "Obj"
                                                   : "Nst";
    QString shape = a->Rank() == 0   ? "Scalar> "
                    : a->Rank() == 1 ? "Vector> "
                    : a->Rank() == 2 ? "Matrix> "
                                     : formatted("Rank%u>  ", a->Rank());
    return QString("<") + kind + shape;
}

}  // namespace

// Previews the first plane: element r * columns + c counts from element 0, so leading axes play no
// part. For shape 2 3 4 it prints elements 0 to 11 as three rows of four. The result is none when
// the record cannot be opened, and an empty text for an array without elements.
std::optional<QString> LongPreview(const Record& value) {
    std::optional<EditArray> a = EditArray::FromRecord(value.data(), value.size());
    if (!a) return std::nullopt;
    const unsigned rank = a->Rank();
    const uint8_t type = a->Type();
    const uint64_t count = a->Count();
    const uint32_t columns = rank == 0 ? 1 : a->Shape()[rank - 1];
    const uint32_t rows_there = rank < 2 ? 1 : a->Shape()[rank - 2];
    // An array without elements must give no rows. Shape 0 3 4 still has three rows and four
    // columns on its last axes, and without this test the loops below would read elements that do
    // not exist.
    const uint32_t rows = count == 0 ? 0 : std::min(rows_there, PREVIEW_ROW_LIMIT);
    const uint32_t shown = std::min(columns, preview_row_length(type));
    // Stays true while each item is a simple scalar; the first array, enclosed scalar or
    // unreadable item ends the loop with false. A mixed array is measured by its values, any other
    // nested array gets the fixed item width.
    bool mixed = type == RECORD_NESTED;
    for (uint64_t i = 0; mixed && i < count; ++i) {
        std::optional<EditArray> item = EditArray::FromRecord(a->ItemAt(i).data(), a->ItemAt(i).size());
        mixed = item && item->Rank() == 0 && item->Type() != RECORD_NESTED;
    }
    int width = 0;
    // Columns need a common width only when there are rows to line up; a single row keeps width 0
    // and is separated by blanks alone. Simple Boolean and character arrays are left out because
    // their elements are one position wide anyway. The widest element shown sets the width for all
    // columns.
    if (rows > 1 && (type == RECORD_INT || type == RECORD_FLOAT || type == RECORD_REF || mixed)) {
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < shown; ++c) {
                uint64_t i = uint64_t(r) * columns + c;
                qsizetype bare = bare_element(*a, i).size();
                if (mixed) {
                    std::optional<EditArray> item = EditArray::FromRecord(a->ItemAt(i).data(), a->ItemAt(i).size());
                    // The item can be dereferenced without a test because the loop that left mixed
                    // true has already opened each item successfully.
                    bare = bare_element(*item, 0).size();
                }
                width = std::max(width, int(bare));
            }
    } else if (rows > 1 && type == RECORD_NESTED) {
        width = NESTED_ITEM_WIDTH;
    }
    QString text;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < shown; ++c) {
            uint64_t i = uint64_t(r) * columns + c;
            text += type == RECORD_NESTED ? preview_item(a->ItemAt(i), width) : preview_element(*a, i, width);
        }
        if (shown < columns) text += "...";
        text += "\r\n";
    }
    // Marks rows of this plane beyond PREVIEW_ROW_LIMIT. Further planes of a higher-rank array are
    // not marked.
    if (rows < rows_there && count != 0) text += "...\r\n";
    return text;
}

// LongPreview ends each row with a line break, so splitting leaves an empty last part, which is
// removed to avoid a blank line at the end. The rows are joined again with a plain newline, the
// separator the delegate splits on when it paints.
QString PreviewCellText(const Record& element) {
    std::optional<QString> preview = LongPreview(element);
    if (!preview) return ARRAY_PREVIEW_TEXT;
    QStringList lines = preview->split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(u'\n');
}

namespace {

// The preview font for a grid font of `size` points.
int preview_point_size(int size) {
    // The steps are tested from the largest down and the first match wins, so a 12 point grid font
    // gives a 9 point preview. A font set in pixels reports a point size of -1 and gets the
    // smallest, 8.
    if (size >= 28) return 18;
    if (size >= 24) return 16;
    if (size >= 18) return 14;
    if (size >= 14) return 11;
    if (size >= 11) return 9;
    return 8;
}

}  // namespace

QString ShortenNumberText(const QString& text, int width, const QFontMetrics& metrics) {
    QString shown = text;
    for (int step = 0; step < SHORTEN_STEPS && width < metrics.horizontalAdvance(shown) + NUMBER_RIGHT_MARGIN; ++step) {
        QString dotted = shown + "...";
        if (width >= metrics.horizontalAdvance(dotted) + NUMBER_RIGHT_MARGIN || dotted.size() <= SHORTEST_DOTTED)
            return dotted;
        shown.chop(1);
    }
    return shown;
}

void ArrayGrid::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on a cell that cannot be typed into goes to the readOnlyEnter hook, which the window
    // uses to open the element editor. While a cell is being edited, or when the hook declines by
    // returning false, the key takes the table view's normal path.
    if (enter && !Editing() && currentIndex().isValid() && !(model()->flags(currentIndex()) & Qt::ItemIsEditable) &&
        readOnlyEnter && readOnlyEnter()) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Brings the text of an open cell editor into the array before something else uses the array.
// False means the text was refused and the caller must give up its own action; true also covers
// the case that no cell is being edited.
bool ArrayGrid::CommitPendingEdit() {
    if (state() != EditingState) return true;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor->parentWidget() != viewport()) return true;
    // The result comes back through this flag: commitData returns nothing, but by way of the
    // delegate and setData it reaches the window's StoreCellText, which clears the flag for a text
    // that is not a number. It has to be set before the commit, and the cell editor stays open on
    // failure so that the text can be corrected.
    storeSucceeded = true;
    commitData(editor);
    if (storeSucceeded) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return storeSucceeded;
}

// ---- The model ----

ArrayTableModel::ArrayTableModel(TAPLGeneralEditWin* editor) : QAbstractTableModel(editor), editor_(editor) {}

int ArrayTableModel::rowCount(const QModelIndex& parent) const {
    const EditArray& a = editor_->array;
    // An array with a zero axis reports no rows and no columns, even when its other axis is not
    // zero; the window then shows a label in place of the grid. A valid parent gives 0 because the
    // cells of a table have no children.
    if (parent.isValid() || a.HasZeroAxis()) return 0;
    return a.Rank() < 2 ? 1 : int(a.Shape()[a.Rank() - 2]);
}

int ArrayTableModel::columnCount(const QModelIndex& parent) const {
    const EditArray& a = editor_->array;
    if (parent.isValid() || a.HasZeroAxis()) return 0;
    return a.Rank() == 0 ? 1 : int(a.Shape()[a.Rank() - 1]);
}

// The one place where a cell becomes a flat element index, with the plane taken from the tabs. For
// shape 2 3 4 with plane 1 chosen, row 2 and column 3 give 1 * 12 + 2 * 4 + 3 = 23. The window's
// planes must match the array's current shape when this is called.
uint64_t ArrayTableModel::ElementAt(const QModelIndex& index) const {
    return CellToElementIndex(editor_->array.Shape(), index.row(), index.column(), editor_->planes);
}

// Simple arrays are settled by their type first, because ItemAt holds elements for nested arrays
// alone. For an item, comparing the whole type word accepts scalars only, since a higher rank sets
// further bits.
CellKind ArrayTableModel::KindAt(uint64_t element) const {
    const EditArray& a = editor_->array;
    if (a.IsNumeric()) return CellKind::Number;
    if (a.Type() == RECORD_CHAR) return CellKind::Character;
    if (a.Type() == RECORD_REF) return CellKind::Object;
    const Record& item = a.ItemAt(element);
    uint32_t word = RecordTypeWord(item);
    if (word == RECORD_BOOL || word == RECORD_INT || word == RECORD_FLOAT) return CellKind::Number;
    // A character vector counts as text only while CellText offers it for editing in place;
    // otherwise it falls through and is drawn as a small preview.
    if (word == RECORD_CHAR || (word == CHAR_VECTOR_WORD && a.CellText(element))) return CellKind::Character;
    return CellKind::Preview;
}

QString ArrayTableModel::DisplayText(uint64_t element) const {
    const EditArray& a = editor_->array;
    if (a.Type() == RECORD_CHAR) return QString(UnicodeOfAplCode(a.CharacterAt(element)));
    if (a.Type() == RECORD_REF) return a.HandleAt(element) == 0 ? NULL_OBJECT_TEXT : OBJECT_TEXT;
    if (KindAt(element) == CellKind::Preview) return PreviewCellText(a.ItemAt(element));
    return UnicodeOfApl(a.CellText(element).value_or(std::string()));
}

QVariant ArrayTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    uint64_t element = ElementAt(index);
    switch (role) {
    case Qt::DisplayRole: return DisplayText(element);
    case Qt::EditRole: return UnicodeOfApl(editor_->array.CellText(element).value_or(std::string()));
    default: return {};
    }
}

QVariant ArrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ForegroundRole) return CurrentHeadingColour(section, orientation);
    if (role != Qt::DisplayRole) return {};
    return section + editor_->indexOrigin;
}

Qt::ItemFlags ArrayTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editability is decided per element, so neighbouring cells of a nested array can differ.
    // Double click and Enter test this same flag to choose between typing in place and opening the
    // element editor.
    if (index.isValid() && editor_->array.CellEditable(ElementAt(index))) f |= Qt::ItemIsEditable;
    return f;
}

bool ArrayTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    if (!editor_->StoreCellText(index, value.toString())) return false;
    emit dataChanged(index, index);
    return true;
}

QVariant ArrayTableModel::CurrentHeadingColour(int section, Qt::Orientation orientation) const {
    QModelIndex current = editor_->Grid ? editor_->Grid->currentIndex() : QModelIndex();
    if (!current.isValid()) return {};
    int at = orientation == Qt::Vertical ? current.row() : current.column();
    return section == at ? QVariant(QColor(CURRENT_HEADING_COLOUR)) : QVariant();
}

// A full reset is used because the shape as well as the contents may have changed. It clears the
// current cell and the selection without a currentChanged signal, so callers set the current cell
// again afterwards and call SelectCell themselves where the labels must follow.
void ArrayTableModel::Reload() {
    beginResetModel();
    endResetModel();
}

// ---- The delegate ----

ArrayCellDelegate::ArrayCellDelegate(ArrayTableModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void ArrayCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    uint64_t element = model_->ElementAt(index);
    CellKind kind = model_->KindAt(element);
    QString text = model_->DisplayText(element);
    bool selected = option.state & QStyle::State_Selected;
    // Pen, font and clip are changed below, and the view uses the same painter for the following
    // cells, so its state is saved here and restored at the end.
    painter->save();
    QRect cell = option.rect;
    if (selected) {
        painter->fillRect(cell, option.palette.highlight());
        painter->setPen(option.palette.color(QPalette::HighlightedText));
    } else {
        QRgb background = kind == CellKind::Number      ? NUMBER_BACKGROUND
                          : kind == CellKind::Character ? CHARACTER_BACKGROUND
                                                        : OBJECT_BACKGROUND;
        painter->fillRect(cell, QColor(background));
        painter->setPen(Qt::black);
    }
    painter->setFont(option.font);
    // Preview lines are cut off neither by length nor by width before they are drawn, so the clip
    // keeps them out of the neighbouring cells.
    painter->setClipRect(cell);
    QRect inner = cell.adjusted(CELL_MARGIN, CELL_MARGIN, -NUMBER_RIGHT_MARGIN, 0);
    if (kind == CellKind::Number) {
        text = ShortenNumberText(text, cell.width(), QFontMetrics(option.font));
        painter->drawText(inner, Qt::AlignRight | Qt::AlignTop, text);
    } else if (kind == CellKind::Preview) {
        QFont small = option.font;
        small.setPointSize(preview_point_size(option.font.pointSize()));
        painter->setFont(small);
        int line = QFontMetrics(small).height(), y = inner.top();
        for (const QString& part : text.split(u'\n')) {
            // A preview can have hundreds of lines; those that would start below the cell are not
            // drawn.
            if (y > cell.bottom()) break;
            painter->drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignTop, part);
            y += line;
        }
    } else {
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}

// ---- The window ----

TAPLGeneralEditWin::TAPLGeneralEditWin(QWidget* owner) : TAPLShellWindow(owner) {
    // The controller gets a function instead of a task because shell is not set until OpenArray
    // runs; the function looks it up at each use and gives null while there is none.
    Controller = new ArrayEditorController([this] { return shell ? shell->task : nullptr; }, this);
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    auto* labels = new QHBoxLayout;
    auto blue = [](QLabel* label) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(p);
        return label;
    };
    TextType = blue(new QLabel(panel));
    TextRank = blue(new QLabel(panel));
    LabelShape = new QLabel("Shape:", panel);
    TextShape = blue(new QLabel(panel));
    labels->addWidget(new QLabel("Array Type:", panel));
    labels->addWidget(TextType);
    labels->addSpacing(16);
    labels->addWidget(new QLabel("Rank:", panel));
    labels->addWidget(TextRank);
    labels->addSpacing(16);
    labels->addWidget(LabelShape);
    labels->addWidget(TextShape);
    labels->addStretch(1);
    column->addLayout(labels);
    planeArea_ = new QVBoxLayout;
    planeArea_->setSpacing(0);
    column->addLayout(planeArea_);
    Grid = new ArrayGrid(panel);
    Model = new ArrayTableModel(this);
    Grid->setModel(Model);
    Grid->setItemDelegate(new ArrayCellDelegate(Model, Grid));
    // A double click is deliberately not among the triggers: it is handled below, where it opens
    // the element editor for cells that cannot be typed into.
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    NoDataLabel = new QLabel(panel);
    NoDataLabel->setContentsMargins(NO_DATA_LEFT, NO_DATA_TOP, 0, 0);
    NoDataLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(Grid, 1);
    column->addWidget(NoDataLabel, 1);
    GroupBoxElement = new QGroupBox("Selected Element ", panel);
    auto* element = new QHBoxLayout(GroupBoxElement);
    LabelElementType = blue(new QLabel(GroupBoxElement));
    ButtonElementEdit = new QPushButton("&Edit Element...", GroupBoxElement);
    element->addWidget(LabelElementType, 1);
    element->addWidget(ButtonElementEdit);
    column->addWidget(GroupBoxElement);
    BuildStructureControls(labels, element);
    ButtonInstanceEdit = new QPushButton("Edit I&nstance..", GroupBoxElement);
    ButtonInstanceEdit->setEnabled(false);
    element->addWidget(ButtonInstanceEdit);
    setCentralWidget(panel);

    StatusHdr = new QLabel(this);
    statusBar()->addWidget(StatusHdr, 1);
    FileMenu = new QMenu("&File", this);
    EditFixItem = FileMenu->addAction("&Save (fix) in Workspace", QKeySequence(Qt::CTRL | Qt::Key_S));
    FileMenu->addSeparator();
    Closewindow = FileMenu->addAction("&Close", QKeySequence(Qt::CTRL | Qt::Key_W));
    // Ctrl+W is File > Close's here: one action per key in a window.
    WindowCloseItem->setShortcut({});
    menuBar()->insertMenu(menuBar()->actions().value(0), FileMenu);
    for (QAction* item : {EditFixItem, Closewindow}) addAction(item);
    connect(FileMenu, &QMenu::aboutToShow, this,
            [this] { EditFixItem->setEnabled(!elementEditor && Controller->CanSend(engineWaits)); });
    connect(EditFixItem, &QAction::triggered, this, [this] { FixInWorkspace(); });
    connect(Closewindow, &QAction::triggered, this, &QWidget::close);
    BuildMenus();
    connect(ButtonElementEdit, &QPushButton::clicked, this, &TAPLGeneralEditWin::ButtonElementEditClick);
    connect(ButtonInstanceEdit, &QPushButton::clicked, this, &TAPLGeneralEditWin::ButtonInstanceEditClick);
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(Model->flags(index) & Qt::ItemIsEditable)) ButtonElementEditClick();
    });
    // Returning false while the button is disabled lets ArrayGrid treat Enter as an ordinary key.
    Grid->readOnlyEnter = [this] {
        if (!ButtonElementEdit->isEnabled()) return false;
        ButtonElementEditClick();
        return true;
    };
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectCell(); });
    // The colour of a heading depends on the current cell, which the header views do not track, so
    // both are repainted whenever the current cell changes.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        Grid->horizontalHeader()->viewport()->update();
        Grid->verticalHeader()->viewport()->update();
    });
    resize(640, 438);
}

// closeEvent sets the same flag; setting it here too covers a window that is deleted without
// having been closed.
TAPLGeneralEditWin::~TAPLGeneralEditWin() { closed->store(true); }

bool TAPLGeneralEditWin::InterpreterReady() const { return Controller->CanSend(false); }

int TAPLGeneralEditWin::Ask(const QString& title, const QString& text, int buttons) {
    return AskEditorBox(this, title, text, buttons);
}

void TAPLGeneralEditWin::ApplyTitle() {
    SetTitle(QString(EDIT_TITLE_FORMAT).arg(Controller->WorkspaceName(), objectName));
}

// Loads a value and shows it, returning EDIT_OPENED or EDIT_RANK_TOO_HIGH. On a refusal the array
// is still untouched, but shell, objectName and indexOrigin are already set. What the window is,
// an element editor or an instance's, has to be set before this call, as the end of the method
// depends on it.
int TAPLGeneralEditWin::OpenArray(const QString& name, const std::optional<ArrayCopy>& value, int origin,
                                  APLShell* owner) {
    shell = owner;
    objectName = name;
    indexOrigin = origin;
    std::optional<EditArray> copy = value ? EditArray::FromRecord(value->data(), value->size()) : std::nullopt;
    noValue = !copy;
    if (!copy) {
        // With no value, or one that cannot be opened, the window gets an empty integer vector. It
        // is made from an empty character vector by changing the type byte, which is enough
        // because there are no elements to convert. noValue then selects the text shown in place
        // of the grid.
        Record empty = CharVectorRecord("");
        empty[RECORD_TYPE] = RECORD_INT;
        copy = EditArray::FromRecord(empty.data(), empty.size());
    }
    if (copy->Rank() > EDIT_RANK_LIMIT) {
        Ask(ERROR_BOX_TITLE, QString(RANK_TOO_HIGH_FORMAT).arg(name).arg(EDIT_RANK_LIMIT), QMessageBox::Ok);
        return EDIT_RANK_TOO_HIGH;
    }
    array = std::move(*copy);
    WindowKind = KIND_VARIABLE_EDITOR;
    ShowEditArray();
    // An element editor takes the bare name as its title. Only an ordinary window gets the
    // workspace title and a remembered position and joins the shell's window list, the list
    // ShowArrayEditor searches for windows already open.
    if (elementEditor) {
        SetTitle(objectName);
    } else if (!EditingInstance) {
        ApplyTitle();
        RestorePosition(HostOfUnicode(objectName).c_str());
        shell->AddWindow(this);
    }
    return EDIT_OPENED;
}

void TAPLGeneralEditWin::ShowShapeLabels() {
    TextType->setText(type_text(array.Type()));
    unsigned rank = array.Rank();
    LabelShape->setVisible(rank > 0);
    TextShape->setVisible(rank > 0);
    LabelShape->setText(rank == 1 ? "Length:" : "Shape:");
    TextRank->setText(rank == 0 ? "0 (Scalar)" : rank == 1 ? "1 (Vector)" : rank == 2 ? "2 (Matrix)" : QString::number(rank));
    QStringList axes;
    for (uint32_t axis : array.Shape()) axes << QString::number(axis);
    TextShape->setText(axes.join(u'x'));
}

void TAPLGeneralEditWin::BuildPlaneTabs() {
    for (QTabBar* bar : PlaneTabs) delete bar;
    PlaneTabs.clear();
    unsigned rank = array.Rank();
    // There is one bar for each axis before the last two, each starting at its first tab: shape 2
    // 3 4 5 gives two bars, of 2 and 3 tabs, and planes 0 0.
    planes.assign(rank >= 3 ? rank - 2 : 0, 0);
    for (size_t level = 0; level < planes.size(); ++level) {
        auto* bar = new QTabBar(centralWidget());
        bar->setExpanding(false);
        for (uint32_t i = 0; i < array.Shape()[level]; ++i) bar->addTab(QString());
        planeArea_->addWidget(bar);
        PlaneTabs.push_back(bar);
        // Connected after the tabs are added, because a tab bar announces currentChanged for its
        // first tab, and the handler would then run before the other bars exist.
        connect(bar, &QTabBar::currentChanged, this, [this, level](int index) {
            if (index < 0) return;
            planes[level] = index;
            // The labels of the inner levels carry this level's index.
            for (size_t inner = level + 1; inner < PlaneTabs.size(); ++inner)
                for (int t = 0; t < PlaneTabs[inner]->count(); ++t)
                    PlaneTabs[inner]->setTabText(
                        t, QString::fromStdString(PlaneTabLabel(array.Rank(), planes, int(inner), t, indexOrigin)));
            // Reloading clears the current cell, so its row and column are taken first and chosen
            // again in the new plane. An invalid index has row and column -1, which becomes the
            // first cell.
            QModelIndex kept = Grid->currentIndex();
            Model->Reload();
            Grid->setCurrentIndex(Model->index(std::max(kept.row(), 0), std::max(kept.column(), 0)));
            SelectCell();
        });
    }
    for (size_t level = 0; level < PlaneTabs.size(); ++level)
        for (int t = 0; t < PlaneTabs[level]->count(); ++t)
            PlaneTabs[level]->setTabText(t, QString::fromStdString(PlaneTabLabel(rank, planes, int(level), t, indexOrigin)));
}

// Must run after any change of the array's type or shape. The plane tabs are rebuilt before the
// model is reloaded, because ElementAt combines the planes with the new shape. The display goes
// back to the first plane and cell, so callers that want another element selected call
// SelectElement afterwards.
void TAPLGeneralEditWin::ShowEditArray() {
    ShowShapeLabels();
    BuildPlaneTabs();
    Model->Reload();
    bool data = !array.HasZeroAxis();
    Grid->setVisible(data);
    NoDataLabel->setVisible(!data);
    NoDataLabel->setText(noValue ? NO_VALUE_TEXT : ZERO_AXIS_TEXT);
    unsigned rank = array.Rank();
    Grid->horizontalHeader()->setVisible(rank >= 1);
    Grid->verticalHeader()->setVisible(rank >= 2);
    // The element of a simple scalar is the scalar itself, so there is nothing further to open; a
    // nested scalar holds an array of its own and can be opened.
    ButtonElementEdit->setEnabled(data && (rank > 0 || array.Type() == RECORD_NESTED));
    SizeGridCells();
    if (data) Grid->setCurrentIndex(Model->index(0, 0));
    SelectCell();
    ShowStructureButtons();
    if (array.Type() == RECORD_CHAR) ShowCharacterArrayAsText();
    else if (TextView && !TextView->isHidden()) {
        // A restructure or an undo can turn a character array into another type, and the text view
        // then has to give way to the element group and the grid.
        TextView->hide();
        GroupBoxElement->show();
    }
}

void TAPLGeneralEditWin::SizeGridCells() {
    QFont font = EditorFont();
    Grid->setFont(font);
    QFontMetrics metrics(font);
    bool wide = array.Type() == RECORD_FLOAT || array.Type() == RECORD_NESTED;
    Grid->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(wide ? FLOAT_COLUMN_SAMPLE : INTEGER_COLUMN_SAMPLE));
    int h = metrics.height();
    // A row is the font height and a third, and half as much again for a nested array, so that
    // previews have some room: a height of 15 gives 20, or 30 when nested.
    int row = h + h / 3;
    if (array.Type() == RECORD_NESTED) row = row * 3 / 2;
    Grid->verticalHeader()->setDefaultSectionSize(row);
}

void TAPLGeneralEditWin::SelectCell() {
    QModelIndex current = Grid->currentIndex();
    if (!Grid->isVisible() && array.HasZeroAxis()) current = {};
    ButtonInstanceEdit->setEnabled(false);
    if (!current.isValid()) {
        LabelElementType->clear();
        StatusHdr->clear();
        return;
    }
    uint64_t element = Model->ElementAt(current);
    // A null reference has handle 0 and leaves the button disabled, as does an element that is no
    // reference at all.
    ButtonInstanceEdit->setEnabled(reference_handle(array, element) != 0);
    if (array.Type() == RECORD_NESTED) LabelElementType->setText(QString::fromStdString(ElementKindText(array.ItemAt(element))));
    else if (array.Type() == RECORD_REF) LabelElementType->setText("Object ref");
    else if (array.Type() == RECORD_CHAR) LabelElementType->setText("Character Scalar");
    else LabelElementType->setText("Numeric Scalar");
    StatusHdr->setText(QString::fromStdString(ElementIndexText(array.Shape(), element, indexOrigin)));
}

// The end of the path of a typed cell text. The undo record is made before the store, which
// overwrites the old value, but it joins the list only once the store has succeeded, so a refused
// text leaves nothing to undo.
bool TAPLGeneralEditWin::StoreCellText(const QModelIndex& index, const QString& text) {
    uint64_t element = Model->ElementAt(index);
    std::optional<UndoRecord> undo;
    if (array.IsNumeric() || array.Type() == RECORD_NESTED)
        undo = UndoList.MakeRecord(array.IsNumeric() ? UNDO_NUMERIC_ELEMENT : UNDO_NESTED_ELEMENT, element, array,
                                   arrayChanged);
    switch (array.StoreCellText(element, AplOfUnicode(text))) {
    case CellStore::Stored:
        if (undo) UndoList.Push(std::move(*undo));
        SetArrayChanged(true);
        TextType->setText(type_text(array.Type()));
        SelectCell();
        return true;
    case CellStore::NotANumber:
        // This tells CommitPendingEdit, further up the same call chain, that the text was refused,
        // so that a waiting fix or close is given up.
        Grid->storeSucceeded = false;
        Ask(ERROR_BOX_TITLE, NOT_A_NUMBER_TEXT, QMessageBox::Ok);
        return false;
    case CellStore::NeedsElementEdit: Ask(ERROR_BOX_TITLE, USE_EDIT_ELEMENT_TEXT, QMessageBox::Ok); return false;
    }
    return false;
}

void TAPLGeneralEditWin::ButtonElementEditClick() {
    QModelIndex current = Grid->currentIndex();
    if (!current.isValid() || !ButtonElementEdit->isEnabled()) return;
    uint64_t element = Model->ElementAt(current);
    auto* sub = new TAPLGeneralEditWin(this);
    sub->setWindowFlag(Qt::Window);
    // Has to be set before OpenArray, which would otherwise give the window a workspace title and
    // add it to the shell's window list.
    sub->elementEditor = true;
    Record value = array.ElementRecord(element);
    sub->OpenArray(MakeElementName(ELEMENT_NAME_CAPACITY), ArrayCopy(value.begin(), value.end()), indexOrigin, shell);
    sub->move(pos() + QPoint(ELEMENT_EDITOR_STEP, ELEMENT_EDITOR_STEP));
    sub->setWindowModality(Qt::ApplicationModal);
    // The element editor hands its array back as it closes; it is modal,
    // so the cell is still the one it was opened on.
    connect(sub, &TAPLGeneralEditWin::ArrayHandedBack, this,
            [this, element, current](const Record& value) { TakeElementBack(element, current, value); });
    sub->show();
}

void TAPLGeneralEditWin::TakeElementBack(uint64_t element, const QModelIndex& current, const Record& value) {
    // The whole array is saved, not just the element, because ReplaceElement may turn a numeric
    // array into a nested one, which an element record could not put back.
    UndoList.PushUndo(UNDO_WHOLE_ARRAY, element, array, arrayChanged);
    if (array.ReplaceElement(element, value) != EDIT_DONE) {
        Ask(ERROR_BOX_TITLE, QString(FATAL_ERROR_FORMAT).replace("%s", CONVERT_NESTED_FAILED), QMessageBox::Ok);
        return;
    }
    SetArrayChanged(true);
    TextType->setText(type_text(array.Type()));
    // The array may be nested from now on, which calls for wider columns and higher rows.
    SizeGridCells();
    Model->Reload();
    // Reloading has cleared the current cell, so the one the element editor was opened on is
    // chosen again before the labels are refreshed.
    Grid->setCurrentIndex(current);
    SelectCell();
}

// Names an element by its path. Element 3 of V is "V[3]"; element 2 of that one, opened from its
// element editor, is "V[3]:[2]", the colon marking the step into an element.
QString TAPLGeneralEditWin::MakeElementName(int capacity) const {
    QModelIndex current = Grid->currentIndex();
    QString index = elementEditor ? ":" : "";
    if (current.isValid())
        index += QString::fromStdString(ElementIndexText(array.Shape(), Model->ElementAt(current), indexOrigin));
    QString name = objectName + index;
    // With a capacity of 255 the longest name used is 253 characters; a longer one is replaced as
    // a whole, since a cut index would name the wrong element.
    return name.size() < capacity - 1 ? name : QString("Element");
}

void TAPLGeneralEditWin::ButtonInstanceEditClick() {
    if (!Grid->CommitPendingEdit()) return;
    QModelIndex current = Grid->currentIndex();
    if (!current.isValid() || !Controller->HasTask()) return;
    const uint32_t handle = reference_handle(array, Model->ElementAt(current));
    if (handle == 0) return;
    // Made before the request is sent, while the current cell is still the one whose object is
    // being asked for.
    const QString title = MakeElementName(INSTANCE_NAME_CAPACITY);
    // The worker learns the object's class and reads the class; the
    // editor is made when the answer comes.
    Controller->LoadInstanceClass(int(handle), [this, handle, title](const std::optional<ClassLoad>& load) {
        if (!load) {
            Ask(ERROR_BOX_TITLE, INSTANCE_NOT_INTERNAL, QMessageBox::Ok);
            return;
        }
        // The unique pointer deletes the window when OpenInstance refuses, which also takes it off
        // its Qt parent; after success the parent alone owns it.
        auto opened = std::make_unique<TAPLInstanceEditWin>(this);
        opened->setWindowFlag(Qt::Window);
        opened->indexOrigin = indexOrigin;
        if (opened->OpenInstance(title, *load, shell, int(handle)) != EDIT_OPENED) {
            Ask(ERROR_BOX_TITLE, INSTANCE_NOT_FETCHED, QMessageBox::Ok);
            return;
        }
        // The window is its owner's child from here on.
        TAPLInstanceEditWin* editor = opened.release();
        editor->move(pos() + QPoint(ELEMENT_EDITOR_STEP, ELEMENT_EDITOR_STEP));
        editor->setWindowModality(Qt::ApplicationModal);
        editor->show();
    });
}

// Sends the array to the workspace. Each early exit calls `done` with FIX_NOT_SENT, and otherwise
// `done` gets the code of the answer, so a caller such as closeEvent can tell whether the value
// was saved. Hold stops silently, Busy with a message.
void TAPLGeneralEditWin::FixInWorkspace(std::function<void(int)> done) {
    switch (Controller->DecideFix(engineWaits, elementEditor)) {
    case FixDecision::Hold:
        if (done) done(FIX_NOT_SENT);
        return;
    case FixDecision::Busy:
        Ask(ERROR_BOX_TITLE, FIX_REFUSED_EXECUTING, QMessageBox::Ok);
        if (done) done(FIX_NOT_SENT);
        return;
    case FixDecision::Send: break;
    }
    if (!Grid->CommitPendingEdit()) {
        if (done) done(FIX_NOT_SENT);
        return;
    }
    // Text typed in the text view lives outside the array until now. It must be stored before the
    // array is compacted and packed, or the record would hold the old characters.
    StoreTextIntoEditArray();
    array.Compact();
    // Attributes chosen in the menu go with the value.
    const ArrayTarget target{objectName, DottedName || InstanceMember || EditingInstance, InstanceHandle,
                             ClassMember() && attributesChanged ? memberAttributes : -1};
    Controller->SendValue(target, array.ToRecord(), [this, done](int code) {
        if (code == 0) {
            // The changed flags saved in the undo records refer to the value the workspace held
            // before this fix, so undo does not reach back past it.
            UndoList.FreeUndoList();
            SetArrayChanged(false);
            attributesChanged = false;
            noValue = false;
            // Compact may have turned a nested array into a simple one, and a window that had no
            // value now has one, so the whole display is rebuilt.
            ShowEditArray();
            if (shell) shell->SendShellMessage(ALL_WINDOW_KINDS, SM_FIXED, 0, reinterpret_cast<intptr_t>(this));
        } else {
            Ask(ERROR_BOX_TITLE, ArrayEditorController::FixRefusal(code), QMessageBox::Ok);
        }
        if (done) done(code);
    });
}

void TAPLGeneralEditWin::closeEvent(QCloseEvent* event) {
    // A refused cell text stops the close, leaving the cell editor open for correction.
    if (!Grid->CommitPendingEdit()) {
        event->ignore();
        return;
    }
    StoreTextIntoEditArray();
    if (elementEditor) {
        // An element editor closes without a question: a changed array goes to the opener, which
        // saves an undo record before taking it, and an unchanged one is not sent, so the opener
        // is not marked as changed.
        if (arrayChanged) {
            array.Compact();
            emit ArrayHandedBack(array.ToRecord());
        }
    } else {
        // The fix is answered later, when this window may already be gone; the guarded pointer
        // then reads as null and the close is skipped.
        QPointer<TAPLGeneralEditWin> self(this);
        // An instance's member is asked about without its class.
        const QString asked = EditingInstance ? objectName.mid(objectName.indexOf(u'.') + 1) : objectName;
        if (!ConfirmCloseWithChanges(this, event,
                                     Controller->DecideClose(arrayChanged || attributesChanged, engineWaits),
                                     QString(ARRAY_CLOSE_SAVE_QUESTION).arg(asked), asked, [self] {
                                         self->FixInWorkspace([self](int code) {
                                             // On code 0 FixInWorkspace has already cleared both
                                             // changed flags before it calls this, so the second
                                             // close finds no unsaved changes.
                                             if (self && code == 0) self->close();
                                         });
                                     }))
            return;
    }
    closed->store(true);
    Controller->Closed(engineWaits);
    if (!elementEditor && !EditingInstance) SavePosition(HostOfUnicode(objectName).c_str());
    TAPLShellWindow::closeEvent(event);
}

void TAPLGeneralEditWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_TEXT_FONT:
        fontSize = 0;
        SizeGridCells();
        ApplyTextViewFont();
        break;
    case SM_NAME_CHANGED:
        // ApplyTitle shows the workspace name, which the title of an element editor does not
        // carry.
        if (!elementEditor) ApplyTitle();
        break;
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2); break;
    }
}

void TAPLGeneralEditWin::ShowCharacterArrayAsText() {
    if (!TextView) {
        TextView = new ArrayTextView(centralWidget());
        // The text view takes the grid's place in the panel's layout and is kept for later use,
        // hidden while the array is not of characters. The cast holds because the constructor
        // gives the panel a vertical box layout.
        static_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(centralWidget()->layout()->indexOf(Grid), TextView, 1);
        connect(TextView, &ArrayTextView::caretMoved, this, &TAPLGeneralEditWin::ContentsSelectionChange);
    }
    // ShowEditArray has just rebuilt the tab bars, so each gets this connection once. Slots run in
    // the order they were connected, so the handler from BuildPlaneTabs has updated `planes`
    // before ShowChosenTextPlane reads it.
    for (QTabBar* bar : PlaneTabs)
        connect(bar, &QTabBar::currentChanged, this, &TAPLGeneralEditWin::ShowChosenTextPlane);
    Grid->hide();
    NoDataLabel->hide();
    GroupBoxElement->hide();
    TextView->setVisible(!array.HasZeroAxis());
    TextView->Show(array, 0);
    ApplyTextViewFont();
    TextView->Contents->setFocus();
}

void TAPLGeneralEditWin::ShowChosenTextPlane() {
    if (!TextView || array.Type() != RECORD_CHAR) return;
    // The text of the plane being left must go into the array before Show loads another one over
    // it.
    StoreTextIntoEditArray();
    // Row 0 and column 0 of the chosen plane give the flat index of its first element: plane 2 of
    // shape 3 4 5 starts at 2 * 20 = 40.
    TextView->Show(array, CellToElementIndex(array.Shape(), 0, 0, planes));
    ApplyTextViewFont();
}

// False means that there was nothing to store, not that something failed, and callers go on either
// way. No record goes into UndoList here; typing is undone by the text view itself.
bool TAPLGeneralEditWin::StoreTextIntoEditArray() {
    if (!TextView || TextView->isHidden() || array.Type() != RECORD_CHAR || !TextView->StoreInto(array)) return false;
    SetArrayChanged(true);
    ShowShapeLabels();
    return true;
}

// Keeps the labels in step with the text while it is typed. The array itself changes only when
// StoreTextIntoEditArray runs, so until then the labels may run ahead of it.
void TAPLGeneralEditWin::ContentsSelectionChange() {
    if (!TextView || TextView->isHidden()) return;
    StatusHdr->setText(TextView->CaretIndexText(array, planes, indexOrigin));
    unsigned rank = array.Rank();
    // The shape labels of a higher-rank array are left as they are, because the view shows just
    // one of its planes.
    if (rank >= 3) return;
    LabelShape->setVisible(true);
    TextShape->setVisible(true);
    LabelShape->setText("Shape:");
    int length = TextView->TextLength();
    // A scalar stays one only while the text is exactly one character long: typing "AB" over "A"
    // changes the labels to a vector of length 2, and an empty text is shown as a vector of length
    // 0.
    if (rank == 0 && length == 1) {
        TextRank->setText("0 (Scalar)");
        LabelShape->setVisible(false);
        TextShape->setVisible(false);
    } else if (rank <= 1) {
        if (rank == 0) TextRank->setText("1 (Vector)");
        LabelShape->setText("Length:");
        TextShape->setText(QString::number(length));
    } else {
        // A matrix is described by its lines and the longest of them: three lines of 2, 7 and 4
        // characters show as 3x7.
        TextShape->setText(QString("%1x%2").arg(TextView->LineCount()).arg(TextView->LongestLine()));
    }
}

TAPLGeneralEditWin* ShowArrayEditor(APLTask& task, const EditorLoad& load, bool engineWaits, int& result) {
    // Stands until something more exact is known, so an early return for a missing shell or
    // session window reports a failure.
    result = WINDOW_FAILURE;
    APLShell* shell = task.shell;
    if (!shell || !shell->sessionWindow) return nullptr;
    auto refuse = [&](const char* format, const QString& name, int code) {
        const QString text = QString(format).arg(name);
        if (editor_boxes.ask) editor_boxes.ask(shell->sessionWindow, ERROR_BOX_TITLE, text, QMessageBox::Ok);
        else QMessageBox::critical(shell->sessionWindow, ERROR_BOX_TITLE, text);
        result = code;
        return nullptr;
    };
    if (!load.notAClass.isEmpty()) return refuse(CLASS_NOT_A_CLASS, load.notAClass, ERR_DOMAIN);
    if (load.uneditableClass) return refuse(NOT_EDITABLE_NAME_FORMAT, load.name, ERR_DOMAIN);
    // A member of an instance is named by the part after the last point.
    const QString name = load.instanceHandle != 0 ? load.name.mid(load.name.lastIndexOf(u'.') + 1) : load.name;
    // The name alone is not enough: members of two instances can share a name, so the instance
    // handle must match as well. This search comes before the test for an editable value, so a
    // window already open is brought forward whatever the new load says.
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow)
        if (auto* open = qobject_cast<TAPLGeneralEditWin*>(w);
            open && open->objectName == name && open->InstanceHandle == load.instanceHandle) {
            result = EDIT_OPENED;
            ActivateForm(open);
            return open;
        }
    if (!load.editable) return refuse(NOT_EDITABLE_FORMAT, load.name, EDIT_NO_OBJECT);
    auto opened = std::make_unique<TAPLGeneralEditWin>(shell->sessionWindow);
    opened->engineWaits = engineWaits;
    opened->DottedName = load.dottedName;
    opened->InstanceMember = load.instanceHandle != 0;
    opened->InstanceHandle = load.instanceHandle;
    opened->memberAttributes = load.attributes;
    opened->AttributesMenu->setEnabled(opened->ClassMember());
    result = opened->OpenArray(name, load.value, load.indexOrigin, shell);
    // The unique pointer deletes the window here; OpenArray has already told the user why it was
    // refused.
    if (result != EDIT_OPENED) return nullptr;
    // The window belongs to the session window from here on.
    TAPLGeneralEditWin* window = opened.release();
    // When the engine is waiting for this editor, the other windows of the application are blocked
    // until it closes.
    if (engineWaits) window->setWindowModality(Qt::ApplicationModal);
    MoveOffTakenPlace(*window);
    window->show();
    ActivateForm(window);
    return window;
}

// ---- Structural edits ----

QLineEdit* ArrayGrid::TypingToUndo() const {
    // Gives the line edit of the cell being typed into, and null unless it has typing to take
    // back. The Undo item uses it both to decide whether it is enabled and to choose what to undo.
    auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (state() != EditingState || !cell || cell->parentWidget() != viewport() || !cell->isUndoAvailable()) return nullptr;
    return cell;
}

void TAPLGeneralEditWin::BuildStructureControls(QHBoxLayout* labels, QHBoxLayout* element) {
    ButtonChange = new QPushButton("&Restructure...", centralWidget());
    labels->addWidget(ButtonChange);
    ButtonInsert = new QPushButton("&Insert...", GroupBoxElement);
    ButtonDelete = new QPushButton("&Delete...", GroupBoxElement);
    element->addWidget(ButtonInsert);
    element->addWidget(ButtonDelete);
    connect(ButtonChange, &QPushButton::clicked, this, &TAPLGeneralEditWin::ButtonChangeClick);
    connect(ButtonInsert, &QPushButton::clicked, this, &TAPLGeneralEditWin::ButtonInsertClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TAPLGeneralEditWin::ButtonDeleteClick);

    EditMenu = new QMenu("&Edit", this);
    EditUndoItem = EditMenu->addAction("&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddMenu(EditMenu);
    addAction(EditUndoItem);
    connect(EditMenu, &QMenu::aboutToShow, this, [this] {
        MRichEdit* text = WritableTextView();
        bool typed = Grid->TypingToUndo() || (text && text->document()->isUndoAvailable());
        EditUndoItem->setEnabled(typed || !UndoList.Empty());
    });
    connect(EditUndoItem, &QAction::triggered, this, &TAPLGeneralEditWin::EditUndoItemClick);

    // Rows and columns are dragged by their headings; the array moves and
    // the headings stay in order.
    for (QHeaderView* header : {Grid->verticalHeader(), Grid->horizontalHeader()}) {
        header->setSectionsMovable(true);
        // The heading is moved straight back and the array's data moves instead. Since the
        // headings thus stay in their original order, the visual positions in `from` and `to` are
        // also row or column numbers of the array.
        connect(header, &QHeaderView::sectionMoved, this, [this, header](int, int from, int to) {
            {
                // Moving the section back would announce sectionMoved again and call this handler
                // a second time.
                QSignalBlocker quiet(header);
                header->moveSection(to, from);
            }
            if (header == Grid->verticalHeader()) GridRowMoved(from, to);
            else GridColumnMoved(from, to);
        });
    }
}

void TAPLGeneralEditWin::ShowStructureButtons() {
    bool rows = array.Rank() <= 2 && !array.HasZeroAxis();
    ButtonInsert->setEnabled(rows);
    ButtonDelete->setEnabled(rows);
}

void TAPLGeneralEditWin::FocusEditor() {
    if (Grid->isVisible()) Grid->setFocus();
}

// Gives the corner of the box around the selection, which need not be a selected cell itself:
// cells (0, 2) and (2, 0) give (0, 0). Without a selection it is the current cell, which may be
// invalid.
QModelIndex TAPLGeneralEditWin::SelectionTopLeft() const {
    QModelIndex current = Grid->currentIndex();
    QModelIndexList selected = Grid->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return current;
    int top = selected[0].row(), left = selected[0].column();
    for (const QModelIndex& cell : selected) {
        top = std::min(top, cell.row());
        left = std::min(left, cell.column());
    }
    return Model->index(top, left);
}

// Must be called before the change and before SetArrayChanged, because the record keeps both the
// array and the flag as they are now. After a failure message the caller decides: inserting,
// deleting and moving stop, a restructure goes on.
bool TAPLGeneralEditWin::PushWholeArrayUndo(uint64_t index, const char* failure) {
    if (UndoList.PushUndo(UNDO_WHOLE_ARRAY, index, array, arrayChanged)) return true;
    Ask(ERROR_BOX_TITLE, QString(FATAL_ERROR_FORMAT).replace("%s", failure), QMessageBox::Ok);
    return false;
}

void TAPLGeneralEditWin::RebuildAfterChange(uint64_t index) {
    SetArrayChanged(true);
    ShowEditArray();
    SelectElement(index);
}

// Splits a flat index into subscripts from the last axis back: 23 in shape 2 3 4 gives 23 % 4 = 3,
// then 5 % 3 = 2, then 1, so plane 1, row 2, column 3.
void TAPLGeneralEditWin::SelectElement(uint64_t index) {
    const std::vector<uint32_t>& shape = array.Shape();
    std::vector<uint64_t> subscripts(shape.size());
    for (size_t a = shape.size(); a-- > 0;) {
        // An array with a zero axis has no element to select, and the division below would be by
        // zero.
        if (shape[a] == 0) return;
        subscripts[a] = index % shape[a];
        index /= shape[a];
    }
    size_t rank = shape.size();
    // Choosing a tab reloads the model and sets a current cell of its own, so the tabs have to be
    // set before the row and column.
    for (size_t level = 0; level + 2 < rank && level < PlaneTabs.size(); ++level)
        PlaneTabs[level]->setCurrentIndex(int(subscripts[level]));
    int row = rank >= 2 ? int(subscripts[rank - 2]) : 0;
    int column = rank >= 1 ? int(subscripts[rank - 1]) : 0;
    Grid->setCurrentIndex(Model->index(row, column));
    SelectCell();
    FocusEditor();
}

void TAPLGeneralEditWin::ButtonChangeClick() {
    if (!Grid->CommitPendingEdit()) return;
    TAPLArrayDialog dialog(this, array);
    if (dialog.exec() != QDialog::Accepted) {
        FocusEditor();
        return;
    }
    // The new array is built apart from the edited one, which therefore stays whole when
    // Restructure fails.
    EditArray restructured;
    if (array.Restructure(dialog.Type(), dialog.Shape(), dialog.Fill(), restructured) != EDIT_DONE) {
        Ask(ERROR_BOX_TITLE, QString(FATAL_ERROR_FORMAT).replace("%s", NEW_ARRAY_FAILED), QMessageBox::Ok);
        FocusEditor();
        return;
    }
    // Without an undo record (after its message) the restructure goes on.
    PushWholeArrayUndo(0, CHANGE_RECORD_FAILED);
    array = std::move(restructured);
    SetArrayChanged(true);
    ShowEditArray();
    FocusEditor();
}

// The common start of inserting and deleting. An invalid index tells the caller to stop: the typed
// text was refused, the rank is above 2, or there is no cell to work from.
QModelIndex TAPLGeneralEditWin::RowEditCorner(const char* rankRefusal) {
    if (!Grid->CommitPendingEdit()) return {};
    if (array.Rank() > 2) {
        Ask(ERROR_BOX_TITLE, rankRefusal, QMessageBox::Ok);
        return {};
    }
    return SelectionTopLeft();
}

void TAPLGeneralEditWin::ButtonInsertClick() {
    QModelIndex corner = RowEditCorner(INSERT_RANK_TEXT);
    if (!corner.isValid()) return;
    TAPLInsertDialog dialog(this);
    int answer = dialog.exec();
    if (answer == QDialog::Rejected || dialog.Count() == 0) return;
    // New rows or columns go in before the given position, so one past the corner means after it.
    // With the corner in row 2 the position is 3; the Accepted answer means before the corner and
    // brings it back to 2.
    int row = corner.row() + 1, column = corner.column() + 1;
    if (answer == QDialog::Accepted) --row, --column;
    uint64_t index = Model->ElementAt(Grid->currentIndex());
    if (!PushWholeArrayUndo(index, UNDO_RECORD_FAILED)) return;
    bool columns = dialog.Columns();
    // Both positions are passed, but one of the counts is 0, so only rows or only columns are
    // added.
    int code = array.InsertRowsOrColumns(row, columns ? 0 : dialog.Count(), column, columns ? dialog.Count() : 0);
    if (code != EDIT_DONE) {
        // The array was not changed, so its record is dropped again; otherwise the next undo would
        // appear to do nothing.
        UndoList.DropNewest();
        Ask(ERROR_BOX_TITLE,
            code == EDIT_NO_MEMORY ? QString(FATAL_ERROR_FORMAT).replace("%s", NEW_ARRAY_FAILED) : ROW_EDIT_TYPE_TEXT,
            QMessageBox::Ok);
        return;
    }
    RebuildAfterChange(index);
}

void TAPLGeneralEditWin::ButtonDeleteClick() {
    QModelIndex corner = RowEditCorner(DELETE_RANK_TEXT);
    if (!corner.isValid()) return;
    TAPLDeleteDialog dialog(this);
    if (dialog.exec() == QDialog::Rejected) return;
    bool columns = dialog.Columns();
    int first = columns ? corner.column() : corner.row();
    int available = int(columns ? array.Columns() : array.Rows()) - first;
    // DeleteRowsOrColumns expects a range inside the array, so the count is cut to what lies from
    // the corner on: asking for 4 rows from row 3 of a 5-row matrix deletes 2.
    int count = std::min(dialog.Count(), available);
    if (count < 1) return;
    if (!PushWholeArrayUndo(Model->ElementAt(Grid->currentIndex()), UNDO_RECORD_FAILED)) return;
    int code = array.DeleteRowsOrColumns(first, count, columns);
    if (code != EDIT_DONE) {
        UndoList.DropNewest();
        Ask(ERROR_BOX_TITLE,
            code == EDIT_NO_MEMORY ? QString(FATAL_ERROR_FORMAT).replace("%s", NEW_ARRAY_FAILED) : ROW_EDIT_TYPE_TEXT,
            QMessageBox::Ok);
        return;
    }
    SetArrayChanged(true);
    ShowEditArray();
    // The cell where the deleted rows (columns) were, or the last one left,
    // in the column (row) that was current.
    int lastRow = Model->rowCount() - 1, lastColumn = Model->columnCount() - 1;
    // After the last row or column is deleted the array has a zero axis, the model reports no
    // cells and there is nothing to select.
    if (lastRow < 0 || lastColumn < 0) return;
    QModelIndex next = columns ? Model->index(std::min(corner.row(), lastRow), std::min(first, lastColumn))
                               : Model->index(std::min(first, lastRow), std::min(corner.column(), lastColumn));
    SelectElement(Model->ElementAt(next));
}

void TAPLGeneralEditWin::GridRowMoved(int from, int to) {
    // The negative values are ruled out before the conversion to unsigned, which would turn them
    // into huge row numbers. Below rank 2 there is a single row and nothing to move.
    if (from == to || array.Rank() < 2 || from < 0 || to < 0 || uint32_t(std::max(from, to)) >= array.Rows()) return;
    uint64_t index = Model->ElementAt(Grid->currentIndex());
    if (!PushWholeArrayUndo(index, ROW_MOVE_UNDO_FAILED)) return;
    // Only the rows of the plane on display move; its first element is found from the chosen
    // planes. The shape stays the same, so reloading the model is enough, and the same position
    // stays selected, not the row that moved.
    array.MoveRow(CellToElementIndex(array.Shape(), 0, 0, planes), uint32_t(from), uint32_t(to));
    SetArrayChanged(true);
    Model->Reload();
    SelectElement(index);
}

void TAPLGeneralEditWin::GridColumnMoved(int from, int to) {
    // Unlike rows, the columns of a vector can be moved too, so the limit is rank 1.
    if (from == to || array.Rank() < 1 || from < 0 || to < 0 || uint32_t(std::max(from, to)) >= array.Columns())
        return;
    uint64_t index = Model->ElementAt(Grid->currentIndex());
    if (!PushWholeArrayUndo(index, COLUMN_MOVE_UNDO_FAILED)) return;
    array.MoveColumn(CellToElementIndex(array.Shape(), 0, 0, planes), uint32_t(from), uint32_t(to));
    SetArrayChanged(true);
    Model->Reload();
    SelectElement(index);
}

void TAPLGeneralEditWin::EditUndoItemClick() {
    // Typing is undone first, in the text view or the cell being edited.
    if (MRichEdit* text = WritableTextView(); text && text->document()->isUndoAvailable()) {
        text->undo();
        return;
    }
    if (QLineEdit* cell = Grid->TypingToUndo()) {
        cell->undo();
        return;
    }
    uint64_t index = 0;
    // Undo replaces this with the flag saved in the record, so taking back the first change made
    // since the last fix leaves the array marked as unchanged again.
    bool changed = arrayChanged;
    switch (UndoList.Undo(array, index, changed)) {
    case UndoResult::Nothing: return;
    case UndoResult::ExpectingNumeric: Ask(ERROR_BOX_TITLE, UNDO_EXPECTING_NUMERIC, QMessageBox::Ok); return;
    case UndoResult::ExpectingNested: Ask(ERROR_BOX_TITLE, UNDO_EXPECTING_NESTED, QMessageBox::Ok); return;
    case UndoResult::Undone: break;
    }
    // A whole-array record may bring back another type or shape, so the display is rebuilt first;
    // that moves to the first cell, and the element of the record is selected after it.
    ShowEditArray();
    SetArrayChanged(changed);
    SelectElement(index);
}

}  // namespace kovawin
