// The Fetcher ordwin --fetch uses: one HTTPS transfer with libcurl (HTTPS
// only, redirects too; the system's certificates, or only the file
// --cacert names), conditional on the last download's ETag and
// Last-Modified or on the time of the file in hand, bounded in time
// (--max-time, and a transfer that stalls for a minute) and in size
// (--max-size, whether the server declares a length or sends without
// end). The body goes to request.to, synced to the disk; what failed is
// said as the operator reads it.
#pragma once

#include "ordwin/fetch_sources.h"

namespace ordwin {

FetchResponse HttpsFetch(const FetchRequest& request);

}  // namespace ordwin
