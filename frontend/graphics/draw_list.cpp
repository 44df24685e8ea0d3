// The drawing list: running commands, keeping and replaying them, groups,
// the single words, the state words and the exports.
#include "frontend/graphics/draw_list.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/graphics/emf_canvas.h"

namespace kovawin {

using namespace draw_error;

namespace {

// Runs drawing commands held as array records, draws them through a canvas wrapper and keeps the
// successful ones for repainting and export. Execute enters Run, which takes lists apart, handles
// queries and group words and leaves the other words to the table in RunWord. Kept entries carry
// their group number and any loaded image. Replay starts from the default settings and runs the
// entries again in order, without keeping them twice. The exports replay onto a temporary canvas
// and then put the wrapper back. Answers to queries are left in result_.
constexpr uint32_t WORD_LIMIT = 30;
constexpr uint32_t FONT_NAME_LIMIT = 255;
constexpr uint32_t FACE_NAME_LIMIT = 31;
constexpr uint32_t FILE_NAME_LIMIT = 260;
constexpr int PATTERN_BRUSH = -2;
constexpr int LEAVE_SETTING = -1;
constexpr int CHART_SCALE = 7;
constexpr double CELL_WIDTH = 8, CELL_HEIGHT = 16;
// These are doubles so that dividing the integer LOGICAL_DPI by them keeps its fraction: 96 / 72
// must stay 1.333 and not become 1.
constexpr double POINTS_PER_INCH = 72, TWIPS_PER_INCH = 1440, MM_PER_INCH = 25.4;
constexpr double DIALOG_X = CELL_WIDTH / 4, DIALOG_Y = CELL_HEIGHT / 8;
constexpr const char* SVG_MIME = "image/svg+xml";
constexpr char DISABLE_GROUP_WORD[] = "DisableGroup";

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for codes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The word of a character vector, ANSI, lower case; 20 when too long.
int word_of(const uint8_t* rec, std::string& word) {
    // One byte more than the limit leaves room for the terminating zero that the conversion to
    // std::string relies on.
    char buffer[WORD_LIMIT + 1];
    if (int rc = ArrayToAnsiString(rec, buffer, WORD_LIMIT)) return rc;
    word = lower(buffer);
    return OK;
}

uint32_t count_of(const uint8_t* rec) { return uint32_t(RecordCountOf(rec)); }

// An integer of a command's item; false when it is none.
bool integer_item(const uint8_t* command, uint32_t i, int32_t& out) {
    bool error = false;
    // out is overwritten even when the element is no integer, so a caller must test the result
    // before using it.
    out = GetArrayElement(i, command, RECORD_INT, &error);
    return !error;
}

// A colour at item i: one integer, or a three-element vector of red,
// green and blue 0 to 255.
int colour_item(const uint8_t* command, uint32_t i, DrawColour& out) {
    const uint8_t* item = RecordItem(command, i);
    // Only a vector of exactly three is read as separate parts. For 255 128 0 the result is 255 +
    // 128 * 256 = 33023; everything else must be a single integer.
    if (RecordRankOf(item) == 1 && count_of(item) == 3) {
        int32_t rgb[3];
        for (uint32_t k = 0; k < 3; ++k) {
            bool error = false;
            rgb[k] = GetArrayElement(k, item, RECORD_INT, &error);
            if (error || rgb[k] < 0 || rgb[k] > 255) return DOMAIN;
        }
        out = DrawColour(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
        return OK;
    }
    int32_t value;
    if (!integer_item(command, i, value)) return DOMAIN;
    out = DrawColour(value);
    return OK;
}

// Red, green and blue at items i, i+1, i+2 (or elements of one vector).
int rgb_of(const uint8_t* rec, uint32_t i, DrawColour& out) {
    int32_t rgb[3];
    for (uint32_t k = 0; k < 3; ++k) {
        bool error = false;
        rgb[k] = GetArrayElement(i + k, rec, RECORD_INT, &error);
        if (error || rgb[k] < 0 || rgb[k] > 255) return DOMAIN;
    }
    // out is written only after all three parts have passed, so a failure leaves the caller's
    // colour as it was.
    out = DrawColour(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
    return OK;
}

}  // namespace

// Gives device pixels per unit across and down. A dialog unit is 8 / 4 = 2 pixels across and 16 /
// 8 = 2 down; a mode without its own case counts in character cells of 8 by 16.
void ScaleFactors(int mode, double& x, double& y) {
    switch (mode) {
    case SCALE_PIXELS: x = y = 1; break;
    case SCALE_POINTS: x = y = LOGICAL_DPI / POINTS_PER_INCH; break;
    case SCALE_TWIPS: x = y = LOGICAL_DPI / TWIPS_PER_INCH; break;
    case SCALE_MILLIMETRES: x = y = LOGICAL_DPI / MM_PER_INCH; break;
    case SCALE_DIALOG_UNITS: x = DIALOG_X; y = DIALOG_Y; break;
    default: x = CELL_WIDTH; y = CELL_HEIGHT; break;
    }
}

QwiDraw::QwiDraw(DrawOwner& owner, DrawCanvas* canvas) : owner_(owner), canvas_(canvas), wrapper_(canvas, nullptr) {
    // ResetState copies these factors into the current scale, so they have to be known first.
    ScaleFactors(owner.ScaleMode(), x_units_, y_units_);
    ResetState(true);
}

bool QwiDraw::IsGroupDisabled(int32_t id) const {
    return std::find(disabled_.begin(), disabled_.end(), id) != disabled_.end();
}

int QwiDraw::Execute(const uint8_t* command, bool retain) {
    // Starts empty: Run creates the resource and stores it with the kept entry, so that a replay
    // can use what the first run loaded.
    std::shared_ptr<DrawResource> resource;
    return Run(command, retain, resource);
}

// Runs one command or a list of them. Branches that return at once are never kept by this call;
// those that set result go on to the last block, which may keep the command. On a replay the
// caller passes in the entry's own resource, otherwise a new one is made here.
int QwiDraw::Run(const uint8_t* command, bool retain, std::shared_ptr<DrawResource>& resource) {
    // A new command in a disabled group is not drawn but can still be kept, so enabling the group
    // later brings it into view. Replay passes retain as false and skips disabled groups itself.
    bool suppressed = retain && IsGroupDisabled(group_);
    if (!resource) resource = std::make_shared<DrawResource>();
    const uint8_t* kept = command;
    int result;
    if (RecordTypeOf(command) == RECORD_CHAR) {
        std::string word;
        if (int rc = word_of(command, word)) return rc;
        if (word == "state") return GetState();
        if (word == "reset") return Reset();
        if (word == "copy") return CopyToClipboard();
        if (word == "getbitmap") return GetBitmap();
        if (word == "getsvg") return GetSvg();
        // "clear" and "default" go on to the keeping step, because a replay has to repeat them at
        // the same place among the other commands.
        if (word == "clear") result = suppressed ? OK : Clear();
        else if (word == "default") {
            if (!suppressed) ResetState(false);
            result = OK;
        } else {
            return DOMAIN;
        }
    } else {
        if (!IsNested(command)) return DOMAIN;
        unsigned rank = RecordRankOf(command);
        if (rank == 0) {
            // A scalar encloses one command. A lone text inside it runs as a word; a nested vector
            // takes the place of its wrapper, and kept moves along so that the inner record is the
            // one stored.
            const uint8_t* item = RecordItem(command, 0);
            std::shared_ptr<DrawResource> none;
            if (RecordTypeOf(item) == RECORD_CHAR && RecordRankOf(item) == 1) return Run(item, retain, none);
            if (!IsNested(item) || RecordRankOf(item) != 1) return DOMAIN;
            command = kept = item;
        } else if (rank != 1) {
            return RANK;
        }
        uint32_t n = count_of(command);
        // An empty list succeeds without drawing anything or adding an entry.
        if (n == 0) return OK;
        const uint8_t* first = RecordItem(command, 0);
        if (IsNested(first)) {
            // In a list each item runs and is kept on its own, with its own resource, so the list
            // as a whole is never an entry. The first failure ends the run, but items before it
            // stay drawn and kept.
            for (uint32_t i = 0; i < n; ++i) {
                std::shared_ptr<DrawResource> none;
                if (int rc = Run(RecordItem(command, i), retain, none)) return rc;
            }
            return OK;
        }
        if (!IsCharVector(first)) return DOMAIN;
        std::string word;
        if (int rc = word_of(first, word)) return rc;
        if (word == "textsize" || word == "?text") return TextSize(command);
        if (word == "deletegroup") return DeleteGroup(command);
        if (word == "enablegroup") return EnableGroup(command);
        if (word == "disablegroup") return DisableGroup(command);
        if (word == "group") {
            // During a replay the word is passed over: each entry already carries its group
            // number, and obeying it would change the group that new commands join.
            result = retain ? SetGroup(command) : OK;
        } else {
            result = RunWord(word, command, suppressed, *resource);
        }
    }
    if (result == OK && retain && owner_.AutoDraw()) {
        RetainedCommand entry;
        // The entry owns a copy of the whole record, so it does not depend on how long the caller
        // keeps the original. The first four bytes are zeroed in the copy only.
        entry.record.assign(kept, kept + RecordTotalOf(kept));
        store_le32(entry.record.data(), 0);
        // For a "group" command this is already the new number, since SetGroup has run by now.
        entry.group = group_;
        entry.resource = resource;
        entries_.push_back(std::move(entry));
    }
    return result;
}

int QwiDraw::RunWord(const std::string& word, const uint8_t* command, bool suppressed, DrawResource& resource) {
    struct Handler {
        const char* word;
        int (*run)(QwiDraw&, const uint8_t*, DrawResource&);
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers. Image words
    // and "brush" also take the resource; words marked NOT_AVAILABLE fail and are therefore not
    // kept.
    static const Handler handlers[] = {
        {"bitmap", [](QwiDraw& d, const uint8_t* c, DrawResource& r) { return d.DrawImage(c, r); }},
        {"icon", [](QwiDraw& d, const uint8_t* c, DrawResource& r) { return d.DrawImage(c, r); }},
        {"picture", [](QwiDraw& d, const uint8_t* c, DrawResource& r) { return d.DrawImage(c, r); }},
        {"chord", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawCircle(c, true); }},
        {"circle", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawCircle(c, false); }},
        {"ellipse", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawEllipse(c); }},
        {"line", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawLine(c); }},
        {"point", [](QwiDraw&, const uint8_t*, DrawResource&) { return NOT_AVAILABLE; }},
        {"poly", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawPoly(c); }},
        {"rect", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawRect(c); }},
        {"seg", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawSegment(c); }},
        {"text", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.DrawText(c); }},
        {"brush", [](QwiDraw& d, const uint8_t* c, DrawResource& r) { return d.SetBrush(c, r); }},
        {"clip", [](QwiDraw&, const uint8_t*, DrawResource&) { return NOT_AVAILABLE; }},
        {"color", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetColour(c); }},
        {"colour", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetColour(c); }},
        {"font", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetFont(c); }},
        {"mode", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetMode(c); }},
        {"pen", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetPen(c); }},
        {"scale", [](QwiDraw& d, const uint8_t* c, DrawResource&) { return d.SetScale(c); }},
        {"window", [](QwiDraw&, const uint8_t*, DrawResource&) { return NOT_AVAILABLE; }},
    };
    // The word is looked up before suppression is considered, so an unknown word fails even while
    // its group is disabled.
    for (const Handler& h : handlers)
        if (word == h.word) return suppressed ? OK : h.run(*this, command, resource);
    return DOMAIN;
}

void QwiDraw::Replay() {
    // Passing false leaves the current group alone, so a repaint does not change where new
    // commands go.
    ResetState(false);
    for (RetainedCommand& entry : entries_) {
        // Skipping covers state words too: a pen set in a disabled group has no effect on the
        // entries that follow it.
        if (IsGroupDisabled(entry.group)) continue;
        // With retain false, Run adds nothing to entries_, which must not grow while this loop
        // walks it.
        Run(entry.record.data(), false, entry.resource);
    }
}

// Draws the kept commands on another canvas. The replay changes the wrapper's pen, brush and font,
// so the wrapper is copied beforehand and put back afterwards together with both canvas pointers.
void QwiDraw::ReplayOnto(DrawCanvas& canvas) {
    DrawCanvas* old_canvas;
    MSVGCanvas* old_svg;
    wrapper_.GetCanvases(old_canvas, old_svg);
    MCanvasWrapper saved = wrapper_;
    wrapper_.SetCanvases(&canvas, nullptr);
    Replay();
    wrapper_ = saved;
    wrapper_.SetCanvases(old_canvas, old_svg);
}

void QwiDraw::ReplayOntoSvg(MSVGCanvas& svg) {
    DrawCanvas* old_canvas;
    MSVGCanvas* old_svg;
    wrapper_.GetCanvases(old_canvas, old_svg);
    MCanvasWrapper saved = wrapper_;
    // The ordinary canvas is null for the length of the replay, which leaves the SVG canvas as the
    // one target.
    wrapper_.SetCanvases(nullptr, &svg);
    Replay();
    wrapper_ = saved;
    wrapper_.SetCanvases(old_canvas, old_svg);
}

// Puts the drawing settings back to their defaults without touching the kept entries or the
// disabled groups. Only construction and Reset pass true; "default" and Replay keep the current
// group.
void QwiDraw::ResetState(bool reset_group) {
    if (reset_group) group_ = 0;
    wrapper_.pen = DrawPen();
    wrapper_.brush = DrawBrush();
    text_background_ = WINDOW_COLOUR;
    wrapper_.SetTextFlags(0);
    wrapper_.SetPolyFillMode(FILL_ALTERNATE);
    wrapper_.font = DrawFont();
    wrapper_.SetTextAngle(0);
    x_offset_ = y_offset_ = 0;
    // The scale returns to the owner's own units, which need not be pixels.
    x_scale_ = x_units_;
    y_scale_ = y_units_;
    window_mapping_ = false;
    chart_coordinates_ = false;
}

int QwiDraw::Reset() {
    entries_.clear();
    disabled_.clear();
    group_ = 0;
    // ResetState leaves this flag alone, so it is cleared separately.
    window_follows_resize_ = false;
    ResetState(true);
    // The repaint comes last so that it finds the list already empty.
    owner_.Repaint();
    return OK;
}

int QwiDraw::Clear() {
    if (owner_.ClassId() == DRAW_OWNER_PRINTER) {
        // On a printer, clearing moves on by ejecting and paints nothing.
        owner_.Eject();
        return OK;
    }
    QSize size = owner_.ClientSize();
    // Right and bottom lie outside a DeviceRect, so the full width and height cover the client
    // area exactly.
    wrapper_.FillRect(DeviceRect{0, 0, size.width(), size.height()});
    return OK;
}

// Answers with the kept commands as a nested vector in a form that Run accepts again as a list.
int QwiDraw::GetState() {
    std::vector<ArrayValue> items;
    for (const RetainedCommand& entry : entries_) {
        ArrayValue item = ArrayValue::Record(entry.record.data());
        // A bare word is enclosed because Run takes a vector that starts with plain text for a
        // single command, not for a list.
        items.push_back(RecordTypeOf(entry.record.data()) == RECORD_CHAR ? ArrayValue::Enclose(item) : item);
    }
    // Disabling is not kept as an entry, so it is written out as one more command: groups 2 and 5
    // give the word followed by 2 and 5.
    if (!disabled_.empty()) {
        std::string word = DISABLE_GROUP_WORD;
        // Records hold text in APL codes, and word_of turns them back into ANSI when the command
        // is run.
        for (char& c : word) c = char(AnsiToApl(uint8_t(c)));
        std::vector<ArrayValue> disable{ArrayValue::Chars(word)};
        for (int32_t id : disabled_) disable.push_back(ArrayValue::Int(id));
        items.push_back(ArrayValue::Nested(std::move(disable)));
    }
    if (items.empty()) {
        // An empty nested vector whose prototype is an empty text.
        ArrayValue empty = ArrayValue::Nested({ArrayValue::Chars("")});
        empty.shape = {0};
        result_ = EncodeArray(empty);
    } else {
        result_ = EncodeArray(ArrayValue::Nested(std::move(items)));
    }
    return OK;
}

// Groups.

int QwiDraw::GroupIds(const uint8_t* command, std::vector<int32_t>& ids) const {
    uint32_t n = count_of(command);
    if (n < 2) return LENGTH;
    const uint8_t* second = RecordItem(command, 1);
    const uint8_t* source;
    uint32_t first, count;
    // The numbers may stand in one vector or as separate items: a second item holding 3 4, or
    // items 3 and 4, both give 3 and 4. With the vector form, later items are not read.
    if (RecordRankOf(second) == 1) {
        source = second;
        first = 0;
        count = count_of(second);
    } else if (RecordRankOf(second) == 0) {
        source = command;
        first = 1;
        count = n - 1;
    } else {
        return RANK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bool error = false;
        int32_t id = GetArrayElement(first + i, source, RECORD_INT, &error);
        // One bad number fails the whole command, and the callers change nothing unless OK comes
        // back.
        if (error || id < 0) return DOMAIN;
        ids.push_back(id);
    }
    return OK;
}

int QwiDraw::SetGroup(const uint8_t* command) {
    int32_t id;
    if (count_of(command) < 2 || !integer_item(command, 1, id) || id < 0) return DOMAIN;
    // Only commands kept from now on are affected; existing entries hold the number they were
    // stored with.
    group_ = id;
    return OK;
}

int QwiDraw::DeleteGroup(const uint8_t* command) {
    std::vector<int32_t> ids;
    if (int rc = GroupIds(command, ids)) return rc;
    // Only entries are removed. A deleted group that was disabled stays disabled for new commands
    // under the same number.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const RetainedCommand& e) {
                                      return std::find(ids.begin(), ids.end(), e.group) != ids.end();
                                  }),
                   entries_.end());
    owner_.Repaint();
    return OK;
}

int QwiDraw::DisableGroup(const uint8_t* command) {
    std::vector<int32_t> ids;
    if (int rc = GroupIds(command, ids)) return rc;
    // Each number is held once, so GetState lists no repeats.
    for (int32_t id : ids)
        if (!IsGroupDisabled(id)) disabled_.push_back(id);
    owner_.Repaint();
    return OK;
}

int QwiDraw::EnableGroup(const uint8_t* command) {
    std::vector<int32_t> ids;
    if (int rc = GroupIds(command, ids)) return rc;
    if (disabled_.empty()) return OK;
    size_t before = disabled_.size();
    disabled_.erase(std::remove_if(disabled_.begin(), disabled_.end(),
                                   [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }),
                    disabled_.end());
    // When no number matched, the picture cannot have changed and the repaint is spared.
    if (disabled_.size() == before) return OK;
    owner_.Repaint();
    return OK;
}

// Mappings.

const MChart* QwiDraw::ChartInUse() const { return chart_coordinates_ ? owner_.ChartControl() : nullptr; }

// Turns a horizontal position into device units, through the chart when chart coordinates are in
// use. Otherwise the fraction is cut off towards zero after the offset is added: 10 points with no
// offset give 13.33, hence 13.
int QwiDraw::MapX(double x) const {
    if (const MChart* chart = ChartInUse()) return chart->XToPixel(x);
    return int(std::trunc(x * x_scale_ + x_offset_));
}
int QwiDraw::MapY(double y) const {
    if (const MChart* chart = ChartInUse()) return chart->YToPixel(y);
    return int(std::trunc(y * y_scale_ + y_offset_));
}
int QwiDraw::MapWidth(double w) const {
    if (const MChart* chart = ChartInUse()) return chart->XLengthToPixels(w);
    // A length leaves out the offset, or moving the origin would change the size of figures. The
    // result is negative when the scale is.
    return int(std::trunc(w * x_scale_));
}
int QwiDraw::MapHeight(double h) const {
    if (const MChart* chart = ChartInUse()) return chart->YLengthToPixels(h);
    return int(std::trunc(h * y_scale_));
}

// Fits the window given by SetScale to the present client area. With 400 pixels, origin 10 and
// extent 100, the scale is 4 and the offset -40, so 10 maps to 0 and 110 to 400.
void QwiDraw::UpdateWindowMapping() {
    if (!window_mapping_) return;
    QSize size = owner_.ClientSize();
    x_scale_ = size.width() / window_x_extent_;
    y_scale_ = size.height() / window_y_extent_;
    // The offsets use the new scales and must follow them. A negative extent turns the axis round:
    // 400 pixels with origin 200 and extent -200 map 200 to 0 and 0 to 400.
    y_offset_ = -y_scale_ * window_y_origin_;
    x_offset_ = -x_scale_ * window_x_origin_;
}

// State words.

int QwiDraw::SetPen(const uint8_t* command) {
    uint32_t n = count_of(command);
    if (n < 2 || n > 6) return LENGTH;
    int32_t style, width = 1;
    if (!integer_item(command, 1, style)) return DOMAIN;
    DrawColour colour = wrapper_.pen.colour;
    bool has_colour = false, has_width = false;
    // The count, word included, decides the form: 3 or 4 items hold the colour as one number, 5 or
    // 6 as red, green and blue. The larger count of each pair ends with a width.
    if (n == 3 || n == 4) {
        int32_t c;
        if (!integer_item(command, 2, c)) return DOMAIN;
        colour = DrawColour(c);
        has_colour = true;
        if (n == 4) {
            if (!integer_item(command, 3, width)) return DOMAIN;
            has_width = true;
        }
    } else if (n == 5 || n == 6) {
        if (int rc = rgb_of(command, 2, colour)) return rc;
        has_colour = true;
        if (n == 6) {
            if (!integer_item(command, 5, width)) return DOMAIN;
            has_width = true;
        }
    }
    // Patterned lines are for width 1 only, so a dotted style given with width 3 becomes solid.
    // Only a width in this command counts, not the pen's present one.
    if (has_width && width != 1) style = PEN_SOLID;
    if (style < 0 || style >= PEN_STYLE_COUNT) return NOT_AVAILABLE;
    // The pen is changed only after all items have passed, so a failed command leaves it whole. A
    // negative width is stored as 0.
    wrapper_.pen.style = style;
    if (has_colour) wrapper_.pen.colour = colour;
    if (has_width) wrapper_.pen.width = std::max(0, width);
    return OK;
}

int QwiDraw::SetBrush(const uint8_t* command, DrawResource& resource) {
    uint32_t n = count_of(command);
    if (n < 2) return LENGTH;
    int32_t style;
    if (!integer_item(command, 1, style)) return DOMAIN;
    if (style == PATTERN_BRUSH) {
        if (n != 3) return LENGTH;
        // The file is read on the first run only. Replays find the image in the resource and do
        // not need the file any more.
        if (!resource.pattern) {
            char name[FILE_NAME_LIMIT + 1];
            if (int rc = ArrayToAnsiString(RecordItem(command, 2), name, FILE_NAME_LIMIT)) return rc;
            auto pattern = std::make_shared<QImage>();
            if (!pattern->load(QString::fromLocal8Bit(name))) return DOMAIN;
            resource.pattern = pattern;
        }
        wrapper_.brush.pattern = resource.pattern;
        // The brush colour is left as it is, and a later plain brush given without a colour takes
        // it up again.
        wrapper_.brush.style = BRUSH_SOLID;
        return OK;
    }
    DrawColour colour = wrapper_.brush.colour;
    if (n == 3) {
        if (int rc = colour_item(command, 2, colour)) return rc;
    } else if (n == 5) {
        if (int rc = rgb_of(command, 2, colour)) return rc;
    } else if (n != 2) {
        return LENGTH;
    }
    if (style < 0 || style >= BRUSH_STYLE_COUNT) return NOT_AVAILABLE;
    // A set pattern makes this a pattern brush, so a plain style has to drop it. The image itself
    // lives on while a kept entry shares it.
    wrapper_.brush.pattern.reset();
    wrapper_.brush.style = style;
    wrapper_.brush.colour = colour;
    return OK;
}

int QwiDraw::SetColour(const uint8_t* command) {
    if (!IsNested(command)) return DOMAIN;
    uint32_t n = count_of(command);
    DrawColour fore = 0, back = text_background_;
    bool has_back = false;
    // Counting the word, 3 items are two colours, 4 are red, green and blue of the text, and 7 add
    // the same three parts for the background.
    switch (n) {
    case 2: {
        const uint8_t* item = RecordItem(command, 1);
        uint32_t k = count_of(item);
        // A single item may hold both colours, as six parts or as two numbers; any other item is
        // read as the text colour alone.
        if (RecordRankOf(item) == 1 && k == 6) {
            if (int rc = rgb_of(item, 0, fore)) return rc;
            if (int rc = rgb_of(item, 3, back)) return rc;
            has_back = true;
        } else if (RecordRankOf(item) == 1 && k == 2) {
            int32_t f, b;
            if (!integer_item(item, 0, f) || !integer_item(item, 1, b)) return DOMAIN;
            fore = DrawColour(f);
            back = DrawColour(b);
            has_back = true;
        } else if (int rc = colour_item(command, 1, fore)) {
            return rc;
        }
        break;
    }
    case 3:
        if (int rc = colour_item(command, 1, fore)) return rc;
        if (int rc = colour_item(command, 2, back)) return rc;
        has_back = true;
        break;
    case 4:
        if (int rc = rgb_of(command, 1, fore)) return rc;
        break;
    case 7:
        if (int rc = rgb_of(command, 1, fore)) return rc;
        if (int rc = rgb_of(command, 4, back)) return rc;
        has_back = true;
        break;
    default: return LENGTH;
    }
    // The text colour is stored in the font, which is one reason SetFont starts from a copy of the
    // current font.
    wrapper_.font.colour = fore;
    if (has_back) text_background_ = back;
    return OK;
}

int QwiDraw::SetFont(const uint8_t* command) {
    if (!IsNested(command)) return DOMAIN;
    uint32_t n = count_of(command);
    if (n > 6) return LENGTH;
    // The word alone is accepted and changes nothing.
    if (n < 2) return OK;
    // Working on a copy keeps the settings that are not given, and leaves the current font intact
    // if a later item is refused.
    DrawFont font = wrapper_.font;
    char name[FONT_NAME_LIMIT + 1];
    if (int rc = ArrayToAnsiString(RecordItem(command, 1), name, FONT_NAME_LIMIT)) return rc;
    std::string face = name;
    face = MappedFontName(face);
    // An empty name, or one over 31 characters after mapping, is passed over and the previous face
    // stays.
    if (!face.empty() && face.size() <= FACE_NAME_LIMIT) font.name = face;
    if (n > 2) {
        const uint8_t* size = RecordItem(command, 2);
        // An empty item leaves its setting alone, so later items can be given without choosing the
        // earlier ones.
        if (count_of(size) > 1) return LENGTH;
        if (count_of(size) == 1) {
            bool error = false;
            double points = GetArrayElementAsFloat(2, command, &error);
            if (error) return DOMAIN;
            // The size follows the current scale: 1.5 in character cells gives 1.5 * 16 = 24. The
            // absolute value is needed where y runs upwards, and being positive it counts as a
            // cell height.
            font.height = std::abs(MapHeight(points));
        }
    }
    if (n > 3) {
        const uint8_t* style = RecordItem(command, 3);
        if (count_of(style) > 1) return LENGTH;
        if (count_of(style) == 1) {
            int32_t bits;
            if (!integer_item(command, 3, bits)) return DOMAIN;
            // All four styles are replaced together: 5 means bold and underlined, and 0 turns
            // every one off.
            font.bold = bits & 1;
            font.italic = bits & 2;
            font.underline = bits & 4;
            font.strike_out = bits & 16;
        }
    }
    if (n > 4) {
        const uint8_t* set = RecordItem(command, 4);
        if (RecordTypeOf(set) != RECORD_CHAR) return DOMAIN;
        if (count_of(set) > 0) {
            static const std::pair<char, int> charsets[] = {{'a', 0},  {'b', 186}, {'d', 1},   {'e', 238}, {'g', 161},
                                                            {'m', 77}, {'o', 255}, {'s', 2},   {'t', 162}};
            // Only the first letter counts, in either case; a letter outside the table leaves the
            // character set unchanged.
            char letter = char(std::tolower(AplToAnsi(RecordDataOf(set)[0])));
            for (auto [l, code] : charsets)
                if (l == letter) font.charset = code;
        }
    }
    // Unlike the other settings, the escapement does not carry over from the previous font.
    font.escapement = 0;
    if (n > 5) {
        const uint8_t* angle = RecordItem(command, 5);
        if (count_of(angle) > 1) return LENGTH;
        if (count_of(angle) == 1) {
            int32_t tenths;
            if (!integer_item(command, 5, tenths)) return DOMAIN;
            font.escapement = tenths;
            wrapper_.SetTextAngle(tenths);
        }
    }
    wrapper_.font = font;
    return OK;
}

int QwiDraw::SetMode(const uint8_t* command) {
    uint32_t n = count_of(command);
    if (n >= 5) return LENGTH;
    // -1 means no change, whether an item is missing or given as -1: the values -1 7 set the
    // raster operation to 7 and leave the rest.
    int32_t values[3] = {LEAVE_SETTING, LEAVE_SETTING, LEAVE_SETTING};
    for (uint32_t i = 1; i < n; ++i)
        if (!integer_item(command, i, values[i - 1])) return DOMAIN;
    int32_t background = values[0], raster = values[1], fill = values[2];
    if (background != LEAVE_SETTING && background != 0 && background != 1) return DOMAIN;
    if (raster != LEAVE_SETTING && (raster < PEN_MODE_FIRST || raster > PEN_MODE_LAST)) return DOMAIN;
    if (fill != LEAVE_SETTING && fill != 0 && fill != 1) return DOMAIN;
    // Only the opaque bit is touched, so other text flags survive.
    if (background == 0) wrapper_.SetTextFlags(wrapper_.GetTextFlags() & ~TEXT_OPAQUE);
    if (background == 1) wrapper_.SetTextFlags(wrapper_.GetTextFlags() | TEXT_OPAQUE);
    if (raster != LEAVE_SETTING) wrapper_.pen.mode = raster;
    if (fill != LEAVE_SETTING) wrapper_.SetPolyFillMode(fill == 0 ? FILL_ALTERNATE : FILL_WINDING);
    return OK;
}

int QwiDraw::SetScale(const uint8_t* command) {
    uint32_t n = count_of(command);
    if (n == 2) {
        int32_t mode;
        if (!integer_item(command, 1, mode)) return DOMAIN;
        // Chart coordinates need an owner that has a chart. From then on the mapping methods ask
        // the chart and do not use the scale and offsets.
        if (mode == CHART_SCALE && owner_.ChartControl()) {
            chart_coordinates_ = true;
            window_mapping_ = false;
            return OK;
        }
        if (mode < SCALE_CELLS || mode > SCALE_MILLIMETRES) return DOMAIN;
        ScaleFactors(mode, x_scale_, y_scale_);
        // Left true, this would let the next UpdateWindowMapping overwrite the factors just set.
        window_mapping_ = false;
        chart_coordinates_ = false;
        return OK;
    }
    double v[6] = {0, 0, 0, 0, 0, 0};
    // The cap keeps i - 1 inside v when there are too many items; the switch below then refuses
    // the length.
    for (uint32_t i = 1; i < n && i < 6; ++i) {
        bool error = false;
        v[i - 1] = GetArrayElementAsFloat(i, command, &error);
        if (error) return DOMAIN;
    }
    double y_origin, x_origin, y_extent, x_extent;
    // Vertical values come before horizontal ones. Three items give the extents with the origin at
    // 0, five add the origin in front, and six have a leading mode that must be 0.
    switch (n) {
    case 3: y_origin = x_origin = 0; y_extent = v[0]; x_extent = v[1]; break;
    case 5: y_origin = v[0]; x_origin = v[1]; y_extent = v[2]; x_extent = v[3]; break;
    case 6:
        if (v[0] != 0) return DOMAIN;
        y_origin = v[1]; x_origin = v[2]; y_extent = v[3]; x_extent = v[4];
        break;
    default: return LENGTH;
    }
    // The extents are divisors in UpdateWindowMapping, so zero is refused before anything is
    // stored.
    if (y_extent == 0 || x_extent == 0) return DOMAIN;
    window_mapping_ = true;
    chart_coordinates_ = false;
    window_follows_resize_ = true;
    window_y_origin_ = y_origin;
    window_x_origin_ = x_origin;
    window_y_extent_ = y_extent;
    window_x_extent_ = x_extent;
    UpdateWindowMapping();
    return OK;
}

// Exports.

std::string QwiDraw::SvgDocument() {
    MSVGCanvas svg;
    ReplayOntoSvg(svg);
    QSize size = owner_.ClientSize();
    return svg.GetSvgText(size.width(), size.height());
}

QImage QwiDraw::Bitmap() {
    QSize size = owner_.ClientSize();
    // At least one pixel each way, since Qt cannot paint on an image without size.
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is copied, so all painting is finished
        // by then.
        QPainter painter(&image);
        MPainterCanvas canvas(&painter);
        ReplayOnto(canvas);
    }
    return image.copy(0, 0, size.width(), size.height());
}

int QwiDraw::GetSvg() {
    if (!owner_.HasControl()) return NOT_AVAILABLE;
    std::string text = SvgDocument();
    // Line feeds become carriage returns before translation. The work goes byte by byte, so the
    // length stays the same.
    for (char& c : text) c = char(c == '\n' ? AnsiToApl('\r') : AnsiToApl(uint8_t(c)));
    result_ = EncodeArray(ArrayValue::Chars(text));
    return OK;
}

// The bitmap as an integer matrix of colour numbers (red + 256 × green +
// 65536 × blue, as the drawing commands take them), a row per pixel row.
int QwiDraw::GetBitmap() {
    if (!owner_.HasControl()) return NOT_AVAILABLE;
    QImage image = Bitmap();
    std::vector<int32_t> values;
    // The cast makes the product a size_t, so a large image does not overflow an int.
    values.reserve(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            // Red goes in the low byte, the reverse of Qt's order: pure red gives 255 and pure
            // blue 16711680.
            values.push_back(int32_t(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16));
        }
    result_ = EncodeArray(ArrayValue::IntMatrix(uint32_t(image.height()), uint32_t(image.width()), std::move(values)));
    return OK;
}

QByteArray QwiDraw::Metafile() {
    QSize size = owner_.ClientSize();
    MEmfCanvas emf(size.width(), size.height());
    // An empty array stands for failure, which CopyToClipboard reports as NO_MEMORY.
    if (!emf.IsOpen()) return {};
    ReplayOnto(emf);
    return emf.Finish();
}

// The drawing goes on the clipboard as an enhanced metafile, and beside it
// as a bitmap and as SVG text for programs that take those.
int QwiDraw::CopyToClipboard() {
    if (!owner_.HasControl()) return NOT_AVAILABLE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return NOT_AVAILABLE;
    // The metafile is made before the clipboard is touched, so a failure leaves the old contents
    // there.
    QByteArray metafile = Metafile();
    if (metafile.isEmpty()) return NO_MEMORY;
    auto* data = new QMimeData;
    data->setData(EMF_MIME, metafile);
    data->setImageData(Bitmap());
    data->setData(SVG_MIME, QByteArray::fromStdString(SvgDocument()));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    clipboard->setMimeData(data);
    return OK;
}

}  // namespace kovawin
