// A plan read from a DFQ file (Dfq::readPlan): anything is either a plan that passes its
// checks or refused with a reason; a plan read is bounded; written again and read back, it is
// the same plan (its texts as Windows-1252 holds them).
//
// Input: the file's bytes.
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"
#include "measure/dfq.h"

namespace {
QString asWritten(const QString& text) {
    return fromCp1252(toCp1252(text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const Dfq::PlanRead read = Dfq::readPlan(in.rest());
    FUZZ_CHECK(read.plan.has_value() != !read.error.isEmpty());
    if (!read.plan) return 0;
    const Plan& plan = *read.plan;
    FUZZ_CHECK(plan.check().isEmpty());
    FUZZ_CHECK(plan.characteristics.size() <= 99);
    for (qsizetype i = 0; i < plan.characteristics.size(); ++i)
        FUZZ_CHECK(plan.characteristics[i].channel == i + 1); // the n-th on channel n

    Plan expected = plan;
    expected.partNumber = asWritten(plan.partNumber);
    expected.partName = asWritten(plan.partName);
    for (Characteristic& c : expected.characteristics) {
        c.name = asWritten(c.name);
        c.unit = asWritten(c.unit);
    }
    const Dfq::PlanRead again = Dfq::readPlan(Dfq::header(plan));
    FUZZ_CHECK(again.plan.has_value());
    FUZZ_CHECK(*again.plan == expected);
    return 0;
}
