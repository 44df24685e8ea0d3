// The Restructure dialog (see arraydialog.h).
#include "frontend/tools/arraydialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>

#include <limits>

#include "common/message_format.h"
#include "frontend/session/editorwin.h"

namespace kovawin {

namespace {

// Type() casts the chosen index to RestructureType, so these entries must stay in the order of
// that enumeration. For RANK_ITEMS the index is the rank itself.
constexpr const char* TYPE_ITEMS[] = {"Character", "Numeric", "Nested/Mixed", "Object Reference"};
constexpr const char* RANK_ITEMS[] = {"0 (Scalar)", "1 (Vector)", "2 (Matrix)", "3", "4", "5"};

// The three numeric storage types share one entry, and a type not listed here is proposed as
// nested.
int type_choice(uint8_t type) {
    switch (type) {
    case RECORD_BOOL:
    case RECORD_INT:
    case RECORD_FLOAT: return RESTRUCTURE_NUMERIC;
    case RECORD_CHAR: return RESTRUCTURE_CHARACTER;
    case RECORD_REF: return RESTRUCTURE_REFERENCE;
    default: return RESTRUCTURE_NESTED;
    }
}

}  // namespace

TAPLArrayDialog::TAPLArrayDialog(QWidget* owner, const EditArray& source)
    : TAPLStdDialog(owner), sourceType_(source.Type()), sourceShape_(source.Shape()), sourceEmpty_(source.HasZeroAxis()) {
    setWindowTitle(ARRAY_DIALOG_CAPTION);
    setObjectName("APLArrayDialog");
    ComboType = new QComboBox(ContentFrame);
    for (const char* item : TYPE_ITEMS) ComboType->addItem(item);
    ComboRank = new QComboBox(ContentFrame);
    for (const char* item : RANK_ITEMS) ComboRank->addItem(item);
    auto* shape = new QHBoxLayout;
    for (QSpinBox*& box : SpinEditRho) {
        box = new QSpinBox(ContentFrame);
        // A spin box holds an int, so longer axes cannot be entered and the proposals are capped
        // at the same value.
        box->setRange(0, std::numeric_limits<int>::max());
        box->setAccelerated(true);
        shape->addWidget(box);
    }
    shape->addStretch(1);
    ComboFill = new QComboBox(ContentFrame);
    // The first two entries are placeholders whose texts ComboTypeChange sets. They must exist
    // before it runs, and their order must match RestructureFill because Fill() casts the index.
    ComboFill->addItems({QString(), QString(), RESHAPE_FILL_TEXT});
    LabelShape = new QLabel("Shape", ContentFrame);
    auto* form = new QFormLayout(ContentFrame);
    form->addRow("Type:", ComboType);
    form->addRow("Rank:", ComboRank);
    form->addRow(LabelShape, shape);
    form->addRow("Fill with:", ComboFill);

    ComboType->setCurrentIndex(type_choice(sourceType_));
    ComboRank->setCurrentIndex(int(source.Rank()));
    for (size_t k = 0; k < SpinEditRho.size(); ++k)
        SpinEditRho[k]->setValue(k < sourceShape_.size() ? int(std::min<uint32_t>(sourceShape_[k], INT32_MAX)) : 1);
    // Chosen before ComboTypeChange runs, since that puts back whatever fill entry it finds.
    ComboFill->setCurrentIndex(FILL_TAKE);
    // The slots are not connected yet, so both are called by hand once to set the fill texts and
    // to show the boxes the rank needs.
    ComboTypeChange();
    ComboRankChange();
    connect(ComboType, &QComboBox::currentIndexChanged, this, &TAPLArrayDialog::ComboTypeChange);
    connect(ComboRank, &QComboBox::currentIndexChanged, this, &TAPLArrayDialog::ComboRankChange);
    // Drops the earlier connections from the button box to this dialog, so that OK cannot close it
    // without passing the warning in OKBtnClick.
    disconnect(Buttons, nullptr, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLArrayDialog::OKBtnClick);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TAPLArrayDialog::CancelBtnClick);
}

RestructureType TAPLArrayDialog::Type() const { return RestructureType(ComboType->currentIndex()); }

RestructureFill TAPLArrayDialog::Fill() const { return RestructureFill(ComboFill->currentIndex()); }

std::vector<uint32_t> TAPLArrayDialog::Shape() const {
    std::vector<uint32_t> shape;
    // Reads just the boxes the rank uses; a scalar gives an empty shape.
    for (int k = 0; k < ComboRank->currentIndex(); ++k) shape.push_back(uint32_t(SpinEditRho[size_t(k)]->value()));
    return shape;
}

void TAPLArrayDialog::ComboTypeChange() {
    // No selection (-1) or an index past the last type falls back to nested, so the cast in Type()
    // gets a valid value.
    if (ComboType->currentIndex() < 0 || ComboType->currentIndex() > RESTRUCTURE_REFERENCE)
        ComboType->setCurrentIndex(RESTRUCTURE_NESTED);
    int fill = ComboFill->currentIndex();
    auto [all, take] = FillChoiceTexts(Type());
    ComboFill->setItemText(FILL_EMPTY, all);
    ComboFill->setItemText(FILL_TAKE, take);
    ComboFill->setCurrentIndex(fill);
}

void TAPLArrayDialog::ComboRankChange() {
    unsigned rank = unsigned(std::max(ComboRank->currentIndex(), 0));
    // Proposes from the source's shape and not from the boxes, so axis lengths typed earlier are
    // replaced whenever the rank changes. The result must hold at least `rank` entries, as the
    // loop indexes it that far.
    std::vector<uint32_t> proposed = ProposedShape(sourceShape_, rank);
    for (size_t k = 0; k < SpinEditRho.size(); ++k) {
        SpinEditRho[k]->setVisible(k < rank);
        if (k < rank) SpinEditRho[k]->setValue(int(std::min<uint32_t>(proposed[k], INT32_MAX)));
    }
    LabelShape->setVisible(rank >= 1);
}

void TAPLArrayDialog::OKBtnClick() {
    // The question is asked only if the fill uses the source, the source has elements and the type
    // change has a warning. Any answer but OK returns with the dialog still open and its choices
    // intact.
    if (Fill() != FILL_EMPTY && !sourceEmpty_)
        if (const char* warning = RestructureWarning(sourceType_, Type()))
            if (AskEditorBox(this, WARNING_BOX_TITLE, warning, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
                return;
    done(Accepted);
}

void TAPLArrayDialog::CancelBtnClick() {
    // Set before done(), so code that runs as the dialog finishes already sees it.
    Cancelled = true;
    done(Rejected);
}

}  // namespace kovawin
