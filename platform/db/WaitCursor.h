#pragma once
// The wait cursor over the program's windows while the database works: it
// shows while a TWaitCursor lives, and the cursor before it comes back when it
// goes. Without a GUI application object (a tool on QCoreApplication) it does
// nothing. Qt's GUI layer is enough for it, so the database components need no
// widgets.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool FShown;
};
