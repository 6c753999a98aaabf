#pragma once

#include "link/portkind.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class OpenRecord;
class PortMap;
class SystemFacts;

// The kinds of port the program knows, in the order they are asked: a name is of the first
// kind that takes it, and the last, the serial devices, takes every name. A new kind of port
// is one more entry in this list (portkinds.cpp).
class PortKinds {
  public:
    // What the kinds say of a name before any port is made (the port map and the command line
    // read names first). Whether a kind that names its ports otherwise than by a file's path
    // claims the name, valid or not: it is never taken for a file's.
    static bool claimsName(const QString& name);
    // The name in the one spelling of the kind that claims it, where it is valid; empty for a
    // path and for a claimed name that is not valid.
    static std::optional<QString> spelling(const QString& name);

    // The kinds of the map's ports, whose ports keep what opening each finds in record; facts,
    // when given, is asked instead of the system. All must outlive the kinds.
    PortKinds(const PortMap& map, OpenRecord& record, const Clock& clock,
              const SystemFacts* facts = nullptr);
    ~PortKinds();
    PortKinds(const PortKinds&) = delete;
    PortKinds& operator=(const PortKinds&) = delete;

    // The kind that takes the name.
    PortKind& of(const QString& name) const;
    // The last kind, which takes every name.
    PortKind& last() const { return *m_kinds.back(); }
    // Each kind, in the order they are asked.
    const std::vector<std::unique_ptr<PortKind>>& all() const { return m_kinds; }

  private:
    std::vector<std::unique_ptr<PortKind>> m_kinds;
};
