#include "link/portkinds.h"

#include "link/netkind.h"
#include "link/portmap.h"
#include "link/serialkind.h"

PortKinds::PortKinds(const PortMap& map, OpenRecord& record, const Clock& clock,
                     const SystemFacts* facts) {
    m_kinds.push_back(
        std::make_unique<NetKind>([&map](int16_t port) { return map.path(port); }, record, clock));
    m_kinds.push_back(std::make_unique<SerialKind>(map, record, facts));
}

PortKinds::~PortKinds() = default;

PortKind& PortKinds::of(const QString& name) const {
    for (const std::unique_ptr<PortKind>& kind : m_kinds)
        if (kind->takes(name)) return *kind;
    return last();
}
