#pragma once

#include "measure/spcmath.h"

#include <QtGlobal>
#include <optional>
#include <span>

struct ControlChart;
struct Limits;

// Capability figures are shown from 25 subgroups on: 25 readings on an individuals chart, 25
// complete subgroups of n on an X̄/R chart (125 readings in subgroups of 5). That is the AIAG
// SPC manual's rule for limits and σ within that can be trusted ("25 or more subgroups"), and
// for subgroups of 5 it is the 125 readings VDA Volume 4 and ISO 22514-2 ask of a process
// study. Below it a figure still moves by a fifth and more from one reading to the next (the
// 95 % interval of Cp from 25 readings is 0.72·Cp to 1.28·Cp), which reads as a result but is
// none; Pp/Ppk wait for the same count, so that the four figures come together.
constexpr qsizetype kCapabilitySubgroups = 25;

// The capability of a characteristic against its tolerance, named as ISO 22514 and VDA
// Volume 4 name it: Cp and Cpk from σ within subgroups (MR̄/d2 or R̄/d2, the control chart's
// σ), Pp and Ppk from the overall standard deviation of all readings. With one limit only,
// Cpk and Ppk are those of its side (Cpu/Cpl, Ppu/Ppl) and Cp and Pp stay empty. Each empty
// figure says why.
struct Capability {
    qsizetype count = 0;     // readings
    qsizetype subgroups = 0; // the chart's points: readings, or complete subgroups
    std::optional<double> mean;
    std::optional<double> sigmaWithin;
    std::optional<double> sigmaOverall;
    Figure cp;
    Figure cpk;
    Figure pp;
    Figure ppk;
};

// values: every reading of the characteristic in the order they came; chart: their control
// chart (controlChart(values, subgroupSize)), whose σ within Cp and Cpk use.
Capability capability(std::span<const double> values, const ControlChart& chart,
                      const Limits& limits);
