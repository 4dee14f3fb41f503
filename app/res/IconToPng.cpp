// Build step: the window's icon (MAINICON.ico) as the PNG that the desktop's
// icon theme wants, the same picture.
// Usage: IconToPng ICO PNG
#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: IconToPng ICO PNG\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "ICO");
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "IconToPng: cannot convert %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
