// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/host.h"
#include "engine/print_run.h"

namespace quillset {

// Prints the list as `jobs` print runs at once, each its own caller of the host, so that while
// one waits for a page the others' pages are drawn. The first run obtains the host with
// services.obtainHost on the calling thread; once it has one, each other run joins that host
// with joinHost on a thread of its own (a run that cannot join leaves the list to the others).
// An entry goes to the run that comes to it first, except that drawings of one name go to one
// run, in list order, so that the files named after them are named as a single run names them.
// Progress, observer and messages hear of the files in list order, from one thread at a time, as
// from a single run over the list, and the summary is that of the whole list; joinHost and the
// services' other members are called from every run's thread. One job is RunPrintJob.
RunEnd RunPrintJobs(const PrintRunServices& services, int jobs, const HostObtainer& joinHost);

}  // namespace quillset
