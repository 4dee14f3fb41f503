/*
 * Exposes a caption and the settings of two nested bevels as properties that can be read and set
 * by name, each write going through a setter that also schedules a repaint.
 */
#pragma once
// TPanel: a surface in the button-face colour framed by up to two bevels.
#include "forms/Controls.h"

#include <string>

class TPanel : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    Q_ENUM(TBevelCut)

    Q_INVOKABLE explicit TPanel(QObject *AOwner);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut bevel);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string FCaption;
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    // One width serves both bevels. With the defaults only the outer one is drawn, so the frame
    // takes 2 pixels from each side.
    int FBevelWidth = 2;
};
