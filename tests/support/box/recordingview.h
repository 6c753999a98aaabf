#pragma once

#include "box/connectionview.h"
#include "box/portlist.h"
#include "link/portlisting.h"
#include "tests/support/commands/recordingcommands.h"
#include "texts/texts.h"

#include <QStringList>

// The window as the box logic sees it, recording every change and keeping the state it leaves.
class RecordingView : public ConnectionView, public RecordingCommandsView {
  public:
    explicit RecordingView(ViewRecord& record) : RecordingCommandsView(record) {}

    // what the view shows now
    QString port; // the port field's text; the test chooses it
    QString status;
    StatusColour colour = StatusColour::Unconnected;
    bool portChoiceEnabled = true;
    bool connectEnabled = true;
    QString connectCaption;
    bool framesEnabled = false;

    void setStatus(const QString& text) override { record("status " + (status = text)); }
    void setStatusColour(StatusColour c) override {
        colour = c;
        record(c == StatusColour::Connected ? "colour connected" : "colour unconnected");
    }
    QString chosenPort() const override { return port; }
    void setPortChoiceEnabled(bool on) override {
        portChoiceEnabled = on;
        record(on ? "port choice on" : "port choice off");
    }
    void setConnectEnabled(bool on) override {
        connectEnabled = on;
        record(on ? "connect on" : "connect off");
    }
    void setConnectCaption(const QString& caption) override {
        record("connect caption " + (connectCaption = caption));
    }
    void setCommandFramesEnabled(bool on) override {
        framesEnabled = on;
        record(on ? "frames on" : "frames off");
    }
};

// The port list as a search sees it: probed into entries, no entry chosen afterwards.
class RecordingPortList : public PortList {
  public:
    RecordingPortList(ComPort& port, MessageBoxes& messages, RecordingView& view)
        : m_port(port), m_messages(messages), m_view(view) {}
    int fills = 0;
    void FillPortList() override {
        ++fills;
        m_entries.clear();
        for (const ListedPort& p : PortListing::probe(m_port, m_messages).listed)
            m_entries << texts::portEntry(p.number);
        m_view.port.clear();
    }
    QStringList portEntries() const override { return m_entries; }
    // Probes in the background that run: each that ends takes its port out of the list.
    QList<int16_t> probes;
    bool probing() const override { return !probes.isEmpty(); }
    void probeEnds(int16_t port) {
        probes.removeOne(port);
        m_entries.removeOne(texts::portEntry(port));
    }
    // Each port a search left out, with its reason.
    QStringList leftOut;
    void leaveOut(int16_t port, const QString& reason, const QString& detail) override {
        leftOut << texts::portEntry(port) + ": " + reason + " [" + detail + "]";
    }

  private:
    ComPort& m_port;
    MessageBoxes& m_messages;
    RecordingView& m_view;
    QStringList m_entries;
};
