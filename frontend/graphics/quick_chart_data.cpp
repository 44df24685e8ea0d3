// Quick-chart series building (see quick_chart_data.h).
#include "frontend/graphics/quick_chart_data.h"

#include <cstdio>
#include <memory>
#include <new>

#include "frontend/core/array_values.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
// Turns one array record and its option texts into the series, title and tick labels of a chart,
// with QuickChartData carrying the decisions from step to step. AnalyseChartData guesses
// orientation and x values from the array's shape and numbers, pass 0 of ParseChartOptions
// overrides the guesses, and BuildChartSeries makes the series. Analysis resets the x source and
// building clears the series, so the calls must run in that order, with pass 1 of the options
// last, since it renames series that already exist. Numeric arrays and nested labelled matrices
// are built along separate paths.
constexpr uint32_t OPTION_LIMIT = 1023;
constexpr uint32_t GRID_STYLE = CHART_STYLE_GRID_X_MAJOR | CHART_STYLE_GRID_Y_MAJOR;
constexpr uint32_t PIE_LABEL_STYLE = CHART_STYLE_PIE_NAME | CHART_STYLE_PIE_VALUE;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool numeric_type(uint8_t type) { return type == RECORD_BOOL || type == RECORD_INT || type == RECORD_FLOAT; }

// The options as records: one for a character vector, one per item of a
// nested vector, none otherwise (`valid` false for another type).
std::vector<const uint8_t*> option_items(const uint8_t* options, bool& valid) {
    valid = true;
    std::vector<const uint8_t*> items;
    if (!options) return items;
    uint8_t type = RecordTypeOf(options);
    if (type == RECORD_CHAR) {
        items.push_back(options);
    } else if (type == RECORD_NESTED && RecordRankOf(options) == 1) {
        for (uint32_t i = 0; i < RecordShapeOf(options, 0); ++i) items.push_back(RecordItem(options, i));
    } else {
        valid = false;
    }
    return items;
}

// An option split at its equals sign.  12 without one.
int split_option(const std::string& text, std::string& name, std::string& value) {
    // Blanks may stand before the name and on both sides of the equals sign: "Type = Bar" gives
    // the name type and the value Bar. Only the first equals sign splits, so title=a=b has the
    // value a=b, and trailing blanks stay in the value.
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return DOMAIN;
    size_t end = text.find_first_of(" =", at);
    if (end == std::string::npos) return DOMAIN;
    name = lower(text.substr(at, end - at));
    at = text.find_first_not_of(' ', end);
    if (at == std::string::npos || text[at] != '=') return DOMAIN;
    at = text.find_first_not_of(' ', at + 1);
    value = at == std::string::npos ? std::string() : text.substr(at);
    return OK;
}

// A decimal number of 0 or more followed by nothing but blanks.
bool whole_number(const std::string& text, int32_t& n) {
    size_t i = 0;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        // Checked after each digit, so v is at most INT32_MAX before the next multiplication and
        // the 64-bit sum cannot overflow: 2147483648 is refused at its last digit.
        if (v > INT32_MAX) return false;
    }
    if (i == 0) return false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;
    n = int32_t(v);
    return true;
}

std::string indexed_name(const char* format, const std::string& name, int index) {
    // Brackets, semicolon, the longest int and the terminator need 15 bytes, so a name of
    // QUICK_CHART_NAME_LIMIT fits in full; snprintf cuts a longer one.
    char buffer[QUICK_CHART_NAME_LIMIT + 32];
    std::snprintf(buffer, sizeof buffer, format, name.c_str(), index);
    return buffer;
}

bool is_char_item(const uint8_t* matrix, uint32_t columns, uint32_t r, uint32_t c) {
    return RecordTypeOf(RecordItem(matrix, r * columns + c)) == RECORD_CHAR;
}

// Two cells of an edge stand for the whole edge. A character item in the top left corner means
// labels along the top row or left column; otherwise the bottom row and the right column are
// tried. build_labelled_series repeats these tests to choose the edge, so the two must change
// together.
bool labelled_matrix(const uint8_t* value) {
    if (RecordTypeOf(value) != RECORD_NESTED || RecordRankOf(value) != 2) return false;
    uint32_t r = RecordShapeOf(value, 0), c = RecordShapeOf(value, 1);
    if (r < 2 || c < 2) return false;
    return (is_char_item(value, c, 0, 0) && (is_char_item(value, c, 0, 1) || is_char_item(value, c, 1, 0))) ||
           (!is_char_item(value, c, 0, 0) &&
            ((is_char_item(value, c, r - 1, 0) && is_char_item(value, c, r - 1, 1)) ||
             (is_char_item(value, c, 0, c - 1) && is_char_item(value, c, 1, c - 1))));
}

// One number of a nested element.
int element_number(const uint8_t* matrix, uint32_t index, double& out) {
    uint32_t count = 0;
    if (int rc = GetArrayFloats(RecordItem(matrix, index), &out, 1, &count)) return rc;
    return count == 1 ? OK : DOMAIN;
}

int build_labelled_series(QuickChartData& data, MChart& chart) {
    const uint8_t* m = data.value.data();
    uint32_t r = RecordShapeOf(m, 0), c = RecordShapeOf(m, 1);
    if (r < 2 || c < 2) return DOMAIN;
    // Where the labels lie: along a row (series are rows) or a column.
    bool label_row;
    uint32_t label_line;  // the row or column of the labels
    if (is_char_item(m, c, 0, 0) && is_char_item(m, c, 0, 1)) label_row = true, label_line = 0;
    else if (is_char_item(m, c, 0, 0) && is_char_item(m, c, 1, 0)) label_row = false, label_line = 0;
    else if (is_char_item(m, c, 0, 0)) return DOMAIN;
    else if (is_char_item(m, c, r - 1, 0) && is_char_item(m, c, r - 1, 1)) label_row = true, label_line = r - 1;
    else if (is_char_item(m, c, 0, c - 1) && is_char_item(m, c, 1, c - 1)) label_row = false, label_line = c - 1;
    else return DOMAIN;
    uint32_t label_count = label_row ? c : r;
    uint32_t lines = label_row ? r : c;
    auto at = [&](uint32_t line, uint32_t position) { return label_row ? line * c + position : position * c + line; };

    std::vector<std::unique_ptr<MChartSeries>> made;
    std::vector<std::string> labels;
    for (uint32_t i = 0; i < label_count; ++i) {
        char* block = nullptr;
        int rc = ArrayToNewAnsiString(RecordItem(m, at(label_line, i)), &block);
        if (rc == OK) labels.emplace_back(block);
        std::free(block);
        if (rc != OK) return NO_MEMORY;
    }
    if (data.pie) {
        if (r != 2 && c != 2) return DOMAIN;
        uint32_t line = label_line == 0 ? 1 : 0;
        for (uint32_t i = 0; i < label_count; ++i) {
            auto s = std::make_unique<MChartSeries>();
            double v = 0;
            if (int rc = element_number(m, at(line, i), v)) return rc;
            s->y = {v};
            s->name = labels[i];
            made.push_back(std::move(s));
        }
        chart.legend_placement = PLACE_NONE;
        chart.style |= PIE_LABEL_STYLE;
    } else {
        uint32_t data_lines = lines - 1;
        for (uint32_t line = 0; line < lines; ++line) {
            if (line == label_line) continue;
            auto s = std::make_unique<MChartSeries>();
            s->y.resize(label_count);
            for (uint32_t i = 0; i < label_count; ++i)
                if (int rc = element_number(m, at(line, i), s->y[i])) return rc;
            // line counts the label line too, so the name is a subscript into the whole matrix:
            // with labels in row 0 and index origin 1, the first series of V is V[2;]. A lone
            // series stays unnamed.
            if (data_lines > 1)
                s->name = indexed_name(label_row ? "%s[%d;]" : "%s[;%d]", data.variable_name,
                                       data.index_origin + int(line));
            made.push_back(std::move(s));
        }
        chart.x_request.labels = labels;
        chart.x_request.major.clear();
        for (uint32_t i = 0; i < label_count; ++i) chart.x_request.major.push_back(double(i));
        chart.legend_placement = PLACE_TOP;
    }
    // Nothing is added until every number has been read, so a bad element adds no series. The
    // chart takes over a series only when AddSeries succeeds; release then stops the unique_ptr
    // from deleting it, and after a failure made frees those it still holds.
    for (auto& s : made) {
        s->fill_marker = true;
        if (!chart.AddSeries(s.get())) return NO_MEMORY;
        s.release();
    }
    return OK;
}

}  // namespace

bool IsNumericOrLabelledMatrix(const uint8_t* value) {
    return value && (numeric_type(RecordTypeOf(value)) || labelled_matrix(value));
}

void AnalyseChartData(QuickChartData& data, MChart& chart) {
    const uint8_t* v = data.value.data();
    // Values of rank 0 or above 2 keep these zeros, so BuildChartSeries makes no series from them.
    data.rows = data.columns = 0;
    data.x_source = X_IMPLICIT;
    if (RecordTypeOf(v) == RECORD_NESTED) {
        chart.chart_type = CHART_BAR;
        return;
    }
    unsigned rank = RecordRankOf(v);
    if (rank == 1) {
        data.rows = 1;
        data.columns = int32_t(RecordShapeOf(v, 0));
        data.series_from_rows = true;
        return;
    }
    if (rank != 2) return;
    int32_t r = int32_t(RecordShapeOf(v, 0)), c = int32_t(RecordShapeOf(v, 1));
    data.rows = r;
    data.columns = c;
    if (r == 1) {
        data.series_from_rows = true;
        return;
    }
    if (c == 1) {
        data.series_from_rows = false;
        return;
    }
    // Points run along the longer dimension: 2 by 5 gives two lines from rows, 5 by 2 gives two
    // from columns. A square matrix is read by columns.
    data.series_from_rows = r < c;
    // The x values are guessed from the first and last lines across the
    // series: increasing, and evenly spaced.
    int32_t line_length = data.series_from_rows ? c : r;
    // Two points have a single step, which is always even, so they say nothing about spacing.
    if (line_length < 3) return;
    auto element = [&](int32_t line, int32_t i) {
        bool error = false;
        uint32_t index = data.series_from_rows ? uint32_t(line * c + i) : uint32_t(i * c + line);
        return GetArrayElementAsFloat(index, v, &error);
    };
    auto test = [&](int32_t line, bool& increasing, bool& even) {
        increasing = even = true;
        double first_step = element(line, 1) - element(line, 0);
        for (int32_t i = 1; i < line_length; ++i) {
            double step = element(line, i) - element(line, i - 1);
            // Written as a negated test so that a NaN step also counts as not increasing.
            if (increasing && !(step > 0)) increasing = false;
            if (step != first_step) even = false;
        }
    };
    int32_t last = data.series_from_rows ? r - 1 : c - 1;
    bool first_up, first_even, last_up, last_even;
    test(0, first_up, first_even);
    test(last, last_up, last_even);
    // One increasing line settles the choice. If both increase, an evenly spaced one is preferred,
    // the first before the last: 1 2 3 and 10 20 25 give X_FIRST, 1 2 5 and 10 20 30 give X_LAST.
    // If neither does, the source stays X_IMPLICIT.
    if (first_up && !last_up) data.x_source = X_FIRST;
    else if (last_up && !first_up) data.x_source = X_LAST;
    else if (first_up && last_up) data.x_source = first_even ? X_FIRST : last_even ? X_LAST : X_FIRST;
}

// Both passes convert and split each option, so malformed text fails in either, but unknown names
// are refused in pass 0 only. Options act as they are read: after an error, those before it have
// already taken effect.
int ParseChartOptions(QuickChartData& data, MChart& chart, const uint8_t* options, int pass) {
    bool valid = true;
    std::vector<const uint8_t*> items = option_items(options, valid);
    if (!valid) return DOMAIN;
    size_t next_series = 0;
    for (const uint8_t* item : items) {
        char buffer[OPTION_LIMIT + 1];
        if (int rc = ArrayToAnsiString(item, buffer, OPTION_LIMIT)) return rc;
        std::string name, value;
        if (int rc = split_option(buffer, name, value)) return rc;
        if (name == "seriesname") {
            // The nth seriesname names the nth series; names beyond the last series are dropped
            // without an error.
            if (pass == 1 && next_series < chart.Series().size()) chart.Series()[next_series++]->name = value;
            continue;
        }
        if (pass == 1) continue;
        if (name == "title") {
            // Taken before the trimming and lowering below, so a title keeps its case and trailing
            // blanks.
            data.title = value.substr(0, QUICK_CHART_TITLE_LIMIT);
            continue;
        }
        while (!value.empty() && value.back() == ' ') value.pop_back();
        std::string v = lower(value);
        if (name == "type") {
            struct TypeWord {
                const char* word;
                uint8_t type;
                bool grid;
            };
            static constexpr TypeWord TYPES[] = {{"line", CHART_LINE, true},     {"scatter", CHART_SCATTER, true},
                                                 {"area", CHART_AREA, true},     {"stair", CHART_STAIR, true},
                                                 {"bar", CHART_BAR, false},      {"horizbar", CHART_HORIZ_BAR, false},
                                                 {"pie", CHART_PIE, false}};
            bool known = false;
            for (const TypeWord& t : TYPES)
                if (v == t.word) {
                    known = true;
                    chart.chart_type = t.type;
                    if (t.grid) chart.style |= GRID_STYLE;
                    else chart.style &= ~GRID_STYLE;
                    // BuildChartSeries looks at this flag, not at the chart type, when it gives
                    // each value its own series.
                    if (t.type == CHART_PIE) data.pie = true;
                }
            if (!known) return DOMAIN;
        } else if (name == "data") {
            if (v == "rows") data.series_from_rows = true;
            else if (v == "columns" || v == "cols") data.series_from_rows = false;
            else return DOMAIN;
        } else if (name == "x") {
            if (v == "first") data.x_source = X_FIRST;
            else if (v == "last") data.x_source = X_LAST;
            else if (v == "implicit") data.x_source = X_IMPLICIT;
            else return DOMAIN;
        } else if (name == "id") {
            int32_t id = 0;
            if (!whole_number(value, id)) return DOMAIN;
            data.chart_id = id;
        } else {
            return DOMAIN;
        }
    }
    return OK;
}

int BuildChartSeries(QuickChartData& data, MChart& chart) {
    chart.ClearSeries();
    chart.title.clear();
    chart.x_request.labels.clear();
    chart.x_request.major.clear();
    const uint8_t* v = data.value.data();
    const std::string& var = data.variable_name;
    int io = data.index_origin;
    try {
        if (RecordTypeOf(v) == RECORD_NESTED) {
            chart.title = data.title.empty() ? var : data.title;
            int rc = build_labelled_series(data, chart);
            if (rc != OK) {
                // AddSeries can fail after some series are in, so the chart is emptied again; the
                // title stays.
                chart.ClearSeries();
                chart.x_request.labels.clear();
                chart.x_request.major.clear();
            }
            return rc;
        }
        bool rows = data.series_from_rows;
        int32_t columns = data.columns;
        int32_t series_count = rows ? data.rows : data.columns;
        int32_t points = rows ? data.columns : data.rows;
        // The line of x values is not a series: three rows with x values in one of them make two
        // series.
        if (data.x_source != X_IMPLICIT) --series_count;
        if (data.pie && data.x_source == X_IMPLICIT) {
            chart.title = data.title.empty() ? var : data.title;
            const char* format = RecordRankOf(v) == 1 ? "%s[%d]" : rows ? "%s[%d;]" : "%s[;%d]";
            for (int32_t i = 0; i < points; ++i) {
                bool error = false;
                double y = GetArrayElementAsFloat(uint32_t(i), v, &error);
                if (error) return DOMAIN;
                auto s = std::make_unique<MChartSeries>();
                s->y = {y};
                s->name = indexed_name(format, var, io + i);
                if (!chart.AddSeries(s.get())) return NO_MEMORY;
                s.release();
            }
            chart.legend_placement = PLACE_NONE;
            chart.style |= PIE_LABEL_STYLE;
            return OK;
        }
        // Without a title option, a single series puts the variable name in the title; several
        // series leave it empty, as their own names carry the variable.
        chart.title = !data.title.empty() ? data.title : series_count < 2 ? var : std::string();
        // Steps over the x line when it comes first; when it is last, the lowered series count
        // already leaves it out.
        int32_t shift = data.x_source == X_FIRST ? 1 : 0;
        for (int32_t s = 0; s < series_count; ++s) {
            auto series = std::make_unique<MChartSeries>();
            series->y.resize(size_t(points));
            if (data.x_source != X_IMPLICIT) series->x.resize(size_t(points));
            for (int32_t j = 0; j < points; ++j) {
                // With rows, 4 columns and X_FIRST, point 2 of series 0 is 0 * 4 + 2 + 1 * 4 = 6,
                // which is row 1, column 2.
                int32_t index = rows ? s * columns + j + shift * columns : j * columns + s + shift;
                bool error = false;
                series->y[size_t(j)] = GetArrayElementAsFloat(uint32_t(index), v, &error);
                if (data.x_source != X_IMPLICIT) {
                    // Each series gets its own copy of the same x line. With series from columns,
                    // 3 columns and X_LAST, point 2 has its x at 2 * 3 + 3 - 1 = 8.
                    int32_t xi = rows ? (data.x_source == X_FIRST ? j : (data.rows - 1) * columns + j)
                                      : (data.x_source == X_FIRST ? j * columns : j * columns + columns - 1);
                    series->x[size_t(j)] = GetArrayElementAsFloat(uint32_t(xi), v, &error);
                }
                if (error) return DOMAIN;
            }
            // shift is added so that the subscript matches the place in the value: with X_FIRST
            // and index origin 1, the first series is V[2;] or V[;2].
            if (series_count > 1) series->name = indexed_name(rows ? "%s[%d;]" : "%s[;%d]", var, io + s + shift);
            series->fill_marker = true;
            if (!chart.AddSeries(series.get())) return NO_MEMORY;
            series.release();
        }
        return OK;
    } catch (const std::bad_alloc&) {
        return NO_MEMORY;
    }
}

// The first usable id wins. Items with another name or a bad number are passed over, but one that
// cannot be converted to text ends the search. Options of a wrong type give an empty list and so
// -1.
int32_t ChartIdOfOptions(const uint8_t* options) {
    bool valid = true;
    for (const uint8_t* item : option_items(options, valid)) {
        char buffer[OPTION_LIMIT + 1];
        if (ArrayToAnsiString(item, buffer, OPTION_LIMIT) != OK) return -1;
        std::string text = buffer;
        size_t at = text.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        size_t end = text.find_first_of(" =", at);
        // The equals sign must follow the name directly: id=7 is found, while id =7 is passed
        // over, though ParseChartOptions accepts it.
        if (end == std::string::npos || text[end] != '=' || lower(text.substr(at, end - at)) != "id") continue;
        size_t number = text.find_first_not_of(' ', end + 1);
        int32_t id = 0;
        if (number != std::string::npos && whole_number(text.substr(number), id)) return id;
    }
    return -1;
}

}  // namespace kovawin
