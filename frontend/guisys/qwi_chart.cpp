// The Chart and Series classes (see qwi_chart.h).
#include "frontend/guisys/qwi_chart.h"

#include <QFileDialog>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/core/result_codes.h"
#include "frontend/session/print_services.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

// Words and names are read up to this many characters.
constexpr uint32_t WORD_LIMIT = 999;
constexpr uint32_t FILE_NAME_LIMIT = 1000;
// A font description's answer is built in an area this much smaller.
constexpr uint32_t FONT_ANSWER_MARGIN = 64;
constexpr uint32_t PICTURE_MARGIN = 256;
constexpr char CR = 13;

// Members.
enum : int {
    M_ENABLED = 5, M_VISIBLE = 6, M_CAPTION = 8, M_BORDER = 12, M_STYLE = 13, M_COLOUR = 14, M_UPDATE = 15,
    M_FONT = 21, M_PICTURE = 35, M_MARGIN = 55, M_BITMAP = 75, M_WORKAREA = 106,
    M_TYPE = 173, M_MONOCHROME, M_BARWIDTH, M_SUBTITLE, M_NOTE, M_XSCALE, M_YSCALE, M_YALTSCALE,
    M_XMAJOR, M_XMINOR, M_YMAJOR, M_YMINOR, M_YALTMAJOR, M_YALTMINOR, M_XINTERCEPT, M_XALTINTERCEPT,
    M_YINTERCEPT, M_XLABELS, M_YLABELS, M_YALTLABELS, M_XAXISLABEL, M_YAXISLABEL, M_YALTAXISLABEL,
    M_COLOURTITLE, M_COLOURNOTE, M_COLOURAXIS, M_COLOURGRID, M_COLOURLEGEND, M_FONTTITLE, M_FONTNOTE,
    M_FONTAXIS, M_FONTLEGEND, M_PLACETITLE, M_PLACENOTE, M_PLACELEGEND, M_LINEWIDTH, M_AXISWIDTH,
    M_GRIDWIDTH, M_XLOG, M_YLOG, M_YALTLOG, M_VALUES, M_XVALUES, M_YVALUES, M_HIGHVALUES, M_LOWVALUES,
    M_OPENVALUES, M_CLOSEVALUES, M_MARKER, M_FILLMARKER, M_COLOURMARKER, M_USEALTSCALE, M_LINETYPE,
    M_FILLPATTERN,
    M_SVG = 263, M_COPY = 269, M_HIDE = 273, M_SHOW = 281, M_PRINT = 286, M_SAVE = 327,
    M_CHARTTOPOINT = 339, M_POINTTOCHART, M_CHARTALTTOPOINT, M_POINTTOCHARTALT,
};

constexpr const char* CHART_TYPE_NAMES[CHART_TYPE_COUNT] = {
    "line", "scatter", "bar", "stair", "area", "hilo", "candle", "stackedbar", "horizbar", "horizstackedbar",
    "pie", "mixed"};
constexpr int SERIES_TYPE_COUNT = 7;
constexpr const char* PLACEMENT_NAMES[] = {"top", "topleft", "topright", "bottom", "bottomleft", "bottomright",
                                           "left", "right"};

// Character sets: the first letter of the name set and the name answered.
struct CharsetName {
    char letter;
    int code;
    const char* name;
};
constexpr CharsetName CHARSETS[] = {{'a', 0, "ansi"},        {'d', 1, "default"},    {'s', 2, "symbol"},
                                    {'m', 77, "mac"},        {'g', 161, "greek"},    {'t', 162, "turkish"},
                                    {'b', 186, "baltic"},    {'e', 238, "easteurope"}, {'o', 255, "oem"}};

// Markers as APL character codes, by marker code (0 none).
constexpr uint8_t MARKER_CHARS[] = {32, 45, 61, 80, 79, 18, 20, 123, 71, 96, 76, 89, 85, 91, 93};
constexpr int MARKER_COUNT = 15;
constexpr int LINE_TYPE_LAST = 4;
constexpr int FILL_PATTERN_LAST = 7;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// APL codes of host text.
std::string apl_of_ansi(const std::string& ansi) {
    std::vector<char> buffer(ansi.size() + 1);
    AnsiToAplString(ansi.c_str(), buffer.data(), buffer.size());
    return std::string(buffer.data(), ansi.size());
}

// A value record into the caller's area; 4 (with the size needed told to
// the System object) when it does not fit.
int put(QwiObj& object, const ArrayValue& value, uint8_t* area, uint32_t size) {
    std::vector<uint8_t> record = EncodeArray(value);
    if (record.size() >= size) {
        object.System()->tooLarge = true;
        object.System()->neededSize = int32_t(record.size());
        return TOO_SMALL;
    }
    std::memcpy(area, record.data(), record.size());
    return OK;
}

int put_text(QwiObj& object, const std::string& ansi, uint8_t* area, uint32_t size) {
    return put(object, ArrayValue::Chars(apl_of_ansi(ansi)), area, size);
}

// The method's answer as the System object's pending result.
void set_pending(QwiObj& object, const ArrayValue& value) {
    QwiSystem* system = object.System();
    std::lock_guard guard(system->lock);
    system->pendingResult = EncodeArray(value);
    system->hasPendingResult = true;
}

int word_of(const uint8_t* value, std::string& word) {
    if (!value) return DOMAIN;
    std::vector<char> buffer(WORD_LIMIT + 1);
    if (int rc = ArrayToAnsiString(value, buffer.data(), WORD_LIMIT)) return rc;
    word = buffer.data();
    return OK;
}

bool is_empty_vector(const uint8_t* value) {
    return RecordRankOf(value) == 1 && RecordShapeOf(value, 0) == 0;
}

// A text property: an empty vector clears it.
int set_text(const uint8_t* value, std::string& text) {
    if (!value) return DOMAIN;
    if (is_empty_vector(value)) {
        text.clear();
        return OK;
    }
    char* block = nullptr;
    int rc = ArrayToNewAnsiString(value, &block);
    if (rc == OK) text = block;
    std::free(block);
    return rc;
}

int set_boolean(const uint8_t* value, bool& flag) {
    if (!value) return DOMAIN;
    int32_t b = 0;
    if (int rc = GetArrayBoolean(value, &b)) return rc;
    flag = b != 0;
    return OK;
}

int set_integer(const uint8_t* value, int32_t& n) {
    if (!value) return DOMAIN;
    return GetArraySingleInteger(value, &n);
}

// Exactly `n` numbers.
int get_numbers(const uint8_t* value, double* out, uint32_t n) {
    if (!value) return DOMAIN;
    uint32_t count = 0;
    if (int rc = GetArrayFloats(value, out, n, &count)) return rc;
    return count == n ? OK : LENGTH;
}

// Tick values and value vectors: a scalar, a vector, or a one-row matrix
// of numbers.
int set_number_vector(const uint8_t* value, std::vector<double>& target) {
    if (!value) return DOMAIN;
    uint8_t type = RecordTypeOf(value);
    if (type != RECORD_BOOL && type != RECORD_INT && type != RECORD_FLOAT) return DOMAIN;
    unsigned rank = RecordRankOf(value);
    uint32_t n = 1;
    if (rank == 1) n = RecordShapeOf(value, 0);
    else if (rank == 2 && RecordShapeOf(value, 0) == 1) n = RecordShapeOf(value, 1);
    else if (rank != 0) return RANK;
    std::vector<double> numbers(n);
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
    if (!value) return DOMAIN;
    int32_t v[6] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, v, 6, &count)) return rc;
    auto rgb = [](const int32_t* c) -> int {
        for (int i = 0; i < 3; ++i)
            if (c[i] < 0 || c[i] > 255) return -1;
        return c[0] | c[1] << 8 | c[2] << 16;
    };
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
    if (!value) return DOMAIN;
    std::vector<std::string> made;
    uint8_t type = RecordTypeOf(value);
    unsigned rank = RecordRankOf(value);
    if (type == RECORD_CHAR && rank <= 1) {
        std::string ansi(RecordCountOf(value), ' ');
        if (!ansi.empty()) {
            std::string apl = RecordChars(value);
            std::vector<char> buffer(apl.size() + 1);
            AplToAnsiString(apl.c_str(), buffer.data(), buffer.size());
            ansi.assign(buffer.data(), apl.size());
            size_t start = 0;
            for (;;) {
                size_t end = ansi.find(CR, start);
                made.push_back(ansi.substr(start, std::min<size_t>(end - start, WORD_LIMIT)));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    } else if (type == RECORD_NESTED && rank == 1) {
        for (uint32_t i = 0; i < RecordShapeOf(value, 0); ++i) {
            char* block = nullptr;
            int rc = ArrayToNewAnsiString(RecordItem(value, i), &block);
            if (rc == OK) made.emplace_back(block);
            std::free(block);
            if (rc != OK) return NO_MEMORY;
        }
    } else if (type == RECORD_CHAR && rank == 2) {
        uint32_t rows = RecordShapeOf(value, 0), columns = RecordShapeOf(value, 1);
        std::string apl = RecordChars(value);
        for (uint32_t r = 0; r < rows; ++r) {
            std::string row = apl.substr(size_t(r) * columns, std::min<uint32_t>(columns, WORD_LIMIT));
            std::vector<char> buffer(row.size() + 1);
            AplToAnsiString(row.c_str(), buffer.data(), buffer.size());
            std::string ansi(buffer.data(), row.size());
            while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
            made.push_back(ansi);
        }
    } else {
        return DOMAIN;
    }
    labels = std::move(made);
    return OK;
}

int get_labels(QwiObj& object, const std::vector<std::string>& labels, uint8_t* area, uint32_t size) {
    if (labels.empty()) return put(object, ArrayValue::Chars(""), area, size);
    std::vector<ArrayValue> items;
    for (const std::string& label : labels) items.push_back(ArrayValue::Chars(apl_of_ansi(label)));
    return put(object, ArrayValue::Nested(std::move(items)), area, size);
}

int placement_code(const std::string& word, bool legend) {
    std::string w = lower(word);
    if (legend) {
        if (w == "top") return PLACE_TOP;
        if (w == "left") return PLACE_LEFT;
        if (w == "right") return PLACE_RIGHT;
        if (w == "none" || w.empty()) return PLACE_NONE;
        return -1;
    }
    for (int i = 0; i <= PLACE_BOTTOM_RIGHT; ++i)
        if (w == PLACEMENT_NAMES[i]) return i;
    return -1;
}

std::string placement_word(uint8_t code) {
    if (code == PLACE_NONE) return "";
    return code <= PLACE_RIGHT ? PLACEMENT_NAMES[code] : "unknown";
}

QwiChart* chart_parent(QwiObj* parent) {
    return parent && parent->classId == CLASS_CHART ? static_cast<QwiChart*>(parent) : nullptr;
}

}  // namespace

// The chart.

QwiChart::QwiChart(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object), chart_(new MChart(parent_object->control)), draw_(*this, nullptr) {
    classId = CLASS_CHART;
    AttachControl(chart_);
    chart_->drawing_list = &draw_;
    chart_->show();
}

QwiChart::~QwiChart() {
    // The control is deleted later by the object core; it must not replay
    // this list after it is gone.
    chart_->drawing_list = nullptr;
}

QSize QwiChart::ClientSize() const { return chart_->size(); }

void QwiChart::Invalidate() {
    if (!chart_->update_off) chart_->update();
}

int QwiChart::GetFont(std::unique_ptr<DrawFont>& part, double ratio, uint8_t* area, uint32_t size) {
    const DrawFont& f = part ? *part : chart_->font;
    std::string charset;
    for (const CharsetName& c : CHARSETS)
        if (c.code == f.charset) charset = c.name;
    int styles = (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strike_out ? 16 : 0);
    double shown = ratio != 0 ? ratio : double(FontPointSize(f));
    std::vector<ArrayValue> items;
    items.push_back(ArrayValue::Chars(apl_of_ansi(MappedFontName(f.name))));
    items.push_back(ArrayValue::Float(shown));
    items.push_back(ArrayValue::Int(styles));
    items.push_back(ArrayValue::Chars(apl_of_ansi(charset)));
    if (size <= FONT_ANSWER_MARGIN) return TOO_SMALL;
    return put(*this, ArrayValue::Nested(std::move(items)), area, size - FONT_ANSWER_MARGIN);
}

int QwiChart::SetFont(std::unique_ptr<DrawFont>& part, double& ratio, const uint8_t* value) {
    if (!value) return DOMAIN;
    if (!part) part = std::make_unique<DrawFont>(chart_->font);
    auto set_name = [&](const uint8_t* item) {
        std::string word;
        if (int rc = word_of(item, word)) return rc;
        if (!word.empty()) part->name = MappedFontName(word);
        return OK;
    };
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
            if (d > 1.0) {
                part->height = -int(std::lround(std::trunc(d) * LOGICAL_DPI / 72.0));
                ratio = 0;
            } else {
                ratio = d;
            }
        }
    }
    if (n >= 3) {
        int32_t bits = 0;
        uint32_t count = 0;
        if (int rc = GetArrayIntegers(RecordItem(value, 2), &bits, 1, &count)) return rc;
        part->bold = bits & 1;
        part->italic = bits & 2;
        part->underline = bits & 4;
        part->strike_out = bits & 16;
    }
    if (n >= 4) {
        std::string word;
        if (int rc = word_of(RecordItem(value, 3), word)) return rc;
        word = lower(word);
        for (const CharsetName& c : CHARSETS)
            if (!word.empty() && word[0] == c.letter) part->charset = c.code;
    }
    return OK;
}

int QwiChart::Save(const uint8_t* value) {
    if (!value) return DOMAIN;
    if (!ServesFileMember()) return NO_MEMORY;
    const uint8_t* file = value;
    int kind = -1;
    if (RecordTypeOf(value) == RECORD_NESTED) {
        if (RecordRankOf(value) != 1 || RecordShapeOf(value, 0) != 2) return LENGTH;
        file = RecordItem(value, 0);
        int32_t k = 0;
        if (int rc = GetArraySingleInteger(RecordItem(value, 1), &k)) return rc;
        if (k < 0 || k > 2) return DOMAIN;
        kind = k;
    }
    if (RecordRankOf(file) == 1 && RecordShapeOf(file, 0) == 0) {
        // The name from the save dialog, which the worker waits for (only a
        // set of the member alone may show it; see QwiSystem::dialogSetAllowed).
        if (!System()->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
        QStringList filters;
        for (int i = 0; i < 3; ++i)
            if (kind < 0 || kind == i) filters << CHART_SAVE_FILTERS[i];
        auto* dialog = new QFileDialog;
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilters(filters);
        return fileDialog_.Show(System(), dialog, [this, kind](QDialog& finished, int result) {
            auto& chosen = static_cast<QFileDialog&>(finished);
            if (result != QDialog::Accepted || chosen.selectedFiles().isEmpty()) return OK;
            int written = kind;
            for (int i = 0; written < 0 && i < 3; ++i)
                if (chosen.selectedNameFilter() == CHART_SAVE_FILTERS[i]) written = i;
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
    return chart_->SaveToFile(file_name, kind < 0 ? CHART_FILE_EMF : kind + 1);
}

int QwiChart::Convert(int member, const uint8_t* value) {
    double yx[2] = {};
    if (int rc = get_numbers(value, yx, 2)) return rc;
    bool alternate = member == M_CHARTALTTOPOINT || member == M_POINTTOCHARTALT;
    chart_->using_alternate_scale = alternate;
    // Points are in the chart's scale units; the control works in pixels.
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    double result[2] = {};
    if (member == M_CHARTTOPOINT || member == M_CHARTALTTOPOINT) {
        result[0] = chart_->YToPixel(yx[0]) / y;
        result[1] = chart_->XToPixel(yx[1]) / x;
    } else {
        result[0] = chart_->PixelToY(int(std::lround(yx[0] * y)));
        result[1] = chart_->PixelToX(int(std::lround(yx[1] * x)));
    }
    chart_->using_alternate_scale = false;
    set_pending(*this, ArrayValue::Floats({result[0], result[1]}));
    return OK;
}

int QwiChart::GetProperty(int member, uint8_t* area, uint32_t size) {
    MChart& c = *chart_;
    // Margins and the work area are answered in the chart's scale units.
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    switch (member) {
        case M_CAPTION: return put_text(*this, c.title, area, size);
        case M_BORDER: return MakeBooleanScalar(area, c.border);
        case M_STYLE: return MakeIntegerScalar(area, int32_t(c.style));
        case M_UPDATE: return MakeBooleanScalar(area, !c.update_off);
        case M_FONT: {
            std::unique_ptr<DrawFont> base;
            return GetFont(base, 0, area, size);
        }
        case M_PICTURE: {
            QByteArray metafile = c.MakeMetafile();
            if (metafile.isEmpty()) return NO_MEMORY;
            if (uint32_t(metafile.size()) + PICTURE_MARGIN > size) return TOO_SMALL;
            std::vector<int32_t> words((size_t(metafile.size()) + 3) / 4, 0);
            std::memcpy(words.data(), metafile.constData(), size_t(metafile.size()));
            return put(*this, ArrayValue::Ints(std::move(words)), area, size);
        }
        case M_MARGIN:
            return put(*this,
                       ArrayValue::Floats({c.margin_left / x, c.margin_right / x, c.margin_top / y,
                                           c.margin_bottom / y}),
                       area, size);
        case M_BITMAP: {
            QImage image = c.MakeBitmap();
            if (image.isNull()) return NO_MEMORY;
            QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            std::vector<int32_t> pixels;
            pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()));
            for (int y = 0; y < rgb.height(); ++y)
                for (int x = 0; x < rgb.width(); ++x) {
                    QRgb p = rgb.pixel(x, y);
                    pixels.push_back(int32_t(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16));
                }
            return put(*this, ArrayValue::IntMatrix(uint32_t(rgb.height()), uint32_t(rgb.width()), std::move(pixels)),
                       area, size);
        }
        case M_WORKAREA:
            return put(*this,
                       ArrayValue::Floats({c.plot_top / y, c.plot_left / x,
                                           (c.height() - c.plot_top - c.plot_bottom) / y,
                                           (c.width() - c.plot_left - c.plot_right) / x}),
                       area, size);
        case M_TYPE:
            return put_text(*this, c.chart_type < CHART_TYPE_COUNT ? CHART_TYPE_NAMES[c.chart_type] : "unknown", area,
                            size);
        case M_MONOCHROME: return MakeBooleanScalar(area, c.monochrome);
        case M_BARWIDTH: return MakeIntegerScalar(area, c.bar_width);
        case M_SUBTITLE: return put_text(*this, c.subtitle, area, size);
        case M_NOTE: return put_text(*this, c.note, area, size);
        case M_XSCALE: return put(*this, ArrayValue::Floats({c.x_range.low, c.x_range.high}), area, size);
        case M_YSCALE: return put(*this, ArrayValue::Floats({c.y_range.low, c.y_range.high}), area, size);
        case M_YALTSCALE:
            return put(*this, ArrayValue::Floats({c.alternate_range.low, c.alternate_range.high}), area, size);
        case M_XMAJOR: return put(*this, ArrayValue::Floats(c.x_request.major), area, size);
        case M_XMINOR: return put(*this, ArrayValue::Floats(c.x_request.minor), area, size);
        case M_YMAJOR: return put(*this, ArrayValue::Floats(c.y_request.major), area, size);
        case M_YMINOR: return put(*this, ArrayValue::Floats(c.y_request.minor), area, size);
        case M_YALTMAJOR: return put(*this, ArrayValue::Floats(c.alternate_request.major), area, size);
        case M_YALTMINOR: return put(*this, ArrayValue::Floats(c.alternate_request.minor), area, size);
        case M_XINTERCEPT: return MakeFloatScalar(area, c.x_crossing);
        case M_XALTINTERCEPT: return MakeFloatScalar(area, c.alternate_crossing);
        case M_YINTERCEPT: return MakeFloatScalar(area, c.y_crossing);
        case M_XLABELS: return get_labels(*this, c.x_request.labels, area, size);
        case M_YLABELS: return get_labels(*this, c.y_request.labels, area, size);
        case M_YALTLABELS: return get_labels(*this, c.alternate_request.labels, area, size);
        case M_XAXISLABEL: return put_text(*this, c.x_axis_title, area, size);
        case M_YAXISLABEL: return put_text(*this, c.y_axis_title, area, size);
        case M_YALTAXISLABEL: return put_text(*this, c.alternate_axis_title, area, size);
        case M_COLOURTITLE: return MakeIntegerScalar(area, c.title_colour);
        case M_COLOURNOTE: return MakeIntegerScalar(area, c.note_colour);
        case M_COLOURAXIS: return MakeIntegerScalar(area, c.axis_colour);
        case M_COLOURGRID: return MakeIntegerScalar(area, c.grid_colour);
        case M_COLOURLEGEND: return MakeIntegerScalar(area, c.legend_colour);
        case M_FONTTITLE: return GetFont(c.title_font, c.title_ratio, area, size);
        case M_FONTNOTE: return GetFont(c.note_font, c.note_ratio, area, size);
        case M_FONTAXIS: return GetFont(c.axis_font, c.axis_ratio, area, size);
        case M_FONTLEGEND: return GetFont(c.legend_font, c.legend_ratio, area, size);
        case M_PLACETITLE: return put_text(*this, placement_word(c.title_placement), area, size);
        case M_PLACENOTE: return put_text(*this, placement_word(c.note_placement), area, size);
        case M_PLACELEGEND: return put_text(*this, placement_word(c.legend_placement), area, size);
        case M_LINEWIDTH: return MakeIntegerScalar(area, c.line_width);
        case M_AXISWIDTH: return MakeIntegerScalar(area, c.axis_width);
        case M_GRIDWIDTH: return MakeIntegerScalar(area, c.grid_width);
        case M_XLOG: return MakeBooleanScalar(area, c.x_log);
        case M_YLOG: return MakeBooleanScalar(area, c.y_log);
        case M_YALTLOG: return MakeBooleanScalar(area, c.alternate_log);
        case M_SVG: {
            std::string apl = apl_of_ansi(c.GetSVG());
            std::replace(apl.begin(), apl.end(), '\n', CR);
            return put(*this, ArrayValue::Chars(apl), area, size);
        }
        case M_COPY: c.CopyToClipboard(); return MakeEmptyMatrix(area);
        case M_PRINT:
            // The user's printer and page set-up, as the quick chart prints.
            if (int rc = PrintChartPage(c)) return rc;
            return MakeEmptyMatrix(area);
        default: return QwiVisbase::GetProperty(member, area, size);
    }
}

int QwiChart::SetProperty(int member, const uint8_t* value) {
    MChart& c = *chart_;
    int rc = DOMAIN;
    auto colour = [&](ChartColour& target) {
        ChartColour first = 0, second = 0;
        int r = parse_colour_pair(value, first, second);
        if (r == OK) target = first == CHART_DEFAULT_COLOUR ? 0 : first;
        return r;
    };
    auto ticks = [&](std::vector<double>& target) { return set_number_vector(value, target); };
    auto placement = [&](uint8_t& target, bool legend) {
        std::string word;
        if (int r = word_of(value, word)) return r;
        int code = placement_code(word, legend);
        if (code < 0) return DOMAIN;
        target = uint8_t(code);
        return OK;
    };
    auto boolean = [&](bool& target) { return set_boolean(value, target); };
    switch (member) {
        case M_CAPTION: rc = set_text(value, c.title); break;
        case M_BORDER: rc = boolean(c.border); break;
        case M_STYLE: {
            int32_t n = 0;
            rc = set_integer(value, n);
            if (rc == OK) c.style = uint32_t(n);
            break;
        }
        case M_UPDATE: {
            bool on = false;
            rc = boolean(on);
            if (rc == OK) c.update_off = !on;
            break;
        }
        case M_COLOUR: {
            ChartColour fore = 0, back = 0;
            rc = parse_colour_pair(value, fore, back);
            if (rc == OK) {
                c.foreground = fore == CHART_DEFAULT_COLOUR || fore < 0 ? 0 : fore;
                c.background = back == CHART_DEFAULT_COLOUR || back == CHART_TRANSPARENT ? 0xFFFFFF : back;
            }
            break;
        }
        case M_FONT: {
            // The base font: a font name or the same description as a part.
            std::unique_ptr<DrawFont> base = std::make_unique<DrawFont>(c.font);
            double ratio = 0;
            rc = SetFont(base, ratio, value);
            c.font = *base;
            break;
        }
        case M_MARGIN: {
            // Left, right, top, bottom in the chart's scale units.
            double m[4] = {};
            rc = get_numbers(value, m, 4);
            if (rc == OK) {
                double x = 1, y = 1;
                GetScaleFactors(x, y, false);
                c.margin_left = int32_t(m[0] * x);
                c.margin_right = int32_t(m[1] * x);
                c.margin_top = int32_t(m[2] * y);
                c.margin_bottom = int32_t(m[3] * y);
            }
            break;
        }
        case M_TYPE: {
            std::string word;
            rc = word_of(value, word);
            if (rc != OK) break;
            rc = DOMAIN;
            for (int i = 0; i < CHART_TYPE_COUNT; ++i)
                if (lower(word) == CHART_TYPE_NAMES[i]) {
                    c.chart_type = uint8_t(i);
                    rc = OK;
                }
            break;
        }
        case M_MONOCHROME: rc = boolean(c.monochrome); break;
        case M_BARWIDTH: {
            double d = 0;
            rc = get_numbers(value, &d, 1);
            if (rc == OK) c.bar_width = int32_t(d);
            break;
        }
        case M_SUBTITLE: rc = set_text(value, c.subtitle); break;
        case M_NOTE: rc = set_text(value, c.note); break;
        case M_XMAJOR: rc = ticks(c.x_request.major); break;
        case M_XMINOR: rc = ticks(c.x_request.minor); break;
        case M_YMAJOR: rc = ticks(c.y_request.major); break;
        case M_YMINOR: rc = ticks(c.y_request.minor); break;
        case M_YALTMAJOR: rc = ticks(c.alternate_request.major); break;
        case M_YALTMINOR: rc = ticks(c.alternate_request.minor); break;
        case M_XINTERCEPT: rc = get_numbers(value, &c.x_request.crossing, 1); break;
        case M_YINTERCEPT: rc = get_numbers(value, &c.y_request.crossing, 1); break;
        case M_XLABELS: rc = set_labels(value, c.x_request.labels); break;
        case M_YLABELS: rc = set_labels(value, c.y_request.labels); break;
        case M_YALTLABELS: rc = set_labels(value, c.alternate_request.labels); break;
        case M_XAXISLABEL: rc = set_text(value, c.x_axis_title); break;
        case M_YAXISLABEL: rc = set_text(value, c.y_axis_title); break;
        case M_YALTAXISLABEL: rc = set_text(value, c.alternate_axis_title); break;
        case M_COLOURTITLE: rc = colour(c.title_colour); break;
        case M_COLOURNOTE: rc = colour(c.note_colour); break;
        case M_COLOURAXIS: rc = colour(c.axis_colour); break;
        case M_COLOURGRID: rc = colour(c.grid_colour); break;
        case M_COLOURLEGEND: rc = colour(c.legend_colour); break;
        case M_FONTTITLE: rc = SetFont(c.title_font, c.title_ratio, value); break;
        case M_FONTNOTE: rc = SetFont(c.note_font, c.note_ratio, value); break;
        case M_FONTAXIS: rc = SetFont(c.axis_font, c.axis_ratio, value); break;
        case M_FONTLEGEND: rc = SetFont(c.legend_font, c.legend_ratio, value); break;
        case M_PLACETITLE: rc = placement(c.title_placement, false); break;
        case M_PLACENOTE: rc = placement(c.note_placement, false); break;
        case M_PLACELEGEND: rc = placement(c.legend_placement, true); break;
        case M_LINEWIDTH: rc = set_integer(value, c.line_width); break;
        case M_AXISWIDTH: rc = set_integer(value, c.axis_width); break;
        case M_GRIDWIDTH: rc = set_integer(value, c.grid_width); break;
        case M_XLOG: rc = boolean(c.x_log); break;
        case M_YLOG: rc = boolean(c.y_log); break;
        case M_YALTLOG: rc = boolean(c.alternate_log); break;
        case M_WORKAREA: case M_XSCALE: case M_YSCALE: case M_YALTSCALE: case M_XALTINTERCEPT: case M_SVG:
            return DOMAIN;
        case M_SAVE: return Save(value);
        case M_CHARTTOPOINT: case M_POINTTOCHART: case M_CHARTALTTOPOINT: case M_POINTTOCHARTALT:
            return Convert(member, value);
        default: return QwiVisbase::SetProperty(member, value);
    }
    if (rc == OK) Invalidate();
    return rc;
}

// A series.

QwiSeries::QwiSeries(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_SERIES;
    name = object_name;
    own_ = std::make_unique<MChartSeries>();
    if (QwiChart* chart = chart_parent(parent_object)) {
        series_ = chart->Chart()->AddSeries(own_.get());
        if (series_) own_.release();
    }
    if (!series_) series_ = own_.get();
    if (QwiChart* chart = chart_parent(parent_object)) chart->Invalidate();
}

QwiSeries::~QwiSeries() {
    // A destroyed series is drawn no more.
    if (QwiChart* chart = OwnerChart()) {
        chart->Chart()->RemoveSeries(series_);
        chart->Invalidate();
    }
}

QwiChart* QwiSeries::OwnerChart() const { return own_ ? nullptr : chart_parent(parent); }

void QwiSeries::Repaint(bool always) {
    QwiChart* chart = OwnerChart();
    if (chart && (always || (series_->enabled && series_->visible))) chart->Invalidate();
}

const QwiMemberTable& QwiSeries::Members() {
    using M = QwiSeries;
    // A set that succeeded repaints the chart (see Repaint).
    static constexpr auto repainted = [](M& o, int rc, bool always) {
        if (rc == OK) o.Repaint(always);
        return rc;
    };
    auto floats_result = [](M& o, int member, uint8_t* area, uint32_t size) {
        MChartSeries& s = *o.series_;
        const std::vector<double>& v = member == M_XVALUES      ? s.x
                                       : member == M_HIGHVALUES ? s.high
                                       : member == M_LOWVALUES  ? s.low
                                       : member == M_OPENVALUES ? s.open
                                                                : s.y;
        return put(o, ArrayValue::Floats(v), area, size);
    };
    auto set_floats = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        std::vector<double>& v = member == M_XVALUES      ? s.x
                                 : member == M_HIGHVALUES ? s.high
                                 : member == M_LOWVALUES  ? s.low
                                 : member == M_OPENVALUES ? s.open
                                                          : s.y;
        return repainted(o, set_number_vector(value, v), false);
    };
    // "enabled" and "visible" repaint even when the series is not shown.
    auto set_shown_flag = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        return repainted(o, set_boolean(value, member == M_ENABLED ? s.enabled : s.visible), true);
    };
    auto set_flag = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        return repainted(o, set_boolean(value, member == M_FILLMARKER ? s.fill_marker : s.use_alternate_scale), false);
    };
    auto set_style_number = [](M& o, int member, const uint8_t* value) {
        MChartSeries& s = *o.series_;
        int32_t n = 0;
        int rc = set_integer(value, n);
        int last = member == M_LINETYPE ? LINE_TYPE_LAST : FILL_PATTERN_LAST;
        if (rc == OK && (n < 0 || n > last)) rc = DOMAIN;
        if (rc != OK) return rc;
        if (member == M_LINETYPE)
            s.line_type = uint8_t(n), s.line_type_set = true;
        else
            s.fill_pattern = uint8_t(n), s.fill_pattern_set = true;
        return repainted(o, OK, false);
    };
    auto shown = [](M& o, int member, uint8_t* area, uint32_t) {
        o.series_->visible = member == M_SHOW;
        o.Repaint(true);
        return MakeEmptyMatrix(area);
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {M_ENABLED, MemberType::Boolean,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, o.series_->enabled); },
             set_shown_flag},
            {M_VISIBLE, MemberType::Boolean,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, o.series_->visible); },
             set_shown_flag},
            {M_CAPTION, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return put_text(o, o.series_->name, area, size); },
             [](M& o, int, const uint8_t* value) { return repainted(o, set_text(value, o.series_->name), false); }},
            {M_COLOUR, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.series_->colour); },
             [](M& o, int, const uint8_t* value) {
                 ChartColour first = 0, second = 0;
                 int rc = parse_colour_pair(value, first, second);
                 if (rc == OK && first == CHART_NO_COLOUR) rc = DOMAIN;
                 if (rc == OK) o.series_->colour = first;
                 return repainted(o, rc, false);
             }},
            {M_TYPE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 uint8_t type = o.series_->series_type;
                 return put_text(o, type < SERIES_TYPE_COUNT ? CHART_TYPE_NAMES[type] : "unknown", area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 char buffer[100];
                 if (int rc = ArrayToAnsiString(value, buffer, 99)) return rc;
                 int rc = DOMAIN;
                 for (int i = 0; i < SERIES_TYPE_COUNT; ++i)
                     if (lower(buffer) == CHART_TYPE_NAMES[i]) {
                         o.series_->series_type = uint8_t(i);
                         rc = OK;
                     }
                 return repainted(o, rc, false);
             }},
            {M_LINEWIDTH, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.series_->line_width); },
             [](M& o, int, const uint8_t* value) {
                 int32_t n = 0;
                 int rc = set_integer(value, n);
                 if (rc == OK && n < 1) rc = DOMAIN;
                 if (rc == OK) o.series_->line_width = n;
                 return repainted(o, rc, false);
             }},
            {M_VALUES, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 MChartSeries& s = *o.series_;
                 size_t n = s.x.empty() ? s.y.size() : std::min(s.x.size(), s.y.size());
                 std::vector<double> v(2 * n);
                 for (size_t i = 0; i < n; ++i) {
                     v[i] = s.x.empty() ? double(i) : s.x[i];
                     v[n + i] = s.y[i];
                 }
                 return put(o, ArrayValue::FloatMatrix(2, uint32_t(n), std::move(v)), area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 return repainted(o, value ? o.series_->SetValues(value) : DOMAIN, false);
             }},
            {M_XVALUES, MemberType::Number, floats_result, set_floats},
            {M_YVALUES, MemberType::Number, floats_result, set_floats},
            {M_HIGHVALUES, MemberType::Number, floats_result, set_floats},
            {M_LOWVALUES, MemberType::Number, floats_result, set_floats},
            {M_OPENVALUES, MemberType::Number, floats_result, set_floats},
            {M_CLOSEVALUES, MemberType::Number, floats_result, set_floats},
            {M_MARKER, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 uint8_t marker = o.series_->marker;
                 if (marker == 0 || marker >= MARKER_COUNT) return put(o, ArrayValue::Chars(""), area, size);
                 ArrayValue c = ArrayValue::Chars(std::string(1, char(MARKER_CHARS[marker])));
                 c.shape.clear();
                 return put(o, c, area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 MChartSeries& s = *o.series_;
                 if (!value) return DOMAIN;
                 if (RecordTypeOf(value) != RECORD_CHAR) {
                     int rc = is_empty_vector(value) ? OK : DOMAIN;
                     if (rc == OK) s.marker = 0, s.marker_set = true;
                     return repainted(o, rc, false);
                 }
                 std::string chars = RecordChars(value);
                 if (chars.size() > 1) return LENGTH;
                 int code = -1;
                 if (chars.empty()) code = 0;
                 for (int i = 0; i < MARKER_COUNT && code < 0; ++i)
                     if (uint8_t(chars[0]) == MARKER_CHARS[i]) code = i;
                 if (code < 0) return DOMAIN;
                 s.marker = uint8_t(code);
                 s.marker_set = true;
                 return repainted(o, OK, false);
             }},
            {M_FILLMARKER, MemberType::Boolean,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, o.series_->fill_marker); },
             set_flag},
            {M_COLOURMARKER, MemberType::Integer,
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
                 bool none = second == CHART_TRANSPARENT || second == CHART_NO_COLOUR || second == CHART_DEFAULT_COLOUR;
                 s.marker_fill_colour = none ? first : second;
                 return repainted(o, OK, false);
             }},
            {M_USEALTSCALE, MemberType::Boolean,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, o.series_->use_alternate_scale); },
             set_flag},
            {M_LINETYPE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.series_->line_type); },
             set_style_number},
            {M_FILLPATTERN, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.series_->fill_pattern); },
             set_style_number},
            {M_HIDE, MemberType::Any, shown},
            {M_SHOW, MemberType::Any, shown},
        });
    return table;
}
