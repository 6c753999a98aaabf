#include "link/portkinds.h"

#include "link/netkind.h"
#include "link/portmap.h"
#include "link/serialkind.h"

namespace {
// How the kinds that do not name their ports by a path read a name, in the order the kinds are
// asked.
struct NameRule {
    bool (*claims)(const QString& name);
    std::optional<QString> (*spelling)(const QString& name);
};
constexpr NameRule kNameRules[] = {{&NetKind::claims, &NetKind::spelling}};
} // namespace

bool PortKinds::claimsName(const QString& name) {
    for (const NameRule& rule : kNameRules)
        if (rule.claims(name)) return true;
    return false;
}

std::optional<QString> PortKinds::spelling(const QString& name) {
    for (const NameRule& rule : kNameRules)
        if (rule.claims(name)) return rule.spelling(name);
    return std::nullopt;
}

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
