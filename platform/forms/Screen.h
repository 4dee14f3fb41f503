#pragma once
// The screen's cursor for the code below the widgets (the database
// components): the wait cursor shows over the program's windows while a
// TWaitCursor lives, and the cursor before it comes back when it goes.
// Without a GUI application object (a tool on QCoreApplication) it does nothing.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool FShown;
};
