// The cookies of the process. The browser's windows and every Internet
// session keep and send the same cookies, as the browser and its Internet
// library share one store: a cookie that an answer set goes with every later
// request of the process that the cookie rules let it reach (its domain,
// path, expiry and Secure), whichever window, frame or session makes it.
// The store is libcurl's cookie engine, kept in memory for the life of the
// process: no cookie is ever written to a file. Any thread.
#pragma once

namespace pagelark::inet {

// Makes a libcurl easy handle keep and send the process's cookies.
void UseProcessCookies(void* curl);

}  // namespace pagelark::inet
