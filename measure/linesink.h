#pragma once

#include <QByteArray>
#include <QString>

// Where whole lines of text go, one after the other: a file written as the traffic log is, or
// memory.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // Takes the line, its line end included, whole or not at all. False once the sink has
    // failed: it then takes nothing more, and errorString() says why.
    virtual bool writeLine(const QByteArray& line) = 0;
    virtual QString errorString() const = 0;
};

// Lines kept in memory, for a file written at once when they are all there.
class MemoryLineSink final : public LineSink {
  public:
    bool writeLine(const QByteArray& line) override {
        m_data += line;
        return true;
    }
    QString errorString() const override { return {}; }
    const QByteArray& data() const { return m_data; }

  private:
    QByteArray m_data;
};
