// Class information: for one class of GUI object, its properties, methods,
// events and constants, with a one-line description and a help topic.
// `MDescribeControl` is the interface and answers "not supported" (-2) to
// every query; `MDescribeControlBuiltIn` describes a built-in GUI class
// from the name tables filtered by the class's own describe operation.
// `MDescribeControlOCX` describes an automation object from the members
// its introspection gives (the same that its GUI object uses).
//
// Queries answer 0 (the record for the index is filled; it may still be
// hidden or nameless, and is then skipped), -1 (no entry at this index:
// the end of the list), -2 (not supported) or -3 (no type information).
// Callers enumerate from index 0 and stop at the first answer that is not
// 0.  A record stays valid until the next query of the same kind on the
// same object.  Used on the GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_automation.h"

namespace kovawin {

// The kinds of class information.
inline constexpr uint8_t DESCRIBE_NONE = 0;
inline constexpr uint8_t DESCRIBE_BUILT_IN = 1;
inline constexpr uint8_t DESCRIBE_AUTOMATION = 2;

inline constexpr int DESCRIBE_OK = 0;
inline constexpr int DESCRIBE_END = -1;
inline constexpr int DESCRIBE_NOT_SUPPORTED = -2;
inline constexpr int DESCRIBE_NO_TYPE_INFO = -3;

// A property, the result of a function, or one parameter.
struct DescribeItem {
    const char* memberName = nullptr;
    const char* docString = nullptr;
    uint8_t direction = 0;
    uint16_t varType = 0;
    int32_t indirection = 0;
    DescribeItem* next = nullptr;
};

// A method or an event.
struct DescribeFunction {
    const char* memberName = nullptr;
    const char* docString = nullptr;
    int32_t memberId = 0;
    uint8_t hidden = 0;
    uint8_t invokeKind = 0;
    DescribeItem* result = nullptr;
    DescribeItem* params = nullptr;
};

struct DescribeEnum {
    const char* memberName = nullptr;
    const char* docString = nullptr;
    int32_t typeIndex = 0;
    uint8_t hidden = 0;
};

struct DescribeConstant {
    const char* memberName = nullptr;
    const char* docString = nullptr;
    int32_t varIndex = 0;
    uint8_t hidden = 0;
    int32_t value = 0;
};

class MDescribeControl {
public:
    explicit MDescribeControl(const std::string& name) : controlName(name) {}
    virtual ~MDescribeControl() = default;
    MDescribeControl(const MDescribeControl&) = delete;
    MDescribeControl& operator=(const MDescribeControl&) = delete;

    virtual int GetPropertyInfo(int, DescribeItem**) { return DESCRIBE_NOT_SUPPORTED; }
    virtual int GetMethodInfo(int, DescribeFunction**) { return DESCRIBE_NOT_SUPPORTED; }
    virtual int GetEventInfo(int, DescribeFunction**) { return DESCRIBE_NOT_SUPPORTED; }
    virtual int GetEnumInfo(int, DescribeEnum**) { return DESCRIBE_NOT_SUPPORTED; }
    virtual int GetConstantInfo(int, int, DescribeConstant**) { return DESCRIBE_NOT_SUPPORTED; }

    uint8_t kind = DESCRIBE_NONE;
    std::string controlName;
    // Static texts; null when the class has none.
    const char* description = nullptr;
    const char* helpTopic = nullptr;
    uint32_t helpContext = 0;
};

// The name of an automation value type ("long", "string"...): by its low
// eight bits, "?0x.." for a type without a name.
std::string VarTypeName(uint16_t type);
// The syntax lines the control browser shows: a property's type with a
// "*" per level of indirection; a method's or event's result type, name
// and parameters, a method's with their directions ("[In]"...).
std::string PropertySyntax(const DescribeItem& property);
std::string FunctionSyntax(const DescribeFunction& function, bool directions);

class MDescribeControlBuiltIn : public MDescribeControl {
public:
    // A GUI class name in any case; a name that is no class describes
    // nothing (class id 255).
    explicit MDescribeControlBuiltIn(const std::string& class_name);

    int GetPropertyInfo(int index, DescribeItem** item) override;
    int GetMethodInfo(int index, DescribeFunction** function) override;
    int GetEventInfo(int index, DescribeFunction** function) override;
    int GetEnumInfo(int, DescribeEnum**) override { return DESCRIBE_END; }
    int GetConstantInfo(int, int, DescribeConstant**) override { return DESCRIBE_END; }

    int classId = NO_CLASS;
    PropertyFlags flags;

private:
    void SetClassDetails();

    DescribeItem item_;
    DescribeFunction function_;
    // The method name with its first letter a capital.
    std::string methodName_;
};

// An automation object's members: properties with their types, methods and
// events with their results and arguments (types as the numbers of the
// automation value types, by-reference arguments in and out with one
// pointer level).  Member ids count from 1 in each list, so that an
// event's id is its event id negated.
class MDescribeControlOCX : public MDescribeControl {
public:
    // The members of a registered ProgID's object, read from the object
    // itself; with no such object, no type information (kind 0).
    explicit MDescribeControlOCX(const std::string& progid);
    MDescribeControlOCX(const std::string& name, const AutomationTypeInfo& info);

    int GetPropertyInfo(int index, DescribeItem** item) override;
    int GetMethodInfo(int index, DescribeFunction** function) override;
    int GetEventInfo(int index, DescribeFunction** function) override;
    int GetEnumInfo(int, DescribeEnum**) override { return DESCRIBE_END; }
    int GetConstantInfo(int, int, DescribeConstant**) override { return DESCRIBE_END; }

    // The automation value type of a D-Bus type: its first element type
    // (an array's flag is not kept).
    static uint16_t VarTypeOf(const QString& signature);

    // The registered class's identifier ("{...}"); empty when the ProgID
    // is not registered.
    std::string classId;

private:
    int Function(const std::vector<AutomationMember>& list, int index, DescribeFunction& record,
                 std::deque<DescribeItem>& items, std::deque<std::string>& texts);

    AutomationTypeInfo info_;
    std::string description_;
    DescribeItem item_;
    std::string itemName_, itemDoc_;
    DescribeFunction method_, event_;
    std::deque<DescribeItem> methodItems_, eventItems_;
    std::deque<std::string> methodTexts_, eventTexts_;
};

}  // namespace kovawin
