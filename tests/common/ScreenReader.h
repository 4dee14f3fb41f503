#pragma once
// What screen readers hear. Qt passes accessibility events on only while its
// bridge to a screen reader is active: tests/common/with-atspi runs a test
// program with one, which comes up with the event loop. Without it the tests
// that listen are skipped.
#include <QAccessible>
#include <QStringList>
#include <QTest>

#define REQUIRE_SCREEN_READER_BRIDGE()                                                  \
    do {                                                                                \
        if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))             \
            QSKIP("no screen reader bridge here: the -atspi run of this test has one"); \
        QTRY_VERIFY(QAccessible::isActive());                                           \
    } while (false)

// Records, while it lives, the value changes and new names announced for one
// object: each as the value, or the name then read.
class TListener {
public:
    explicit TListener(QObject *object) {
        Object = object;
        Heard.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->object() != Object)
                return;
            if (event->type() == QAccessible::ValueChanged)
                Heard.push_back(
                    static_cast<QAccessibleValueChangeEvent *>(event)->value().toString());
            else if (event->type() == QAccessible::NameChanged)
                Heard.push_back(event->accessibleInterface()->text(QAccessible::Name));
        });
    }
    ~TListener() { QAccessible::installUpdateHandler(nullptr); }
    static inline QObject *Object = nullptr;
    static inline QStringList Heard;
};
