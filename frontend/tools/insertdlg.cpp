// The Insert dialog (see insertdlg.h).
#include "frontend/tools/insertdlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kovawin {

// Reuses the base dialog's OKBtn as the Before button and adds ButtonAfter, which ends the dialog
// with INSERT_AFTER_RESULT. The opener tells the two apart by the result; Count and Columns then
// read the controls directly.
TAPLInsertDialog::TAPLInsertDialog(QWidget* owner) : TAPLStdDialog(owner) {
    setWindowTitle(INSERT_CAPTION);
    setObjectName("APLInsertDialog");
    StaticText1 = new QLabel(INSERT_CAPTION, ContentFrame);
    SpinEditCount = new QSpinBox(ContentFrame);
    // Zero can be chosen too, so whoever reads Count must cope with 0.
    SpinEditCount->setRange(0, INSERT_COUNT_LIMIT);
    SpinEditCount->setValue(1);
    RadioGroup1 = new QGroupBox(ContentFrame);
    RadioButtonRow = new QRadioButton(RadioGroup1);
    RadioButtonCol = new QRadioButton(RadioGroup1);
    auto* radios = new QVBoxLayout(RadioGroup1);
    radios->addWidget(RadioButtonRow);
    radios->addWidget(RadioButtonCol);
    StaticTextWhere = new QLabel(ContentFrame);
    auto* row = new QHBoxLayout;
    row->addWidget(StaticText1);
    row->addWidget(SpinEditCount);
    row->addWidget(RadioGroup1);
    row->addStretch(1);
    auto* column = new QVBoxLayout(ContentFrame);
    column->addLayout(row);
    column->addWidget(StaticTextWhere);

    OKBtn->setText("Insert &Before");
    // Enter has to press After. An auto-default button would become the default again on taking
    // focus, so both flags are cleared.
    OKBtn->setDefault(false);
    OKBtn->setAutoDefault(false);
    ButtonAfter = Buttons->addButton("Insert &After", QDialogButtonBox::ActionRole);
    ButtonAfter->setDefault(true);
    connect(ButtonAfter, &QPushButton::clicked, this, [this] { done(INSERT_AFTER_RESULT); });

    // Checked before the signals are connected, so both handlers are called once by hand to set
    // the first captions.
    RadioButtonRow->setChecked(true);
    RadioButtonRowClick();
    SpinEditCountChange();
    // The radio buttons share a parent and exclude each other: choosing columns toggles this one
    // off, so one connection covers both.
    connect(RadioButtonRow, &QRadioButton::toggled, this, &TAPLInsertDialog::RadioButtonRowClick);
    connect(SpinEditCount, &QSpinBox::valueChanged, this, &TAPLInsertDialog::SpinEditCountChange);
    SpinEditCount->setFocus();
    SpinEditCount->selectAll();
}

int TAPLInsertDialog::Count() const { return SpinEditCount->value(); }

bool TAPLInsertDialog::Columns() const { return RadioButtonCol->isChecked(); }

void TAPLInsertDialog::RadioButtonRowClick() {
    StaticTextWhere->setText(RadioButtonRow->isChecked() ? "before/after current row" : "before/after current column");
}

void TAPLInsertDialog::SpinEditCountChange() {
    // While the field is blank the captions keep their last wording. Otherwise only 1 is singular:
    // 0 gives "Rows".
    if (SpinEditCount->text().isEmpty()) return;
    bool one = SpinEditCount->value() == 1;
    RadioButtonRow->setText(one ? "Row" : "Rows");
    RadioButtonCol->setText(one ? "Column" : "Columns");
}

}  // namespace kovawin
