#pragma once

#include <thread>

// The system's font configuration is read once per program, on the first text that is
// measured; that takes longer than anything else the window does before it shows. FontWarmUp
// reads it on a second thread while the application connects to the display, and finish()
// waits for it before the first text. Where the font configuration is not used, it does
// nothing.
class FontWarmUp {
  public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void finish();

  private:
    std::thread m_thread;
};
