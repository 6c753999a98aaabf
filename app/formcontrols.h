#pragma once

#include "box/connection.h"
#include "commands/composerfields.h"
#include "commands/sendlinetext.h"

#include <array>

class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The window's controls as connecting, the example commands, the composer and the send line
// see them: each changes or reads its controls exactly as the window's design wants.

// The status line, the port field, Verbinden, the command frames, the example buttons with
// their results and the composer's frame: they show the connection state.
class ConnectionControls final {
  public:
    struct Controls {
        QPushButton* Verbinden;
        QLabel* Status1;
        QComboBox* ComAus;
        QWidget* Frame1;
        QWidget* Frame2;
        QWidget* Frame4;
        QWidget* Frame5;
        std::array<QPushButton*, kExampleCount> Anf;
        std::array<QLabel*, kExampleCount> Beispiel;
        QPushButton* ClearAnzeige;
        QLabel* Label5;
    };
    // shown: the state the controls show as designed.
    ConnectionControls(Controls controls, const ConnectionState& shown)
        : m_c(controls), m_shown(shown) {}

    // The status line's background in a phase of the connection.
    static QColor statusColour(ConnectionState::Phase phase);

    // Brings the controls to the state, changing only what differs from the state shown before.
    void show(const ConnectionState& state);
    // Paints the status line in the colour of the state shown, as start-up does.
    void paintStatus();

  private:
    Controls m_c;
    ConnectionState m_shown;
};

// Kanal, FNum, Anzahl and Fußtaster.
class ComposerControls final : public ComposerFields {
  public:
    ComposerControls(QComboBox* Kanal, QComboBox* FNum, QComboBox* Anzahl, QCheckBox* Fusstaster)
        : m_boxes{Kanal, FNum, Anzahl}, m_Fusstaster(Fusstaster) {}

    QString text(Field field) const override;
    void rewrite(Field field, const QString& text) override;
    bool footSwitch() const override;

  private:
    std::array<QComboBox*, 3> m_boxes;
    QCheckBox* m_Fusstaster;
};

// Sendepuffer.
class SendLineControl final : public SendLineText {
  public:
    explicit SendLineControl(QLineEdit* Sendepuffer) : m_Sendepuffer(Sendepuffer) {}
    QString text() const override;

  private:
    QLineEdit* m_Sendepuffer;
};
