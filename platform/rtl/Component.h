#pragma once
// What every component of a form description shares. A component is a QObject
// whose objectName is its name; its stored properties are Q_PROPERTYs, its
// events TNotifyEvent properties, and it may offer the invokable methods
//   Q_INVOKABLE explicit TXxx(QObject *AOwner)   (created by class name)
//   Q_INVOKABLE void Loaded()                     (after the whole form is read)
//   Q_INVOKABLE void SetParentComponent(QObject *) (when nested in a non-visual)
// Collection properties offer Q_INVOKABLE QObject *Add().
#include <QMetaType>
#include <QObject>
#include <functional>
#include <string>

// An event: the handler bound to it, called with the component that fires it.
struct TNotifyEvent : std::function<void(QObject *Sender)> {
    using std::function<void(QObject *)>::function;
    // Handlers have no identity to compare; a new binding always replaces.
    friend bool operator==(const TNotifyEvent &, const TNotifyEvent &) { return false; }
};

Q_DECLARE_METATYPE(TNotifyEvent)
Q_DECLARE_METATYPE(std::string)
