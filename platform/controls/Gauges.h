#pragma once
// TGauge: a horizontal bar showing how far Progress stands between MinValue
// and MaxValue, with the percentage written over it.
#include "forms/Controls.h"

#include <QElapsedTimer>

class TGauge : public TControl {
    Q_OBJECT
    Q_PROPERTY(int Progress READ Progress WRITE SetProgress)
    Q_PROPERTY(int MinValue READ MinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
public:
    Q_INVOKABLE explicit TGauge(QObject *AOwner);

    int Progress() const { return FProgress; }
    // Limited to [MinValue, MaxValue]; drawn at once when the shown percentage
    // changes.
    void SetProgress(int value);
    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    // EInvalidOperation below MinValue; Progress follows a lower maximum down.
    void SetMaxValue(int value);
    // The shown percentage, truncated; 0 for an empty range.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void RepaintNow();
    void AnnounceValue();
    void Announce();

    int FProgress = 0;
    int FMinValue = 0;
    int FMaxValue = 100;
    QElapsedTimer FAnnounced; // since the last value screen readers heard
    bool FAnnouncePending = false;
};
