#include "portlisting.h"

#include "link/comport.h"
#include "link/messageboxes.h"
#include "link/portprobe.h"
#include "texts/texts.h"

PortListing PortListing::probe(ComPort& port, const PortDirectory& directory,
                               MessageBoxes& messages) {
    PortListing listing;
    PortProbe(port, directory).probe([&](const ProbedPort& p) {
        if (p.inBackground) {
            listing.listed.append({p.number, p.device, QString(), true});
        } else if (p.error == 0 || p.error == ComPort::PortInUse) {
            listing.listed.append(
                {p.number, p.device, p.error == ComPort::PortInUse ? p.reason : QString()});
        } else if (PortProbe::toldInMessage(p.error)) {
            messages.show(texts::probeFailed(p.number, p.error).withDetail(p.detail));
        } else if (p.error == ComPort::CannotOpen) { // there, but of no use: say why
            listing.leftOut << texts::leftOut(
                p.device, p.reason.isEmpty() ? texts::failureNumber(p.error) : p.reason);
        }
    });
    return listing;
}

QList<int16_t> PortListing::probing() const {
    QList<int16_t> out;
    for (const ListedPort& p : listed)
        if (p.probing) out << p.number;
    return out;
}

QStringList PortListing::entries() const {
    QStringList out;
    for (const ListedPort& p : listed)
        out << texts::portEntry(p.number);
    return out;
}
