// TAPLArrayDialog: the array editor's Restructure dialog.  It proposes the
// edited array's own type, rank and shape and asks for the new ones and
// how the new array is filled; OK warns first when the chosen type would
// replace the data.
#pragma once

#include <array>
#include <vector>

#include "frontend/app/apl_std_dialog.h"
#include "frontend/tools/edit_array.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace kovawin {

inline constexpr const char* ARRAY_DIALOG_CAPTION = "Change array type/shape";

class TAPLArrayDialog : public TAPLStdDialog {
    Q_OBJECT
public:
    // `source` is the editor's array, read for the proposals and the
    // warnings only.
    TAPLArrayDialog(QWidget* owner, const EditArray& source);

    RestructureType Type() const;
    std::vector<uint32_t> Shape() const;
    RestructureFill Fill() const;

    QLabel* LabelShape;
    QComboBox* ComboType;
    QComboBox* ComboRank;
    std::array<QSpinBox*, EDIT_RANK_LIMIT> SpinEditRho{};
    QComboBox* ComboFill;
    bool Cancelled = false;

public slots:
    void ComboTypeChange();
    void ComboRankChange();
    // OK: the conversion warning, when there is one, may keep the dialog
    // open.
    void OKBtnClick();
    void CancelBtnClick();

private:
    uint8_t sourceType_;
    std::vector<uint32_t> sourceShape_;
    bool sourceEmpty_;
};

}  // namespace kovawin
