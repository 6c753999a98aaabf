#pragma once

#include <chrono>

// Elapsed time for the waits. Monotonic, so a wait across midnight or a clock change ends on
// time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double seconds() const = 0;
};

class SteadyClock final : public Clock {
  public:
    double seconds() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
