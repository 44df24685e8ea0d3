// The control browser: a tool window of a task's shell that lists the
// GUI classes APL code can make, in groups, and for the class selected its
// description, help topic, properties, methods and events as APL code
// spells them, with the details of the entry selected.  One browser per
// shell, opened from the session window's Tools menu.
//
// The built-in classes are described by their own tables; the controls of
// control plug-ins, the document controls and the automation objects on
// the bus registered by description files (qwi_automation.h) by their
// meta-objects or introspection.  For a control with members the Preview
// button shows one in a window of its own (control_preview.h).
#pragma once

#include <memory>

#include "frontend/guisys/class_info.h"
#include "frontend/session/baseshellwin.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovawin {

inline constexpr const char* CONTROL_BROWSER_CAPTION = "KOVA Control Browser";
inline constexpr const char* ACTIVEX_GROUP = "ActiveX/OCX controls";
inline constexpr const char* BUILT_IN_GROUP = "KOVA Built-in controls";
inline constexpr const char* INSERTABLE_GROUP = "Insertable OLE objects";
inline constexpr const char* SERVER_GROUP = "Non-insertable OLE servers";
inline constexpr const char* NO_DETAILS_TEXT = "(No details available)";
inline constexpr const char* NO_SYNTAX_TEXT = "(Syntax not available)";
inline constexpr const char* SEE_HELP_TEXT = "See Help file for details";

class TAPLControlBrowser : public TAPLShellWindow {
public:
    TAPLControlBrowser(APLShell* owner_shell, QWidget* owner);
    ~TAPLControlBrowser() override;

    // Shows the details of the class of a node of the class tree.
    void TreeViewControlsChange(QTreeWidgetItem* node);
    void ListBoxPropertiesClick();
    void ListBoxMethodsClick();
    void ListBoxEventsClick();
    void PageControl1Change(int page);
    void ButtonHelpClick();
    void ButtonPreviewClick();

    QTreeWidget* TreeViewControls;
    QLineEdit* EditControlName;
    QLineEdit* EditProgID;
    QLineEdit* EditCLSID;
    QLineEdit* EditControlDesc;
    QLabel* LabelNameHeader;
    QLabel* LabelProgIDHeader;
    QLabel* LabelCLSIDHeader;
    QLabel* LabelDescHeader;
    QPushButton* ButtonHelp;
    QPushButton* ButtonPreview;
    QTabWidget* PageControl1;
    QListWidget* ListBoxProperties;
    QListWidget* ListBoxArrayProperties;
    QListWidget* ListBoxMethods;
    QListWidget* ListBoxEvents;
    QTreeWidget* TreeViewConstants;
    QLabel* LabelItemName;
    QLabel* LabelItemSyntax;
    QLabel* LabelItemDesc;
    QTreeWidgetItem* activeXNode = nullptr;
    QTreeWidgetItem* builtInNode = nullptr;
    QTreeWidgetItem* insertableNode = nullptr;
    QTreeWidgetItem* serverNode = nullptr;
    std::unique_ptr<MDescribeControl> classInfo;
    // Shows a registered ProgID's members.
    void ShowAutomationClass(const QString& progid);

private:
    void AddBuiltInClasses();
    void ResetDisplay();
    void FillLists();
    void ShowEntry(QListWidget* list, const char* format);
};

// Shows the shell's browser, made on first use.
TAPLControlBrowser* ShowControlBrowser(APLShell* shell, QWidget* owner);

}  // namespace kovawin
