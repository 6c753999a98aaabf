#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class ComPort;
class PortDirectory;

// What probing found on one port number.
struct ProbedPort {
    int16_t number = 0;
    int error = 0;  // of choosing and opening the port: 0, or the later failure's number
    QString device; // the device behind the number, empty when there is none
    QString reason; // why it failed, when it did
    QString detail; // the cause in full, for a failure that the list reports in a message
    bool inBackground =
        false; // left to a probe in the background (PortDirectory::probeInBackground)
};

// Tries to open every port from 1 to kHighestPort once, closing each again at once; a port
// that the directory probes in the background it leaves to that, untried.
class PortProbe {
  public:
    static constexpr int16_t kHighestPort = 99;

    PortProbe(ComPort& port, const PortDirectory& directory)
        : m_port(port), m_directory(directory) {}

    // The ports in increasing order; the port is closed afterwards. each, when given, hears of
    // each port as soon as it has been tried and closed again, before the next is tried.
    QList<ProbedPort> probe(const std::function<void(const ProbedPort&)>& each = {});

    // Whether the port list tells of a failure in a message: all but a port in use, which it
    // lists, and a missing device or one that is no serial port, which it leaves out.
    static bool toldInMessage(int error);

  private:
    ComPort& m_port;
    const PortDirectory& m_directory;
};
