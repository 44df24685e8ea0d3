// TAPLChart: the quick-chart window.  It charts one APL value in a window
// of its own, without GUI-system objects: the engine's chart request
// (⎕CHART), the Edit menu's Chart command and the chart selector open it.
// Its menu changes the data orientation, the x values, the chart type and
// the scales, and saves, prints or copies the chart.  A window opened with
// an "id=n" option is found again by that id, so that APL code can update
// the same window.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/graphics/quick_chart_data.h"
#include "frontend/session/baseshellwin.h"

class QAction;
class QMenu;

namespace kovawin {

class APLTask;
class MChart;

inline constexpr int KIND_CHART = 0x40;

class TAPLChart : public TAPLShellWindow {
    Q_OBJECT

public:
    explicit TAPLChart(QWidget* owner = nullptr);
    ~TAPLChart() override;

    // Charts the value with its options (null for none) under the name:
    // 0 or an error number.  A failure leaves the window as it was.
    int SetChartData(const uint8_t* value, const uint8_t* options, const std::string& name, int index_origin);
    // Fetches nothing: the value comes with the request.  The caption is
    // "Chart task:title".
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    MChart* Chart() const { return chart_; }
    const QuickChartData& Data() const { return data_; }
    int ChartId() const { return data_.chart_id; }

    QMenu* FileMenu;
    QAction* ChartSave;
    QAction* ChartPageSetup;
    QAction* ChartPrint;
    QAction* ChartClose;
    QMenu* EditMenu;
    QAction* ChartCopy;
    QMenu* ChartMenu;
    QAction* ChartDataRows;
    QAction* ChartDataColumns;
    QAction* XValuesFirst;
    QAction* XValuesLast;
    QAction* XValuesImplicit;
    QAction* ChartLine;
    QAction* ChartScatter;
    QAction* ChartArea;
    QAction* ChartStair;
    QAction* ChartBar;
    QAction* ChartHorizontalBar;
    QAction* ChartPie;
    QAction* ChartXLinear;
    QAction* ChartXLog;
    QAction* ChartYLinear;
    QAction* ChartYLog;

    // Sets the items' states as the chart stands (run as the menu opens).
    void ChartChartMenuClick();

private:
    void Rebuild();
    void SetOrientation(bool rows);
    void SetXSource(XValueSource source);
    void SetType(uint8_t type);
    void SetLog(bool x_axis, bool on);
    void SaveAs();
    void PrintChart();

    MChart* chart_ = nullptr;
    QuickChartData data_;
};

// The window that will show a chart for the options: the shell's chart
// window of the options' id when there is one, else a new window.
TAPLChart* FindOrCreateChartWindow(QWidget* owner, APLShell* shell, const uint8_t* options, bool& reused);
// The engine's chart request, on the GUI thread: 0 or an error number.
int ShowQuickChart(APLTask& task, const uint8_t* value, const uint8_t* options, const std::string& name,
                   int index_origin);

}  // namespace kovawin
