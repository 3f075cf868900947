#pragma once
// Calls from worker threads to the GUI thread.
//
//   Synchronize([&] { ExibeMensagem(...); });   // runs on the GUI thread and waits for it;
//                                               // on the GUI thread itself it just runs.
// An exception of the call is raised again in the calling thread. Without a running event loop
// on the GUI thread the call waits until the GUI thread processes events.
#include <functional>

namespace forms {

void Synchronize(const std::function<void()>& fn);
bool IsGuiThread();

}  // namespace forms
