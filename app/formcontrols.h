#pragma once

#include "box/connectionview.h"
#include "commands/composerfields.h"
#include "commands/examplepanel.h"
#include "commands/sendlinetext.h"

#include <array>
#include <functional>

class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The window's controls as connecting, the example commands, the composer and the send line
// see them: each view below changes or reads its controls exactly as the window's design wants.

// The status line, the port field, Verbinden, the command frames, the example buttons with
// their results and the composer's frame.
class ConnectionControls final : public ConnectionView, public ExamplePanel {
  public:
    struct Controls {
        QPushButton* Verbinden;
        QLabel* Status1;
        QComboBox* ComAus;
        QWidget* Frame1;
        QWidget* Frame2;
        QWidget* Frame4;
        QWidget* Frame5;
        std::array<QPushButton*, 3> Anf;
        std::array<QLabel*, 3> Beispiel;
        QPushButton* ClearAnzeige;
        QLabel* Label5;
    };
    explicit ConnectionControls(Controls controls) : m_c(controls) {}

    // Told whether a box is connected, as the command frames follow it.
    void setConnectedHandler(std::function<void(bool connected)> handler) {
        m_connected = std::move(handler);
    }

    // The colour a status colour is on the screen.
    static QColor colour(StatusColour colour);

    void setStatus(const QString& text) override;
    void setStatusColour(StatusColour colour) override;
    QString chosenPort() const override;
    void setPortChoiceEnabled(bool enabled) override;
    void setConnectEnabled(bool enabled) override;
    void setConnectCaption(const QString& caption) override;
    void setCommandFramesEnabled(bool enabled) override;

    void setCaption(int index, const QString& caption) override;
    void setResult(int index, const QString& text) override;
    void setButtonsEnabled(bool enabled) override;
    void setComposerShown(bool shown) override;

  private:
    Controls m_c;
    std::function<void(bool)> m_connected;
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
