#pragma once
// TForm: a window built from its stored description, and TFont, the font a
// form and its controls share.
#include "rtl/Component.h"

#include <QFont>
#include <QWidget>

// Debian's fonts-wine re-creates "MS Sans Serif" under that family name, with
// its widths and its text height of 13 at 11 pixels, so the stored layouts fit
// their captions. Fontconfig does not list the file: the form's font registers
// it by its path. Without it the name falls to fontconfig's default font.
inline constexpr char MsSansSerifFile[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Name READ Name WRITE SetName)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    explicit TFont(QObject *parent = nullptr) : QObject(parent) {}
    std::string Name() const { return FName; }
    void SetName(const std::string &name) { FName = name; }
    // The characters' height in pixels, negative as Windows stores it.
    int Height() const { return FHeight; }
    void SetHeight(int height) { FHeight = height; }
    QFont ToQFont() const;

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
};

class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(int PixelsPerInch MEMBER FPixelsPerInch)
    Q_PROPERTY(int TextHeight MEMBER FTextHeight)
    Q_PROPERTY(bool OldCreateOrder MEMBER FOldCreateOrder)
    Q_PROPERTY(TNotifyEvent OnCreate MEMBER OnCreate)
public:
    TForm();
    ~TForm() override; // controls first, then the other components, newest first

    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Top() const { return FTop; }
    void SetTop(int v) { FTop = v; }
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int v) { FClientWidth = v; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientHeight(int v) { FClientHeight = v; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    TFont *Font() { return &FFont; }

    // Fires OnCreate.
    void DoCreate();

    // Applies the font, the scaling rule, the stored place and size, and the
    // tab order; called once the description is read.
    Q_INVOKABLE virtual void Loaded();

    TNotifyEvent OnCreate;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ScaleControls(QWidget *parent, int numerator, int denominator);
    void ArrangeTabOrder();

    int FLeft = 0, FTop = 0, FClientWidth = 0, FClientHeight = 0;
    std::string FCaption;
    TFont FFont;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    bool FActivated = false;
    QWidget *FFirstInTabOrder = nullptr;
};
