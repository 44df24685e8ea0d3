// Quick charts: turning one APL value and its option strings into the
// series, title, category labels and ticks of a chart control.
//
// A numeric value is read as a vector or matrix whose rows or columns are
// series, with an optional row or column of x values; a nested matrix is a
// table with character labels along one edge.  Options are "name=value"
// texts: seriesname, title, type, data, x and id (see the .cpp).  Results
// are interpreter error numbers: 0, 12 a value or option that cannot be
// used, 16 and 20 an option of the wrong shape or length, 68 no memory.
// Names and titles are host text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovawin {

class MChart;

enum XValueSource : int { X_IMPLICIT = 0, X_FIRST = 1, X_LAST = 2 };

inline constexpr size_t QUICK_CHART_NAME_LIMIT = 119;
inline constexpr size_t QUICK_CHART_TITLE_LIMIT = 255;

struct QuickChartData {
    std::string variable_name;
    int32_t rows = 0, columns = 0;
    bool series_from_rows = true;
    bool pie = false;
    std::string title;  // the title option; empty means none
    XValueSource x_source = X_IMPLICIT;
    int32_t chart_id = -1;
    std::vector<uint8_t> value;  // the charted value's record, copied whole
    int32_t index_origin = 1;
};

// A numeric array, or a nested matrix of at least 2 by 2 with character
// labels along one edge.
bool IsNumericOrLabelledMatrix(const uint8_t* value);
// Rows, columns, orientation and the x-value source from the value.
void AnalyseChartData(QuickChartData& data, MChart& chart);
// Applies the options (a character vector, a nested vector of them, or
// null); pass 0 all but seriesname, pass 1 only seriesname.
int ParseChartOptions(QuickChartData& data, MChart& chart, const uint8_t* options, int pass);
// Replaces the chart's series, title, category labels and major x ticks.
int BuildChartSeries(QuickChartData& data, MChart& chart);
// The id an option list asks for, as the window search reads it ("id="
// with the equals sign right after the name); -1 when none.
int32_t ChartIdOfOptions(const uint8_t* options);

}  // namespace kovawin
