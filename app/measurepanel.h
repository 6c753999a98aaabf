#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class Clock;
class Exchange;
class FileDialogs;
class MessageBoxes;
struct FormState;

// What the measurement window uses of the main window: its exchange with the box and the state
// beside it, the clock, message boxes and file dialogs.
struct MeasureServices {
    Exchange& exchange;
    FormState& state;
    const Clock& clock;
    MessageBoxes& messages;
    FileDialogs& files;
};

// The measurement window ("Messwerte") as the main window sees it: told whether a box is
// connected, what the box sends of its own accord, and when the main window closes. The window
// itself lives in a module of its own with its chart (app/measuremodule.h), which most runs of
// the tool never load.
class MeasurePanel : public QWidget {
  public:
    using QWidget::QWidget;

    // Whether a box is connected: only then can it measure.
    virtual void connectionChanged(bool connected) = 0;
    // A piece of what the box sends while no command waits.
    virtual void heard(const QString& text) = 0;
    // The main window closes: the measurement and the recording end, and so does this window.
    virtual void shutDown() = 0;
};

// Makes the measurement window, a child of parent; nullptr, and why, where it cannot be made.
using MakeMeasurePanel =
    std::function<MeasurePanel*(const MeasureServices& services, QWidget* parent, QString& why)>;
