// The tree control (see qwi_tree.h).
#include "frontend/guisys/qwi_tree.h"

#include <QApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_viewport.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// Style bits.
constexpr int STYLE_NO_BUTTONS = 1;
// The bits add up: a style of 20 (4 + 16) decorates the top level and lets labels be edited.
constexpr int STYLE_NO_LINES = 2;
constexpr int STYLE_LINES_AT_ROOT = 4;
constexpr int STYLE_SHOW_SELECTION_ALWAYS = 8;
constexpr int STYLE_EDIT_LABELS = 16;

// The longest text of an option, a relation or a name.
constexpr uint32_t WORD_LIMIT = 1023;
// The side of an expand button, in pixels.
constexpr int BUTTON_SIDE = 9;

// The state flags of a node, in the order a node list reports them.
struct StateFlag {
    const char* name;
    uint8_t bit;
};
// The order is relied on twice. info_bit finds an entry by its distance from INFO_BOLD, and
// flag_record uses the position as a key bit, so the table must keep six entries, with 0x40 and
// 0x80 following them.
constexpr StateFlag STATE_FLAGS[] = {
    {"highlightbold", NODE_BOLD},  {"highlightcut", NODE_CUT}, {"highlightdrop", NODE_DROP},
    {"highlightselect", NODE_SELECTED}, {"expanded", NODE_EXPANDED}, {"expandedonce", NODE_EXPANDED_ONCE},
};
// This word is reported from the actual children; SetNodeFlags accepts it but changes nothing.
constexpr char HAS_CHILDREN[] = "haschildren";
constexpr char FORCE_PARENT[] = "forceparent";

// Items of getinfo and setinfo.
enum InfoItem {
    // The values index INFO_NAMES, so both lists must keep the same order, and INFO_BOLD to
    // INFO_EXPANDEDONCE must also follow the order of STATE_FLAGS.
    INFO_LIST, INFO_LABEL, INFO_IMAGES, INFO_FORCEPARENT, INFO_BOLD, INFO_CUT, INFO_DROP, INFO_SELECT,
    INFO_EXPANDED, INFO_EXPANDEDONCE, INFO_HASCHILDREN, INFO_WHERELABEL, INFO_WHEREROW, INFO_HANDLE,
};
constexpr const char* INFO_NAMES[] = {
    "list", "label", "images", "forceparent", "highlightbold", "highlightcut", "highlightdrop",
    "highlightselect", "expanded", "expandedonce", "haschildren", "wherelabel", "whererow", "handle",
};
// The state bit of items INFO_BOLD to INFO_EXPANDEDONCE.
uint8_t info_bit(int item) { return STATE_FLAGS[item - INFO_BOLD].bit; }

// A 1-based image number as the node keeps it: 0-based, ¯1 for none
// (0 and below).
int32_t image_index(int32_t number) { return number <= 0 ? -1 : number - 1; }

// A distance in pixels, bounded so that any number given converts.
int pixels(double units) { return int(std::clamp(units, -1e9, 1e9)); }

// An array record's type, rank, shape and data.
struct ArrayView {
    // The start of the record is kept because the items of a nested array are found by offsets
    // from it.
    const uint8_t* rec = nullptr;
    uint8_t type = 0;
    unsigned rank = 0;
    // Rows and columns are filled in only up to rank 2. A scalar keeps 1 by 1 and a vector of n is
    // 1 by n, so a vector can be read as a one-row matrix.
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint64_t count = 1;
    const uint8_t* data = nullptr;
};

// The view borrows the record, which must not be null and must outlive it.
ArrayView view_of(const uint8_t* rec) {
    ArrayView v;
    v.rec = rec;
    v.type = rec[RECORD_TYPE];
    v.rank = load_le16(rec + RECORD_RANK_FIELD) / 4;
    v.count = 1;
    // The product starts at 1, so a scalar has one element, and any zero axis makes the array
    // empty. A 2 by 5 matrix gives 10.
    for (unsigned a = 0; a < v.rank; ++a) v.count *= load_le32(rec + RECORD_SHAPE + 4 * a);
    if (v.rank == 1) v.columns = load_le32(rec + RECORD_SHAPE);
    if (v.rank == 2) {
        v.rows = load_le32(rec + RECORD_SHAPE);
        v.columns = load_le32(rec + RECORD_SHAPE + 4);
    }
    // The data follow the shape, which has one word per axis.
    v.data = rec + RECORD_SHAPE + 4 * v.rank;
    return v;
}

// The data words of a nested array are byte offsets from the start of the whole record. Nothing is
// checked here, so `i` must be below the count and the array must be nested.
const uint8_t* item_of(const ArrayView& v, uint64_t i) { return v.rec + load_le32(v.data + 4 * i); }

// Element i (in ravel order) as one integer: a nested item must hold one.
int integer_at(const ArrayView& v, uint64_t i, int32_t& out) {
    // This check also protects the division below: an index under the count means there is at
    // least one column.
    if (i >= v.count) return LENGTH;
    if (v.type == RECORD_NESTED) return GetArraySingleInteger(item_of(v, i), &out);
    if (v.type == RECORD_CHAR) return DOMAIN;
    // Ravel index 7 in a matrix of 5 columns is row 1, column 2.
    if (v.rank == 2) return GetMatrixInteger(v.rec, &out, uint32_t(i / v.columns), uint32_t(i % v.columns));
    return GetArrayInteger(v.rec, &out, uint32_t(i));
}

// The integers of a scalar, vector or one-row matrix.
int read_integers(const uint8_t* rec, std::vector<int32_t>& out) {
    ArrayView v = view_of(rec);
    if (v.rank > 2 || (v.rank == 2 && v.rows != 1)) return RANK;
    // The output is emptied first and filled as it goes, so after a failure it holds the integers
    // read up to then.
    out.clear();
    for (uint64_t i = 0; i < v.count; ++i) {
        int32_t n = 0;
        if (int rc = GetArrayInteger(rec, &n, uint32_t(i))) return rc;
        out.push_back(n);
    }
    return OK;
}

// The text of a character scalar, vector or one-row matrix (an empty
// vector of any type is empty text); 20 when longer than `limit`.
int read_text(const uint8_t* rec, uint32_t limit, QString& out) {
    ArrayView v = view_of(rec);
    // The empty case comes before the type test, so that an empty numeric vector also passes as
    // empty text.
    if (v.rank == 1 && v.count == 0) {
        out.clear();
        return OK;
    }
    if (v.type != RECORD_CHAR) return DOMAIN;
    if (v.rank > 2 || (v.rank == 2 && v.rows != 1)) return RANK;
    // The limit is held against the number of interpreter codes, before the conversion.
    if (v.count > limit) return LENGTH;
    out = UnicodeOfApl(std::string_view(reinterpret_cast<const char*>(v.data), size_t(v.count)));
    return OK;
}

// An option word, lower-cased.
int read_word(const uint8_t* rec, QString& out) {
    // Words are compared in lower case everywhere, so callers may write them in any case.
    if (int rc = read_text(rec, WORD_LIMIT, out)) return rc;
    out = out.toLower();
    return OK;
}

// An unreadable name and an unknown one both give -1, and callers turn either into a domain error.
int info_item(const uint8_t* rec) {
    QString name;
    if (read_word(rec, name) != OK) return -1;
    for (int i = 0; i < int(std::size(INFO_NAMES)); ++i)
        if (name == QLatin1String(INFO_NAMES[i])) return i;
    return -1;
}

// Records of results, built in one buffer.
class RecordWriter {
public:
    // A nested array of `count` items: a vector, or a matrix when
    // `columns` is given.
    RecordWriter(uint32_t count, uint32_t rows, uint32_t columns) {
        // Zero columns stands for a vector, so a matrix must have at least one column, though it
        // may have no rows. For a matrix `count` must be rows times columns.
        bool matrix = columns != 0;
        table_ = matrix ? 20 : 16;
        // One offset word per item is reserved behind the shape, and the items are appended after
        // this table. Exactly `count` items must be added: one more would write its offset over
        // the first item's data.
        out_.resize(table_ + 4 * size_t(count), 0);
        Put(8, matrix ? 0x8000F : NESTED_VECTOR_WORD);
        Put(12, matrix ? rows : count);
        if (matrix) Put(16, columns);
    }
    void Raw(const uint8_t* bytes, size_t n) {
        // The offset is noted before the bytes are appended, while the buffer's size is still the
        // place where this item starts.
        Put(table_ + 4 * size_t(next_++), uint32_t(out_.size()));
        out_.insert(out_.end(), bytes, bytes + n);
        // Padding to whole words keeps the start of the next item aligned.
        out_.resize((out_.size() + 3) & ~size_t(3), 0);
    }
    void Item(const Record& r) { Raw(r.data(), r.size()); }
    void Integer(int32_t n) {
        uint8_t scalar[16] = {};
        MakeIntegerScalar(scalar, n);
        // The scalar's own total, in its second word, tells how many of the 16 bytes belong to it.
        Raw(scalar, load_le32(scalar + 4));
    }
    // The result is a vector even for one number. Its 16 + 4 * n bytes are whole words, so it
    // needs no padding.
    void Integers(const int32_t* values, uint32_t n) {
        uint8_t head[16] = {};
        uint32_t words[4] = {0, 16 + 4 * n, INT_VECTOR_WORD, n};
        std::memcpy(head, words, sizeof words);
        Put(table_ + 4 * size_t(next_++), uint32_t(out_.size()));
        out_.insert(out_.end(), head, head + 16);
        const auto* bytes = reinterpret_cast<const uint8_t*>(values);
        out_.insert(out_.end(), bytes, bytes + 4 * size_t(n));
    }
    void Text(const QString& text) {
        std::string codes = AplOfUnicode(text);
        uint32_t words[4] = {0, uint32_t(16 + codes.size()), CHAR_VECTOR_WORD, uint32_t(codes.size())};
        Put(table_ + 4 * size_t(next_++), uint32_t(out_.size()));
        const auto* head = reinterpret_cast<const uint8_t*>(words);
        out_.insert(out_.end(), head, head + 16);
        out_.insert(out_.end(), codes.begin(), codes.end());
        // Five codes take 21 bytes, and the buffer grows to the next multiple of 4, so the next
        // item starts 24 bytes after this one.
        out_.resize((out_.size() + 3) & ~size_t(3), 0);
    }
    Record Take() {
        // The total is known only after the last item, so it is filled in here. The buffer is then
        // moved out, and the writer must not be used again.
        Put(4, uint32_t(out_.size()));
        return std::move(out_);
    }

private:
    void Put(size_t at, uint32_t word) { std::memcpy(out_.data() + at, &word, 4); }

    Record out_;
    // Where the table of item offsets begins: behind the one or two shape words.
    size_t table_ = 16;
    // The next free slot of that table; each item added takes one.
    uint32_t next_ = 0;
};

// The values come row by row, and there must be rows times columns of them, since the shape is
// written as given.
Record integer_matrix(const std::vector<int32_t>& values, uint32_t rows, uint32_t columns) {
    Record r(20 + 4 * values.size(), 0);
    uint32_t words[5] = {0, uint32_t(r.size()), INT_MATRIX_WORD, rows, columns};
    std::memcpy(r.data(), words, sizeof words);
    if (!values.empty()) std::memcpy(r.data() + 20, values.data(), 4 * values.size());
    return r;
}

Record integer_vector(const std::vector<int32_t>& values) {
    Record r(16 + 4 * values.size(), 0);
    uint32_t words[4] = {0, uint32_t(r.size()), INT_VECTOR_WORD, uint32_t(values.size())};
    std::memcpy(r.data(), words, sizeof words);
    if (!values.empty()) std::memcpy(r.data() + 16, values.data(), 4 * values.size());
    return r;
}

Record name_record(const char* name) { return CharRecord(AplOfUnicode(QString::fromLatin1(name))); }

// A result written into the caller's area, or 4 with the size it needs.
int write_result(QwiObj& object, const Record& record, uint8_t* area, uint32_t size) {
    // Nothing is written unless the whole record fits, so a refused call leaves the area as it
    // was.
    if (record.size() > size) return object.TooLarge(record.size());
    std::memcpy(area, record.data(), record.size());
    return OK;
}

// A node's index among its siblings, renumbering them when they moved.
int node_row(const TreeNode* node) {
    // Inserting, removing and sorting only mark the parent, and the first question about a row
    // renumbers all its children in one pass. A long run of changes thus costs one renumbering.
    // Read `row` through this function, since the field may be out of date.
    const TreeNode* parent = node->parent;
    if (parent && parent->rowsDirty) {
        for (size_t i = 0; i < parent->children.size(); ++i) parent->children[i]->row = int(i);
        parent->rowsDirty = false;
    }
    return node->row;
}

// The hidden root has no parent and so no siblings, which ends the climb in TreeNodes::Next.
TreeNode* next_sibling(const TreeNode* node) {
    if (!node->parent) return nullptr;
    size_t next = size_t(node_row(node)) + 1;
    return next < node->parent->children.size() ? node->parent->children[next].get() : nullptr;
}

TreeNode* prev_sibling(const TreeNode* node) {
    if (!node->parent) return nullptr;
    int row = node_row(node);
    return row > 0 ? node->parent->children[size_t(row) - 1].get() : nullptr;
}

// A node marked as a parent by force counts as having children even while it is empty, so it gets
// a button and can be expanded.
bool has_children(const TreeNode* node) { return !node->children.empty() || node->forceParent; }

// The level of a node in the whole tree: 1 for a top-level node.
int level_of(const TreeNode* node) {
    // The climb stops at the hidden root, which itself has level 0.
    int level = 0;
    for (const TreeNode* n = node; n->parent; n = n->parent) ++level;
    return level;
}

// A node counts as inside itself, so the removal code also catches a pointer to the removed node.
bool inside(const TreeNode* node, const TreeNode* top) {
    for (const TreeNode* n = node; n; n = n->parent)
        if (n == top) return true;
    return false;
}

// The nodes of a subtree in display order, from `top` itself.
template <typename Visit>
void walk_subtree(TreeNode* top, Visit visit) {
    // An explicit stack keeps deep trees from using up the call stack. The children are pushed
    // after the visit, so `visit` may reorder them, as SortChildren does, but it must not delete
    // the node.
    std::vector<TreeNode*> stack{top};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        visit(n);
        // Pushed last to first, the first child is on top and comes out next.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

// The flag vector of each combination of the six state bits, haschildren
// and forceparent, made once.
const Record& flag_record(uint8_t state, bool children, bool force) {
    // The records live as long as the program, so the reference returned stays valid and listing
    // many nodes builds no flag vectors anew.
    static const std::vector<Record> records = [] {
        std::vector<Record> all;
        for (int key = 0; key < 256; ++key) {
            std::vector<Record> names;
            for (size_t f = 0; f < std::size(STATE_FLAGS); ++f)
                if (key & (1 << f)) names.push_back(name_record(STATE_FLAGS[f].name));
            if (key & 0x40) names.push_back(name_record(HAS_CHILDREN));
            if (key & 0x80) names.push_back(name_record(FORCE_PARENT));
            all.push_back(NestedRecord(names));
        }
        return all;
    }();
    // The key uses table positions, not the values of the NODE_ bits. A bold (position 0),
    // expanded (position 4) node with children has key 1 + 16 + 64 = 81.
    int key = 0;
    for (size_t f = 0; f < std::size(STATE_FLAGS); ++f)
        if (state & STATE_FLAGS[f].bit) key |= 1 << f;
    if (children) key |= 0x40;
    if (force) key |= 0x80;
    return records[size_t(key)];
}

// The delegate, with its item options open to the view's hit-testing.
class NodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;
};

}  // namespace

// The nodes.

TreeNode::~TreeNode() {
    // The descendants are gathered into one list and destroyed one by one. Left to the members'
    // own destructors, the destruction would nest once per level and could exhaust the stack in a
    // deep tree.
    std::vector<std::unique_ptr<TreeNode>> going = std::move(children);
    while (!going.empty()) {
        std::unique_ptr<TreeNode> n = std::move(going.back());
        going.pop_back();
        for (auto& c : n->children) going.push_back(std::move(c));
        // The children have been moved to the list, so this node's destructor finds nothing to do.
        n->children.clear();
    }
}

// The items.

TreeNodes::TreeNodes(QObject* parent) : QAbstractItemModel(parent) { root_.live = true; }

// Every index made by this model carries its node's address. An invalid index gives null and not
// the root, so callers that mean the root must test for it themselves.
TreeNode* TreeNodes::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeNodes::IndexOf(const TreeNode* node) const {
    // Qt names the invisible root by an invalid index, so the root node must never get one of its
    // own.
    if (!node || node == &root_) return QModelIndex();
    return createIndex(node_row(node), 0, const_cast<TreeNode*>(node));
}

QModelIndex TreeNodes::index(int row, int column, const QModelIndex& parent) const {
    const TreeNode* p = parent.isValid() ? NodeOf(parent) : &root_;
    // Views may ask for rows that do not exist; they get an invalid index.
    if (column != 0 || row < 0 || size_t(row) >= p->children.size()) return QModelIndex();
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TreeNodes::parent(const QModelIndex& child) const {
    const TreeNode* n = NodeOf(child);
    // A top-level node's parent is the hidden root, which views know only as the invalid index.
    if (!n || !n->parent || n->parent == &root_) return QModelIndex();
    return IndexOf(n->parent);
}

int TreeNodes::rowCount(const QModelIndex& parent) const {
    // Only cells of the first column have children in Qt's tree models.
    if (parent.column() > 0) return 0;
    const TreeNode* p = parent.isValid() ? NodeOf(parent) : &root_;
    return int(p->children.size());
}

int TreeNodes::columnCount(const QModelIndex&) const { return 1; }

bool TreeNodes::hasChildren(const QModelIndex& parent) const {
    const TreeNode* p = parent.isValid() ? NodeOf(parent) : &root_;
    // A node marked as a parent by force reports children while rowCount gives 0, which lets the
    // view treat it as expandable. The root goes by its real children alone.
    return p == &root_ ? !p->children.empty() : has_children(p);
}

// Steps through the tree in display order: the first child, else the next sibling of the node or
// of its nearest ancestor that has one. Collapsed branches are visited too. Loops start at the
// root's first child and end on null.
TreeNode* TreeNodes::Next(const TreeNode* node) {
    if (!node->children.empty()) return node->children.front().get();
    for (const TreeNode* n = node; n; n = n->parent)
        if (TreeNode* s = next_sibling(n)) return s;
    return nullptr;
}

int TreeNodes::StateImageWidth() const { return stateImages ? stateImages->imageSize.width() : 0; }

QPixmap TreeNodes::Picture(const TreeNode* node) const {
    // The state image's width is set aside even when the node has none, so the labels of one level
    // stay in line.
    int state_width = StateImageWidth();
    QSize image_size = images ? images->imageSize : QSize(0, 0);
    int height = std::max(image_size.height(), stateImages ? stateImages->imageSize.height() : 0);
    QPixmap picture(state_width + image_size.width(), height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    auto image = [](const QwiImageList* list, int32_t index) -> const QPixmap* {
        // An index that is negative or past the list's end draws nothing and leaves its place
        // transparent.
        return list && index >= 0 && size_t(index) < list->images.size() ? &list->images[size_t(index)] : nullptr;
    };
    // The four image numbers are, in order: normal, selected, overlay and state.
    if (const QPixmap* p = image(stateImages, node->images[3])) painter.drawPixmap(0, 0, *p);
    if (images) {
        int32_t index = node == selected ? node->images[1] : node->images[0];
        if (const QPixmap* p = image(images, index)) painter.drawPixmap(state_width, 0, *p);
        int32_t overlay = node->images[2];
        // An overlay goes through two tables: the node's index picks an entry of the overlay list,
        // and that entry is a 1-based image number. If the entry is 3, the image at index 2 is
        // drawn over the node's own.
        if (overlay >= 0 && size_t(overlay) < images->overlays.size())
            if (const QPixmap* p = image(images, image_index(images->overlays[size_t(overlay)])))
                painter.drawPixmap(state_width, 0, *p);
    }
    return picture;
}

QVariant TreeNodes::data(const QModelIndex& index, int role) const {
    const TreeNode* n = NodeOf(index);
    if (!n) return QVariant();
    // The view paints its own selected node. Other nodes may carry the selected bit because APL
    // code set it, and these, like a drop target, must be coloured here.
    bool highlighted = (n->state & NODE_DROP) || ((n->state & NODE_SELECTED) && n != selected);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return n->label;
        case Qt::DecorationRole:
            // Without image lists there must be no picture at all, not an empty one, or the style
            // would keep room for it and PictureRect would find a decoration.
            if (!images && !stateImages) return QVariant();
            return Picture(n);
        case Qt::FontRole: {
            if (!(n->state & NODE_BOLD) || !view) return QVariant();
            QFont font = view->font();
            font.setBold(true);
            return font;
        }
        case Qt::ForegroundRole:
            if (!view) return QVariant();
            // The highlight is tested before the cut mark, so a highlighted node that is also cut
            // keeps a text colour that suits its background.
            if (highlighted) return view->palette().color(QPalette::HighlightedText);
            if (n->state & NODE_CUT) return view->palette().color(QPalette::Disabled, QPalette::Text);
            return QVariant();
        case Qt::BackgroundRole:
            if (!view || !highlighted) return QVariant();
            return view->palette().color(QPalette::Highlight);
        default: return QVariant();
    }
}

bool TreeNodes::setData(const QModelIndex& index, const QVariant& value, int role) {
    TreeNode* n = NodeOf(index);
    if (!n || role != Qt::EditRole) return false;
    // A label typed by the user arrives here from the view's editor and is cut to the limit
    // instead of being refused.
    n->label = value.toString().left(NODE_LABEL_LIMIT);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TreeNodes::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This flag follows the edit-labels style; without it Qt opens no editor on the item.
    if (editable) f |= Qt::ItemIsEditable;
    return f;
}

// `row` must lie between 0 and the number of children. If the parent is live the view knows its
// rows, so it must be told before and after the change; under any other parent nodes are simply
// linked in.
TreeNode* TreeNodes::Insert(TreeNode* parent, int row, std::unique_ptr<TreeNode> node) {
    TreeNode* n = node.get();
    n->parent = parent;
    bool shown = parent->live;
    if (shown) beginInsertRows(IndexOf(parent), row, row);
    // A node appended to a list in good order can take its number at once; anything else leaves
    // the renumbering to node_row.
    if (size_t(row) == parent->children.size() && !parent->rowsDirty) n->row = row;
    else parent->rowsDirty = true;
    parent->children.insert(parent->children.begin() + row, std::move(node));
    if (shown) {
        // The node may bring a whole subtree with it. All of it is shown from now on, so later
        // changes to any of its nodes reach the view.
        walk_subtree(n, [](TreeNode* m) { m->live = true; });
        endInsertRows();
    }
    return n;
}

void TreeNodes::Remove(TreeNode* node) {
    TreeNode* parent = node->parent;
    // The row is asked for first, while the node is still in the list and can be numbered.
    int row = node_row(node);
    bool shown = parent->live;
    if (shown) beginRemoveRows(IndexOf(parent), row, row);
    // The pointer may lead to any descendant, not just the node itself, and would dangle after the
    // removal.
    if (selected && inside(selected, node)) selected = nullptr;
    // The subtree is held here until the function returns, so its memory is still valid while the
    // view handles the end of the removal.
    std::unique_ptr<TreeNode> gone = std::move(parent->children[size_t(row)]);
    parent->children.erase(parent->children.begin() + row);
    // The later siblings have moved up by one; their numbers are set right at the next question.
    parent->rowsDirty = true;
    if (shown) endRemoveRows();
}

// Must be followed by EndRefill. In between the root is not live, so Insert sends the view no row
// signals and a long list is built without a notice for each row.
void TreeNodes::BeginRefill() {
    beginResetModel();
    root_.children.clear();
    root_.rowsDirty = false;
    root_.live = false;
    selected = nullptr;
}

void TreeNodes::EndRefill() {
    // The nodes were inserted under a root that was not live, so each is marked now, before the
    // view is told to read the model again.
    for (TreeNode* n = root_.children.empty() ? nullptr : root_.children.front().get(); n; n = Next(n)) n->live = true;
    root_.live = true;
    endResetModel();
}

void TreeNodes::SortChildren(TreeNode* parent, bool recurse) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, which hold the view's selection and expanded nodes, keep row numbers
    // that sorting makes wrong. They are collected before the sort and replaced after it.
    const QModelIndexList from = persistentIndexList();
    auto sort_one = [](TreeNode* p) {
        // The stable sort leaves labels that differ only in case in their former order.
        std::stable_sort(p->children.begin(), p->children.end(), [](const auto& a, const auto& b) {
            return QString::compare(a->label, b->label, Qt::CaseInsensitive) < 0;
        });
        p->rowsDirty = true;
    };
    // The walk visits a node before it stacks the children, so each list is sorted first and then
    // descended into.
    if (recurse) walk_subtree(parent, sort_one);
    else sort_one(parent);
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Sorting moves the owning pointers but not the nodes, so the address in the old index is
        // still right and only the row has to be found anew.
        TreeNode* n = NodeOf(index);
        to.append(n ? createIndex(node_row(n), index.column(), n) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TreeNodes::NodeChanged(TreeNode* node) {
    // A node not yet shown has no valid place in the model, and the root has no index, so neither
    // may be announced.
    if (!node->live || node == &root_) return;
    QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

// The view.

TreeNodeView::TreeNodeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    // Rows of one height are laid out without measuring each of them.
    setUniformRowHeights(true);
    // One node at most is selected in the view; the highlight bits of the nodes are separate and
    // can mark any number of them.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // ItemOption casts the delegate back to this type, so no other kind may be installed.
    setItemDelegate(new NodeDelegate(this));
}

// Builds the same option the view paints the item from, so that the picture and label places
// worked out from it agree with what is on screen.
QStyleOptionViewItem TreeNodeView::ItemOption(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<NodeDelegate*>(itemDelegate())->initStyleOption(&option, index);
    return option;
}

QRect TreeNodeView::PictureRect(const QModelIndex& index) const {
    QStyleOptionViewItem option = ItemOption(index);
    // An item without a picture gives an invalid rectangle, which HitTest checks for.
    if (!(option.features & QStyleOptionViewItem::HasDecoration)) return QRect();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect TreeNodeView::LabelRect(const QModelIndex& index) const {
    QStyleOptionViewItem option = ItemOption(index);
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The style's text area can be wider than the text, so the width is measured: the text's
    // advance plus the margin on both sides. A text of 40 pixels with a focus margin of 2 gives 40
    // + 2 * 3 = 46.
    int width = QFontMetrics(option.font).horizontalAdvance(option.text) + 2 * margin;
    return QRect(text.left(), text.top(), width, text.height());
}

// The index is persistent: it follows its node when rows move and turns invalid when the node is
// removed, so this gives null then.
QWidget* TreeNodeView::Editor() const { return editing_.isValid() ? indexWidget(editing_) : nullptr; }

void TreeNodeView::EndEditing(bool keep) {
    QWidget* editor = Editor();
    if (!editor) return;
    // The text must be committed before the editor closes, because closing alone drops it.
    if (keep) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    editing_ = QPersistentModelIndex();
}

bool TreeNodeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    bool started = QTreeView::edit(index, trigger, event);
    // Only an edit that really began is remembered; a refused one leaves the former index in
    // place.
    if (started) editing_ = index;
    return started;
}

QString TreeNodeView::SearchText() const {
    // The text expires by time: once the keyboard interval has passed since the last key, the
    // search counts as over even though `search_` still holds it.
    if (QDateTime::currentMSecsSinceEpoch() - lastKey_ > QApplication::keyboardInputInterval()) return QString();
    return search_;
}

void TreeNodeView::keyboardSearch(const QString& search) {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys that follow each other within the interval add up. With an interval of 400 ms, "b"
    // typed 200 ms after "a" gives "ab", but 1000 ms after it starts again with "b".
    if (search.isEmpty() || now - lastKey_ > QApplication::keyboardInputInterval()) search_.clear();
    search_ += search;
    lastKey_ = now;
    // The base class gathers the keys itself, so it is passed the new piece only.
    QTreeView::keyboardSearch(search);
}

bool TreeNodeView::InBranchArea(const QPoint& point) const {
    QModelIndex index = indexAt(point);
    // The item's rectangle starts behind its indentation, so a point on the row but left of the
    // rectangle lies where lines and buttons are drawn.
    return index.isValid() && point.x() < visualRect(index).left();
}

// Without buttons a click left of a node selects it and expands nothing.
void TreeNodeView::mousePressEvent(QMouseEvent* event) {
    // Calling the grandparent class skips QTreeView's own step, which expands or collapses a node
    // clicked in its branch area.
    if (!showButtons && InBranchArea(event->position().toPoint())) QAbstractItemView::mousePressEvent(event);
    else QTreeView::mousePressEvent(event);
}

void TreeNodeView::mouseReleaseEvent(QMouseEvent* event) {
    // The release takes the same path as the press, since a style may let the button act on
    // either.
    if (!showButtons && InBranchArea(event->position().toPoint())) QAbstractItemView::mouseReleaseEvent(event);
    else QTreeView::mouseReleaseEvent(event);
}

// Dotted lines join each node to its parent and siblings; a node with
// children (or the has-children mark) has a button, + when collapsed.
void TreeNodeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    auto* tree = static_cast<TreeNodes*>(model());
    const TreeNode* node = tree->NodeOf(index);
    const int indent = indentation();
    // The lines need at least the node's own column, one indentation wide; without it nothing is
    // drawn.
    if (!node || indent <= 0 || rect.width() < indent) return;
    painter->save();
    // The node's own column is the last one in the branch area. With an indentation of 20 and a
    // rectangle from 0 to 60 it starts at 40, and its lines cross at 50.
    const int own = rect.left() + rect.width() - indent;
    const int cx = own + indent / 2;
    const int cy = rect.top() + rect.height() / 2;
    if (showLines) {
        QPen pen(palette().color(QPalette::Mid));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->drawLine(cx, cy, own + indent - 2, cy);
        // The upper half of the line leads to the parent or the sibling above, and the very first
        // top-level node has neither.
        if (node->parent != tree->Root() || node_row(node) > 0) painter->drawLine(cx, rect.top(), cx, cy);
        if (next_sibling(node)) painter->drawLine(cx, cy, cx, rect.bottom());
        // The columns further left belong to the ancestors, one step each. A line runs through an
        // ancestor's column only if that ancestor has a sibling further down to connect to.
        int x = own - indent;
        for (const TreeNode* a = node->parent; a && a != tree->Root() && x >= rect.left(); a = a->parent, x -= indent)
            if (next_sibling(a)) painter->drawLine(x + indent / 2, rect.top(), x + indent / 2, rect.bottom());
    }
    if (showButtons && has_children(node)) {
        // The box comes after the lines and is filled, so it covers their crossing. drawRect draws
        // one pixel beyond the given size, so the 8 here makes a side of 9.
        QRect box(cx - BUTTON_SIDE / 2, cy - BUTTON_SIDE / 2, BUTTON_SIDE - 1, BUTTON_SIDE - 1);
        painter->setPen(palette().color(QPalette::Dark));
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(cx - 2, cy, cx + 2, cy);
        // The upright stroke turns the minus into a plus.
        if (!isExpanded(index)) painter->drawLine(cx, cy - 2, cx, cy + 2);
    }
    painter->restore();
}

// "Tree".

QwiTreeView::QwiTreeView(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_TREE;
    // The parent object must exist and have its widget already.
    view = new TreeNodeView(parent_object->control);
    // The model is a child of the view, so Qt deletes it together with the view.
    nodes = new TreeNodes(view);
    nodes->view = view;
    // Setting a model gives the view a new selection model, so this must come before the
    // connection to it below.
    view->setModel(nodes);
    view->setFrameShape(QFrame::StyledPanel);
    AttachControl(view);
    // SetStyle works on both the view and the nodes, so both must be in place.
    SetStyle(0);
    // The selected node carries the selected bit; each change of it, by
    // the user or by APL code, raises "onSelChange".
    connections_.push_back(QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
        QModelIndexList chosen = view->selectionModel()->selectedIndexes();
        TreeNode* now = chosen.isEmpty() ? nullptr : nodes->NodeOf(chosen.first());
        // The signal may come without a change of node, and no event is raised then.
        if (now == nodes->selected) return;
        if (nodes->selected) nodes->selected->state &= uint8_t(~NODE_SELECTED);
        nodes->selected = now;
        if (now) now->state |= NODE_SELECTED;
        // The selected node shows a different image and colours, so both the old and the new one
        // need painting.
        view->viewport()->update();
        FireEvent(EVENT_SEL_CHANGE);
    }));
    // The user's expansions (and those of scrolling to a node) set the
    // node's bits; the bits that APL code sets are shown without this.
    connections_.push_back(QObject::connect(view, &QTreeView::expanded, [this](const QModelIndex& index) {
        // While `applying_` is set the view is only being brought in line with bits already
        // stored. Without the test, a node that APL code marks as expanded would get the
        // expanded-once bit as well.
        if (TreeNode* n = nodes->NodeOf(index); n && !applying_) n->state |= NODE_EXPANDED | NODE_EXPANDED_ONCE;
    }));
    connections_.push_back(QObject::connect(view, &QTreeView::collapsed, [this](const QModelIndex& index) {
        if (TreeNode* n = nodes->NodeOf(index); n && !applying_) n->state &= uint8_t(~NODE_EXPANDED);
    }));
    mouse_ = new ViewportMouse(this, view->viewport());
    view->show();
}

bool QwiTreeView::WidgetEvent(QObject* watched, QEvent* event) {
    // Mouse events arrive at the viewport and not at the view itself. The helper is gone after
    // Destroy, hence the first test.
    if (mouse_ && watched == view->viewport()) return mouse_->Forward(*this, watched, event);
    return QwiVisctrl::WidgetEvent(watched, event);
}

void QwiTreeView::Destroy() {
    // The view outlives the object until its deletion comes round.
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    mouse_->Release();
    delete mouse_;
    mouse_ = nullptr;
    // The image lists keep a record of their users, so this object must be taken off before it
    // goes.
    if (imageList) imageList->RemoveUser(this);
    if (stateImageList) stateImageList->RemoveUser(this);
    // The model has its own copies of the pointers and may still be asked to paint, so they are
    // cleared too.
    imageList = stateImageList = nodes->images = nodes->stateImages = nullptr;
    QwiVisctrl::Destroy();
}

void QwiTreeView::ForgetImageList(QwiImageList* list) {
    // One list may serve both purposes, so both fields are tested. The list is itself asking to be
    // forgotten, so it is not called back.
    if (imageList == list) imageList = nodes->images = nullptr;
    if (stateImageList == list) stateImageList = nodes->stateImages = nullptr;
    view->viewport()->update();
}

void QwiTreeView::ApplyColours(int32_t fore, int32_t back) {
    // The colours are stored because SetStyle builds the palette again later.
    fore_ = fore;
    back_ = back;
    ApplyPalette();
}

// Text and background colours (a default text is the system's button
// text); the selection of a tree without the focus is hidden unless the
// style shows it always.
void QwiTreeView::ApplyPalette() {
    QPalette system = QApplication::palette();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text,
                     fore_ == COLOUR_DEFAULT ? system.color(QPalette::ButtonText) : ColourOfNumber(fore_));
    palette.setColor(QPalette::Base, back_ == COLOUR_DEFAULT ? system.color(QPalette::Base) : ColourOfNumber(back_));
    bool always = style_ & STYLE_SHOW_SELECTION_ALWAYS;
    // Hiding means painting the selection in the tree's own base and text colours. They are read
    // back from the palette being built, so the two roles above must be set first.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     always ? system.color(QPalette::Inactive, QPalette::Highlight) : palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     always ? system.color(QPalette::Inactive, QPalette::HighlightedText)
                            : palette.color(QPalette::Text));
    view->setPalette(palette);
}

int QwiTreeView::Style() const { return style_; }

void QwiTreeView::SetStyle(int style) {
    // Unknown bits are dropped, so Style reports only what has an effect: a given 36 (32 + 4)
    // reads back as 4.
    style_ = style & (STYLE_NO_BUTTONS | STYLE_NO_LINES | STYLE_LINES_AT_ROOT | STYLE_SHOW_SELECTION_ALWAYS |
                      STYLE_EDIT_LABELS);
    view->showButtons = !(style & STYLE_NO_BUTTONS);
    view->showLines = !(style & STYLE_NO_LINES);
    view->setRootIsDecorated(style & STYLE_LINES_AT_ROOT);
    nodes->editable = style & STYLE_EDIT_LABELS;
    // With editable labels, a click on the selected node or the platform's edit key opens the
    // editor.
    view->setEditTriggers(nodes->editable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    ApplyPalette();
    view->viewport()->update();
}

// Nodes and their data.

TreeNode* QwiTreeView::FindNodeByNumber(int32_t number) const {
    // A linear search in display order through all nodes, collapsed ones included. Numbers are not
    // kept unique, so the first node with a given number is the one found; 0 or an unknown number
    // normally gives null.
    TreeNode* root = nodes->Root();
    for (TreeNode* n = root->children.empty() ? nullptr : root->children.front().get(); n; n = TreeNodes::Next(n))
        if (n->number == number) return n;
    return nullptr;
}

void QwiTreeView::SetNodeNumber(TreeNode* node, int32_t number) {
    // Zero asks for a fresh number, one above the highest given so far: after 7 comes 8. At
    // INT32_MAX the count stays there instead of overflowing. Deleting nodes does not lower the
    // mark.
    if (number == 0) number = highestNodeNumber < INT32_MAX ? highestNodeNumber + 1 : INT32_MAX;
    node->number = number;
    highestNodeNumber = std::max(highestNodeNumber, number);
}

uint8_t QwiTreeView::GetNodeState(const TreeNode* node) const { return node->state; }

void QwiTreeView::SetNodeState(TreeNode* node, uint8_t mask, uint8_t bits) {
    uint8_t was = node->state;
    // Only the bits in `mask` change, each to its value in `bits`; the others stay.
    node->state = uint8_t((was & ~mask) | (bits & mask));
    // The view is told only of a real change of the expanded bit, and only for a node it knows.
    // Nodes still being built just store the bit, and ShowExpansion passes it on later.
    if (((was ^ node->state) & NODE_EXPANDED) && node->live) {
        // The view answers with its expanded or collapsed signal at once, and the flag keeps the
        // handlers from changing the bits again.
        applying_ = true;
        view->setExpanded(nodes->IndexOf(node), node->state & NODE_EXPANDED);
        applying_ = false;
    }
    nodes->NodeChanged(node);
}

// Expands or collapses a node as the expand method and the user do: a
// first expansion also sets the expanded-once bit.
void QwiTreeView::SetExpanded(TreeNode* node, bool on) {
    // A node without children, real or forced, cannot be expanded, but collapsing it is always
    // allowed.
    if (on && !has_children(node)) return;
    // Collapsing leaves the expanded-once bit out of the mask, so that bit survives.
    SetNodeState(node, NODE_EXPANDED | (on ? NODE_EXPANDED_ONCE : 0),
                 on ? NODE_EXPANDED | NODE_EXPANDED_ONCE : 0);
}

// Tells the view of the expanded nodes of a subtree it has just been
// given.
void QwiTreeView::ShowExpansion(TreeNode* from) {
    applying_ = true;
    walk_subtree(from, [this](TreeNode* n) {
        // The root is skipped because it has no index. The walk reaches parents before their
        // children, in display order.
        if ((n->state & NODE_EXPANDED) && n != nodes->Root()) view->setExpanded(nodes->IndexOf(n), true);
    });
    applying_ = false;
}

const Record& QwiTreeView::GetNodeFlags(const TreeNode* node) const {
    return flag_record(GetNodeState(node), !node->children.empty(), node->forceParent);
}

int QwiTreeView::SetNodeFlags(TreeNode* node, const uint8_t* flags) {
    ArrayView v = view_of(flags);
    std::vector<const uint8_t*> texts;
    // The value is either a list of words or one word as plain characters; an empty vector of any
    // type means no flags.
    if (v.type == RECORD_NESTED && v.rank <= 1) {
        for (uint64_t i = 0; i < v.count; ++i) texts.push_back(item_of(v, i));
    } else if (!(v.rank == 1 && v.count == 0)) {
        texts.push_back(flags);
    }
    // The words take effect one after the other, so those before a wrong word stay applied when
    // the call fails.
    for (const uint8_t* t : texts) {
        QString name;
        if (int rc = read_word(t, name)) return rc;
        if (name.isEmpty()) continue;
        // A leading minus clears the flag: "-expanded" collapses the node.
        bool clear = name.startsWith(QLatin1Char('-'));
        if (clear) name.remove(0, 1);
        bool known = false;
        for (const StateFlag& f : STATE_FLAGS)
            if (name == QLatin1String(f.name)) {
                SetNodeState(node, f.bit, clear ? 0 : f.bit);
                known = true;
            }
        // Whether a node has children follows from the tree, so the word is let through without
        // effect. A list of flags read from one node can therefore be given to another unchanged.
        if (known || name == QLatin1String(HAS_CHILDREN)) continue;
        // The mark comes after the minus, so "?forceparent" sets the flag and "-?forceparent"
        // clears it. A state flag written with it is not recognised and ends in a domain error.
        if (name.startsWith(QLatin1Char('?'))) name.remove(0, 1);
        if (name != QLatin1String(FORCE_PARENT)) return DOMAIN;
        node->forceParent = !clear;
        nodes->NodeChanged(node);
    }
    return OK;
}

int QwiTreeView::InsertNodeRows(TreeNode* parent, Place mode, TreeNode* sibling, const uint8_t* list) {
    // A null parent stands for the top level. Rows before a failing one stay inserted.
    if (!parent) parent = nodes->Root();
    ArrayView v = view_of(list);
    if (v.rank != 1 && v.rank != 2) return DOMAIN;
    // The cells of a row are number, depth, label, images and flags, the last two optional. A
    // plain vector is taken as a single row.
    if (v.columns < 3 || v.columns > 5) return DOMAIN;
    // An empty list is accepted before the type test, since an empty array need not be nested.
    if (v.count == 0) return OK;
    if (v.type != RECORD_NESTED) return DOMAIN;
    struct Entry {
        TreeNode* node;
        int32_t depth;
    };
    // The chain of nodes the next row could belong under, from the parent given down to the row
    // before.
    std::vector<Entry> stack;
    int32_t base = 0;
    // A node under a shown node waits, with the rows below it, until a
    // row goes elsewhere; then the view gets it as one row.
    std::unique_ptr<TreeNode> waiting;
    TreeNode* waitingParent = nullptr;
    int waitingRow = 0;
    auto show_waiting = [&] {
        if (!waiting) return;
        // Moving the node out leaves `waiting` empty, so calling this again does nothing. The
        // expansion is shown only after the insertion, because the view needs the rows first.
        ShowExpansion(nodes->Insert(waitingParent, waitingRow, std::move(waiting)));
    };
    int rc = OK;
    for (uint32_t r = 0; r < v.rows && rc == OK; ++r) {
        auto cell = [&](uint32_t c) { return item_of(v, uint64_t(r) * v.columns + c); };
        int32_t number = 0, depth = 0;
        QString label;
        // The defaults, 1-based, are the first image for both the normal and the selected state
        // and neither overlay nor state image.
        std::array<int32_t, 4> images{1, 1, 0, 0};
        if ((rc = GetArraySingleInteger(cell(0), &number)) || (rc = GetArraySingleInteger(cell(1), &depth)) ||
            (rc = read_text(cell(2), NODE_LABEL_LIMIT, label)))
            break;
        if (v.columns > 3) {
            uint32_t count = 0;
            if ((rc = GetArrayIntegers(cell(3), images.data(), 4, &count))) break;
            static constexpr int32_t defaults[4] = {1, 1, 0, 0};
            // Positions not given take their defaults: a lone 5 becomes 5 1 0 0.
            for (uint32_t i = count; i < 4; ++i) images[i] = defaults[i];
        }
        auto node = std::make_unique<TreeNode>();
        node->label = label;
        node->handle = nodes->NewHandle();
        for (size_t i = 0; i < 4; ++i) node->images[i] = image_index(images[i]);
        // A row whose flags fail is not inserted.
        if (v.columns > 4 && (rc = SetNodeFlags(node.get(), cell(4)))) break;
        if (r == 0) {
            // Depths count relative to the first row. If that has depth 3, the base is 2, each
            // later row of depth 3 is a sibling of the first, and one of depth 4 goes below the
            // row before it.
            base = depth - 1;
            stack.push_back({parent, base});
        }
        while (!stack.empty() && stack.back().depth >= depth) stack.pop_back();
        // A row shallower than the first empties the stack, the given parent included, and goes to
        // the top level.
        TreeNode* under = stack.empty() ? nodes->Root() : stack.back().node;
        // Nodes of the waiting subtree are not live, so a live target means this row lies outside
        // it. The subtree must be inserted before the target's children are counted or searched
        // for a place.
        if (waiting && under->live) show_waiting();
        int row = int(under->children.size());
        bool top = depth == base + 1;
        if (top) {
            switch (mode) {
                case Place::First: row = 0; break;
                case Place::Last: break;
                case Place::Sort: {
                    // Finds the first sibling whose label is not smaller, so the place is right
                    // only if the siblings are already in case-sensitive order. Without such a
                    // sibling the row goes last.
                    auto it = std::find_if(under->children.begin(), under->children.end(), [&](const auto& c) {
                        return QString::compare(c->label, label, Qt::CaseSensitive) >= 0;
                    });
                    row = int(it - under->children.begin());
                    break;
                }
                case Place::After:
                    // A sibling that belongs to another parent is ignored, and the row goes last.
                    if (sibling && sibling->parent == under) row = node_row(sibling) + 1;
                    break;
            }
        }
        TreeNode* made = node.get();
        if (under->live) {
            made->parent = under;
            waiting = std::move(node);
            waitingParent = under;
            waitingRow = row;
        } else {
            nodes->Insert(under, row, std::move(node));
        }
        // The first row of the top depth has found its place, and the following ones line up
        // behind it. Otherwise rows A and B inserted first would end up as B, A.
        if (top && (mode == Place::First || mode == Place::After)) {
            mode = Place::After;
            sibling = made;
        }
        stack.push_back({made, depth});
        // The number is given only once the row has passed all its checks, so a failed row uses up
        // none.
        SetNodeNumber(made, number);
    }
    // This also runs after a failure, since the rows read before it are kept and must reach the
    // view.
    show_waiting();
    return rc;
}

void QwiTreeView::Select(TreeNode* node) {
    QItemSelectionModel* selection = view->selectionModel();
    if (!node) {
        selection->clearSelection();
        return;
    }
    QModelIndex index = nodes->IndexOf(node);
    // The selection signal does the rest: its handler moves the selected bit, sets
    // `nodes->selected` and raises the event.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

// Members.

int QwiTreeView::ListResult(uint8_t* area, uint32_t size) {
    // The level travels with each node on the stack, which saves a climb to the root for every
    // row.
    std::vector<std::pair<TreeNode*, int>> rows, stack;
    TreeNode* root = nodes->Root();
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) stack.push_back({it->get(), 1});
    while (!stack.empty()) {
        auto [n, level] = stack.back();
        stack.pop_back();
        rows.push_back({n, level});
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back({it->get(), level + 1});
    }
    // Five cells per node. An empty tree gives a matrix of no rows and 5 columns.
    RecordWriter out(uint32_t(rows.size() * 5), uint32_t(rows.size()), 5);
    for (auto& [n, level] : rows) {
        out.Integer(n->number);
        out.Integer(level);
        out.Text(n->label);
        int32_t images[4];
        // Back to 1-based numbers, with none (-1) reported as 0. The columns have the order
        // InsertNodeRows reads, so a list can be given back as it is.
        for (size_t i = 0; i < 4; ++i) images[i] = n->images[i] + 1;
        out.Integers(images, 4);
        out.Item(GetNodeFlags(n));
    }
    return write_result(*this, out.Take(), area, size);
}

int QwiTreeView::HighlightResult(uint8_t bit, uint8_t* area, uint32_t size) {
    // The numbers come in display order; no such node gives an empty vector.
    std::vector<int32_t> numbers;
    TreeNode* root = nodes->Root();
    for (TreeNode* n = root->children.empty() ? nullptr : root->children.front().get(); n; n = TreeNodes::Next(n))
        if (GetNodeState(n) & bit) numbers.push_back(n->number);
    return write_result(*this, integer_vector(numbers), area, size);
}

int QwiTreeView::SetHighlight(uint8_t bit, const uint8_t* value) {
    ArrayView v = view_of(value);
    // All numbers are read before any node changes, so a bad value leaves the highlights as they
    // were. An empty vector of any type clears them all.
    std::vector<int32_t> numbers;
    if (!(v.rank == 1 && v.count == 0))
        if (int rc = read_integers(value, numbers)) return rc;
    TreeNode* root = nodes->Root();
    for (TreeNode* n = root->children.empty() ? nullptr : root->children.front().get(); n; n = TreeNodes::Next(n))
        if (n->state & bit) SetNodeState(n, bit, 0);
    // Numbers without a node are passed over silently.
    for (int32_t number : numbers)
        if (TreeNode* n = FindNodeByNumber(number)) SetNodeState(n, bit, bit);
    return OK;
}

int QwiTreeView::SetImageList(bool state_images, const uint8_t* value) {
    char name[WORD_LIMIT + 1];
    if (int rc = ArrayToRawString(value, name, WORD_LIMIT)) return rc;
    QwiImageList* list = nullptr;
    // An empty name means no list. An unknown one returns before the fields change, so the old
    // list stays in use.
    if (name[0] != 0)
        if (int rc = FindImageList(this, name, list)) return rc;
    QwiImageList*& field = state_images ? stateImageList : imageList;
    // The old list is released before the new one is entered, so giving the same list again leaves
    // the tree registered with it.
    if (field) field->RemoveUser(this);
    field = list;
    if (list) list->AddUser(this);
    nodes->images = imageList;
    nodes->stateImages = stateImageList;
    // The size must match what TreeNodes::Picture draws: widths side by side and the greater
    // height. State images of 16 by 16 with images of 32 by 32 need 48 by 32.
    QSize picture(nodes->StateImageWidth() + (imageList ? imageList->imageSize.width() : 0),
                  std::max(imageList ? imageList->imageSize.height() : 0,
                           stateImageList ? stateImageList->imageSize.height() : 0));
    view->setIconSize(picture.isEmpty() ? QSize() : picture);
    view->viewport()->update();
    return OK;
}

namespace {

// A method's setter: the method reads its argument, which it must have.
template <int (QwiTreeView::*Method)(const uint8_t* value)>
int tree_method(QwiTreeView& o, int, const uint8_t* value) {
    // The methods read their argument's header without a test, so an absent one must be stopped
    // here.
    return value ? (o.*Method)(value) : DOMAIN;
}

int highlight_bit(int member) {
    switch (member) {
        case MEMBER_HIGHLIGHTBOLD: return NODE_BOLD;
        case MEMBER_HIGHLIGHTCUT: return NODE_CUT;
        case MEMBER_HIGHLIGHTDROP: return NODE_DROP;
        // The select member falls to the default; only the four highlight members come here.
        default: return NODE_SELECTED;
    }
}

}  // namespace

const QwiMemberTable& QwiTreeView::Members() {
    using M = QwiTreeView;
    constexpr auto highlight_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        return o.HighlightResult(uint8_t(highlight_bit(member)), area, size);
    };
    constexpr auto highlight_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.SetHighlight(uint8_t(highlight_bit(member)), value) : DOMAIN;
    };
    constexpr auto image_list_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        QwiImageList* list = member == MEMBER_IMAGELIST ? o.imageList : o.stateImageList;
        return write_result(o, CharRecord(list ? list->GetFullName() : std::string()), area, size);
    };
    constexpr auto image_list_set = [](M& o, int member, const uint8_t* value) {
        return value ? o.SetImageList(member == MEMBER_IMAGELISTUSER, value) : DOMAIN;
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_LIST, MemberType::Any, [](M& o, int, uint8_t* area, uint32_t size) { return o.ListResult(area, size); },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 ArrayView v = view_of(value);
                 // The shape is checked before the old nodes are thrown away, so a value of the
                 // wrong form leaves the tree untouched. An error inside a row is found only
                 // later, when the old nodes are gone.
                 if ((v.rank != 1 && v.rank != 2) || v.columns < 3 || v.columns > 5 ||
                     (v.count != 0 && v.type != RECORD_NESTED))
                     return DOMAIN;
                 // The old nodes are about to be destroyed, and this pointer may lead to one of
                 // them.
                 o.dropTarget_ = nullptr;
                 o.nodes->BeginRefill();
                 int rc = o.InsertNodeRows(nullptr, Place::Last, nullptr, value);
                 o.nodes->EndRefill();
                 // The reset makes the view forget which nodes are expanded, so the stored bits
                 // are applied after it.
                 o.ShowExpansion(o.nodes->Root());
                 return rc;
             }},
            {MEMBER_VALUE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.nodes->selected ? o.nodes->selected->number : 0; }),
             IntegerSetter<M>([](M& o, int32_t number) {
                 // Zero and an unknown number both clear the selection.
                 o.Select(number == 0 ? nullptr : o.FindNodeByNumber(number));
             })},
            {MEMBER_COUNT_PROPERTY, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 int32_t count = 0;
                 TreeNode* root = o.nodes->Root();
                 for (TreeNode* n = root->children.empty() ? nullptr : root->children.front().get(); n;
                      n = TreeNodes::Next(n))
                     ++count;
                 // The second number is how many nodes fit in the window. All rows have one
                 // height, so the first is measured: 10 nodes of 18 pixels in a height of 100 give
                 // 5. An empty tree has no row to measure and gives 0.
                 int32_t fit = 0;
                 if (count > 0) {
                     o.view->LayOutNow();
                     int height = o.view->RowHeight(o.nodes->index(0, 0));
                     if (height > 0) fit = std::min(count, o.view->viewport()->height() / height);
                 }
                 return MakeIntegerPair(area, count, fit);
             }},
            {MEMBER_INDENT, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t) {
                 double x = 1, y = 1;
                 o.GetScaleFactors(x, y, false);
                 // The indentation is held in pixels and reported in the object's units, so it is
                 // divided here and multiplied by the same factor when set.
                 return MakeFloatScalar(area, o.view->indentation() / x);
             },
             [](M& o, int, const uint8_t* value) {
                 double d = 0;
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (view_of(value).type == RECORD_CHAR || view_of(value).type == RECORD_NESTED) return DOMAIN;
                 if (GetArrayFloats(value, &d, 1, &count) != OK || count != 1) return LENGTH;
                 double x = 1, y = 1;
                 o.GetScaleFactors(x, y, false);
                 // The distance is bounded before it becomes an integer, and a negative one counts
                 // as 0.
                 o.view->setIndentation(std::max(0, pixels(d * x)));
                 return OK;
             }},
            StyleMember<M, &M::Style, &M::SetStyle>(),
            {MEMBER_SEARCHSTRING, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return write_result(o, CharRecord(AplOfUnicode(o.view->SearchText())), area, size);
             }},
            {MEMBER_LABELEDITHWND, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 QWidget* editor = o.view->Editor();
                 // The top bit is masked off, so the handle is never negative; 0 means that no
                 // label is being edited.
                 return MakeIntegerScalar(area, editor ? int32_t(editor->winId() & 0x7FFFFFFF) : 0);
             }},
            {MEMBER_HIGHLIGHTBOLD, MemberType::Integer, highlight_get, highlight_set},
            {MEMBER_HIGHLIGHTCUT, MemberType::Integer, highlight_get, highlight_set},
            {MEMBER_HIGHLIGHTDROP, MemberType::Integer, highlight_get, highlight_set},
            {MEMBER_HIGHLIGHTSELECT, MemberType::Integer, highlight_get, highlight_set},
            {MEMBER_COLOUR},
            {MEMBER_FONT},
            BorderMember<M>([](M& o) { return o.view; }),
            {MEMBER_IMAGELIST, MemberType::Text, image_list_get, image_list_set},
            {MEMBER_IMAGELISTUSER, MemberType::Text, image_list_get, image_list_set},
            {MEMBER_INSERTNODES, MemberType::Any, nullptr, &tree_method<&M::InsertNodes>},
            {MEMBER_DELETENODES, MemberType::Any, nullptr, &tree_method<&M::DeleteNodes>},
            {MEMBER_FINDNODE, MemberType::Any, nullptr, &tree_method<&M::FindNode>},
            {MEMBER_SHOWNODE, MemberType::Any, nullptr, &tree_method<&M::ShowNode>},
            {MEMBER_EXPAND, MemberType::Any, nullptr, &tree_method<&M::Expand>},
            {MEMBER_SORTCHILDREN, MemberType::Any, nullptr, &tree_method<&M::SortChildren>},
            {MEMBER_ENSUREVISIBLE, MemberType::Any, nullptr, &tree_method<&M::EnsureVisible>},
            {MEMBER_GETINFO, MemberType::Any, nullptr, &tree_method<&M::GetInfo>},
            {MEMBER_SETINFO, MemberType::Any, nullptr, &tree_method<&M::SetInfo>},
            {MEMBER_HITTEST, MemberType::Any, nullptr, &tree_method<&M::HitTest>},
            {MEMBER_BEGINLABELEDIT, MemberType::Any, nullptr, &tree_method<&M::BeginLabelEdit>},
            {MEMBER_CANCELLABELEDIT, MemberType::Any, nullptr, &tree_method<&M::CancelLabelEdit>},
        },
        {EVENT_SEL_CHANGE});
    return table;
}

// Methods.

namespace {

// A node given by number (it must exist), or the given word.
int node_or_word(const QwiTreeView& tree, const uint8_t* item, const char* word, TreeNode*& node, bool& is_word) {
    // Three outcomes: a node, the word with `node` left null, or a domain error. Callers can pass
    // the null on where it means the root or no node.
    node = nullptr;
    is_word = false;
    // The type decides the reading: characters can only be the word, and anything else must be one
    // integer.
    if (item[RECORD_TYPE] == RECORD_CHAR) {
        QString text;
        if (read_word(item, text) != OK || text != QLatin1String(word)) return DOMAIN;
        is_word = true;
        return OK;
    }
    int32_t number = 0;
    if (GetArraySingleInteger(item, &number) != OK) return DOMAIN;
    node = tree.FindNodeByNumber(number);
    return node ? OK : DOMAIN;
}

int existing_node(const QwiTreeView& tree, const uint8_t* item, TreeNode*& node) {
    int32_t number = 0;
    if (GetArraySingleInteger(item, &number) != OK) return DOMAIN;
    node = tree.FindNodeByNumber(number);
    return node ? OK : DOMAIN;
}

// A relation or option word and a node, as a two-item nested vector.
int word_and_node(const QwiTreeView& tree, const uint8_t* value, QString& word, TreeNode*& node) {
    ArrayView v = view_of(value);
    // The order is fixed, the word first. The word is not judged here; the caller decides which
    // ones it knows.
    if (v.type != RECORD_NESTED || v.rank != 1 || v.count != 2) return DOMAIN;
    if (read_word(item_of(v, 0), word) != OK) return DOMAIN;
    return existing_node(tree, item_of(v, 1), node);
}

}  // namespace

int QwiTreeView::InsertNodes(const uint8_t* value) {
    // The three items are the parent or "root", the position, and the rows to insert.
    ArrayView v = view_of(value);
    if (v.type != RECORD_NESTED || v.rank != 1 || v.count != 3) return DOMAIN;
    TreeNode* parent = nullptr;
    bool root = false;
    if (int rc = node_or_word(*this, item_of(v, 0), "root", parent, root)) return rc;
    Place mode = Place::After;
    TreeNode* sibling = nullptr;
    const uint8_t* position = item_of(v, 1);
    if (position[RECORD_TYPE] == RECORD_CHAR) {
        QString word;
        if (read_word(position, word) != OK) return DOMAIN;
        if (word == QLatin1String("first")) mode = Place::First;
        else if (word == QLatin1String("last")) mode = Place::Last;
        else if (word == QLatin1String("sort")) mode = Place::Sort;
        else return DOMAIN;
    } else if (int rc = existing_node(*this, position, sibling)) {
        return rc;
    }
    return InsertNodeRows(parent, mode, sibling, item_of(v, 2));
}

int QwiTreeView::DeleteNodes(const uint8_t* value) {
    ArrayView v = view_of(value);
    if (v.rank > 2 || (v.rank == 2 && v.rows != 1)) return RANK;
    for (uint64_t i = 0; i < v.count; ++i) {
        int32_t number = 0;
        // Each number is read just before its node is removed, so a bad element ends the call with
        // the earlier nodes already gone.
        if (int rc = GetArrayInteger(value, &number, uint32_t(i))) return rc;
        // An unknown number is skipped. This also covers a node that went with its ancestor
        // earlier in the same call.
        if (TreeNode* n = FindNodeByNumber(number)) {
            // Unlike the selected node, which Remove looks after, the drop target is known only to
            // this object and must be cleared here.
            if (dropTarget_ && inside(dropTarget_, n)) dropTarget_ = nullptr;
            nodes->Remove(n);
        }
    }
    return OK;
}

int QwiTreeView::FindNode(const uint8_t* value) {
    QString relation;
    TreeNode* node = nullptr;
    TreeNode* found = nullptr;
    TreeNode* root = nodes->Root();
    // A plain word asks about the tree as a whole; otherwise the value is a relation and the node
    // it starts from.
    if (value[RECORD_TYPE] == RECORD_CHAR) {
        if (read_word(value, relation) != OK) return DOMAIN;
        if (relation == QLatin1String("root")) {
            found = root->children.empty() ? nullptr : root->children.front().get();
        } else if (relation == QLatin1String("firstvisible")) {
            // Changes to the tree may not be laid out yet, and the question of what is at the top
            // depends on it.
            view->LayOutNow();
            found = nodes->NodeOf(view->indexAt(QPoint(0, 0)));
        } else if (relation == QLatin1String("drop")) {
            found = dropTarget_;
        } else if (relation == QLatin1String("select")) {
            found = nodes->selected;
        } else {
            return DOMAIN;
        }
    } else {
        if (int rc = word_and_node(*this, value, relation, node)) return rc;
        if (relation == QLatin1String("children")) {
            std::vector<int32_t> numbers;
            for (const auto& c : node->children) numbers.push_back(c->number);
            // The only relation with several answers; a node without children gives an empty
            // vector.
            SetPendingResult(integer_vector(numbers));
            return OK;
        }
        if (relation == QLatin1String("parent")) {
            // The hidden root must not show, so a top-level node has no parent to report.
            found = node->parent == root ? nullptr : node->parent;
        } else if (relation == QLatin1String("child")) {
            found = node->children.empty() ? nullptr : node->children.front().get();
        } else if (relation == QLatin1String("next")) {
            found = next_sibling(node);
        } else if (relation == QLatin1String("prev")) {
            found = prev_sibling(node);
        } else if (relation == QLatin1String("nextvisible") || relation == QLatin1String("prevvisible")) {
            view->LayOutNow();
            QModelIndex index = nodes->IndexOf(node);
            // The view is asked because visible here means not hidden in a collapsed branch; the
            // node may still be scrolled out of sight.
            found = nodes->NodeOf(relation == QLatin1String("nextvisible") ? view->indexBelow(index)
                                                                            : view->indexAbove(index));
        } else {
            return DOMAIN;
        }
    }
    // The answer is handed over as a pending result, with 0 when there is no such node.
    SetPendingResult(IntegerRecord(found ? found->number : 0));
    return OK;
}

int QwiTreeView::ShowNode(const uint8_t* value) {
    ArrayView v = view_of(value);
    if (v.type != RECORD_NESTED || v.rank != 1 || v.count != 2) return DOMAIN;
    QString relation;
    if (read_word(item_of(v, 0), relation) != OK) return DOMAIN;
    TreeNode* node = nullptr;
    bool none = false;
    // With "none" the node is null, which clears the selection or the drop target.
    if (int rc = node_or_word(*this, item_of(v, 1), "none", node, none)) return rc;
    if (relation == QLatin1String("select")) {
        Select(node);
    } else if (relation == QLatin1String("drop")) {
        // The old mark is taken off before the new one is set, so naming the same node again
        // leaves it marked.
        if (dropTarget_) SetNodeState(dropTarget_, NODE_DROP, 0);
        dropTarget_ = node;
        if (node) SetNodeState(node, NODE_DROP, NODE_DROP);
    } else if (relation == QLatin1String("firstvisible") && node) {
        // This relation needs a node; with "none" it falls through to the domain error below.
        view->LayOutNow();
        view->scrollTo(nodes->IndexOf(node), QAbstractItemView::PositionAtTop);
    } else {
        return DOMAIN;
    }
    return OK;
}

int QwiTreeView::Expand(const uint8_t* value) {
    QString option;
    TreeNode* node = nullptr;
    if (int rc = word_and_node(*this, value, option, node)) return rc;
    if (option == QLatin1String("expand")) {
        SetExpanded(node, true);
    } else if (option == QLatin1String("collapse")) {
        SetExpanded(node, false);
    } else if (option == QLatin1String("toggle")) {
        SetExpanded(node, !(node->state & NODE_EXPANDED));
    } else if (option == QLatin1String("expandbranch") || option == QLatin1String("collapsebranch")) {
        bool on = option == QLatin1String("expandbranch");
        // The walk covers the node and all its descendants. SetExpanded passes over childless ones
        // when expanding, so they get no bits.
        walk_subtree(node, [&](TreeNode* n) { SetExpanded(n, on); });
    } else if (option == QLatin1String("collapsereset")) {
        node->forceParent = true;
        nodes->NodeChanged(node);
    } else {
        return DOMAIN;
    }
    return OK;
}

int QwiTreeView::SortChildren(const uint8_t* value) {
    ArrayView v = view_of(value);
    const uint8_t* first = value;
    // Stays 0 for a bare node or "root", so the option loop does not run. In a nested list, item 0
    // is the node and the options start at item 1.
    uint64_t options = 0;
    if (v.type == RECORD_NESTED) {
        if (v.rank != 1 || v.count == 0) return DOMAIN;
        first = item_of(v, 0);
        options = v.count;
    }
    TreeNode* node = nullptr;
    bool root = false;
    if (int rc = node_or_word(*this, first, "root", node, root)) return rc;
    bool recurse = false, callback = false;
    for (uint64_t i = 1; i < options; ++i) {
        QString option;
        if (read_word(item_of(v, i), option) != OK) return DOMAIN;
        if (option == QLatin1String("recurse")) recurse = true;
        else if (option == QLatin1String("onsort")) callback = true;
        else return DOMAIN;
    }
    // The callback sort finds every pair equal: the order stays.
    if (!callback) nodes->SortChildren(root ? nodes->Root() : node, recurse);
    return OK;
}

int QwiTreeView::EnsureVisible(const uint8_t* value) {
    TreeNode* node = nullptr;
    if (int rc = existing_node(*this, value, node)) return rc;
    view->LayOutNow();
    view->scrollTo(nodes->IndexOf(node));
    return OK;
}

int QwiTreeView::HitTest(const uint8_t* value) {
    double point[2] = {};
    uint32_t count = 0;
    // Any failure other than a wrong type is reported as a wrong length.
    if (int rc = GetArrayFloats(value, point, 2, &count)) return rc == DOMAIN ? DOMAIN : LENGTH;
    if (count != 2) return LENGTH;
    double xf = 1, yf = 1;
    GetScaleFactors(xf, yf, false);
    // The vertical coordinate comes first in the value, and each is scaled to pixels by its own
    // factor.
    const int y = pixels(point[0] * yf), x = pixels(point[1] * xf);
    QWidget* client = view->viewport();
    view->LayOutNow();
    TreeNode* node = nullptr;
    QString where;
    // Outside the window the vertical side leads: a point above and to the left is "aboveleft",
    // and one straight above is just "above".
    bool above = y < 0, below = y >= client->height(), left = x < 0, right = x >= client->width();
    if (above || below) {
        where = QLatin1String(above ? "above" : "below") +
                QLatin1String(left ? "left" : right ? "right" : "");
    } else if (left) {
        where = QStringLiteral("toleft");
    } else if (right) {
        where = QStringLiteral("toright");
    } else {
        QModelIndex index = view->indexAt(QPoint(x, y));
        node = nodes->NodeOf(index);
        if (!node) {
            where = QStringLiteral("nowhere");
        } else {
            QRect item = view->visualRect(index);
            QRect picture = view->PictureRect(index);
            QRect label = view->LabelRect(index);
            // The button stands in the last indentation step before the item, and top-level nodes
            // have that step only when the root is decorated. With an indentation of 20 and an
            // item at 40, x = 25 is in this column and x = 10 is plain indent.
            bool own_column = x >= item.left() - view->indentation() &&
                              (view->rootIsDecorated() || node->parent != nodes->Root());
            if (x < item.left()) {
                where = QLatin1String(own_column && view->showButtons && has_children(node) ? "button" : "indent");
            } else if (picture.isValid() && x < picture.left() + picture.width()) {
                where = QLatin1String(x < picture.left() + nodes->StateImageWidth() ? "imageuser" : "image");
            } else if (x < label.left() + label.width()) {
                where = QStringLiteral("label");
            } else {
                where = QStringLiteral("noderight");
            }
        }
    }
    // The result is the node's number and the word; the number is 0 wherever no node was hit.
    SetPendingResult(NestedRecord({IntegerRecord(node ? node->number : 0), CharRecord(AplOfUnicode(where))}));
    return OK;
}

int QwiTreeView::BeginLabelEdit(const uint8_t* value) {
    if (!nodes->editable) return DOMAIN;
    TreeNode* node = nullptr;
    if (int rc = existing_node(*this, value, node)) return rc;
    QModelIndex index = nodes->IndexOf(node);
    // The node is brought into view first, so that the editor opens where it can be seen.
    view->scrollTo(index);
    view->edit(index);
    return OK;
}

int QwiTreeView::CancelLabelEdit(const uint8_t* value) {
    bool discard = false;
    if (ReadOneBoolean(value, discard) != OK) return DOMAIN;
    if (!nodes->editable) return DOMAIN;
    // True throws the typed text away and false keeps it. With no editor open EndEditing does
    // nothing.
    if (nodes->selected) view->EndEditing(!discard);
    return OK;
}

std::array<double, 4> QwiTreeView::NodeRect(const TreeNode* node, bool whole_row) {
    view->LayOutNow();
    QModelIndex index = nodes->IndexOf(node);
    QRect item = view->visualRect(index);
    // A node inside a collapsed branch has no place on screen and is reported as four zeros.
    if (!item.isValid()) return {0, 0, 0, 0};
    QRect r = whole_row ? QRect(0, item.top(), view->viewport()->width(), item.height()) : view->LabelRect(index);
    double xf = 1, yf = 1;
    GetScaleFactors(xf, yf, false);
    // The order is top, left, height, width, in the object's units, vertical values by the
    // vertical factor.
    return {r.top() / yf, r.left() / xf, r.height() / yf, r.width() / xf};
}

int QwiTreeView::GetInfo(const uint8_t* value) {
    ArrayView v = view_of(value);
    // The value holds an item name, the node numbers and, optionally, a depth.
    if (v.type != RECORD_NESTED || v.rank != 1) return DOMAIN;
    if (v.count != 2 && v.count != 3) return LENGTH;
    int item = info_item(item_of(v, 0));
    if (item < 0) return DOMAIN;
    // Giving a depth also changes the form of the result: every row then starts with the node's
    // number and level, since descendants could not be told apart otherwise.
    bool ids = v.count == 3;
    int32_t depth = 0;
    if (ids)
        if (int rc = GetArraySingleInteger(item_of(v, 2), &depth)) return rc;
    std::vector<int32_t> numbers;
    if (int rc = read_integers(item_of(v, 1), numbers)) return rc;
    // The rows: each given node, then its descendants as deep as asked.
    struct Row {
        TreeNode* node;
        int level;
        int32_t below;
    };
    std::vector<Row> rows;
    for (int32_t number : numbers) {
        TreeNode* top = FindNodeByNumber(number);
        // One unknown number fails the whole call, and no partial result is left.
        if (!top) return DOMAIN;
        // A positive depth goes down that many levels and -1 goes to the bottom; any other value
        // gives the node alone. With depth 1 a node of level 2 is followed by its children at
        // level 3. A node reached twice is listed twice.
        std::vector<Row> stack{{top, level_of(top), depth > 0 || depth == -1 ? depth : 0}};
        while (!stack.empty()) {
            Row r = stack.back();
            stack.pop_back();
            rows.push_back(r);
            if (r.below == 0) continue;
            for (auto it = r.node->children.rbegin(); it != r.node->children.rend(); ++it)
                stack.push_back({it->get(), r.level + 1, r.below == -1 ? -1 : r.below - 1});
        }
    }
    const uint32_t n = uint32_t(rows.size());
    Record result;
    switch (item) {
        case INFO_LIST: {
            uint32_t columns = ids ? 5 : 3;
            // The rows hold label, images and flags, with number and level in front when a depth
            // was given. That is the same five columns as the list member.
            RecordWriter out(n * columns, n, columns);
            for (const Row& r : rows) {
                if (ids) {
                    out.Integer(r.node->number);
                    out.Integer(r.level);
                }
                out.Text(r.node->label);
                int32_t images[4];
                for (size_t i = 0; i < 4; ++i) images[i] = r.node->images[i] + 1;
                out.Integers(images, 4);
                out.Item(GetNodeFlags(r.node));
            }
            result = out.Take();
            break;
        }
        case INFO_LABEL: {
            // Zero columns makes the writer build a plain vector of labels.
            RecordWriter out(ids ? n * 3 : n, n, ids ? 3 : 0);
            for (const Row& r : rows) {
                if (ids) {
                    out.Integer(r.node->number);
                    out.Integer(r.level);
                }
                out.Text(r.node->label);
            }
            result = out.Take();
            break;
        }
        case INFO_IMAGES: {
            std::vector<int32_t> cells;
            for (const Row& r : rows) {
                if (ids) cells.insert(cells.end(), {r.node->number, r.level});
                for (int32_t image : r.node->images) cells.push_back(image + 1);
            }
            // Four image numbers, or six columns with number and level in front.
            result = integer_matrix(cells, n, ids ? 6 : 4);
            break;
        }
        case INFO_WHERELABEL:
        case INFO_WHEREROW: {
            std::vector<double> cells;
            for (const Row& r : rows) {
                if (ids) cells.insert(cells.end(), {double(r.node->number), double(r.level)});
                std::array<double, 4> rect = NodeRect(r.node, item == INFO_WHEREROW);
                cells.insert(cells.end(), rect.begin(), rect.end());
            }
            result = FloatMatrixRecord(cells, n, ids ? 6 : 4);
            break;
        }
        // The items left are single integers per node and share one form: a vector, or three
        // columns with number and level.
        default: {
            std::vector<int32_t> cells;
            for (const Row& r : rows) {
                if (ids) cells.insert(cells.end(), {r.node->number, r.level});
                int32_t one = 0;
                switch (item) {
                    case INFO_FORCEPARENT: one = r.node->forceParent; break;
                    case INFO_HASCHILDREN: one = !r.node->children.empty(); break;
                    case INFO_HANDLE: one = r.node->handle; break;
                    // info_bit is valid only for the highlight and expansion items; the cases
                    // above keep all others away from it.
                    default: one = (GetNodeState(r.node) & info_bit(item)) != 0; break;
                }
                cells.push_back(one);
            }
            result = ids ? integer_matrix(cells, n, 3) : integer_vector(cells);
            break;
        }
    }
    SetPendingResult(std::move(result));
    return OK;
}

int QwiTreeView::SetInfo(const uint8_t* value) {
    ArrayView v = view_of(value);
    if (v.type != RECORD_NESTED || v.rank != 1 || v.count == 0) return DOMAIN;
    int item = info_item(item_of(v, 0));
    if (item < 0) return DOMAIN;
    // Here the numbers and the values are separate arrays, matched by position k.
    if (v.count == 3) {
        // Several nodes, each given its element of the values; elements
        // that are no integer and nodes that refuse are passed over.
        ArrayView numbers = view_of(item_of(v, 1));
        if (numbers.rank > 2 || (numbers.rank == 2 && numbers.rows != 1)) return OK;
        for (uint64_t k = 0; k < numbers.count; ++k) {
            int32_t number = 0;
            // Asking for each element on its own lets one bad number be skipped without losing the
            // rest.
            if (integer_at(numbers, k, number) == OK) SetNodeInfo(number, item, item_of(v, 2), uint32_t(k), false);
        }
        return OK;
    }
    if (v.count != 2) return LENGTH;
    const uint8_t* rows = item_of(v, 1);
    ArrayView r = view_of(rows);
    int32_t number = 0;
    // With two items the node's number stands in the first cell of its data. A vector is one node,
    // and its error is returned.
    if (r.rank == 1) {
        if (integer_at(r, 0, number) != OK) return DOMAIN;
        return SetNodeInfo(number, item, rows, 0, true);
    }
    if (r.rank != 2) return RANK;
    if (r.columns < 2) return LENGTH;
    // In a matrix each row is a node of its own, and a row that fails does not stop the others.
    for (uint32_t k = 0; k < r.rows; ++k)
        if (integer_at(r, uint64_t(k) * r.columns, number) == OK) SetNodeInfo(number, item, rows, k, true);
    return OK;
}

int QwiTreeView::SetNodeInfo(int32_t number, int item, const uint8_t* value, uint32_t k, bool ids) {
    TreeNode* node = FindNodeByNumber(number);
    if (!node) return DOMAIN;
    ArrayView v = view_of(value);
    // The cells that hold the node's data: [first, first + count).
    uint64_t first = 0, count = 0;
    // Set when the data are cells of a row, in which case a label must be a nested cell and not
    // the characters themselves.
    bool row = false;
    if (!ids) {
        if (v.rank == 0) {
            // A scalar is the value of the first node only.
            if (k != 0) return RANK;
            count = 1;
        } else if (v.rank == 1) {
            if (v.count <= k) return LENGTH;
            // A vector normally holds one element per node, so k = 2 takes the third. Where a
            // single node's data are themselves a vector (a list row, four images or a label's
            // characters), the whole vector is used.
            bool whole = item == INFO_LIST || item == INFO_IMAGES || (item == INFO_LABEL && v.type == RECORD_CHAR);
            first = whole ? 0 : k;
            count = whole ? v.count : 1;
        } else if (v.rank == 2) {
            if (v.rows <= k) return LENGTH;
            first = uint64_t(k) * v.columns;
            count = v.columns;
            row = true;
        } else {
            return RANK;
        }
    } else {
        if (v.rank == 1) {
            if (k != 0) return RANK;
            if (v.count < 2) return LENGTH;
            // Cell 0 is the node's number, so the data begin behind it.
            first = 1;
            count = v.count - 1;
        } else if (v.rank == 2) {
            if (v.rows <= k || v.columns < 2) return LENGTH;
            // In a matrix of 5 columns, row 1 has its number in cell 5 and its data in cells 6 to
            // 9.
            first = uint64_t(k) * v.columns + 1;
            count = v.columns - 1;
        } else {
            return RANK;
        }
        row = true;
    }
    // For the items that are one integer only the first data cell is read.
    auto one_integer = [&](int32_t& out) { return integer_at(v, first, out); };
    switch (item) {
        case INFO_LIST: {
            if (v.type != RECORD_NESTED) return DOMAIN;
            if (count != 3) return LENGTH;
            QString label;
            // No limit is set on reading, so a label that is too long is cut below and not
            // refused.
            if (int rc = read_text(item_of(v, first), UINT32_MAX, label)) return rc;
            ArrayView images = view_of(item_of(v, first + 1));
            if (images.rank != 1 || images.type == RECORD_CHAR || images.type == RECORD_NESTED) return RANK;
            if (images.count != 4) return LENGTH;
            // All four numbers are read into a copy first, so a bad one leaves the node's label
            // and images as they were.
            int32_t given[4];
            for (uint32_t i = 0; i < 4; ++i)
                if (int rc = integer_at(images, i, given[i])) return rc;
            node->label = label.left(NODE_INFO_LABEL_LIMIT);
            for (size_t i = 0; i < 4; ++i) node->images[i] = image_index(given[i]);
            nodes->NodeChanged(node);
            // The flags come last; if one of them is wrong, the label and images have already been
            // changed.
            return SetNodeFlags(node, item_of(v, first + 2));
        }
        case INFO_LABEL: {
            const uint8_t* text = value;
            // The label is an item of a nested value, or else the value's own characters.
            if (row || v.type == RECORD_NESTED) {
                if (v.type != RECORD_NESTED) return DOMAIN;
                text = item_of(v, first);
            }
            QString label;
            if (int rc = read_text(text, UINT32_MAX, label)) return rc;
            node->label = label.left(NODE_INFO_LABEL_LIMIT);
            nodes->NodeChanged(node);
            return OK;
        }
        case INFO_IMAGES: {
            ArrayView cells = v;
            uint64_t at = first;
            // The four numbers may also be enclosed as one nested cell. They are then read from
            // that inner array, starting at its first element.
            if (count == 1 && v.type == RECORD_NESTED) {
                cells = view_of(item_of(v, first));
                at = 0;
                count = cells.count;
            }
            if (count != 4) return LENGTH;
            int32_t given[4];
            for (uint32_t i = 0; i < 4; ++i)
                if (int rc = integer_at(cells, at + i, given[i])) return rc;
            for (size_t i = 0; i < 4; ++i) node->images[i] = image_index(given[i]);
            nodes->NodeChanged(node);
            return OK;
        }
        case INFO_FORCEPARENT: {
            int32_t on = 0;
            // Besides 0 and 1, -1 is accepted and also sets the mark.
            if (one_integer(on) != OK || on < -1 || on > 1) return DOMAIN;
            node->forceParent = on != 0;
            nodes->NodeChanged(node);
            return OK;
        }
        case INFO_BOLD:
        case INFO_CUT:
        case INFO_DROP:
        case INFO_SELECT:
        case INFO_EXPANDED:
        case INFO_EXPANDEDONCE: {
            int32_t on = 0;
            if (one_integer(on) != OK || (on != 0 && on != 1)) return DOMAIN;
            // This goes through SetNodeState, so the expanded item also opens or closes the node
            // in the view.
            SetNodeState(node, info_bit(item), on ? info_bit(item) : 0);
            return OK;
        }
        // The remaining items (children present, positions and handle) can be read but not set.
        default: return DOMAIN;
    }
}
