// The GUI system's chart classes: "Chart" (class 51), a chart control on a
// window whose properties are the chart's settings, and "Series" (class
// 52), one data series of a Chart.  The control does the scaling, layout
// and drawing; these classes read and write its settings.
//
// A Series object's record belongs to the chart it was made in: the chart
// draws it until the Series object is destroyed, which takes it out of the
// chart.  A Series never lives outside a Chart (the placement rules refuse
// it), and one whose chart is gone holds nothing.
#pragma once

#include <memory>
#include <string>

#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_visbase.h"

inline constexpr int CLASS_CHART = 51;
inline constexpr int CLASS_SERIES = 52;

class QwiChart : public QwiVisbase, private kovawin::DrawOwner {
public:
    QwiChart(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiChart() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    kovawin::QwiDraw* DrawList() override { return &draw_; }

    kovawin::MChart* Chart() const { return chart_; }
    // Repaints the control unless updating is off.
    void Invalidate();

private:
    int ClassId() const override { return kovawin::DRAW_OWNER_CHART; }
    QSize ClientSize() const override;
    void Repaint() override { Invalidate(); }
    const kovawin::MChart* ChartControl() const override { return chart_; }

    int GetFont(std::unique_ptr<kovawin::DrawFont>& part, double ratio, uint8_t* area, uint32_t size);
    int SetFont(std::unique_ptr<kovawin::DrawFont>& part, double& ratio, const uint8_t* value);
    int Save(const uint8_t* value);
    int SaveTo(const std::string& file_name, int kind);
    int Convert(int member, const uint8_t* value);

    kovawin::MChart* chart_;
    kovawin::QwiDraw draw_;
    // The save dialog of "save" with an empty name.
    OpenedDialog fileDialog_;
};

class QwiSeries : public QwiObj {
public:
    QwiSeries(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiSeries() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

private:
    QwiChart* OwnerChart() const;
    // Repaints the chart after a change (see the rules in the .cpp).
    void Repaint(bool always);

    kovawin::MChartSeries* series_ = nullptr;  // owned by the chart when it has one
    std::unique_ptr<kovawin::MChartSeries> own_;  // otherwise here
};
