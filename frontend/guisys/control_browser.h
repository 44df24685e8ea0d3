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

#include <QPersistentModelIndex>
#include <memory>
#include <vector>

#include "frontend/guisys/class_info.h"
#include "frontend/session/baseshellwin.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QTreeView;

namespace kovawin {

class ClassMemberModel;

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
    void TreeViewControlsChange(const QModelIndex& node);
    void ListBoxPropertiesClick();
    void ListBoxMethodsClick();
    void ListBoxEventsClick();
    void PageControl1Change(int page);
    void ButtonHelpClick();
    void ButtonPreviewClick();

    // The groups with their classes, each in order.
    ClassMemberModel* ControlClasses;
    QTreeView* TreeViewControls;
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
    // The class's members of each page, in order.
    QStringListModel* Properties;
    QStringListModel* ArrayProperties;
    QStringListModel* Methods;
    QStringListModel* Events;
    QListView* ListBoxProperties;
    QListView* ListBoxArrayProperties;
    QListView* ListBoxMethods;
    QListView* ListBoxEvents;
    QTreeView* TreeViewConstants;
    QLabel* LabelItemName;
    QLabel* LabelItemSyntax;
    QLabel* LabelItemDesc;
    QPersistentModelIndex activeXNode;
    QPersistentModelIndex builtInNode;
    QPersistentModelIndex insertableNode;
    QPersistentModelIndex serverNode;
    std::unique_ptr<MDescribeControl> classInfo;
    // Shows a registered ProgID's members.
    void ShowAutomationClass(const QString& progid);

private:
    void AddClasses();
    void ResetDisplay();
    void FillLists();
    // Makes the first entry of each page current, the details of the
    // properties' shown.
    void ChooseFirstEntries();
    void ShowEntry(QListView* list, const char* format);
    // The syntax line and documentation of a registered class's entry.
    void ShowAutomationEntry(QListView* list);

    bool choosing_ = false;  // the entries' current rows are being set
    // The member index of each row of the properties, methods and events.
    std::vector<int> propertyIndex_, methodIndex_, eventIndex_;
};

// Shows the shell's browser, made on first use.
TAPLControlBrowser* ShowControlBrowser(APLShell* shell, QWidget* owner);

}  // namespace kovawin
