// The Chart and Series classes (see qwi_chart.h).
#include "frontend/guisys/qwi_chart.h"

#include <QFileDialog>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/session/print_services.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;
using namespace kovawin::gui_ids;

// Words and names are read up to this many characters.
constexpr uint32_t WORD_LIMIT = 999;
// Longest path taken from the save dialog. A name given as text goes through word_of instead and
// is bound by WORD_LIMIT.
constexpr uint32_t FILE_NAME_LIMIT = 1000;
// A font description's answer is built in an area this much smaller.
constexpr uint32_t FONT_ANSWER_MARGIN = 64;
// Room demanded beyond the metafile's own bytes before "picture" is answered, so that the array
// record wrapped around the data has space as well.
constexpr uint32_t PICTURE_MARGIN = 256;
// Separates the labels given as one text, and replaces the newlines of the SVG answer.
constexpr char CR = 13;

// The position of a name is the code stored in chart_type, so the order must not change. Series
// types index the same table but stop at SERIES_TYPE_COUNT.
constexpr const char* CHART_TYPE_NAMES[CHART_TYPE_COUNT] = {
    "line", "scatter", "bar", "stair", "area", "hilo", "candle", "stackedbar", "horizbar", "horizstackedbar",
    "pie", "mixed"};
// A series takes the first seven chart type names, "line" to "candle". "stackedbar", at index 7,
// is a valid chart type but a DOMAIN error for a series.
constexpr int SERIES_TYPE_COUNT = 7;
// Indexed by the PLACE_ codes up to PLACE_RIGHT. "left" and "right" must stay behind
// "bottomright": the search for titles and notes ends at PLACE_BOTTOM_RIGHT, which is how those
// two words are kept for legends.
constexpr const char* PLACEMENT_NAMES[] = {"top", "topleft", "topright", "bottom", "bottomleft", "bottomright",
                                           "left", "right"};

// Character sets: the first letter of the name set and the name answered.
struct CharsetName {
    // Lower case, because the word of a set is lowered before its first letter is compared. Two
    // entries sharing a letter would make the later one win, as the search runs on after a match.
    char letter;
    // The number held in DrawFont::charset.
    int code;
    // What a font description answers for this code, whatever spelling was used to set it.
    const char* name;
};
// Setting "Greek" lowers the word, matches 'g' and stores 161; reading the font then finds 161 and
// answers "greek". A code outside this table is answered as an empty text.
constexpr CharsetName CHARSETS[] = {{'a', 0, "ansi"},        {'d', 1, "default"},    {'s', 2, "symbol"},
                                    {'m', 77, "mac"},        {'g', 161, "greek"},    {'t', 162, "turkish"},
                                    {'b', 186, "baltic"},    {'e', 238, "easteurope"}, {'o', 255, "oem"}};

// Markers as APL character codes, by marker code (0 none).
constexpr uint8_t MARKER_CHARS[] = {32, 45, 61, 80, 79, 18, 20, 123, 71, 96, 76, 89, 85, 91, 93};
// Must equal the number of entries in MARKER_CHARS, since it bounds both the search when a marker
// is set and the index when it is read.
constexpr int MARKER_COUNT = 15;
// Highest line type a series accepts; the lowest is 0.
constexpr int LINE_TYPE_LAST = 4;
// Highest fill pattern a series accepts; the lowest is 0.
constexpr int FILL_PATTERN_LAST = 7;

// Lowers the letters A to Z and leaves other bytes alone, so the result does not depend on the
// locale. The word tables above are in lower case, which is what makes the words of a set match in
// either case.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// APL codes of host text.
std::string apl_of_ansi(const std::string& ansi) {
    // One byte more than the text, for the terminator the conversion writes.
    std::vector<char> buffer(ansi.size() + 1);
    AnsiToAplString(ansi.c_str(), buffer.data(), buffer.size());
    // The conversion is taken as one character for one byte, so the length comes from the input
    // and not from a search for the terminator.
    return std::string(buffer.data(), ansi.size());
}

// A value record into the caller's area; 4 (with the size needed told to
// the System object) when it does not fit.
int put(QwiObj& object, const ArrayValue& value, uint8_t* area, uint32_t size) {
    // Encoded in memory of its own first, because the size is known just after encoding and the
    // caller's area must not be overrun.
    std::vector<uint8_t> record = EncodeArray(value);
    // The record has to be smaller than the area, not merely equal to it: a record of 100 bytes
    // needs an area of at least 101. On refusal the area is left untouched and the size is noted
    // on the System object for the caller to find.
    if (record.size() >= size) {
        object.System()->tooLarge = true;
        object.System()->neededSize = int32_t(record.size());
        return TOO_SMALL;
    }
    std::memcpy(area, record.data(), record.size());
    return OK;
}

// The common path for text answers: host text to APL codes, then a character vector, then the size
// check of put.
int put_text(QwiObj& object, const std::string& ansi, uint8_t* area, uint32_t size) {
    return put(object, ArrayValue::Chars(apl_of_ansi(ansi)), area, size);
}

// The method's answer as the System object's pending result.
void set_pending(QwiObj& object, const ArrayValue& value) {
    // The result and its flag change together under the System object's lock, so that a thread
    // taking the same lock cannot see the flag without the result. A later answer replaces one
    // still pending.
    QwiSystem* system = object.System();
    std::lock_guard guard(system->lock);
    system->pendingResult = EncodeArray(value);
    system->hasPendingResult = true;
}

// Reads an array as a short host word and hands back the failure code of the conversion unchanged.
// The word is assigned on success alone, so a caller's earlier value survives an error. A null
// value is a DOMAIN error.
int word_of(const uint8_t* value, std::string& word) {
    if (!value) return DOMAIN;
    // The limit counts characters, so the buffer has one byte more for the terminator.
    std::vector<char> buffer(WORD_LIMIT + 1);
    if (int rc = ArrayToAnsiString(value, buffer.data(), WORD_LIMIT)) return rc;
    word = buffer.data();
    return OK;
}

// Looks at rank and length but not at the type, so an empty numeric vector counts as empty just as
// an empty text does.
bool is_empty_vector(const uint8_t* value) {
    return RecordRankOf(value) == 1 && RecordShapeOf(value, 0) == 0;
}

// A text property: an empty vector clears it.
int set_text(const uint8_t* value, std::string& text) {
    // Null is refused before the emptiness test, which reads the record's header.
    if (!value) return DOMAIN;
    if (is_empty_vector(value)) {
        text.clear();
        return OK;
    }
    // The converter allocates the block and this function owns it. It is released with free on
    // success and failure alike, and a block still null is harmless there. The old text stays when
    // the conversion fails.
    char* block = nullptr;
    int rc = ArrayToNewAnsiString(value, &block);
    if (rc == OK) text = block;
    std::free(block);
    return rc;
}

// Exactly `n` numbers.
int get_numbers(const uint8_t* value, double* out, uint32_t n) {
    // Reads at most n numbers into the caller's array and then insists on having got n of them, so
    // too few is a LENGTH error. The array may have been written to by then, and a caller has to
    // look at the code before using it.
    if (!value) return DOMAIN;
    uint32_t count = 0;
    if (int rc = GetArrayFloats(value, out, n, &count)) return rc;
    return count == n ? OK : LENGTH;
}

// Tick values and value vectors: a scalar, a vector, or a one-row matrix
// of numbers.
int set_number_vector(const uint8_t* value, std::vector<double>& target) {
    // Replaces the target with the numbers of the value, flattening the shapes it accepts. A 1 by
    // 5 matrix gives five numbers, while a 5 by 1 matrix is a RANK error. An empty numeric vector
    // empties the target, which is how ticks or values are cleared.
    if (!value) return DOMAIN;
    // The type is tested before the shape, so an empty text is a DOMAIN error here although it
    // clears a text property.
    uint8_t type = RecordTypeOf(value);
    if (type != RECORD_BOOL && type != RECORD_INT && type != RECORD_FLOAT) return DOMAIN;
    unsigned rank = RecordRankOf(value);
    // A scalar keeps this count of one.
    uint32_t n = 1;
    if (rank == 1) n = RecordShapeOf(value, 0);
    else if (rank == 2 && RecordShapeOf(value, 0) == 1) n = RecordShapeOf(value, 1);
    else if (rank != 0) return RANK;
    // The numbers are read into a separate vector and moved over at the end, so a failed read
    // leaves the chart's or the series' old values in place.
    std::vector<double> numbers(n);
    // With no elements there is nothing to fetch, and the reader is not called with an empty
    // buffer.
    if (n > 0) {
        uint32_t count = 0;
        if (int rc = GetArrayFloats(value, numbers.data(), n, &count)) return rc;
    }
    target = std::move(numbers);
    return OK;
}

// One or two colours: colour numbers, or three or six components 0 to
// 255.  The second is -3 when only one is given.
int parse_colour_pair(const uint8_t* value, ChartColour& first, ChartColour& second) {
    // The count of numbers decides their meaning: one or two are colour numbers, three or six are
    // components, and four or five are a LENGTH error. The results may hold -1 after a DOMAIN
    // error, so callers must test the code before storing them.
    if (!value) return DOMAIN;
    int32_t v[6] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, v, 6, &count)) return rc;
    // Packs three components into a colour number with red in the lowest byte: 255 128 0 becomes
    // 255 + 128 * 256 + 0 = 33023. A component outside 0 to 255 gives -1, which no valid triple
    // can produce.
    auto rgb = [](const int32_t* c) -> int {
        for (int i = 0; i < 3; ++i)
            if (c[i] < 0 || c[i] > 255) return -1;
        return c[0] | c[1] << 8 | c[2] << 16;
    };
    // Colour numbers pass through without a range check, so negative special values such as
    // CHART_DEFAULT_COLOUR reach the callers, which treat them each in their own way.
    switch (count) {
        case 1: first = v[0]; second = CHART_TRANSPARENT; return OK;
        case 2: first = v[0]; second = v[1]; return OK;
        case 3: first = rgb(v); second = CHART_TRANSPARENT; return first < 0 ? DOMAIN : OK;
        case 6:
            first = rgb(v);
            second = rgb(v + 3);
            return first < 0 || second < 0 ? DOMAIN : OK;
        default: return LENGTH;
    }
}

// Labels: CR-separated text, a nested vector of texts, or a character
// matrix of one label a row with trailing blanks removed.
int set_labels(const uint8_t* value, std::vector<std::string>& labels) {
    // Builds the new labels aside and replaces the old ones at the end, so an error leaves the
    // chart's labels as they were. An empty text yields no labels at all and so removes them.
    if (!value) return DOMAIN;
    std::vector<std::string> made;
    uint8_t type = RecordTypeOf(value);
    unsigned rank = RecordRankOf(value);
    if (type == RECORD_CHAR && rank <= 1) {
        std::string ansi(RecordCountOf(value), ' ');
        if (!ansi.empty()) {
            // The text is converted as a whole before it is split, so the separator is searched
            // for in host text.
            std::string apl = RecordChars(value);
            std::vector<char> buffer(apl.size() + 1);
            AplToAnsiString(apl.c_str(), buffer.data(), buffer.size());
            ansi.assign(buffer.data(), apl.size());
            size_t start = 0;
            // Cuts at each CR: "Jan", CR, "Feb" gives two labels, and a trailing CR gives one
            // more, empty, label. The loop has to push before it tests for the end, or the last
            // label would be lost.
            for (;;) {
                size_t end = ansi.find(CR, start);
                // When no CR is left, end is npos and end - start is a huge number; the minimum
                // with WORD_LIMIT turns it into a usable length. Longer labels are cut at 999
                // characters.
                made.push_back(ansi.substr(start, std::min<size_t>(end - start, WORD_LIMIT)));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    } else if (type == RECORD_NESTED && rank == 1) {
        // Each item has to convert to text by itself. The first that does not ends the set with
        // NO_MEMORY, whatever code the conversion gave.
        for (uint32_t i = 0; i < RecordShapeOf(value, 0); ++i) {
            char* block = nullptr;
            // The block belongs to this loop: its text is copied into the list and the block is
            // then freed, also when the conversion failed.
            int rc = ArrayToNewAnsiString(RecordItem(value, i), &block);
            if (rc == OK) made.emplace_back(block);
            std::free(block);
            if (rc != OK) return NO_MEMORY;
        }
    } else if (type == RECORD_CHAR && rank == 2) {
        // Characters lie row after row. In a 2 by 3 matrix holding "ab cde", row 0 is "ab " and
        // becomes "ab", and row 1 starts at offset 3 and is "cde".
        uint32_t rows = RecordShapeOf(value, 0), columns = RecordShapeOf(value, 1);
        std::string apl = RecordChars(value);
        for (uint32_t r = 0; r < rows; ++r) {
            // The offset uses the full column count even where the label is cut to WORD_LIMIT,
            // otherwise later rows would start in the wrong place. The product is formed in size_t
            // so that it cannot overflow 32 bits.
            std::string row = apl.substr(size_t(r) * columns, std::min<uint32_t>(columns, WORD_LIMIT));
            std::vector<char> buffer(row.size() + 1);
            AplToAnsiString(row.c_str(), buffer.data(), buffer.size());
            std::string ansi(buffer.data(), row.size());
            while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
            // A blank row still adds an empty label, which keeps the following labels at their
            // positions.
            made.push_back(ansi);
        }
    } else {
        return DOMAIN;
    }
    // Reached when the whole value was understood, so the chart never holds half a list.
    labels = std::move(made);
    return OK;
}

// Answers a nested vector with one text per label, whichever of the three forms was used to set
// them. Without labels the answer is an empty text, which set_labels takes back as "no labels".
int get_labels(QwiObj& object, const std::vector<std::string>& labels, uint8_t* area, uint32_t size) {
    if (labels.empty()) return put(object, ArrayValue::Chars(""), area, size);
    std::vector<ArrayValue> items;
    for (const std::string& label : labels) items.push_back(ArrayValue::Chars(apl_of_ansi(label)));
    return put(object, ArrayValue::Nested(std::move(items)), area, size);
}

// Turns a word into a PLACE_ code, or -1 where the word is not allowed for this kind of part.
// Legends know top, left, right and none; titles and notes know the six top and bottom places, so
// "left" is refused for a title and "bottom" for a legend.
int placement_code(const std::string& word, bool legend) {
    std::string w = lower(word);
    if (legend) {
        if (w == "top") return PLACE_TOP;
        if (w == "left") return PLACE_LEFT;
        if (w == "right") return PLACE_RIGHT;
        // Absence is a choice for legends alone: an empty word for a title or a note finds no
        // match below and gives -1.
        if (w == "none" || w.empty()) return PLACE_NONE;
        return -1;
    }
    // Runs from "top" to "bottomright". The index of the match is itself the code.
    for (int i = 0; i <= PLACE_BOTTOM_RIGHT; ++i)
        if (w == PLACEMENT_NAMES[i]) return i;
    return -1;
}

// The inverse of placement_code. PLACE_NONE is answered as an empty text, which is tested first
// because it has no entry in the name table, and a legend accepts that empty text again.
std::string placement_word(uint8_t code) {
    if (code == PLACE_NONE) return "";
    return code <= PLACE_RIGHT ? PLACEMENT_NAMES[code] : "unknown";
}

// The chart's setting that one of several members of a kind names.
std::string& chart_text(MChart& c, int member) {
    // Returns a reference, so the same lookup serves reading and writing. The default stands for
    // the caption, which is the chart's title; a text member put into the table without a case
    // here would silently read and change the title.
    switch (member) {
        case MEMBER_SUBTITLE:
            return c.subtitle;
        case MEMBER_NOTE:
            return c.note;
        case MEMBER_XAXISLABEL:
            return c.x_axis_title;
        case MEMBER_YAXISLABEL:
            return c.y_axis_title;
        case MEMBER_YALTAXISLABEL:
            return c.alternate_axis_title;
        default: return c.title;
    }
}

// The default is the border flag. As with the texts, a new flag member needs its own case or it
// will act on the border.
bool& chart_flag(MChart& c, int member) {
    switch (member) {
        case MEMBER_MONOCHROME:
            return c.monochrome;
        case MEMBER_XLOGSCALE:
            return c.x_log;
        case MEMBER_YLOGSCALE:
            return c.y_log;
        case MEMBER_YALTLOGSCALE:
            return c.alternate_log;
        default: return c.border;
    }
}

// The default is the width of the chart's lines, separate from the line_width that a series holds.
int32_t& chart_width(MChart& c, int member) {
    switch (member) {
        case MEMBER_AXISWIDTH:
            return c.axis_width;
        case MEMBER_GRIDWIDTH:
            return c.grid_width;
        default: return c.line_width;
    }
}

// Picks what the user asked of one axis: ticks, labels and crossing. The default covers the
// members of the alternate y axis.
AxisRequest& chart_request(MChart& c, int member) {
    switch (member) {
        case MEMBER_XMAJORTICKS:
        case MEMBER_XMINORTICKS:
        case MEMBER_XINTERCEPT:
        case MEMBER_XLABELS:
            return c.x_request;
        case MEMBER_YMAJORTICKS:
        case MEMBER_YMINORTICKS:
        case MEMBER_YINTERCEPT:
        case MEMBER_YLABELS:
            return c.y_request;
        default: return c.alternate_request;
    }
}

// Chooses the axis first and then between its minor and major list. Members not named as minor
// give the major list.
std::vector<double>& chart_ticks(MChart& c, int member) {
    AxisRequest& request = chart_request(c, member);
    return member == MEMBER_XMINORTICKS || member == MEMBER_YMINORTICKS || member == MEMBER_YALTMINORTICKS
               ? request.minor
               : request.major;
}

// The default is the title's colour.
ChartColour& chart_colour(MChart& c, int member) {
    switch (member) {
        case MEMBER_COLORNOTE:
            return c.note_colour;
        case MEMBER_COLORAXIS:
            return c.axis_colour;
        case MEMBER_COLORGRID:
            return c.grid_colour;
        case MEMBER_COLORLEGEND:
            return c.legend_colour;
        default: return c.title_colour;
    }
}

// The default is the title's placement.
uint8_t& chart_placement(MChart& c, int member) {
    switch (member) {
        case MEMBER_PLACENOTE:
            return c.note_placement;
        case MEMBER_PLACELEGEND:
            return c.legend_placement;
        default: return c.title_placement;
    }
}

// A part's font (none: the base font's) and its size ratio.
struct FontPart {
    // A reference to the owning pointer and not to the font, because a set may have to create the
    // font. It points into the chart, so a FontPart must not be kept longer than the chart.
    std::unique_ptr<DrawFont>& font;
    // Nonzero means a size relative to the base font; 0 means that the font's own height counts.
    double& ratio;
};

// Pairs a font with its ratio so that the two cannot be mixed up between parts. The default is the
// title.
FontPart chart_font_part(MChart& c, int member) {
    switch (member) {
        case MEMBER_FONTNOTE:
            return {c.note_font, c.note_ratio};
        case MEMBER_FONTAXIS:
            return {c.axis_font, c.axis_ratio};
        case MEMBER_FONTLEGEND:
            return {c.legend_font, c.legend_ratio};
        default: return {c.title_font, c.title_ratio};
    }
}

// Const, as the ranges can be read but have no set routine in the member table.
const AxisRange& chart_range(const MChart& c, int member) {
    switch (member) {
        case MEMBER_YSCALE:
            return c.y_range;
        case MEMBER_YALTSCALE:
            return c.alternate_range;
        default: return c.x_range;
    }
}

// Reads the crossing that is in use, while a set goes to the crossing in chart_request. A value
// just set may therefore differ from the one read.
double chart_crossing(const MChart& c, int member) {
    switch (member) {
        case MEMBER_YINTERCEPT:
            return c.y_crossing;
        case MEMBER_XALTINTERCEPT:
            return c.alternate_crossing;
        default: return c.x_crossing;
    }
}

// The class number is what makes the cast valid. A missing parent or one of another class gives
// null, and a series under such a parent simply has no chart.
QwiChart* chart_parent(QwiObj* parent) {
    return parent && parent->classId == CLASS_CHART ? static_cast<QwiChart*>(parent) : nullptr;
}

}  // namespace

// The chart.

QwiChart::QwiChart(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object), chart_(new MChart(parent_object->control)), draw_(*this, nullptr) {
    // chart_parent recognises a chart by this number. The parent object must not be null here,
    // since its control has already been used as the parent of the new widget.
    classId = CLASS_CHART;
    AttachControl(chart_);
    // The control merely points at a list that is a member of this object, so the destructor has
    // to clear the pointer again.
    chart_->drawing_list = &draw_;
    chart_->show();
}

QwiChart::~QwiChart() {
    // The control is deleted later by the object core; it must not replay
    // this list after it is gone.
    chart_->drawing_list = nullptr;
}

// The whole control counts as client area, in pixels; nothing is taken off for a border.
QSize QwiChart::ClientSize() const { return chart_->size(); }

void QwiChart::Invalidate() {
    // While "update" is off the request is dropped, not remembered. The settings themselves are
    // stored all the same, and switching "update" on again asks for a repaint that shows them
    // together.
    if (!chart_->update_off) chart_->update();
}

// Answers four items: name, size, styles and character set. A part without a font of its own
// reports the chart's base font, and the base font itself is read by passing an empty part.
int QwiChart::GetFont(std::unique_ptr<DrawFont>& part, double ratio, uint8_t* area, uint32_t size) {
    const DrawFont& f = part ? *part : chart_->font;
    std::string charset;
    // A code that is not in the table leaves the word empty.
    for (const CharsetName& c : CHARSETS)
        if (c.code == f.charset) charset = c.name;
    // Sums the styles as bits: bold 1, italic 2, underline 4, strike out 16. Bold and underlined
    // is 5. SetFont reads the same bits, so an answer can be set again unchanged.
    int styles = (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strike_out ? 16 : 0);
    // A ratio, where there is one, is answered in place of the point size, in the same item.
    // SetFont tells the two apart by whether the number is above 1.
    double shown = ratio != 0 ? ratio : double(FontPointSize(f));
    std::vector<ArrayValue> items;
    items.push_back(ArrayValue::Chars(apl_of_ansi(MappedFontName(f.name))));
    items.push_back(ArrayValue::Float(shown));
    items.push_back(ArrayValue::Int(styles));
    items.push_back(ArrayValue::Chars(apl_of_ansi(charset)));
    // The sizes are unsigned, so this test must come before the subtraction: an area of 60 bytes
    // would otherwise wrap round to a huge size and pass the check in put.
    if (size <= FONT_ANSWER_MARGIN) return TOO_SMALL;
    return put(*this, ArrayValue::Nested(std::move(items)), area, size - FONT_ANSWER_MARGIN);
}

// Takes a font name alone, or a nested vector of up to four items in the order GetFont answers
// them. Items left out at the end keep what the font has, so a one-item vector changes the name
// and nothing else.
int QwiChart::SetFont(std::unique_ptr<DrawFont>& part, double& ratio, const uint8_t* value) {
    if (!value) return DOMAIN;
    // A part starts as a copy of the base font and is separate from then on: later changes of the
    // base font's name or styles do not reach it.
    if (!part) part = std::make_unique<DrawFont>(chart_->font);
    // An empty name is accepted and leaves the font's name alone, which lets a caller set the size
    // or styles without knowing the name.
    auto set_name = [&](const uint8_t* item) {
        std::string word;
        if (int rc = word_of(item, word)) return rc;
        if (!word.empty()) part->name = MappedFontName(word);
        return OK;
    };
    // A plain text is a name by itself. Other values must be a nested vector, so a bare number is
    // a DOMAIN error.
    uint8_t type = RecordTypeOf(value);
    if (type == RECORD_CHAR) return set_name(value);
    if (type != RECORD_NESTED || RecordRankOf(value) != 1) return DOMAIN;
    uint32_t n = RecordShapeOf(value, 0);
    if (n > 4) return LENGTH;
    if (n >= 1)
        if (int rc = set_name(RecordItem(value, 0))) return rc;
    if (n >= 2) {
        double d = 0;
        uint32_t count = 0;
        if (int rc = GetArrayFloats(RecordItem(value, 1), &d, 1, &count)) return rc;
        if (count == 1) {
            // Above 1 the number is a point size, otherwise a ratio to the base font, so exactly 1
            // is a ratio. Points lose their fraction and become a negative height in pixels: with
            // a LOGICAL_DPI of 96, 12.7 becomes 12 and then -16. The ratio is reset to 0 so that
            // the new height counts.
            if (d > 1.0) {
                part->height = -int(std::lround(std::trunc(d) * LOGICAL_DPI / 72.0));
                ratio = 0;
            } else {
                // The height is left alone; GetFont will answer this ratio in place of a point
                // size.
                ratio = d;
            }
        }
    }
    // The number replaces the four styles together, so 0 turns them off and 2 leaves italic alone
    // on.
    if (n >= 3) {
        int32_t bits = 0;
        uint32_t count = 0;
        if (int rc = GetArrayIntegers(RecordItem(value, 2), &bits, 1, &count)) return rc;
        part->bold = bits & 1;
        part->italic = bits & 2;
        part->underline = bits & 4;
        part->strike_out = bits & 16;
    }
    // The first letter decides, so "g" and "Greek" mean the same. An empty word or an unknown
    // letter keeps the character set as it was and is no error.
    if (n >= 4) {
        std::string word;
        if (int rc = word_of(RecordItem(value, 3), word)) return rc;
        word = lower(word);
        for (const CharsetName& c : CHARSETS)
            if (!word.empty() && word[0] == c.letter) part->charset = c.code;
    }
    return OK;
}

// Takes a file name, or a pair of name and kind. An empty name asks the user through a dialog;
// otherwise the file is written at once. Both ways end in SaveTo.
int QwiChart::Save(const uint8_t* value) {
    if (!value) return DOMAIN;
    if (!ServesFileMember()) return NO_MEMORY;
    const uint8_t* file = value;
    // Stays -1 when the value names no kind, which the dialog and SaveTo both test for.
    int kind = -1;
    if (RecordTypeOf(value) == RECORD_NESTED) {
        // The pair must have exactly two items; another rank is reported as LENGTH too.
        if (RecordRankOf(value) != 1 || RecordShapeOf(value, 0) != 2) return LENGTH;
        file = RecordItem(value, 0);
        int32_t k = 0;
        if (int rc = GetArraySingleInteger(RecordItem(value, 1), &k)) return rc;
        // Kinds are the indexes of CHART_SAVE_FILTERS, so the limit here has to move with that
        // list and with the loops over it below.
        if (k < 0 || k > 2) return DOMAIN;
        kind = k;
    }
    if (RecordRankOf(file) == 1 && RecordShapeOf(file, 0) == 0) {
        // The name from the save dialog, which the worker waits for (only a
        // set of the member alone may show it; see QwiSystem::dialogSetAllowed).
        if (!System()->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
        // With a kind given the dialog offers that one filter, so the user cannot pick a format
        // that contradicts it; without one it offers the three.
        QStringList filters;
        for (int i = 0; i < 3; ++i)
            if (kind < 0 || kind == i) filters << CHART_SAVE_FILTERS[i];
        auto* dialog = new QFileDialog;
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilters(filters);
        // The routine runs when the dialog has finished, which is why it captures the kind by
        // value and takes the dialog as an argument. Its code is the outcome of saving.
        return fileDialog_.Show(System(), dialog, [this, kind](QDialog& finished, int result) {
            auto& chosen = static_cast<QFileDialog&>(finished);
            // Cancelling is not an error: no file is written and the answer is OK.
            if (result != QDialog::Accepted || chosen.selectedFiles().isEmpty()) return OK;
            int written = kind;
            // Without a given kind, the filter the user chose supplies it. The loop is skipped
            // when the kind is known and stops at the first match.
            for (int i = 0; written < 0 && i < 3; ++i)
                if (chosen.selectedNameFilter() == CHART_SAVE_FILTERS[i]) written = i;
            // The path is cut to FILE_NAME_LIMIT characters before it is converted to the local
            // 8-bit encoding, in which a character may take more than one byte.
            return SaveTo(chosen.selectedFiles().constFirst().left(int(FILE_NAME_LIMIT)).toLocal8Bit().toStdString(),
                          written);
        });
    }
    std::string file_name;
    if (int rc = word_of(file, file_name)) return rc;
    return SaveTo(file_name, kind);
}

// Without a kind the chart is written as a metafile, whatever the name.
int QwiChart::SaveTo(const std::string& file_name, int kind) {
    // The file codes lie one above the kinds, so kind 0 is passed as 1 and kind 2 as 3. The order
    // of the save filters and of the CHART_FILE_ codes must agree for this to hold.
    return chart_->SaveToFile(file_name, kind < 0 ? CHART_FILE_EMF : kind + 1);
}

// Serves the four conversion methods, told apart by the member. The pair is y first and x second,
// both in the argument and in the answer.
int QwiChart::Convert(int member, const uint8_t* value) {
    double yx[2] = {};
    if (int rc = get_numbers(value, yx, 2)) return rc;
    bool alternate = member == MEMBER_CHARTALTTOPOINT || member == MEMBER_POINTTOCHARTALT;
    // Selects the scale for the conversions below and is cleared again after them. A return added
    // between the two would leave the chart on the alternate scale.
    chart_->using_alternate_scale = alternate;
    // Points are in the chart's scale units; the control works in pixels.
    double x = 1, y = 1;
    // The factors are pixels per scale unit, so pixels are divided by them and units multiplied.
    GetScaleFactors(x, y, false);
    double result[2] = {};
    // From chart values to a point. With a y factor of 2, a value drawn at pixel 150 is answered
    // as 75.
    if (member == MEMBER_CHARTTOPOINT || member == MEMBER_CHARTALTTOPOINT) {
        result[0] = chart_->YToPixel(yx[0]) / y;
        result[1] = chart_->XToPixel(yx[1]) / x;
    } else {
        // Whole pixels, the fraction dropped.
        result[0] = chart_->PixelToY(int(std::trunc(yx[0] * y)));
        result[1] = chart_->PixelToX(int(std::trunc(yx[1] * x)));
    }
    chart_->using_alternate_scale = false;
    // These members are set with an argument and have no answer area of their own, so the answer
    // travels through the System object.
    set_pending(*this, ArrayValue::Floats({result[0], result[1]}));
    return OK;
}

// A set of a setting that succeeds repaints the chart; the methods
// repaint nothing.
const QwiMemberTable& QwiChart::Members() {
    using M = QwiChart;
    // Passes the code through and repaints on success. It is static so that the routines below can
    // call it without capturing it; a routine with captures would not convert to the plain
    // function pointers a table row can hold.
    static constexpr auto repainted = [](M& o, int rc) {
        if (rc == OK) o.Invalidate();
        return rc;
    };
    // One routine serves several rows: the member number it is given selects the setting. The same
    // holds for the other pairs of routines below.
    constexpr auto text_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        return put_text(o, chart_text(*o.chart_, member), area, size);
    };
    constexpr auto text_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, set_text(value, chart_text(*o.chart_, member)));
    };
    constexpr auto flag_get = [](M& o, int member, uint8_t* area, uint32_t) {
        return MakeBooleanScalar(area, chart_flag(*o.chart_, member));
    };
    constexpr auto flag_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, ReadOneBoolean(value, chart_flag(*o.chart_, member)));
    };
    constexpr auto width_get = [](M& o, int member, uint8_t* area, uint32_t) {
        return MakeIntegerScalar(area, chart_width(*o.chart_, member));
    };
    constexpr auto width_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, ReadOneInteger(value, chart_width(*o.chart_, member)));
    };
    constexpr auto range_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        const AxisRange& range = chart_range(*o.chart_, member);
        return put(o, ArrayValue::Floats({range.low, range.high}), area, size);
    };
    constexpr auto ticks_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        return put(o, ArrayValue::Floats(chart_ticks(*o.chart_, member)), area, size);
    };
    constexpr auto ticks_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, set_number_vector(value, chart_ticks(*o.chart_, member)));
    };
    constexpr auto crossing_get = [](M& o, int member, uint8_t* area, uint32_t) {
        return MakeFloatScalar(area, chart_crossing(*o.chart_, member));
    };
    // The number goes to the axis request and not to the crossing that crossing_get reads.
    constexpr auto crossing_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, get_numbers(value, &chart_request(*o.chart_, member).crossing, 1));
    };
    constexpr auto labels_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        return get_labels(o, chart_request(*o.chart_, member).labels, area, size);
    };
    constexpr auto labels_set = [](M& o, int member, const uint8_t* value) {
        return repainted(o, set_labels(value, chart_request(*o.chart_, member).labels));
    };
    constexpr auto colour_get = [](M& o, int member, uint8_t* area, uint32_t) {
        return MakeIntegerScalar(area, chart_colour(*o.chart_, member));
    };
    // Only the first colour is used; the default colour is black.
    constexpr auto colour_set = [](M& o, int member, const uint8_t* value) {
        // The second colour has to be given to the parser but is then dropped. The setting is
        // written on success alone, so a bad colour keeps the old one.
        ChartColour first = 0, second = 0;
        int rc = parse_colour_pair(value, first, second);
        if (rc == OK) chart_colour(*o.chart_, member) = first == CHART_DEFAULT_COLOUR ? 0 : first;
        return repainted(o, rc);
    };
    constexpr auto font_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        FontPart part = chart_font_part(*o.chart_, member);
        return o.GetFont(part.font, part.ratio, area, size);
    };
    constexpr auto font_set = [](M& o, int member, const uint8_t* value) {
        FontPart part = chart_font_part(*o.chart_, member);
        return repainted(o, o.SetFont(part.font, part.ratio, value));
    };
    constexpr auto placement_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        return put_text(o, placement_word(chart_placement(*o.chart_, member)), area, size);
    };
    constexpr auto placement_set = [](M& o, int member, const uint8_t* value) {
        std::string word;
        if (int rc = word_of(value, word)) return rc;
        // The legend has its own set of words, so the same word may be right for one member and a
        // DOMAIN error for another.
        int code = placement_code(word, member == MEMBER_PLACELEGEND);
        if (code < 0) return DOMAIN;
        chart_placement(*o.chart_, member) = uint8_t(code);
        return repainted(o, OK);
    };
    constexpr auto convert = [](M& o, int member, const uint8_t* value) { return o.Convert(member, value); };
    // Built once, at the first call, and shared by the charts. The base's table is linked in for
    // the inherited members. A row holds the member, its type, its get and its set routine;
    // leaving out the set routine makes a member that this class does not set.
    static const QwiMemberTable table =
        QwiMemberTable::
            Of<M>(&QwiVisbase::Members(), {
                                              {MEMBER_CAPTION, MemberType::Text, text_get, text_set},
                                              {MEMBER_BORDER, MemberType::Boolean, flag_get, flag_set},
                                              {MEMBER_STYLE, MemberType::Integer,
                                               IntegerGetter<M>([](M& o) { return int32_t(o.chart_->style); }),
                                               [](M& o, int, const uint8_t* value) {
                                                   // Read as a signed number and stored unsigned with
                                                   // the same bits, so a style with the top bit set
                                                   // comes back as the negative number it was set with.
                                                   int32_t n = 0;
                                                   int rc = ReadOneInteger(value, n);
                                                   if (rc == OK) o.chart_->style = uint32_t(n);
                                                   return repainted(o, rc);
                                               }},
                                              {MEMBER_UPDATE, MemberType::Boolean,
                                               BooleanGetter<M>([](M& o) { return !o.chart_->update_off; }),
                                               [](M& o, int, const uint8_t* value) {
                                                   bool on = false;
                                                   int rc = ReadOneBoolean(value, on);
                                                   // Must be stored before the repaint is asked for:
                                                   // switching "update" on then repaints at once, and
                                                   // switching it off makes Invalidate do nothing.
                                                   if (rc == OK) o.chart_->update_off = !on;
                                                   return repainted(o, rc);
                                               }},
                                              // The pair is the object's, read back through the base; the
                                              // chart draws black on white where neither it nor a parent
                                              // gives a colour.
                                              {MEMBER_COLOUR, MemberType::Any, nullptr,
                                               [](M& o, int, const uint8_t* value) {
                                                   if (!value) return DOMAIN;
                                                   int32_t fore = 0, back = 0;
                                                   int rc = o.SetColours(value, fore, back);
                                                   if (rc == OK) {
                                                       o.chart_->foreground = fore < 0 ? 0 : fore;
                                                       o.chart_->background = back < 0 ? 0xFFFFFF : back;
                                                   }
                                                   return repainted(o, rc);
                                               }},
                                              // The base font: a font name or the same description as a part.
                                              {
                                                  MEMBER_FONT, MemberType::Nested,
                                                  [](M& o, int, uint8_t* area, uint32_t size) {
                                                      // Left null on purpose, which makes GetFont fall
                                                      // back to the chart's base font; the ratio of 0
                                                      // makes it answer points.
                                                      std::unique_ptr<DrawFont> base;
                                                      return o.GetFont(base, 0, area, size);
                                                  },
                                                  [](M& o, int, const uint8_t* value) {
                                                      // SetFont works on a font held by a unique_ptr,
                                                      // while the base font is a plain member of the
                                                      // chart, so a copy is edited and written back.
                                                      std::unique_ptr<DrawFont> base =
                                                          std::make_unique<DrawFont>(o.chart_->font);
                                                      // The base font has nothing to be relative to, so
                                                      // this ratio is dropped: a size of 1 or less leaves
                                                      // the base font's height unchanged.
                                                      double ratio = 0;
                                                      int rc = o.SetFont(base, ratio, value);
                                                      o.chart_->font = *base;
                                                      return repainted(o, rc);
                                                  }},
                                              {MEMBER_PICTURE, MemberType::Integer,
                                               [](M& o, int, uint8_t* area, uint32_t size) {
                                                   QByteArray metafile = o.chart_->MakeMetafile();
                                                   if (metafile.isEmpty()) return NO_MEMORY;
                                                   // Tested before the words are built, which spares
                                                   // the copying when the answer cannot fit.
                                                   if (uint32_t(metafile.size()) + PICTURE_MARGIN > size)
                                                       return TOO_SMALL;
                                                   // The bytes are answered as whole 4-byte integers,
                                                   // rounded up: 10 bytes need (10 + 3) / 4 = 3 words,
                                                   // and the 2 bytes left over stay zero.
                                                   std::vector<int32_t> words((size_t(metafile.size()) + 3) / 4, 0);
                                                   std::memcpy(words.data(), metafile.constData(),
                                                               size_t(metafile.size()));
                                                   return put(o, ArrayValue::Ints(std::move(words)), area, size);
                                               }},
                                              // Left, right, top, bottom in the chart's scale units.
                                              {
                                                  MEMBER_MARGIN, MemberType::Number,
                                                  [](M& o, int, uint8_t* area, uint32_t size) {
                                                      // Margins are kept in pixels and divided by the
                                                      // scale factors here, so the same margin reads
                                                      // differently after a change of scale.
                                                      const MChart& c = *o.chart_;
                                                      double x = 1, y = 1;
                                                      o.GetScaleFactors(x, y, false);
                                                      return put(
                                                          o,
                                                          ArrayValue::Floats({c.margin_left / x, c.margin_right / x,
                                                                              c.margin_top / y, c.margin_bottom / y}),
                                                          area, size);
                                                  },
                                                  [](M& o, int, const uint8_t* value) {
                                                      double m[4] = {};
                                                      int rc = get_numbers(value, m, 4);
                                                      if (rc == OK) {
                                                          MChart& c = *o.chart_;
                                                          double x = 1, y = 1;
                                                          o.GetScaleFactors(x, y, false);
                                                          // Stored as whole pixels with the fraction dropped,
                                                          // so a margin may not read back exactly: 2.5 units
                                                          // at 15 pixels each is 37.5, stored as 37 and
                                                          // answered as about 2.47.
                                                          c.margin_left = int32_t(m[0] * x);
                                                          c.margin_right = int32_t(m[1] * x);
                                                          c.margin_top = int32_t(m[2] * y);
                                                          c.margin_bottom = int32_t(m[3] * y);
                                                      }
                                                      return repainted(o, rc);
                                                  }},
                                              {MEMBER_BITMAP, MemberType::Integer,
                                               [](M& o, int, uint8_t* area, uint32_t size) {
                                                   QImage image = o.chart_->MakeBitmap();
                                                   if (image.isNull()) return NO_MEMORY;
                                                   // Brings the bitmap to one known format, so that the
                                                   // loop below need not care how the chart made it.
                                                   QImage rgb = image.convertToFormat(QImage::Format_RGB32);
                                                   std::vector<int32_t> pixels;
                                                   pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()));
                                                   for (int y = 0; y < rgb.height(); ++y)
                                                       for (int x = 0; x < rgb.width(); ++x) {
                                                           // Qt keeps red in the high byte, while the colour
                                                           // numbers here have it in the low one, so the
                                                           // components are taken apart and packed anew: red
                                                           // 255, green 128, blue 0 gives 33023. The loops go
                                                           // row by row, which is the order the matrix needs.
                                                           QRgb p = rgb.pixel(x, y);
                                                           pixels.push_back(
                                                               int32_t(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16));
                                                       }
                                                   return put(
                                                       o,
                                                       ArrayValue::IntMatrix(uint32_t(rgb.height()),
                                                                             uint32_t(rgb.width()), std::move(pixels)),
                                                       area, size);
                                               }},
                                              // The plot area of the last drawing: top, left, height, width in
                                              // the chart's scale units.
                                              {
                                                  MEMBER_WORKAREA, MemberType::Number,
                                                  [](M& o, int, uint8_t* area, uint32_t size) {
                                                      // The four plot values are distances from the edges
                                                      // of the control, so height and width are what
                                                      // remains: a control 300 pixels high with 20 above
                                                      // and 30 below has a plot of 250, or 125 units at a
                                                      // factor of 2.
                                                      const MChart& c = *o.chart_;
                                                      double x = 1, y = 1;
                                                      o.GetScaleFactors(x, y, false);
                                                      return put(o,
                                                                 ArrayValue::Floats(
                                                                     {c.plot_top / y, c.plot_left / x,
                                                                      (c.height() - c.plot_top - c.plot_bottom) / y,
                                                                      (c.width() - c.plot_left - c.plot_right) / x}),
                                                                 area, size);
                                                  }},
                                              {MEMBER_TYPE, MemberType::Text,
                                               [](M& o, int, uint8_t* area, uint32_t size) {
                                                   uint8_t type = o.chart_->chart_type;
                                                   return put_text(
                                                       o, type < CHART_TYPE_COUNT ? CHART_TYPE_NAMES[type] : "unknown",
                                                       area, size);
                                               },
                                               [](M& o, int, const uint8_t* value) {
                                                   std::string word;
                                                   if (int rc = word_of(value, word)) return rc;
                                                   // Starts as a failure and becomes OK when a name
                                                   // matches, so an unknown word changes nothing and
                                                   // repaints nothing.
                                                   int rc = DOMAIN;
                                                   for (int i = 0; i < CHART_TYPE_COUNT; ++i)
                                                       if (lower(word) == CHART_TYPE_NAMES[i]) {
                                                           o.chart_->chart_type = uint8_t(i);
                                                           rc = OK;
                                                       }
                                                   return repainted(o, rc);
                                               }},
                                              {MEMBER_MONOCHROME, MemberType::Boolean, flag_get, flag_set},
                                              {MEMBER_BARWIDTH, MemberType::Integer,
                                               IntegerGetter<M>([](M& o) { return o.chart_->bar_width; }),
                                               [](M& o, int, const uint8_t* value) {
                                                   // Read as a floating number, so a fraction is
                                                   // accepted and then dropped: 7.9 is stored as 7.
                                                   double d = 0;
                                                   int rc = get_numbers(value, &d, 1);
                                                   if (rc == OK) o.chart_->bar_width = int32_t(d);
                                                   return repainted(o, rc);
                                               }},
                                              {MEMBER_SUBTITLE, MemberType::Text, text_get, text_set},
                                              {MEMBER_NOTE, MemberType::Text, text_get, text_set},
                                              {MEMBER_XSCALE, MemberType::Number, range_get},
                                              {MEMBER_YSCALE, MemberType::Number, range_get},
                                              {MEMBER_YALTSCALE, MemberType::Number, range_get},
                                              {MEMBER_XMAJORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              {MEMBER_XMINORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              {MEMBER_YMAJORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              {MEMBER_YMINORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              {MEMBER_YALTMAJORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              {MEMBER_YALTMINORTICKS, MemberType::Number, ticks_get, ticks_set},
                                              // The crossings of the last drawing; a set asks for one.
                                              {MEMBER_XINTERCEPT, MemberType::Number, crossing_get, crossing_set},
                                              {MEMBER_XALTINTERCEPT, MemberType::Number, crossing_get},
                                              {MEMBER_YINTERCEPT, MemberType::Number, crossing_get, crossing_set},
                                              {MEMBER_XLABELS, MemberType::Nested, labels_get, labels_set},
                                              {MEMBER_YLABELS, MemberType::Nested, labels_get, labels_set},
                                              {MEMBER_YALTLABELS, MemberType::Nested, labels_get, labels_set},
                                              {MEMBER_XAXISLABEL, MemberType::Text, text_get, text_set},
                                              {MEMBER_YAXISLABEL, MemberType::Text, text_get, text_set},
                                              {MEMBER_YALTAXISLABEL, MemberType::Text, text_get, text_set},
                                              {MEMBER_COLORTITLE, MemberType::Integer, colour_get, colour_set},
                                              {MEMBER_COLORNOTE, MemberType::Integer, colour_get, colour_set},
                                              {MEMBER_COLORAXIS, MemberType::Integer, colour_get, colour_set},
                                              {MEMBER_COLORGRID, MemberType::Integer, colour_get, colour_set},
                                              {MEMBER_COLORLEGEND, MemberType::Integer, colour_get, colour_set},
                                              {MEMBER_FONTTITLE, MemberType::Nested, font_get, font_set},
                                              {MEMBER_FONTNOTE, MemberType::Nested, font_get, font_set},
                                              {MEMBER_FONTAXIS, MemberType::Nested, font_get, font_set},
                                              {MEMBER_FONTLEGEND, MemberType::Nested, font_get, font_set},
                                              {MEMBER_PLACETITLE, MemberType::Text, placement_get, placement_set},
                                              {MEMBER_PLACENOTE, MemberType::Text, placement_get, placement_set},
                                              {MEMBER_PLACELEGEND, MemberType::Text, placement_get, placement_set},
                                              {MEMBER_LINEWIDTH, MemberType::Integer, width_get, width_set},
                                              {MEMBER_AXISWIDTH, MemberType::Integer, width_get, width_set},
                                              {MEMBER_GRIDWIDTH, MemberType::Integer, width_get, width_set},
                                              {MEMBER_XLOGSCALE, MemberType::Boolean, flag_get, flag_set},
                                              {MEMBER_YLOGSCALE, MemberType::Boolean, flag_get, flag_set},
                                              {MEMBER_YALTLOGSCALE, MemberType::Boolean, flag_get, flag_set},
                                              {MEMBER_SVG, MemberType::Text,
                                               [](M& o, int, uint8_t* area, uint32_t size) {
                                                   std::string apl = apl_of_ansi(o.chart_->GetSVG());
                                                   // Done after the conversion to APL codes, so that
                                                   // the lines end in the same character that separates
                                                   // labels.
                                                   std::replace(apl.begin(), apl.end(), '\n', CR);
                                                   return put(o, ArrayValue::Chars(apl), area, size);
                                               }},
                                              {MEMBER_COPY, MemberType::Any,
                                               ActionGetter<M>([](M& o) { o.chart_->CopyToClipboard(); })},
                                              // The user's printer and page set-up, as the quick chart prints.
                                              {
                                                  MEMBER_PRINT, MemberType::Any,
                                                  [](M& o, int, uint8_t* area, uint32_t) {
                                                      // The printing is done by the get routine, as the
                                                      // method takes no value. A failure code is passed
                                                      // on; success answers an empty matrix in place of a
                                                      // result.
                                                      if (int rc = PrintChartPage(*o.chart_)) return rc;
                                                      return MakeEmptyMatrix(area);
                                                  }},
                                              {MEMBER_DRAW},
                                              {MEMBER_SAVE, MemberType::Any, nullptr,
                                               [](M& o, int, const uint8_t* value) { return o.Save(value); }},
                                              {MEMBER_CHARTTOPOINT, MemberType::Any, nullptr, convert},
                                              {MEMBER_POINTTOCHART, MemberType::Any, nullptr, convert},
                                              {MEMBER_CHARTALTTOPOINT, MemberType::Any, nullptr, convert},
                                              {MEMBER_POINTTOCHARTALT, MemberType::Any, nullptr, convert},
                                          });
    return table;
}

// A series.

QwiSeries::QwiSeries(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    // A series is an object without a control, so it derives from QwiObj directly and appears
    // through its chart alone.
    classId = CLASS_SERIES;
    name = object_name;
    // The data is created first and owned here until a chart has taken it.
    own_ = std::make_unique<MChartSeries>();
    if (QwiChart* chart = chart_parent(parent_object)) {
        series_ = chart->Chart()->AddSeries(own_.get());
        // The chart holds the series from now on, so this object gives up ownership; keeping it
        // would free the data twice. When the chart returns null, nothing was taken and own_ keeps
        // it.
        if (series_) own_.release();
    }
    // Without a chart the object keeps data of its own, so series_ is set in either case and the
    // member routines use it without a test.
    if (!series_) series_ = own_.get();
    if (QwiChart* chart = chart_parent(parent_object)) chart->Invalidate();
}

// Data that was never given to a chart is freed with own_. Otherwise the series is taken off the
// chart, which reaches through the parent, so the parent chart and its control must still exist at
// this point.
QwiSeries::~QwiSeries() {
    // A destroyed series is drawn no more.
    if (QwiChart* chart = OwnerChart()) {
        chart->Chart()->RemoveSeries(series_);
        chart->Invalidate();
    }
}

// own_ doubles as the mark for "not on a chart": it is empty exactly when the chart took the data.
// A series the chart did not accept therefore has no owner, even though its parent is a chart.
QwiChart* QwiSeries::OwnerChart() const { return own_ ? nullptr : chart_parent(parent); }

void QwiSeries::Repaint(bool always) {
    QwiChart* chart = OwnerChart();
    // A change to a series that is disabled or hidden does not alter the picture, so no repaint is
    // asked for unless the caller insists.
    if (chart && (always || (series_->enabled && series_->visible))) chart->Invalidate();
}

const QwiMemberTable& QwiSeries::Members() {
    using M = QwiSeries;
    // A set that succeeded repaints the chart (see Repaint).
    static constexpr auto repainted = [](M& o, int rc, bool always) {
        // The new value is already stored here, which matters because Repaint looks at the enabled
        // and visible flags.
        if (rc == OK) o.Repaint(always);
        return rc;
    };
    auto floats_result = [](M& o, int member, uint8_t* area, uint32_t size) {
        // High, low and open have vectors of their own. The last branch serves both "yvalues" and
        // "closevalues", which are one and the same vector: setting either changes the other.
        MChartSeries& s = *o.series_;
        const std::vector<double>& v = member == MEMBER_XVALUES      ? s.x
                                       : member == MEMBER_HIGHVALUES ? s.high
                                       : member == MEMBER_LOWVALUES  ? s.low
                                       : member == MEMBER_OPENVALUES ? s.open
                                                                     : s.y;
        return put(o, ArrayValue::Floats(v), area, size);
    };
    auto set_floats = [](M& o, int member, const uint8_t* value) {
        // The choice has to match the one in floats_result, or a member would read one vector and
        // write another.
        MChartSeries& s = *o.series_;
        std::vector<double>& v = member == MEMBER_XVALUES      ? s.x
                                 : member == MEMBER_HIGHVALUES ? s.high
                                 : member == MEMBER_LOWVALUES  ? s.low
                                 : member == MEMBER_OPENVALUES ? s.open
                                                               : s.y;
        return repainted(o, set_number_vector(value, v), false);
    };
    // "enabled" and "visible" repaint even when the series is not shown.
    auto set_shown_flag = [](M& o, int member, const uint8_t* value) {
        // Hiding a shown series clears the flag before Repaint looks at it, so without the
        // insisting true the series would stay on the screen until something else repainted the
        // chart.
        MChartSeries& s = *o.series_;
        return repainted(o, ReadOneBoolean(value, member == MEMBER_ENABLED ? s.enabled : s.visible), true);
    };
    auto set_flag = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        return repainted(o, ReadOneBoolean(value, member == MEMBER_FILLMARKER ? s.fill_marker : s.use_alternate_scale),
                         false);
    };
    auto set_style_number = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        int32_t n = 0;
        int rc = ReadOneInteger(value, n);
        // The two members share the routine and differ in their highest value, and in the field
        // and mark they write.
        int last = member == MEMBER_LINETYPE ? LINE_TYPE_LAST : FILL_PATTERN_LAST;
        if (rc == OK && (n < 0 || n > last)) rc = DOMAIN;
        if (rc != OK) return rc;
        // The mark beside the number records that the user chose it, so that a chosen 0 can be
        // told from a value not set.
        if (member == MEMBER_LINETYPE)
            s.line_type = uint8_t(n), s.line_type_set = true;
        else
            s.fill_pattern = uint8_t(n), s.fill_pattern_set = true;
        return repainted(o, OK, false);
    };
    auto shown = [](M& o, int member, uint8_t* area, uint32_t) {
        // One routine for both methods: "show" makes the flag true and "hide" false. As with the
        // flag itself, the repaint must not depend on the series being visible.
        o.series_->visible = member == MEMBER_SHOW;
        o.Repaint(true);
        return MakeEmptyMatrix(area);
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_ENABLED, MemberType::Boolean, BooleanGetter<M>([](M& o) { return o.series_->enabled; }),
             set_shown_flag},
            {MEMBER_VISIBLE, MemberType::Boolean, BooleanGetter<M>([](M& o) { return o.series_->visible; }),
             set_shown_flag},
            {MEMBER_CAPTION, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return put_text(o, o.series_->name, area, size); },
             [](M& o, int, const uint8_t* value) { return repainted(o, set_text(value, o.series_->name), false); }},
            {MEMBER_COLOUR, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.series_->colour; }),
             [](M& o, int, const uint8_t* value) {
                 // A second colour is accepted by the parser and ignored here.
                 ChartColour first = 0, second = 0;
                 int rc = parse_colour_pair(value, first, second);
                 // "No colour" is refused for a series. The default and transparent values are not
                 // tested here and are stored as given.
                 if (rc == OK && first == CHART_NO_COLOUR) rc = DOMAIN;
                 if (rc == OK) o.series_->colour = first;
                 return repainted(o, rc, false);
             }},
            {MEMBER_TYPE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 uint8_t type = o.series_->series_type;
                 return put_text(o, type < SERIES_TYPE_COUNT ? CHART_TYPE_NAMES[type] : "unknown", area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 // The limit passed below is one less than the buffer, which leaves room for the
                 // terminator.
                 char buffer[100];
                 if (int rc = ArrayToAnsiString(value, buffer, 99)) return rc;
                 int rc = DOMAIN;
                 // Stops before the chart types that a series cannot have, so "pie" or "mixed" is
                 // a DOMAIN error.
                 for (int i = 0; i < SERIES_TYPE_COUNT; ++i)
                     if (lower(buffer) == CHART_TYPE_NAMES[i]) {
                         o.series_->series_type = uint8_t(i);
                         rc = OK;
                     }
                 return repainted(o, rc, false);
             }},
            {MEMBER_LINEWIDTH, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.series_->line_width; }),
             [](M& o, int, const uint8_t* value) {
                 int32_t n = 0;
                 int rc = ReadOneInteger(value, n);
                 // A width below 1 is refused and the old width kept.
                 if (rc == OK && n < 1) rc = DOMAIN;
                 if (rc == OK) o.series_->line_width = n;
                 return repainted(o, rc, false);
             }},
            {MEMBER_VALUES, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 MChartSeries& s = *o.series_;
                 // Where x and y differ in length, the shorter one decides: x 5 6 7 with y 1 2
                 // answers two columns. Without x values the y values decide alone.
                 size_t n = s.x.empty() ? s.y.size() : std::min(s.x.size(), s.y.size());
                 std::vector<double> v(2 * n);
                 for (size_t i = 0; i < n; ++i) {
                     // The first half of the vector is the row of x values and the second half the
                     // row of y values. A missing x is answered as the position counted from 0, so
                     // y 4 9 gives the rows 0 1 and 4 9.
                     v[i] = s.x.empty() ? double(i) : s.x[i];
                     v[n + i] = s.y[i];
                 }
                 return put(o, ArrayValue::FloatMatrix(2, uint32_t(n), std::move(v)), area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 // The null test is made here because SetValues is handed the record itself; the
                 // shapes it accepts are its own affair.
                 return repainted(o, value ? o.series_->SetValues(value) : DOMAIN, false);
             }},
            {MEMBER_XVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_YVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_HIGHVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_LOWVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_OPENVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_CLOSEVALUES, MemberType::Number, floats_result, set_floats},
            {MEMBER_MARKER, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 uint8_t marker = o.series_->marker;
                 // No marker, or a code beyond the table, is answered as an empty text, so the
                 // table is not read out of its bounds.
                 if (marker == 0 || marker >= MARKER_COUNT) return put(o, ArrayValue::Chars(""), area, size);
                 ArrayValue c = ArrayValue::Chars(std::string(1, char(MARKER_CHARS[marker])));
                 // Without a shape the value is a scalar, so the marker is answered as a single
                 // character and not as a vector of one.
                 c.shape.clear();
                 return put(o, c, area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 MChartSeries& s = *o.series_;
                 if (!value) return DOMAIN;
                 if (RecordTypeOf(value) != RECORD_CHAR) {
                     // A value that is not text can mean just one thing here, an empty vector,
                     // which removes the marker.
                     int rc = is_empty_vector(value) ? OK : DOMAIN;
                     if (rc == OK) s.marker = 0, s.marker_set = true;
                     return repainted(o, rc, false);
                 }
                 std::string chars = RecordChars(value);
                 // A scalar character and a vector of one are treated alike; longer texts are a
                 // LENGTH error.
                 if (chars.size() > 1) return LENGTH;
                 int code = -1;
                 // Settling the empty text first also keeps the loop below from running, and so
                 // from reading a first character that is not there.
                 if (chars.empty()) code = 0;
                 // The index of the matching character is the marker's code. The search includes
                 // entry 0, so the character there means "none" as the empty text does.
                 for (int i = 0; i < MARKER_COUNT && code < 0; ++i)
                     if (uint8_t(chars[0]) == MARKER_CHARS[i]) code = i;
                 if (code < 0) return DOMAIN;
                 s.marker = uint8_t(code);
                 s.marker_set = true;
                 return repainted(o, OK, false);
             }},
            {MEMBER_FILLMARKER, MemberType::Boolean, BooleanGetter<M>([](M& o) { return o.series_->fill_marker; }),
             set_flag},
            {MEMBER_COLORMARKER, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerPair(area, o.series_->marker_colour, o.series_->marker_fill_colour);
             },
             [](M& o, int, const uint8_t* value) {
                 MChartSeries& s = *o.series_;
                 ChartColour first = 0, second = 0;
                 int rc = parse_colour_pair(value, first, second);
                 if (rc == OK && first == CHART_NO_COLOUR) rc = DOMAIN;
                 if (rc != OK) return rc;
                 s.marker_colour = first;
                 // A second colour that is missing or special does not leave the marker unfilled:
                 // the outline colour is used for the fill too. Setting 255 alone therefore reads
                 // back as the pair 255 255.
                 bool none = second == CHART_TRANSPARENT || second == CHART_NO_COLOUR || second == CHART_DEFAULT_COLOUR;
                 s.marker_fill_colour = none ? first : second;
                 return repainted(o, OK, false);
             }},
            {MEMBER_USEALTSCALE, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.series_->use_alternate_scale; }), set_flag},
            {MEMBER_LINETYPE, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.series_->line_type; }),
             set_style_number},
            {MEMBER_FILLPATTERN, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.series_->fill_pattern; }),
             set_style_number},
            {MEMBER_HIDE, MemberType::Any, shown},
            {MEMBER_SHOW, MemberType::Any, shown},
        });
    return table;
}
