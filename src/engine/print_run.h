#pragma once

#include "host.h"
#include "run_interfaces.h"

namespace quillset {

// Everything one print run talks to.
struct PrintRunServices {
    const PrintListSource& printList;
    ProgressSink& progress;
    const CategorySettingsSource& settings;
    MessageSink& messages;
    HostObtainer obtainHost;
};

// Loads every listed file in the host, prints every sheet of every drawing with the settings of
// the sheet's size category, reports progress, and closes every document it recorded. Returns
// when the list is done or the run is abandoned because the host is not there.
void RunPrintJob(const PrintRunServices& services);

}  // namespace quillset
