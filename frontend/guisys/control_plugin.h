// The interface a control plug-in offers: a Qt plug-in library whose root
// object implements ControlFactory, listed under a ProgID by a line
// "plugin=LIBRARY" in a description file (see qwi_automation.h).
//
// The control is a QWidget subclass.  What its own classes add to
// QWidget's meta-object is what APL code reaches: Q_PROPERTY members as
// properties ("x" and the name), public slots and Q_INVOKABLE methods as
// methods ("X" and the name), signals as events ("onX" and the name, their
// arguments given to the handler).  The Q_INVOKABLE methods that take no
// arguments are also the control's verbs, in the order they are declared.
// A control that holds documents has a USER property of type QByteArray:
// the document's bytes, read from and given to an OLE container.
#pragma once

#include <QtPlugin>

class QMetaObject;
class QWidget;

namespace kovawin {

class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // The class of the controls that CreateControl makes.
    virtual const QMetaObject* ControlClass() const = 0;
    // A new control, a child of `parent`.
    virtual QWidget* CreateControl(QWidget* parent) = 0;
};

}  // namespace kovawin

#define KOVA_CONTROL_FACTORY_IID "org.kova.ControlFactory/1"
Q_DECLARE_INTERFACE(kovawin::ControlFactory, KOVA_CONTROL_FACTORY_IID)

namespace kovawin {

// What a control may offer beside: the same root object implements it
// (Q_INTERFACES) when the control has a tool bar of its own, which an OLE
// container shows at the top of its window while the control is active
// there (with its own interface, document state 5).
class ControlToolBars {
public:
    virtual ~ControlToolBars() = default;
    // A new tool bar acting on `control`, a child of `parent`; null for none.
    virtual QWidget* CreateToolBar(QWidget* control, QWidget* parent) = 0;
};

}  // namespace kovawin

#define KOVA_CONTROL_TOOLBARS_IID "org.kova.ControlToolBars/1"
Q_DECLARE_INTERFACE(kovawin::ControlToolBars, KOVA_CONTROL_TOOLBARS_IID)
