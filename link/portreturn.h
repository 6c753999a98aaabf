#pragma once

#include <QObject>
#include <QString>

// Tells when the device of a port that was lost is there again, so that the program can offer
// to connect to it again, or connect at once. The port directory makes one for a port whose
// kind can tell; it tells once, and costs nothing while it waits.
class PortReturn : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    // The device is there again, at `name`: the port's name as before, or the path at which
    // the same USB adapter came back. Told on a turn of the event loop after the watch began.
    void returned(const QString& name);
};
