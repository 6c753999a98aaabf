#pragma once

#include "link/exchange.h"

#include <QString>
#include <functional>

// The receive display with a listener beside it: each character that reception hands to the
// display while no command waits (what the box sends of its own accord) goes to the listener
// too, after the display.
class ReceiveTap final : public ReceiveSink {
  public:
    using Listener = std::function<void(const QString& text)>;

    explicit ReceiveTap(ReceiveSink& display) : m_display(display) {}
    void setListener(Listener listener) { m_listener = std::move(listener); }

    void AppendToDisplay(const QString& text) override {
        m_display.AppendToDisplay(text);
        if (m_listener) m_listener(text);
    }
    void TrimAfterBatch() override { m_display.TrimAfterBatch(); }

  private:
    ReceiveSink& m_display;
    Listener m_listener;
};
