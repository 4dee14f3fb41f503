#pragma once
// A temporary folder that a test cannot go on without: when it cannot be made
// the test program stops here with the reason, not later on an empty path.
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

class TTemporaryFolder : public QTemporaryDir {
public:
    TTemporaryFolder() { Check(QDir::tempPath()); }
    // pathTemplate as for QTemporaryDir, ending in XXXXXX.
    explicit TTemporaryFolder(const QString &pathTemplate) : QTemporaryDir(pathTemplate) {
        Check(pathTemplate);
    }

private:
    void Check(const QString &where) const {
        if (!isValid())
            qFatal("cannot make a temporary folder in %s: %s", qPrintable(where),
                   qPrintable(errorString()));
    }
};
